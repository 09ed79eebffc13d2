// File > Deploy to Excel > Selected Model and Selected Ensemble (every model
// of a short run) on a run of 100,000 records: the workbook is written while
// the window keeps answering, its Cancel stops the deployment leaving no file
// and the run as it was, and left alone it writes the whole workbook.
#include "JourneyFixture.h"

#include "interfaces/CommandIds.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "library/deploy/DeploymentRequests.h"
#include "library/deploy/DeploymentRun.h"
#include "library/deploy/TargetWorkbook.h"
#include "library/deploy/frmDeployModelToExcel.h"
#include "shell/BaseChild.h"
#include "support/DeployHooks.h"
#include "support/GeneratedRun.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <ostream>

namespace journeys {
namespace {

// A function-finding run of 100,000 random records: inputs in [-10, 10],
// the response a sum of two of them.
testsupport::GeneratedRun Records()
{
    testsupport::GeneratedRun run;
    run.Seed = 7;
    run.Response = [](const std::vector<double>& x) { return x[0] + x[1]; };
    return run;
}

// The files of a folder whose names hold `part`, hidden ones included.
QStringList FilesLike(const QString& folder, const QString& part)
{
    return QDir(folder).entryList({QStringLiteral("*") + part + QStringLiteral("*")},
                                  QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// The deployment's progress form while it shows the work's own messages.
QWidget* ProgressFormAtWork()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() != QLatin1String("frmWait") || !top->isVisible())
            continue;
        for (QLabel* label : top->findChildren<QLabel*>())
            if (label->text().contains(QLatin1String("Reading the records"))
                || label->text().contains(QLatin1String("records deployed"))
                || label->text().contains(QLatin1String("Computing the workbook")))
                return top;
    }
    return nullptr;
}

// A deployment command of the File menu.
struct Deployment {
    const char* Name;
    long Command;
    long ModelsNeeded;
};
// Its name in test listings (and so in CTest's names), never its bytes.
void PrintTo(const Deployment& d, std::ostream* os) { *os << d.Name; }

const Deployment kDeployments[] = {
    {"SelectedModel", cmd::kDeploySelectedModel, 1},
    {"SelectedEnsemble", cmd::kDeploySelectedEnsemble, 2},
};

class DeployJourney : public JourneyFixture, public testing::WithParamInterface<Deployment> {
protected:
    static void SetUpTestSuite()
    {
        JourneyFixture::SetUpTestSuite();
        s_run = WriteGeneratedRun(QStringLiteral("hundred-thousand.gep"), Records(), "FF_1_3.db");
    }

    void TearDown() override
    {
        testsupport::DeployWithDialogs();
        JourneyFixture::TearDown();
    }

    // Opens the run, evolves models, and picks the deployment command of
    // File > Deploy to Excel with the dialog's Deploy (every model picked)
    // and `target`. While the
    // deployment works, `duringWork` is called on each turn of the window's
    // event loop with the progress form; the answer counts those turns. The
    // checksums are the run's working file's when the work began and after
    // it, and the user's file's before opening and after it all.
    struct Checksums {
        QByteArray working, workingAfter, user, userAfter;
    };
    int Deploy(const QString& target, const std::function<void(QWidget&)>& duringWork, Checksums& sums)
    {
        sums.user = Checksum(s_run);
        shell::BaseChild* window = OpenFile(s_run);
        if (!window)
            return -1;
        const bool evolved = Evolve(window);
        EXPECT_TRUE(evolved) << "no model";
        if (!evolved)
            return -1;
        auto run = RunOf(window);
        EXPECT_TRUE(run && run->HasModels());
        // An ensemble of the best model and a copy of it when the short run
        // found one model only.
        for (long k = run ? run->Models()->Count() : 0; run && k < GetParam().ModelsNeeded; ++k) {
            auto copy = run->Models()->NewModel(*run);
            QString error;
            EXPECT_TRUE(copy->SetChromosomeText(run->Models()->CurrentModel()->ChromosomeText(), error))
                << error.toStdString();
        }
        EXPECT_GE(run ? run->Models()->Count() : 0, GetParam().ModelsNeeded) << "too few models to deploy";
        const QString runFile = run ? run->Path() : QString();
        testsupport::DeployWithoutDialogs(target,
                                          [] { ADD_FAILURE() << "the deployment dialog has no Deploy button"; });
        int turns = 0;
        QTimer probe;
        probe.setInterval(5);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            if (QWidget* form = ProgressFormAtWork()) {
                if (turns++ == 0)
                    sums.working = Checksum(runFile);
                duringWork(*form);
            }
        });
        probe.start();
        EXPECT_TRUE(Shell().ClickMenu(GetParam().Command));
        probe.stop();
        sums.workingAfter = Checksum(runFile);
        sums.userAfter = Checksum(s_run);
        return turns;
    }

    static QString s_run;
};

QString DeployJourney::s_run;

TEST_P(DeployJourney, CancelStopsTheWorkbookLeavingNoFileAndTheRunAsItWas)
{
    const QString target = QDir(Folder()).filePath(QStringLiteral("cancelled"));
    bool clicked = false;
    Checksums sums;
    const int turns = Deploy(
        target,
        [&](QWidget& form) {
            if (clicked)
                return;
            auto* cancel = form.findChild<QPushButton*>(QStringLiteral("cmdStop"));
            ASSERT_NE(cancel, nullptr);
            QTest::mouseClick(cancel, Qt::LeftButton);
            clicked = true;
        },
        sums);
    EXPECT_TRUE(clicked) << "the progress form never showed the deployment at work";
    EXPECT_GT(turns, 0);
    EXPECT_TRUE(Shell().Prompted(QString::fromLatin1(deploy::DeploymentRun::kStopped)));
    EXPECT_TRUE(FilesLike(Folder(), QStringLiteral("cancelled")).isEmpty())
        << FilesLike(Folder(), QStringLiteral("cancelled")).join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(sums.working.isEmpty());
    EXPECT_EQ(sums.workingAfter, sums.working) << "the run's working file changed";
    EXPECT_EQ(sums.userAfter, sums.user) << "the run file changed";
    // The window answers: its menus work as before.
    EXPECT_TRUE(Shell().MenuReachable(GetParam().Command));
    EXPECT_TRUE(ShowView(Active(), QStringLiteral("History")));
}

TEST_P(DeployJourney, LeftAloneItWritesTheWholeWorkbookWhileTheWindowAnswers)
{
    const QString target = QDir(Folder()).filePath(QStringLiteral("finished"));
    Checksums sums;
    const int turns = Deploy(
        target, [](QWidget&) {}, sums);
    // The window's event loop turned again and again while the work went on.
    EXPECT_GT(turns, 1);
    const QStringList written = FilesLike(Folder(), QStringLiteral("finished"));
    ASSERT_EQ(written.size(), 1) << written.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(written.front() == QLatin1String("finished.xlsm") || written.front() == QLatin1String("finished.xlsx"))
        << written.front().toStdString();
    QFile workbook(QDir(Folder()).filePath(written.front()));
    ASSERT_TRUE(workbook.open(QIODevice::ReadOnly));
    EXPECT_EQ(workbook.read(2), QByteArray("PK"));
    // Every record is in it: far more than a sheet of headers.
    EXPECT_GT(workbook.size(), 1000000);
    EXPECT_EQ(sums.workingAfter, sums.working) << "the run's working file changed";
    EXPECT_EQ(sums.userAfter, sums.user) << "the run file changed";
}

INSTANTIATE_TEST_SUITE_P(EachDeployment, DeployJourney, testing::ValuesIn(kDeployments),
                         [](const testing::TestParamInfo<Deployment>& info) { return info.param.Name; });

} // namespace
} // namespace journeys
