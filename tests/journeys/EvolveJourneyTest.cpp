// Open a sample, evolve a few generations from the Run panel, find the model
// in History: for every problem category.
#include "JourneyFixture.h"

#include "interfaces/CommandIds.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "library/runner/ctlRun.h"
#include "shell/BaseChild.h"

namespace journeys {
namespace {

// Adds only the sample parameter to the fixture, so each sample runs as a test case of its own.
class EvolveJourney : public JourneyFixture, public testing::WithParamInterface<sampleruns::SampleCase> {};

TEST_P(EvolveJourney, AShortRunLeavesItsModelInHistoryAndTheCommandsOn)
{
    shell::BaseChild* window = OpenSample(QLatin1String(GetParam().File));
    ASSERT_NE(window, nullptr);
    auto run = RunOf(window);
    EXPECT_EQ(run->ProblemCategory(), GetParam().Category);
    runner::ctlRun* panel = RunPanel(window);
    ASSERT_NE(panel, nullptr);
    // No view is chosen first: the Run panel must be the one in front once the sample opens.
    EXPECT_EQ(VisiblePanel(window), static_cast<QWidget*>(panel));
    // No history yet counts as zero, and models the sample already holds are not taken for the new
    // run's.
    const long before = run->Models() ? run->Models()->Count() : 0;

    SetGenerations(*panel, QStringLiteral("5"));
    ASSERT_TRUE(ClickButton(window, QStringLiteral("cmdStart")));
    ASSERT_TRUE(WaitForRunEnd(window));

    // The null history tolerated before START now ends the case, as the next line dereferences it.
    ASSERT_TRUE(run->Models());
    EXPECT_GT(run->Models()->Count(), before);
    EXPECT_TRUE(ShowView(window, QStringLiteral("History")));
    for (long id : {cmd::kStart, cmd::kContinue, cmd::kSave, cmd::kClose})
        EXPECT_TRUE(Shell().MenuReachable(id)) << id;
}

INSTANTIATE_TEST_SUITE_P(Samples, EvolveJourney, testing::ValuesIn(sampleruns::kSamples),
                         [](const testing::TestParamInfo<sampleruns::SampleCase>& info) {
                             // GoogleTest takes only letters, digits and underscores in these
                             // names, so "a-b" becomes "a_b"; names must stay unique after that.
                             std::string name = info.param.Name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace
} // namespace journeys
