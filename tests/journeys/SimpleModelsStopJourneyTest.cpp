// History > Add Simple Models on a classification run of 100,000 records
// with the models of a short run: once the dialog added its models, the
// engine works out the output statistics of every model behind the wait
// form, off the window's thread, before the new ones are tested. Cancelled
// there, the working file keeps the figures it held, the
// user's file is as it was and the window answers; added again, the
// statistics go to their end.
#include "JourneyFixture.h"

#include "interfaces/CommandIds.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "library/foundation/WaitHelpers.h"
#include "library/history/ctlHistory.h"
#include "platform/core/runfile/RunFileReader.h"
#include "shell/BaseChild.h"
#include "support/CancelWhileHeld.h"
#include "support/GeneratedRun.h"

#include <QDialog>
#include <QPointer>
#include <QPushButton>

#include <map>

namespace journeys {
namespace {

constexpr int kInputs = 5;

testsupport::GeneratedRun Records()
{
    testsupport::GeneratedRun spec;
    spec.Records = 100000;
    spec.Inputs = kInputs;
    spec.Seed = 67;
    spec.Classes = true;
    spec.Source = QStringLiteral("simple.csv");
    spec.Response = [](const std::vector<double>& x) { return x[2] - 0.6 * x[4] > 0 ? 1.0 : 0.0; };
    return spec;
}

// The output statistics the working file holds, by model id.
struct OutputFigures {
    double Average = 0, Deviation = 0, Minimum = 0, Maximum = 0;
    bool operator==(const OutputFigures&) const = default;
};

std::map<long, OutputFigures> FileOutputFigures(IRun& run)
{
    std::map<long, OutputFigures> figures;
    for (const auto& m : runfile::RunFileReader(run.Path().toStdString()).ReadModels(true))
        figures[long(m.Id)] = {m.TrainAverage, m.TrainStdev, m.TrainMin, m.TrainMax};
    return figures;
}

class SimpleModelsStopJourney : public JourneyFixture {
public:
    static void SetUpTestSuite()
    {
        JourneyFixture::SetUpTestSuite();
        s_run = WriteGeneratedRun(QStringLiteral("simple.gep"), Records(), "CL_1_3.db");
    }

protected:
    void TearDown() override
    {
        if (m_panel)
            m_panel->RunDialog = m_runDialog;
        foundation::WaitHelpers::ProgressProbe() = nullptr;
        JourneyFixture::TearDown();
    }

    // The dialog of Add Simple Models answered as a user does: Add All,
    // then Close.
    void AnswerAddAll()
    {
        m_runDialog = m_panel->RunDialog;
        m_panel->RunDialog = [](QDialog& dialog) {
            dialog.show();
            auto* addAll = dialog.findChild<QPushButton*>(QStringLiteral("btImportAll"));
            ASSERT_NE(addAll, nullptr);
            ASSERT_TRUE(addAll->isEnabled());
            addAll->click();
            auto* close = dialog.findChild<QPushButton*>(QStringLiteral("CancelButton"));
            ASSERT_NE(close, nullptr);
            close->click();
        };
    }

    QPointer<history::ctlHistory> m_panel;
    std::function<void(QDialog&)> m_runDialog;
    static QString s_run;
};

QString SimpleModelsStopJourney::s_run;

TEST_F(SimpleModelsStopJourney, StatisticsCancelledLeaveTheFileAsItWasThenAddedAgainGoToTheirEnd)
{
    shell::BaseChild* window = OpenCopy(s_run, QStringLiteral("simple-copy.gep"));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitForComplete(window));
    ASSERT_TRUE(Evolve(window, QStringLiteral("2")));
    const auto run = RunOf(window);
    const long evolved = run->Models()->Count();
    ASSERT_GT(evolved, 0);
    ASSERT_TRUE(ShowView(window, QStringLiteral("History")));
    m_panel = qobject_cast<history::ctlHistory*>(VisiblePanel(window));
    ASSERT_NE(m_panel, nullptr);
    AnswerAddAll();
    const std::map<long, OutputFigures> fileBefore = FileOutputFigures(*run);
    const QByteArray userFile = Checksum(run->OriginalPath());
    Shell().m_prompts.clear();

    testsupport::CancelWhileItRuns("the output statistics", foundation::WaitHelpers::ProgressProbe(),
                                   testsupport::WaitFormCancel, 0.0,
                                   [&] { EXPECT_TRUE(Shell().ClickMenu(cmd::kAddSimpleModels)); });
    ExpectNothingSaid("cancelled statistics");
    ASSERT_EQ(run->Models()->Count(), evolved + kInputs) << "a model for each input";
    const std::map<long, OutputFigures> fileStopped = FileOutputFigures(*run);
    for (const auto& [id, figures] : fileBefore) {
        ASSERT_TRUE(fileStopped.contains(id));
        EXPECT_EQ(fileStopped.at(id), figures) << "model " << id << " in the working file";
    }
    for (long k = evolved + 1; k <= run->Models()->Count(); ++k) {
        const auto model = run->Models()->Item(k);
        ASSERT_TRUE(fileStopped.contains(model->ModelId()));
        EXPECT_EQ(fileStopped.at(model->ModelId()), OutputFigures()) << "model " << k << " has figures";
    }
    EXPECT_EQ(Checksum(run->OriginalPath()), userFile);
    EXPECT_TRUE(Shell().MenuReachable(cmd::kAddSimpleModels)) << "the window does not answer";

    // Added again, to their end: every model has its output statistics.
    const long before = run->Models()->Count();
    EXPECT_TRUE(Shell().ClickMenu(cmd::kAddSimpleModels));
    ExpectNothingSaid("the statistics");
    ASSERT_EQ(run->Models()->Count(), before + kInputs);
    const std::map<long, OutputFigures> fileDone = FileOutputFigures(*run);
    for (long k = 1; k <= run->Models()->Count(); ++k) {
        const auto model = run->Models()->Item(k);
        ASSERT_TRUE(fileDone.contains(model->ModelId()));
        EXPECT_NE(fileDone.at(model->ModelId()), OutputFigures()) << "model " << k << " has no statistics";
    }
    EXPECT_EQ(Checksum(run->OriginalPath()), userFile) << "the user's file changed without a save";
}

} // namespace
} // namespace journeys
