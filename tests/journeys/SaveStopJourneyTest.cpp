// A run of 100,000 records with the models of a short run and a change not
// saved yet: File > Save, File > Save As and the Model panel's save of the
// run into its working file run off the window's thread behind the wait
// form. Stopped at each point of their work, the user's file (and the file
// Save As was to write) is byte for byte as it was, no temporary file is
// left, the run keeps its file, its name and its changes, and the window
// answers; then each runs to its end, and the saved file opens with the
// change.
#include "JourneyFixture.h"

#include "interfaces/CommandIds.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "library/document/runfile/RunLoadHelper.h"
#include "library/foundation/WaitHelpers.h"
#include "platform/core/RunFiles.h"
#include "platform/core/runfile/RunFileReader.h"
#include "platform/core/runfile/keys/General.h"
#include "shell/BaseChild.h"
#include "support/CancelWhileHeld.h"
#include "support/GeneratedRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextBrowser>

#include <ostream>
#include <vector>

namespace journeys {
namespace {

using document::RunLoadHelper;

testsupport::GeneratedRun Records()
{
    testsupport::GeneratedRun spec;
    spec.Records = 100000;
    spec.Inputs = 5;
    spec.Seed = 67;
    spec.Source = QStringLiteral("saves.csv");
    spec.Response = [](const std::vector<double>& x) { return 2 * x[0] - x[2] * x[4]; };
    return spec;
}

enum class Operation {
    Save,
    SaveAs,
    ModelPanel
};

struct Case {
    const char* Name;
    Operation Op;
    // The shares of the work where Stop is pressed.
    std::vector<double> StopPoints;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.Name; }

// File > Save and Save As: before the working file is written, once it is
// written and before the copy, halfway through the copy, and once the copy
// is whole, before it takes the file's place. The Model panel's save: before
// its write, which a Stop undoes.
const Case kCases[] = {
    {"Save", Operation::Save, {0.0, RunLoadHelper::kWritten, 0.5, RunLoadHelper::kCopied}},
    {"SaveAs", Operation::SaveAs, {0.0, RunLoadHelper::kWritten, 0.5, RunLoadHelper::kCopied}},
    {"ModelPanel", Operation::ModelPanel, {0.0}},
};

// The save's leftovers beside the run's files: hidden temporary files, once
// the copies of stopped saves, which go on a thread of their own, are gone.
QStringList Leftovers(const QString& folder)
{
    core::RunFiles::SettleStoppedSaves();
    return QDir(folder).entryList({QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden | QDir::System);
}

class SaveStopJourney : public JourneyFixture, public testing::WithParamInterface<Case> {
public:
    static void SetUpTestSuite()
    {
        JourneyFixture::SetUpTestSuite();
        s_run = WriteGeneratedRun(QStringLiteral("saves.gep"), Records(), "FF_1_3.db");
    }

protected:
    void TearDown() override
    {
        foundation::WaitHelpers::ProgressProbe() = nullptr;
        Shell().m_dialogs->Saves.clear();
        JourneyFixture::TearDown();
    }

    // What comes before the operation: the Model panel saves as it is
    // brought forward, so another panel goes in front first.
    void Prepare(Operation op, shell::BaseChild* window)
    {
        if (op == Operation::ModelPanel) {
            EXPECT_TRUE(ShowView(window, QStringLiteral("Run")));
        }
    }

    // Does the operation as a user does.
    void Give(Operation op, shell::BaseChild* window, const QString& target)
    {
        switch (op) {
        case Operation::Save: EXPECT_TRUE(Shell().ClickMenu(cmd::kSave)); break;
        case Operation::SaveAs:
            Shell().m_dialogs->Saves.push_back(target);
            EXPECT_TRUE(Shell().ClickMenu(cmd::kSaveAs));
            Shell().m_dialogs->Saves.clear();
            break;
        case Operation::ModelPanel: EXPECT_TRUE(ShowView(window, QStringLiteral("Model"))); break;
        }
    }

    // The text the Model panel shows in its page view; empty when the page
    // view is not shown.
    QString ModelPage(shell::BaseChild* window) const
    {
        QWidget* panel = VisiblePanel(window);
        if (!panel)
            return {};
        for (auto* browser : panel->findChildren<QTextBrowser*>())
            if (browser->isVisible())
                return browser->toPlainText();
        return {};
    }

    static QString s_run;
};

QString SaveStopJourney::s_run;

TEST_P(SaveStopJourney, StoppedAtEachPointLeavesTheFilesAsTheyWereThenSaves)
{
    const Case& c = GetParam();
    shell::BaseChild* window = OpenCopy(s_run, QLatin1String(c.Name) + QStringLiteral(".gep"));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Evolve(window, QStringLiteral("2")));
    const auto run = RunOf(window);
    ASSERT_GT(run->Models()->Count(), 0);
    // A change the files lack, made as the identification dialog makes it.
    const QString comment = QStringLiteral("saved by the %1 journey").arg(QLatin1String(c.Name));
    run->SetComments(comment);
    run->SetChanged(true);

    const QString userFile = run->OriginalPath();
    const QString name = run->Name();
    const QString target = Folder() + QStringLiteral("/") + QLatin1String(c.Name) + QStringLiteral("-saved-as.gep");
    QFile::remove(target);
    const QByteArray userBefore = Checksum(userFile);
    const QByteArray workingBefore = Checksum(run->Path());
    ASSERT_FALSE(userBefore.isEmpty());

    for (const double point : c.StopPoints) {
        SCOPED_TRACE(testing::Message() << "stopped at " << point);
        Prepare(c.Op, window);
        Shell().m_prompts.clear();
        testsupport::CancelWhileItRuns("the save", foundation::WaitHelpers::ProgressProbe(),
                                       testsupport::WaitFormCancel, point, [&] { Give(c.Op, window, target); });
        ExpectNothingSaid("a stopped save");
        EXPECT_EQ(Checksum(userFile), userBefore) << "the user's file changed";
        EXPECT_FALSE(QFileInfo::exists(target)) << "a stopped Save As left its file";
        EXPECT_TRUE(Leftovers(Folder()).isEmpty()) << Leftovers(Folder()).join(QLatin1Char(' ')).toStdString();
        if (point == 0.0) {
            EXPECT_EQ(Checksum(run->Path()), workingBefore) << "the stopped write was not undone";
        }
        EXPECT_TRUE(run->Changed()) << "the run lost its mark of changes not saved";
        EXPECT_EQ(run->OriginalPath(), userFile);
        EXPECT_EQ(run->Name(), name);
        if (c.Op == Operation::ModelPanel) {
            EXPECT_TRUE(ModelPage(window).contains(QStringLiteral("save of the run was stopped")))
                << ModelPage(window).toStdString();
        }
        EXPECT_TRUE(Shell().MenuReachable(cmd::kSave)) << "the window does not answer";
    }

    // Then to its end.
    Prepare(c.Op, window);
    Shell().m_prompts.clear();
    Give(c.Op, window, target);
    ExpectNothingSaid("the save");
    EXPECT_TRUE(Leftovers(Folder()).isEmpty());
    switch (c.Op) {
    case Operation::Save:
    case Operation::SaveAs: {
        const QString saved = c.Op == Operation::Save ? userFile : target;
        EXPECT_EQ(run->OriginalPath(), saved);
        EXPECT_FALSE(run->Changed());
        EXPECT_EQ(Checksum(userFile) == userBefore, c.Op == Operation::SaveAs)
            << "Save writes the user's file, Save As leaves it alone";
        const auto reopened = core::RunFiles::OpenRunFile(saved);
        ASSERT_TRUE(reopened);
        EXPECT_EQ(reopened->Comments(), comment);
        EXPECT_EQ(reopened->Models()->Count(), run->Models()->Count());
        break;
    }
    case Operation::ModelPanel: {
        EXPECT_FALSE(ModelPage(window).contains(QStringLiteral("was stopped")));
        EXPECT_EQ(Checksum(userFile), userBefore) << "the Model panel wrote the user's file";
        EXPECT_EQ(runfile::GetParamText(runfile::RunFileReader(run->Path().toStdString()).ReadParameters(),
                                        runfile::keys::kComments, ""),
                  comment.toStdString())
            << "the working file lacks the change";
        break;
    }
    }
    EXPECT_TRUE(Shell().MenuReachable(cmd::kSave));
}

INSTANTIATE_TEST_SUITE_P(EachSave, SaveStopJourney, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.Name; });

} // namespace
} // namespace journeys
