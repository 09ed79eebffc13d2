// The end of a run on a generated run of 100,000 records, through the real
// main window. STOP pressed while the end's save is about to write the new
// models ends the series of runs there: the run file stays as the start left
// it until the write, and the window answers meanwhile; once written the
// file holds the models the history holds, the best of them with the
// outputs the engine gave it. START again then runs its series to the end
// and adds its models to the same file.
#include "JourneyFixture.h"

#include "interfaces/IDataSet.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "library/runner/RunPresenter.h"
#include "library/runner/ctlRun.h"
#include "platform/core/runfile/SqliteDb.h"
#include "shell/BaseChild.h"
#include "support/EventLoopProbes.h"
#include "support/GeneratedRun.h"
#include "support/RunFileModels.h"
#include "support/WriteHold.h"

#include <QAbstractButton>
#include <QLineEdit>

#include <algorithm>
#include <memory>
#include <vector>

namespace journeys {
namespace {

constexpr int kRecords = 100000;

using testsupport::TurnCounter;
using testsupport::WriteHold;

using testsupport::ModelIdsOnDisk;
using testsupport::OutputsOnDisk;

std::vector<long> ModelIdsOf(const IRun& run)
{
    std::vector<long> ids;
    for (const auto& model : const_cast<IRun&>(run).Models()->Items())
        ids.push_back(model->ModelId());
    return ids;
}

class RunEndStopJourney : public JourneyFixture {
public:
    static void SetUpTestSuite()
    {
        JourneyFixture::SetUpTestSuite();
        s_run = WriteGeneratedRun(QStringLiteral("run-end.gep"),
                                  {.Records = kRecords,
                                   .Inputs = 5,
                                   .Seed = 41,
                                   .Response = [](const std::vector<double>& x) { return x[0] - 2.0 * x[1] * x[3]; },
                                   .Source = QStringLiteral("run-end.csv")},
                                  "FF_1_3.db");
    }

protected:
    static QString s_run;
};

QString RunEndStopJourney::s_run;

TEST_F(RunEndStopJourney, StopDuringTheEndsSaveEndsTheSeriesWithTheFileWholeAndStartRunsAgain)
{
    shell::BaseChild* window = OpenFile(s_run);
    ASSERT_NE(window, nullptr);
    const auto run = RunOf(window);
    runner::ctlRun* panel = RunPanel(window);
    ASSERT_NE(panel, nullptr);
    runner::RunPresenter& presenter = panel->Presenter();
    SetGenerations(*panel, QStringLiteral("3"));
    auto* runs = qobject_cast<QLineEdit*>(panel->Control(QStringLiteral("txtRuns")));
    ASSERT_NE(runs, nullptr);
    runs->setText(QStringLiteral("2"));
    emit runs->editingFinished();
    ASSERT_EQ(presenter.Inputs().RunCount(), 2);

    // The save after the engine's first run is held before it writes (the
    // save before the engine is not: no run has ended then).
    auto hold = std::make_shared<WriteHold>();
    presenter.BeforeSaveWrite = [hold, &presenter] {
        if (!presenter.Runs().empty())
            hold->Wait();
    };
    struct Release {
        std::shared_ptr<WriteHold> Hold;
        runner::RunPresenter& Presenter;
        ~Release()
        {
            Hold->Release();
            Presenter.BeforeSaveWrite = nullptr;
        }
    } release{hold, presenter};
    ASSERT_TRUE(ClickButton(window, QStringLiteral("cmdStart")));
    ASSERT_TRUE(Shell().WaitFor([&] { return hold->Entered() > 0; }, 120000)) << "the first run did not end";
    ASSERT_TRUE(presenter.SaveUnderWay());
    const QByteArray started = Checksum(run->Path());
    ASSERT_FALSE(started.isEmpty());

    // STOP while the save is held: the window answers, the series stays
    // active and the file as the start left it; STOP stays on until the
    // run has ended, and a second press changes nothing.
    ASSERT_TRUE(ClickButton(window, QStringLiteral("cmdStop")));
    {
        TurnCounter counter;
        ASSERT_TRUE(Shell().WaitFor([&] { return counter.Turns > 20; }, 10000))
            << "the window took no turns while the end's save was held";
    }
    QAbstractButton* stop = Button(window, QStringLiteral("cmdStop"));
    ASSERT_NE(stop, nullptr);
    EXPECT_TRUE(stop->isEnabled()) << "STOP went grey before the run ended";
    ASSERT_TRUE(ClickButton(window, QStringLiteral("cmdStop")));
    QAbstractButton* start = Button(window, QStringLiteral("cmdStart"));
    ASSERT_NE(start, nullptr);
    EXPECT_FALSE(start->isEnabled()) << "the run's end is under way";
    EXPECT_TRUE(presenter.SeriesActive());
    EXPECT_TRUE(run->IsBusy());
    EXPECT_EQ(Checksum(run->Path()), started) << "the held save wrote into the file";

    // Written, the run ends and so does its series: the file holds the
    // history's models, the best with the engine's outputs.
    hold->Release();
    ASSERT_TRUE(WaitForRunEnd(window, 60000));
    EXPECT_EQ(presenter.Runs().size(), 1u) << "STOP ended the series at its first run";
    ExpectNothingSaid("the run's end");
    const std::vector<long> first = ModelIdsOf(*run);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(ModelIdsOnDisk(run->Path()), first);
    const auto best = run->Models()->CurrentModel();
    ASSERT_NE(best, nullptr);
    const long training = run->GetDataset(IRun::kTraining)->Rows();
    ASSERT_EQ(best->ResultCount(), training) << "the engine gave an output per training record";
    EXPECT_EQ(OutputsOnDisk(run->Path(), best->ModelId()), best->ResultValues());
    EXPECT_NE(Checksum(run->Path()), started);

    // START again: both runs of the series to their end, their models
    // after the first run's in the same file.
    presenter.BeforeSaveWrite = nullptr;
    ASSERT_TRUE(ClickButton(window, QStringLiteral("cmdStart")));
    ASSERT_TRUE(WaitForRunEnd(window, 120000));
    EXPECT_EQ(presenter.Runs().size(), 3u);
    ExpectNothingSaid("the runs after STOP");
    const std::vector<long> all = ModelIdsOf(*run);
    ASSERT_GT(all.size(), first.size());
    EXPECT_TRUE(std::equal(first.begin(), first.end(), all.begin())) << "the first run's models stayed first";
    EXPECT_EQ(ModelIdsOnDisk(run->Path()), all);
    const auto last = run->Models()->CurrentModel();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(OutputsOnDisk(run->Path(), last->ModelId()), last->ResultValues());
    EXPECT_EQ(OutputsOnDisk(run->Path(), best->ModelId()), best->ResultValues())
        << "the first run's outputs stayed in the file";
    EXPECT_TRUE(start->isEnabled());
}

} // namespace
} // namespace journeys
