// START on a generated run of 100,000 records with far more generations than
// a case waits for, then the Run panel's STOP: pressed at once after START
// or once the first model shows, the run ends, the user's file is as it
// was, the working file holds the run's models and the window answers; then
// a short run from START goes to its end.
#include "JourneyFixture.h"

#include "interfaces/CommandIds.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "library/runner/RunPresenter.h"
#include "library/runner/ctlRun.h"
#include "platform/core/runfile/RunFileReader.h"
#include "shell/BaseChild.h"
#include "support/EventLoopProbes.h"
#include "support/GeneratedRun.h"


#include <ostream>

namespace journeys {
namespace {

// Far more generations than a case waits for: only STOP ends the run.
const QString kLongRun = QStringLiteral("100000000");

testsupport::GeneratedRun Records()
{
    testsupport::GeneratedRun spec;
    spec.Records = 100000;
    spec.Inputs = 5;
    spec.Seed = 59;
    spec.Source = QStringLiteral("evolution.csv");
    spec.Response = [](const std::vector<double>& x) { return x[0] * x[2] + x[1]; };
    return spec;
}

struct StopCase {
    const char* Name;
    bool AfterFirstModel; // else at once after START
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.Name; }

const StopCase kStops[] = {{"AtOnce", false}, {"AfterTheFirstModel", true}};

// The models the run's working file holds.
std::size_t FileModels(IRun& run) { return runfile::RunFileReader(run.Path().toStdString()).ReadModels(true).size(); }

class EvolutionStopJourney : public JourneyFixture, public testing::WithParamInterface<StopCase> {
public:
    static void SetUpTestSuite()
    {
        JourneyFixture::SetUpTestSuite();
        s_run = WriteGeneratedRun(QStringLiteral("evolution.gep"), Records(), "FF_1_3.db");
    }

protected:
    static QString s_run;
};

QString EvolutionStopJourney::s_run;

TEST_P(EvolutionStopJourney, StoppedTheRunEndsAndTheFileIsAsItWasThenARunGoesToItsEnd)
{
    const StopCase& c = GetParam();
    shell::BaseChild* window = OpenCopy(s_run, QLatin1String(c.Name) + QStringLiteral(".gep"));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitForComplete(window));
    const auto run = RunOf(window);
    runner::ctlRun* panel = RunPanel(window);
    ASSERT_NE(panel, nullptr);
    const QByteArray userFile = Checksum(run->OriginalPath());
    SetGenerations(*panel, kLongRun);

    testsupport::TurnCounter probe;
    if (c.AfterFirstModel)
        ASSERT_TRUE(StartAndWaitForModel(window)) << "no model appeared";
    else
        ASSERT_TRUE(ClickButton(window, QStringLiteral("cmdStart")));
    ASSERT_TRUE(ClickButton(window, QStringLiteral("cmdStop"))) << "STOP was off while the run evolved";
    ASSERT_TRUE(WaitForRunEnd(window, 60000)) << "the run went on after STOP";
    probe.Finish();
    EXPECT_GT(probe.Turns, 1) << "the window's thread took no turn while the run evolved and ended";
    ExpectNothingSaid("a stopped run");
    if (c.AfterFirstModel) {
        EXPECT_GT(run->Models()->Count(), 0) << "the model found before STOP was lost";
    }
    EXPECT_EQ(FileModels(*run), std::size_t(run->Models()->Count())) << "the working file does not hold the models";
    EXPECT_EQ(Checksum(run->OriginalPath()), userFile) << "the user's file changed without a save";
    // The window answers: the commands a run locks are on again.
    for (long id : {cmd::kStart, cmd::kSave, cmd::kPartitionDataSets})
        EXPECT_TRUE(Shell().MenuReachable(id)) << id;
    EXPECT_TRUE(ShowView(window, QStringLiteral("Data")));

    // A short run then goes to its end.
    const long before = run->Models()->Count();
    ASSERT_TRUE(Evolve(window, QStringLiteral("3"))) << "the short run did not end";
    ExpectNothingSaid("a short run");
    EXPECT_GT(run->Models()->Count(), 0);
    EXPECT_GE(run->Models()->Count(), before);
    EXPECT_EQ(FileModels(*run), std::size_t(run->Models()->Count())) << "the working file does not hold the models";
    EXPECT_EQ(Checksum(run->OriginalPath()), userFile) << "the user's file changed without a save";
}

INSTANTIATE_TEST_SUITE_P(EachPoint, EvolutionStopJourney, testing::ValuesIn(kStops),
                         [](const testing::TestParamInfo<StopCase>& info) { return info.param.Name; });

} // namespace
} // namespace journeys
