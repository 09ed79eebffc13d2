/*
 * Checks ChartWrapper, the widget that puts a margin, a frame and colours around a ChartControl.
 * The tests reach the inner chart through findChild or content() and compare its geometry, model
 * and drawn pixels with what the wrapper was told. Init supplies the defaults, and settings made
 * after it must survive a second Init.
 */
#include "library/charts/ChartWrapper.h"

#include "platform/automation/ClassRegistry.h"
#include "platform/charts/ChartControl.h"

#include <QApplication>
#include <QChartView>
#include <QMouseEvent>
#include <gtest/gtest.h>
#include <array>
#include <memory>
#include <vector>

using namespace chartsui;

TEST(ChartWrapper, CreatedByClassName)
{
    // The cast yields null both for a null object and for one of another class, so the one check
    // covers both.
    std::unique_ptr<QObject> created(automation::ClassRegistry::Instance().Create("MRVN5Control.ChartWrapper"));
    ASSERT_NE(qobject_cast<ChartWrapper*>(created.get()), nullptr);
}

TEST(ChartWrapper, InitOnceAndKeepsLaterSettings)
{
    ChartWrapper wrapper;
    wrapper.resize(300, 200);
    EXPECT_EQ(wrapper.Margin(), 0);
    wrapper.Init();
    EXPECT_EQ(wrapper.Margin(), 10);
    EXPECT_EQ(wrapper.BackgroundColor(), ChartWrapper::DefaultBackgroundColor());
    EXPECT_EQ(wrapper.BorderColor(), ChartWrapper::GreyTextColor());
    // The chart fills what the margin leaves on both sides: 300 - 2 * 10 = 280 wide and 200 - 2 *
    // 10 = 180 high.
    EXPECT_EQ(wrapper.findChild<charts::ChartControl*>("ChartControl")->geometry(), QRect(10, 10, 280, 180));

    wrapper.SetMargin(3);
    wrapper.SetBackgroundColor(QColor(1, 2, 3));
    wrapper.Init();
    EXPECT_EQ(wrapper.Margin(), 3);
    EXPECT_EQ(wrapper.content().BackgroundColor(), QColor(1, 2, 3));
    EXPECT_EQ(wrapper.findChild<charts::ChartControl*>("ChartControl")->geometry(), QRect(3, 3, 294, 194));

    // Smaller than twice the margin: no error, the chart keeps its size.
    wrapper.resize(4, 4);
    // With a margin of 3 the width left would be 4 - 6 = -2, so the last valid size of 294 by 194
    // stands.
    EXPECT_EQ(wrapper.findChild<charts::ChartControl*>("ChartControl")->size(), QSize(294, 194));
}

TEST(ChartWrapper, FrameAndCornersAsDrawn)
{
    const struct {
        double margin;
        bool corners;
    } cases[] = {{10, true}, {3, false}};
    for (const auto& c : cases) {
        ChartWrapper wrapper;
        wrapper.resize(120, 80);
        wrapper.Init();
        wrapper.SetMargin(c.margin);
        wrapper.SetBorderColor(Qt::black);
        wrapper.SetBackgroundColor(Qt::white);
        const QImage image = wrapper.grab().toImage();
        // The frame line runs along the top edge in the border colour.
        EXPECT_EQ(image.pixelColor(60, 0), QColor(Qt::black)) << c.margin;
        // Compared as a bool so that both outcomes are checked: the corner pixel has the button
        // face colour at margin 10 and must not have it at margin 3.
        EXPECT_EQ(image.pixelColor(0, 0) == ChartWrapper::ButtonFaceColor(), c.corners) << c.margin;
    }
}

TEST(ChartWrapper, RelaysMouseDownAndDisposeEmptiesTheChart)
{
    ChartWrapper wrapper;
    wrapper.resize(300, 200);
    wrapper.Init();
    wrapper.show();
    std::vector<std::array<int, 4>> downs;
    QObject::connect(&wrapper, &ChartWrapper::MouseDown, [&](int b, int s, int x, int y) {
        downs.push_back({b, s, x, y});
    });
    QWidget* viewport = wrapper.findChild<QChartView*>()->viewport();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(12, 7), viewport->mapToGlobal(QPointF(12, 7)), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    // sendEvent delivers at once, so the relayed signal has already filled downs when it returns.
    QApplication::sendEvent(viewport, &press);
    ASSERT_EQ(downs.size(), 1u);
    // The right button arrives as 2 and no modifier as 0. The position stays in the viewport's own
    // coordinates, without the margin added.
    EXPECT_EQ(downs[0], (std::array<int, 4>{2, 0, 12, 7}));

    wrapper.content().AddSeries("x").AddPoint(1, 1);
    wrapper.content().AddTitle("t");
    wrapper.Dispose(true);
    EXPECT_EQ(wrapper.content().SeriesCount(), 0);
    EXPECT_EQ(wrapper.content().TitleCount(), 0);
    // The two calls swap the last two arguments and undo each other: 300 divided by 15 is 20, and
    // 20 times 15 is 300.
    EXPECT_EQ(ChartWrapper::ScaleX(300, 1, 3), 20);
    EXPECT_EQ(ChartWrapper::ScaleY(20, 3, 1), 300);
}
