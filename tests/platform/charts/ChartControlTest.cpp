#include "platform/charts/ChartControl.h"
#include "interfaces/MrvnError.h"

#include <QApplication>
#include <QChart>
#include <QClipboard>
#include <QFile>
#include <QMouseEvent>
#include <QPrinter>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QGraphicsItem>
#include <QLegend>
#include <QValueAxis>
#include <QChartView>
#include <gtest/gtest.h>
#include <array>
#include <cmath>
#include <vector>

using namespace charts;

namespace {

// Counts the pixels near a colour, to see what the picture shows.
int PixelsNear(const QImage& image, const QColor& colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) < 30 && std::abs(c.green() - colour.green()) < 30
                && std::abs(c.blue() - colour.blue()) < 30)
                ++count;
        }
    return count;
}

int Distance(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// How far a colour is from every mix of two others.
int DistanceFromBlend(const QColor& pixel, const QColor& a, const QColor& b)
{
    int best = Distance(pixel, a);
    for (int step = 1; step <= 100; ++step) {
        const double t = step / 100.0;
        const QColor mix(static_cast<int>(a.red() + t * (b.red() - a.red())),
                         static_cast<int>(a.green() + t * (b.green() - a.green())),
                         static_cast<int>(a.blue() + t * (b.blue() - a.blue())));
        best = std::min(best, Distance(pixel, mix));
    }
    return best;
}

// The pixels just left of a bar, along the row through its middle: the run
// of fill-coloured pixels is followed leftwards from the bar's centre, and
// the three pixels past its end are the border (drawn antialiased, so it may
// share a pixel with its neighbours).
std::vector<QColor> LeftEdgeOfBar(const QImage& image, const QPointF& centre, const QColor& fill)
{
    const int y = static_cast<int>(centre.y());
    int x = static_cast<int>(centre.x());
    while (x > 0 && Distance(image.pixelColor(x - 1, y), fill) < 40)
        --x;
    std::vector<QColor> edge;
    for (int k = 1; k <= 3 && x - k >= 0; ++k)
        edge.push_back(image.pixelColor(x - k, y));
    return edge;
}

} // namespace

TEST(ChartControl, PointsReachTheScreenOncePerFrameNotPerPoint)
{
    ChartControl control;
    control.resize(800, 500);
    ChartModel& model = control.Content();
    for (int s = 0; s < 3; ++s)
        model.AddSeries(QString("S%1").arg(s));
    control.Synchronise();
    for (int g = 0; g < 1001; ++g)
        for (int s = 0; s < 3; ++s)
            model.Series(s).AddPoint(g, g * (s + 1));
    // Nothing is copied while the points arrive; the next frame does it.
    EXPECT_TRUE(control.SynchronisePending());
    EXPECT_EQ(control.OnScreenPointCount(0), 0);
    QElapsedTimer waited;
    waited.start();
    // The frame comes when the loop turns: waited for, however slow the
    // machine (a minute only ends a test whose frame never comes).
    while (control.SynchronisePending() && waited.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(control.SynchronisePending());
    for (int s = 0; s < 3; ++s)
        EXPECT_EQ(control.OnScreenPointCount(s), 1001) << s;
}

// A hidden chart that waits while hidden leaves its updates to its showing,
// also one asked for before it was told to wait (a panel made behind another
// tells its charts once they are made): however long the loop turns, nothing
// reaches the screen; shown, the screen is up to date at once. One that does
// not wait updates while hidden.
TEST(ChartControl, AHiddenChartThatWaitsUpdatesOnlyWhenShown)
{
    const struct {
        const char* Name;
        bool Waits;
        bool ChangedFirst; // the change came before the control was told to wait
    } cases[] = {
        {"changed while waiting", true, false},
        {"changed before it was told to wait", true, true},
        {"not waiting", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ChartControl control;
        control.resize(600, 400);
        ChartModel& model = control.Content();
        const auto change = [&] {
            ChartSeries& s = model.AddSeries(QStringLiteral("S"));
            for (int i = 0; i < 40; ++i)
                s.AddPoint(i, i % 7);
        };
        if (c.ChangedFirst)
            change();
        control.SetWaitWhileHidden(c.Waits);
        if (!c.ChangedFirst)
            change();
        QElapsedTimer clock;
        clock.start();
        if (c.Waits) {
            // Nothing is to come: the loop turns for many frames' time.
            while (clock.elapsed() < 300)
                QApplication::processEvents(QEventLoop::AllEvents, 10);
        } else {
            // The update comes with the next frame, however slow the machine.
            while (control.SynchronisePending() && clock.elapsed() < 60000)
                QApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        if (c.Waits) {
            EXPECT_EQ(control.OnScreenPointCount(0), -1) << "a hidden chart that waits was updated";
            EXPECT_TRUE(control.SynchronisePending()) << "the change was not kept for the showing";
        } else {
            EXPECT_EQ(control.OnScreenPointCount(0), 40);
        }
        control.show();
        EXPECT_EQ(control.OnScreenPointCount(0), 40) << "the showing did not bring the screen up to date";
    }
}

// Charts whose frames come together (a panel of several charts fed at once)
// update one per turn of the event loop: the window never waits for all of
// them in one go.
TEST(ChartControl, ChartsDueTogetherUpdateOnePerTurn)
{
    std::array<ChartControl, 3> charts;
    for (ChartControl& chart : charts) {
        chart.resize(600, 400);
        chart.Content().AddSeries(QStringLiteral("S"));
        chart.Synchronise();
        for (int g = 0; g < 50; ++g)
            chart.Content().Series(0).AddPoint(g, g * g);
    }
    const auto onScreen = [&] {
        int n = 0;
        for (const ChartControl& chart : charts)
            n += chart.OnScreenPointCount(0) == 50;
        return n;
    };
    // Every frame is due; their timers fire in one pass.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 4 * ChartControl::kDefaultFrameMs)
        ;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    int updated = onScreen();
    EXPECT_LE(updated, 1);
    // Each turn of posted events brings one more to the screen.
    for (int turn = 0; turn < 3 && updated < 3; ++turn) {
        QCoreApplication::sendPostedEvents();
        const int now = onScreen();
        EXPECT_EQ(now, updated + 1) << turn;
        updated = now;
    }
    EXPECT_EQ(updated, 3);
}

// A chart left alone does no work: no frame is asked for and nothing is
// painted until its content or its size changes.
TEST(ChartControl, AShownChartLeftAloneNeitherSynchronisesNorPaints)
{
    struct Kind {
        const char* Name;
        SeriesKind Series;
        bool Categories;
    };
    const Kind kinds[] = {
        {"lines", SeriesKind::Line, false},
        {"bars with named categories", SeriesKind::Bar, true},
        {"painted points", SeriesKind::Points, false},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.Name);
        ChartControl control;
        control.resize(600, 400);
        ChartModel& model = control.Content();
        ChartSeries& s = model.AddSeries(QStringLiteral("S"), kind.Series);
        for (int i = 0; i < 50; ++i)
            s.AddPoint(i, (i * 37) % 11);
        if (kind.Categories)
            model.Diagram().X.Categories = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
        control.show();
        // Lets the loop run until no frame is due, then for `ms` more.
        auto settle = [&control](int ms) {
            QElapsedTimer clock;
            clock.start();
            while (control.SynchronisePending() && clock.elapsed() < 60000)
                QApplication::processEvents(QEventLoop::AllEvents, 10);
            clock.restart();
            while (clock.elapsed() < ms)
                QApplication::processEvents(QEventLoop::AllEvents, 10);
        };
        struct PaintCounter : QObject {
            int Paints = 0;
            bool eventFilter(QObject*, QEvent* event) override
            {
                Paints += event->type() == QEvent::Paint ? 1 : 0;
                return false;
            }
        } counter;
        QWidget* viewport = control.findChild<QChartView*>()->viewport();
        viewport->installEventFilter(&counter);
        // The first frames come as the window is laid out, later on a slow
        // (sanitised, loaded) machine: wait until a stretch passes unpainted.
        for (int round = 0; round < 20; ++round) {
            counter.Paints = 0;
            settle(300);
            if (counter.Paints == 0)
                break;
        }
        counter.Paints = 0;
        const quint64 revision = std::as_const(model).Revision();
        settle(500);
        EXPECT_EQ(std::as_const(model).Revision(), revision) << "the model was touched while nothing changed";
        EXPECT_FALSE(control.SynchronisePending());
        EXPECT_EQ(counter.Paints, 0);
        // A change is drawn, once.
        model.Series(0).AddPoint(50, 3);
        settle(300);
        EXPECT_GE(counter.Paints, 1);
        EXPECT_LE(counter.Paints, 4);
        viewport->removeEventFilter(&counter);
    }
}

TEST(ChartControl, LargeSeriesAreThinnedOnScreenButKeptWhole)
{
    ChartControl control;
    ChartModel& model = control.Content();
    ChartSeries& s = model.AddSeries("Many");
    for (int i = 0; i < 100000; ++i)
        s.AddPoint(i, (i * 7919) % 1000);
    const QImage image = control.RenderImage(QSize(1000, 600));
    EXPECT_FALSE(image.isNull());
    EXPECT_EQ(model.Series(0).PointCount(), 100000);
    EXPECT_GT(control.OnScreenPointCount(0), 100);
    EXPECT_LE(control.OnScreenPointCount(0), 4 * 1001);
}

TEST(ChartControl, ShownRangesFollowTheModel)
{
    ChartControl control;
    ChartModel& model = control.Content();
    ChartSeries& s = model.AddSeries("Line");
    s.AddPoint(0, 3);
    s.AddPoint(10, 47);
    const struct {
        AxisRange range;
        VisibleWindow window;
        QPointF x;
        QPointF y;
    } cases[] = {
        // Automatic: X spans the arguments, Y is widened to whole steps.
        {{true, 0, 1}, {true, 0, 1}, {0, 10}, {0, 50}},
        // A fixed range holds whatever the data are.
        {{false, -5, 100}, {true, 0, 1}, {0, 10}, {-5, 100}},
        // A flat or inverted fixed range never reaches the screen inverted.
        {{false, -3, -3}, {true, 0, 1}, {0, 10}, {-3, -2.7}},
        {{false, 5, 2}, {false, 2, 4}, {2, 4}, {5, 5.5}},
    };
    for (const auto& c : cases) {
        model.Diagram().Y.Range = c.range;
        model.Diagram().X.Window = c.window;
        control.Synchronise();
        EXPECT_DOUBLE_EQ(control.ShownRange(AxisId::X).x(), c.x.x());
        EXPECT_DOUBLE_EQ(control.ShownRange(AxisId::X).y(), c.x.y());
        EXPECT_DOUBLE_EQ(control.ShownRange(AxisId::Y).x(), c.y.x());
        EXPECT_DOUBLE_EQ(control.ShownRange(AxisId::Y).y(), c.y.y());
        EXPECT_LT(control.ShownRange(AxisId::Y).x(), control.ShownRange(AxisId::Y).y());
    }
}

TEST(ChartControl, BarsArePaintedWithoutQtBarSeries)
{
    ChartControl control;
    ChartModel& model = control.Content();
    ChartSeries& bars = model.AddSeries("Bars", SeriesKind::Bar);
    bars.Color = QColor(200, 30, 30);
    bars.BarWidth = 0.8;
    bars.BarOutline = false;
    for (int i = 0; i < 1000; ++i)
        bars.AddPoint(i, 10 + i % 50);
    const QImage image = control.RenderImage(QSize(600, 400));
    EXPECT_EQ(control.Chart()->series().size(), 0);
    EXPECT_EQ(control.OnScreenPointCount(0), -1);
    EXPECT_GT(PixelsNear(image, QColor(200, 30, 30)), 5000);

    bars.Visible = false;
    model.Touch();
    EXPECT_LT(PixelsNear(control.RenderImage(QSize(600, 400)), QColor(200, 30, 30)), 50);
}

TEST(ChartControl, BarsAreBorderedInTheirOutlineColourOrADarkerShade)
{
    const QColor fill(40, 160, 40);
    const QColor grey(145, 145, 145);
    const QColor darker = fill.darker(140);
    const struct {
        const char* name;
        bool outline;
        QColor outlineColour; // invalid: none set
        QColor expected;      // invalid: no border, the plot shows through
        QColor other;         // the colour the border must not have
    } cases[] = {
        {"own colour", true, grey, grey, darker},
        {"no colour set", true, QColor(), darker, grey},
        {"no outline", false, grey, QColor(), grey},
    };
    for (const auto& c : cases) {
        ChartControl control;
        ChartModel& model = control.Content();
        model.SetBackgroundColor(Qt::white);
        ChartSeries& bars = model.AddSeries("Bars", SeriesKind::Bar);
        bars.Color = fill;
        bars.BarWidth = 0.5;
        bars.BarOutline = c.outline;
        bars.BarOutlineColor = c.outlineColour;
        bars.AddPoint(1, 8);
        bars.AddPoint(2, 6);
        bars.AddPoint(3, 10);
        const QImage image = control.RenderImage(QSize(600, 400));
        const QPointF centre = control.MapToPlot(2, 3);
        ASSERT_LT(Distance(image.pixelColor(centre.toPoint()), fill), 40) << c.name << ": the bar is not drawn";
        const std::vector<QColor> edge = LeftEdgeOfBar(image, centre, fill);
        ASSERT_EQ(edge.size(), 3u) << c.name;
        // The border pixel: the one of the edge nearest the colour looked for.
        const QColor wanted = c.expected.isValid() ? c.expected : c.other;
        const QColor border = *std::ranges::min_element(
            edge, [&](const QColor& a, const QColor& b) { return Distance(a, wanted) < Distance(b, wanted); });
        if (c.expected.isValid()) {
            EXPECT_LT(Distance(border, c.expected), Distance(border, c.other))
                << c.name << ": " << border.name().toStdString();
            EXPECT_LT(Distance(border, c.expected), 150) << c.name << ": " << border.name().toStdString();
        } else {
            // Without a border the edge only blends the bar into the plot.
            for (const QColor& pixel : edge)
                EXPECT_LT(DistanceFromBlend(pixel, fill, Qt::white), 40)
                    << c.name << ": " << pixel.name().toStdString();
        }
    }
}

TEST(ChartControl, SecondarySeriesPlotAgainstTheSecondaryAxisAsPercent)
{
    ChartControl control;
    ChartModel& model = control.Content();
    model.AddSeries("Fitness").AddPoint(0, 500);
    ChartSeries& accuracy = model.AddSeries("Accuracy");
    accuracy.SecondaryAxis = true;
    accuracy.AddPoint(0, 0.5);
    ChartAxis& secondary = model.Diagram().SecondaryY;
    secondary.Range = {false, 0, 1};
    secondary.Format = LabelFormat::Percent;
    control.Synchronise();
    EXPECT_EQ(control.ShownRange(AxisId::SecondaryY), QPointF(0, 1));
    // The visible right-hand axis counts in percent.
    QValueAxis* shown = nullptr;
    for (QAbstractAxis* axis : control.Chart()->axes(Qt::Vertical))
        if (axis->alignment() == Qt::AlignRight && axis->isVisible())
            shown = qobject_cast<QValueAxis*>(axis);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->max(), 100);
    EXPECT_TRUE(shown->labelFormat().endsWith('%'));
}

// The live fitness chart of a narrow Run panel: fitness to 1,000 on the
// left, a percentage on the right. Qt Charts gives the vertical axes two
// fifths of the width and cuts labels beyond it to "..."; at every size
// each label drawn is whole.
TEST(ChartControl, NoAxisLabelIsCutInASmallChart)
{
    ChartControl control;
    ChartModel& model = control.Content();
    ChartSeries& fitness = model.AddSeries("Fitness");
    ChartSeries& accuracy = model.AddSeries("Accuracy");
    accuracy.SecondaryAxis = true;
    for (int g = 0; g <= 1000; g += 10) {
        fitness.AddPoint(g, 600 + g * 0.39);
        accuracy.AddPoint(g, 0.5 + g * 0.0004);
    }
    model.Diagram().Y.Range = {false, 0, 1000};
    model.Diagram().SecondaryY.Range = {false, 0, 1};
    model.Diagram().SecondaryY.Format = LabelFormat::Percent;
    control.show();
    for (const QSize size : {QSize(180, 130), QSize(230, 160), QSize(320, 200), QSize(640, 360)}) {
        SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height());
        control.resize(size);
        QApplication::processEvents();
        control.Synchronise();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::processEvents();
        const QStringList texts = control.AxisLabelTexts();
        EXPECT_TRUE(texts.contains(QStringLiteral("0"))) << texts.join(QLatin1Char(' ')).toStdString();
        for (const QString& text : texts)
            EXPECT_FALSE(text.endsWith(QStringLiteral("..."))) << text.toStdString();
    }
}

TEST(ChartControl, PrintsToPdfAndCopiesAPicture)
{
    ChartControl control;
    control.resize(500, 300);
    ChartSeries& s = control.Content().AddSeries("Line");
    s.AddPoint(0, 1);
    s.AddPoint(1, 2);
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("chart.pdf"));
    ASSERT_TRUE(control.PrintChart(&printer));
    QFile pdf(dir.filePath("chart.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(4) == "%PDF");
    EXPECT_GT(pdf.size(), 1000);

    QApplication::clipboard()->clear();
    ASSERT_TRUE(control.CopyImage());
    EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(500, 300));
}

TEST(ChartControl, RightClickIsRelayedWithButtonAndPosition)
{
    ChartControl control;
    control.resize(300, 200);
    control.show();
    std::vector<std::array<int, 4>> spy;
    QObject::connect(&control, &ChartControl::MouseDown, [&](int button, int shift, int x, int y) {
        spy.push_back({button, shift, x, y});
    });
    QWidget* viewport = control.findChild<QChartView*>()->viewport();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(40, 30), viewport->mapToGlobal(QPointF(40, 30)),
                      Qt::RightButton, Qt::RightButton, Qt::ShiftModifier);
    QApplication::sendEvent(viewport, &press);
    ASSERT_EQ(spy.size(), 1u);
    EXPECT_EQ(spy[0], (std::array<int, 4>{2, 1, 40, 30}));
}

TEST(ChartControl, TitlesDockedAtAnAxisCaptionItAndLeaveTheTop)
{
    ChartControl control;
    ChartModel& model = control.Content();
    model.AddSeries("Line").AddPoint(1, 1);
    model.Diagram().X.Title = QStringLiteral("Axis own");
    model.AddTitle(QStringLiteral("Main"));
    ChartTitle& x = model.AddTitle(QStringLiteral("Docked X"));
    x.Dock = TitleDock::AxisX;
    model.AddTitle(QStringLiteral("Docked Y")).Dock = TitleDock::AxisY;
    control.Synchronise();
    const QAbstractAxis* horizontal = control.Chart()->axes(Qt::Horizontal).first();
    const QAbstractAxis* vertical = control.Chart()->axes(Qt::Vertical).first();
    EXPECT_EQ(control.Chart()->title(), QStringLiteral("Main"));
    EXPECT_EQ(horizontal->titleText(), QStringLiteral("Docked X"));
    EXPECT_EQ(vertical->titleText(), QStringLiteral("Docked Y"));
    // A hidden docked title gives the axis its own caption back.
    model.Title(1).Visible = false;
    model.Touch();
    control.Synchronise();
    EXPECT_EQ(horizontal->titleText(), QStringLiteral("Axis own"));
}

// A title docked at the secondary axis captions the right-hand axis, and
// leaves the top and the left axis as they were.
TEST(ChartControl, ATitleDockedAtTheSecondaryAxisCaptionsTheRightAxis)
{
    ChartControl control;
    ChartModel& model = control.Content();
    model.AddSeries("Fitness").AddPoint(0, 500);
    ChartSeries& share = model.AddSeries("Share");
    share.SecondaryAxis = true;
    share.AddPoint(0, 0.5);
    model.Diagram().Y.Title = QStringLiteral("Fitness");
    model.AddTitle(QStringLiteral("Accuracy")).Dock = TitleDock::SecondaryY;
    control.Synchronise();
    const QAbstractAxis* right = nullptr;
    for (const QAbstractAxis* axis : control.Chart()->axes(Qt::Vertical))
        if (axis->alignment() == Qt::AlignRight && axis->isVisible())
            right = axis;
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(right->titleText(), QStringLiteral("Accuracy"));
    EXPECT_TRUE(right->isTitleVisible());
    EXPECT_EQ(control.Chart()->axes(Qt::Vertical, nullptr).first()->titleText(), QStringLiteral("Fitness"));
    EXPECT_TRUE(control.Chart()->title().isEmpty());
}

// A chart of the full width but low (the Run panel's live chart) keeps the
// titles of its value axes, which take width only; one narrow as well
// gives them up for its numbers, and the X axis's title goes in both.
TEST(ChartControl, ALowChartOfTheFullWidthKeepsTheTitlesOfItsValueAxes)
{
    const struct {
        int Width, Height;
        bool ValueTitles, XTitle;
    } cases[] = {{700, 400, true, true}, {700, 200, true, false}, {300, 200, false, false}, {300, 400, false, false}};
    for (const auto& c : cases) {
        ChartControl control;
        ChartModel& model = control.Content();
        model.AddSeries("Fitness").AddPoint(0, 500);
        ChartSeries& share = model.AddSeries("Share");
        share.SecondaryAxis = true;
        share.AddPoint(0, 0.5);
        model.Diagram().X.Title = QStringLiteral("Generation");
        model.Diagram().Y.Title = QStringLiteral("Fitness");
        model.AddTitle(QStringLiteral("Accuracy")).Dock = TitleDock::SecondaryY;
        control.resize(c.Width, c.Height);
        control.show();
        QApplication::processEvents();
        control.Synchronise();
        const QAbstractAxis* right = nullptr;
        const QAbstractAxis* left = nullptr;
        for (const QAbstractAxis* axis : control.Chart()->axes(Qt::Vertical))
            if (axis->isVisible())
                (axis->alignment() == Qt::AlignRight ? right : left) = axis;
        ASSERT_NE(right, nullptr);
        ASSERT_NE(left, nullptr);
        const QString size = QStringLiteral("%1 x %2").arg(c.Width).arg(c.Height);
        EXPECT_EQ(left->isTitleVisible(), c.ValueTitles) << size.toStdString();
        EXPECT_EQ(right->isTitleVisible(), c.ValueTitles) << size.toStdString();
        EXPECT_EQ(control.Chart()->axes(Qt::Horizontal).first()->isTitleVisible(), c.XTitle) << size.toStdString();
    }
}

// Two lines along the same values: the one of the higher layer is seen,
// whatever the order of the series, and a change of layers redraws them.
TEST(ChartControl, TheLineOfTheHigherLayerIsDrawnOverTheOthers)
{
    const struct {
        int FirstLayer, SecondLayer;
        QRgb Seen;
    } cases[] = {{1, 0, qRgb(255, 0, 0)}, {0, 1, qRgb(0, 0, 255)}, {0, 0, qRgb(0, 0, 255)}, {-1, -2, qRgb(255, 0, 0)}};
    ChartControl control;
    ChartModel& model = control.Content();
    ChartSeries& first = model.AddSeries("First");
    ChartSeries& second = model.AddSeries("Second");
    first.Color = QColor(255, 0, 0);
    second.Color = QColor(0, 0, 255);
    first.LineWidth = second.LineWidth = 6;
    for (int x = 0; x <= 10; ++x) {
        first.AddPoint(x, 5);
        second.AddPoint(x, 5);
    }
    model.Diagram().Y.Range = {false, 0, 10};
    model.SetLegendVisible(false);
    for (const auto& c : cases) {
        model.Series(0).Layer = c.FirstLayer;
        model.Series(1).Layer = c.SecondLayer;
        const QImage image = control.RenderImage(QSize(400, 300));
        const QPointF middle = control.PlotArea().center();
        EXPECT_EQ(image.pixel(middle.toPoint()) & 0xFFFFFF, c.Seen & 0xFFFFFF)
            << "layers " << c.FirstLayer << ", " << c.SecondLayer;
    }
}

TEST(ChartControl, CategoriesAreWrittenUnderTheBarsAndLabelsOverThem)
{
    ChartControl control;
    ChartModel& model = control.Content();
    ChartSeries& bars = model.AddSeries("Bars", SeriesKind::Bar);
    bars.BarWidth = 0.6;
    for (int i = 1; i <= 3; ++i)
        bars.AddPoint(i, i * 10);
    model.Diagram().X.Range = {false, 0.5, 3.5};
    model.Diagram().X.Categories = {QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma")};
    bars.LabelsVisible = true;
    bars.SetLabel(1, QStringLiteral("twenty"));
    const QImage named = control.RenderImage(QSize(600, 400));
    // The axis's numbers make room but are not seen; the names stand in the band under the plot.
    EXPECT_EQ(control.Chart()->axes(Qt::Horizontal).first()->labelsColor().alpha(), 0);
    const QRect band = control.PlotArea().toRect();
    auto inkUnder = [&](const QImage& image) {
        int ink = 0;
        for (int y = band.bottom() + 3; y < band.bottom() + 20 && y < image.height(); ++y)
            for (int x = band.left(); x < band.right(); ++x)
                ink += image.pixelColor(x, y).lightness() < 120 ? 1 : 0;
        return ink;
    };
    model.Diagram().X.Categories = {QString(), QString(), QString()};
    model.Touch();
    const QImage blank = control.RenderImage(QSize(600, 400));
    EXPECT_GT(inkUnder(named), inkUnder(blank) + 20) << inkUnder(named) << " " << inkUnder(blank);
    EXPECT_EQ(bars.Point(1).Label, QStringLiteral("twenty"));
    EXPECT_THROW(bars.SetLabel(3, QStringLiteral("none")), MrvnError);
}

// The name of a constant line stands inside the plot, over the line or
// under it when the line runs along the top, and a dense series drawn
// across it does not hide it.
TEST(ChartControl, ConstantLineNamesStayInsideThePlotAndReadable)
{
    ChartControl control;
    ChartModel& model = control.Content();
    ChartSeries& dense = model.AddSeries("Dense");
    dense.Color = QColor(220, 20, 60);
    for (int i = 0; i <= 400; ++i)
        dense.AddPoint(i, i % 2 == 0 ? 20 : 80); // crosses every line many times
    model.Diagram().Y.Range = {false, 0, 100};
    const QColor ink(0, 0, 255);
    ConstantLine line;
    line.Color = ink;
    line.Text = QStringLiteral("+3 SD");
    line.Visible = true;
    // In the band of text height over the line and the one under it (the
    // name stands in one of them): the pixels of the name's ink and those of
    // the series, counted in the band with more ink.
    struct Near {
        int Ink = 0, Series = 0;
    };
    auto nearName = [&](double value) {
        line.Value = value;
        model.Diagram().Y.ConstantLines = {line};
        model.Touch();
        const QImage image = control.RenderImage(QSize(600, 400));
        const QRect plot = control.PlotArea().toRect();
        const int lineY = static_cast<int>(std::lround(control.MapToPlot(0, value).y()));
        Near best;
        for (int side : {-1, 1}) {
            Near n;
            for (int d = 3; d <= 11; ++d) {
                const int y = lineY + side * d;
                if (y < plot.top() || y > plot.bottom())
                    continue;
                for (int x = plot.left() + 5; x < plot.left() + 35; ++x) {
                    const QColor c = image.pixelColor(x, y);
                    n.Ink += c.blue() > c.red() + 60 && c.blue() > c.green() + 60 ? 1 : 0;
                    n.Series += Distance(c, dense.Color) < 60 ? 1 : 0;
                }
            }
            if (n.Ink > best.Ink)
                best = n;
        }
        return best;
    };
    const struct {
        const char* Where;
        double Value;
    } cases[] = {{"the top", 100}, {"the middle, across the series", 50}, {"the bottom", 0}};
    for (const auto& c : cases) {
        const Near n = nearName(c.Value);
        EXPECT_GT(n.Ink, 20) << "the name of a line at " << c.Where << " is not shown";
        EXPECT_LT(n.Series, n.Ink / 4) << "the series covers the name of a line at " << c.Where;
    }
}

// A chart in a small window keeps its numbers readable: no axis titles or
// legend to take their room, and fewer ticks; full size brings both back.
TEST(ChartControl, SmallChartsDropTitlesAndLegendForTheirNumbers)
{
    ChartControl control;
    ChartModel& model = control.Content();
    ChartSeries& s = model.AddSeries("Best Fitness");
    for (int g = 10000; g <= 10120; ++g)
        s.AddPoint(g, 17 + (g % 43));
    model.Diagram().X.Title = QStringLiteral("Generation");
    model.Diagram().Y.Title = QStringLiteral("Fitness");
    const auto* x = static_cast<const QValueAxis*>(control.Chart()->axes(Qt::Horizontal).first());
    const auto* y = static_cast<const QValueAxis*>(control.Chart()->axes(Qt::Vertical).first());
    // A low chart of the full width keeps the title of its value axis,
    // which takes width only.
    const struct {
        QSize size;
        bool titles;
        bool valueTitle;
        int maxXTicks;
    } cases[] = {
        {{800, 500}, true, true, 6},
        {{180, 130}, false, false, 3},
        {{700, 200}, false, true, 6},
    };
    control.show();
    for (const auto& c : cases) {
        control.resize(c.size);
        QApplication::processEvents();
        control.Synchronise();
        EXPECT_EQ(control.IsCompact(), !c.titles) << c.size.width();
        EXPECT_EQ(x->isTitleVisible(), c.titles) << c.size.width();
        EXPECT_EQ(y->isTitleVisible(), c.valueTitle) << c.size.width();
        EXPECT_EQ(control.Chart()->legend()->isVisible(), c.titles) << c.size.width();
        const int xTicks = int(std::floor((x->max() - x->min()) / x->tickInterval() + 1e-9)) + 1;
        EXPECT_LE(xTicks, c.maxXTicks) << c.size.width();
    }
}

// Legend entries left out and then shown again (a chart's reference lines
// once their statistics are there) take places of their own: none is drawn
// over another.
TEST(ChartControl, LegendEntriesShownAgainDoNotOverlap)
{
    ChartControl control;
    control.resize(700, 400);
    ChartModel& model = control.Content();
    for (const char* name : {"Global Centroid", "C0 Centroid", "C1 Centroid", "Point 1"}) {
        ChartSeries& s = model.AddSeries(QString::fromLatin1(name));
        for (int i = 0; i < 10; ++i)
            s.AddPoint(i, i * i);
    }
    for (int i = 0; i < 3; ++i)
        model.Series(i).ShowInLegend = false;
    control.show();
    QApplication::processEvents();
    control.Synchronise();
    QApplication::processEvents();
    for (int i = 0; i < 3; ++i)
        model.Series(i).ShowInLegend = true;
    control.Synchronise();
    QApplication::processEvents();

    // The legend's entries: the items under its group of entries, each a
    // marker with its label.
    std::vector<QRectF> places;
    for (QGraphicsItem* group : control.Chart()->legend()->childItems()) {
        for (QGraphicsItem* entry : group->childItems()) {
            if (entry->isVisible() && !entry->childItems().isEmpty())
                places.push_back(entry->sceneBoundingRect());
        }
    }
    ASSERT_EQ(places.size(), 4u);
    for (std::size_t a = 0; a < places.size(); ++a)
        for (std::size_t b = a + 1; b < places.size(); ++b)
            EXPECT_FALSE(places[a].intersects(places[b])) << "entries " << a << " and " << b;
}
