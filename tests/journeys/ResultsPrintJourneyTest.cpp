// The Results panel prints its charts: File > Print is on while the charts
// show and off while the table shows, following the user's choice of view.
#include "JourneyFixture.h"

#include "interfaces/CommandIds.h"
#include "library/results/ResultsPresenter.h"
#include "library/results/ctlResults.h"
#include "shell/BaseChild.h"

namespace journeys {
namespace {

class ResultsPrintJourney : public JourneyFixture {};

TEST_F(ResultsPrintJourney, PrintFollowsTheViewOfTheResults)
{
    shell::BaseChild* window = OpenSample(QStringLiteral("Diabetes.gep"));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Evolve(window, QStringLiteral("5")));
    ASSERT_TRUE(ShowView(window, QStringLiteral("Results")));
    auto* panel = qobject_cast<results::ctlResults*>(VisiblePanel(window));
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(Shell().WaitFor([&] { return !panel->Presenter().Computing(); }));

    const struct {
        const char* Option;
        bool Printable;
    } steps[] = {{"optMode(0)", false}, {"optMode(1)", true}, {"optMode(0)", false}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Option);
        ASSERT_TRUE(ClickButton(window, QLatin1String(step.Option)));
        EXPECT_EQ(Shell().CommandState(cmd::kPrint), step.Printable ? 1 : 0);
        EXPECT_EQ(Shell().MenuReachable(cmd::kPrint), step.Printable);
    }
}

} // namespace
} // namespace journeys
