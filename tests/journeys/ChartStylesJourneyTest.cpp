// The charts of the run windows take their look from the chart style file:
// it is parsed once for all of them, however many windows and panels show
// charts.
#include "JourneyFixture.h"

#include "library/foundation/ChartStyles.h"
#include "shell/BaseChild.h"

#include <QApplication>

namespace journeys {
namespace {

class ChartStylesJourney : public JourneyFixture {
protected:
    // Every panel of the window that draws charts, each shown once.
    void ShowChartPanels(shell::BaseChild* window)
    {
        ASSERT_TRUE(WaitForComplete(window));
        for (const char* view : {"Run", "Data"}) {
            ASSERT_TRUE(ShowView(window, QLatin1String(view))) << view;
            QApplication::processEvents();
        }
    }
};

TEST_F(ChartStylesJourney, AWindowsChartsParseNoStyleFileAgain)
{
    shell::BaseChild* first = OpenSample(QStringLiteral("Diabetes.gep"), QStringLiteral("Styles1.gep"));
    ASSERT_NE(first, nullptr);
    ShowChartPanels(first);
    const int read = foundation::ChartStyles::StyleFilesRead();
    EXPECT_GE(read, 1) << "the charts took no style";

    shell::BaseChild* second = OpenSample(QStringLiteral("Sunspots.gep"), QStringLiteral("Styles2.gep"));
    ASSERT_NE(second, nullptr);
    ShowChartPanels(second);
    shell::BaseChild* third = OpenSample(QStringLiteral("BreastCancer.gep"), QStringLiteral("Styles3.gep"));
    ASSERT_NE(third, nullptr);
    ShowChartPanels(third);
    EXPECT_EQ(foundation::ChartStyles::StyleFilesRead(), read);
}

} // namespace
} // namespace journeys
