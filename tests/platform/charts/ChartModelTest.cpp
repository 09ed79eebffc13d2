#include "platform/charts/ChartModel.h"
#include "platform/charts/ChartThinning.h"

#include "interfaces/MrvnError.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>

using namespace charts;

TEST(ChartModel, PointsKeepBoundsOrderAndRevision)
{
    ChartModel model;
    ChartSeries& s = model.AddSeries("Best", SeriesKind::Line);
    const quint64 before = s.PointsRevision();
    s.AddPoint(0, 5, "a");
    s.AddPoint(1, -2);
    s.AddPoint(3, 7);
    EXPECT_EQ(s.PointCount(), 3);
    EXPECT_GT(s.PointsRevision(), before);
    EXPECT_EQ(s.MinValue(), -2);
    EXPECT_EQ(s.MaxValue(), 7);
    EXPECT_EQ(s.MaxArgument(), 3);
    EXPECT_TRUE(s.ArgumentsAscending());
    s.AddPoint(2, 0);
    EXPECT_FALSE(s.ArgumentsAscending());
    EXPECT_EQ(s.Point(0).ToolTip, QString("a"));

    // A tooltip is not a change of the points a view copies.
    const quint64 points = s.PointsRevision();
    s.SetToolTip(1, "b");
    EXPECT_EQ(s.PointsRevision(), points);

    // Points without a text of their own get the maker's, made when asked.
    int made = 0;
    s.SetToolTipMaker([&made](int index, const ChartPoint& p) {
        ++made;
        return QString("#%1 = %2").arg(index).arg(p.Value);
    });
    EXPECT_EQ(made, 0);
    EXPECT_EQ(s.ToolTipAt(0), QString("a"));
    EXPECT_EQ(s.ToolTipAt(1), QString("b"));
    EXPECT_EQ(s.ToolTipAt(2), QString("#2 = 7"));
    EXPECT_EQ(s.ToolTipAt(3), QString("#3 = 0"));
    EXPECT_EQ(made, 2);
    EXPECT_THROW(s.ToolTipAt(4), MrvnError);
    EXPECT_THROW(s.ToolTipAt(-1), MrvnError);

    s.RemoveAllPoints();
    EXPECT_EQ(s.PointCount(), 0);
    EXPECT_TRUE(s.ArgumentsAscending());
    EXPECT_EQ(s.MaxValue(), 0);
}

// Points taken whole (made elsewhere, e.g. on a worker) give the series the
// bounds, order and texts that adding them one by one gives, take the place
// of those held, count as a change of the points and tell the view once.
TEST(ChartModel, PointsTakenWholeAreAsThoseAddedOneByOne)
{
    const struct {
        const char* Name;
        std::vector<std::pair<double, double>> Points;
    } cases[] = {
        {"ascending", {{1, 5}, {2, -3}, {4, 9}}},
        {"one back", {{1, 5}, {3, 2}, {2, 8}, {5, -1}}},
        {"equal arguments", {{2, 1}, {2, 1}, {2, 0}}},
        {"one point", {{-4, 6}}},
        {"none", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ChartModel model;
        ChartSeries& added = model.AddSeries();
        ChartSeries& taken = model.AddSeries();
        taken.AddPoint(100, 100, "held before");
        std::vector<ChartPoint> points;
        for (const auto& [x, y] : c.Points) {
            added.AddPoint(x, y, QString::number(x));
            points.push_back({x, y, QString::number(x), {}});
        }
        int calls = 0;
        model.SetChangeHandler([&] { ++calls; });
        const quint64 revision = taken.PointsRevision();
        taken.SetPoints(std::move(points));
        EXPECT_EQ(calls, 1);
        EXPECT_GT(taken.PointsRevision(), revision);
        ASSERT_EQ(taken.PointCount(), added.PointCount());
        for (int i = 0; i < added.PointCount(); ++i) {
            EXPECT_EQ(taken.Point(i).Argument, added.Point(i).Argument);
            EXPECT_EQ(taken.Point(i).Value, added.Point(i).Value);
            EXPECT_EQ(taken.ToolTipAt(i), added.ToolTipAt(i));
        }
        EXPECT_EQ(taken.MinArgument(), added.MinArgument());
        EXPECT_EQ(taken.MaxArgument(), added.MaxArgument());
        EXPECT_EQ(taken.MinValue(), added.MinValue());
        EXPECT_EQ(taken.MaxValue(), added.MaxValue());
        EXPECT_EQ(taken.ArgumentsAscending(), added.ArgumentsAscending());
    }
}

// Points let go of, small or large (a large series is freed off the calling
// thread), are gone at once; the series starts again from nothing and text
// shared with the points freed elsewhere stays whole here.
TEST(ChartModel, RemovedPointsAreGoneAtOnceWhateverTheirNumber)
{
    const QString shared = QStringLiteral("Target, Record %1").arg(7);
    for (const int count : {3, 10000, 60000}) {
        ChartModel model;
        for (int k = 0; k < 2; ++k) {
            ChartSeries& s = model.AddSeries(QStringLiteral("S%1").arg(k));
            s.Reserve(count);
            for (int i = 0; i < count; ++i)
                s.AddPoint(i, i % 97, shared);
        }
        ChartSeries& first = model.Series(0);
        const quint64 revision = first.PointsRevision();
        first.RemoveAllPoints();
        EXPECT_EQ(first.PointCount(), 0) << count;
        EXPECT_GT(first.PointsRevision(), revision) << count;
        EXPECT_EQ(first.MaxValue(), 0) << count;
        first.AddPoint(1, -4, shared);
        EXPECT_EQ(first.PointCount(), 1) << count;
        EXPECT_EQ(first.MinValue(), -4) << count;
        EXPECT_EQ(first.Point(0).ToolTip, shared) << count;

        const quint64 modelRevision = model.Revision();
        model.RemoveAllSeries();
        EXPECT_EQ(model.SeriesCount(), 0) << count;
        EXPECT_GT(model.Revision(), modelRevision) << count;
        model.AddSeries(QStringLiteral("again")).AddPoint(0, 1);
        EXPECT_EQ(model.Series(0).PointCount(), 1) << count;
    }
    // The model's own end with a large series still in it.
    {
        ChartModel model;
        ChartSeries& s = model.AddSeries(QStringLiteral("large"));
        for (int i = 0; i < 30000; ++i)
            s.AddPoint(i, i, shared);
    }
    EXPECT_EQ(shared, QStringLiteral("Target, Record 7"));
}

TEST(ChartModel, OutOfRangeIndexesRaiseSubscriptError)
{
    ChartModel model;
    model.AddSeries();
    const auto number = [](auto&& call) {
        try {
            call();
        } catch (const MrvnError& e) {
            return e.Number();
        }
        return 0L;
    };
    EXPECT_EQ(number([&] { model.Series(1); }), 9);
    EXPECT_EQ(number([&] { model.Series(-1); }), 9);
    EXPECT_EQ(number([&] { model.Series(0).Point(0); }), 9);
    EXPECT_EQ(number([&] { model.Title(0); }), 9);
    EXPECT_EQ(number([&] { model.Diagram(1); }), 9);
}

TEST(ChartModel, EveryChangeTellsTheView)
{
    ChartModel model;
    int calls = 0;
    model.SetChangeHandler([&] { ++calls; });
    ChartSeries& s = model.AddSeries();
    const int afterAdd = calls;
    EXPECT_GT(afterAdd, 0);
    s.AddPoint(1, 2);
    EXPECT_EQ(calls, afterAdd + 1);
    model.Diagram().Y.Range.Maximum = 3; // a writable diagram counts as a change
    EXPECT_EQ(calls, afterAdd + 2);
    const ChartModel& reader = model;
    (void)reader.Diagram();
    (void)reader.Series(0);
    EXPECT_EQ(calls, afterAdd + 2); // reading does not
}

namespace {
std::vector<ChartPoint> Wave(int n)
{
    std::vector<ChartPoint> points;
    for (int i = 0; i < n; ++i)
        points.push_back({static_cast<double>(i), std::sin(i * 0.01) * 100 + (i % 997 == 0 ? 500 : 0), {}, {}});
    return points;
}
} // namespace

TEST(ChartThinning, KeepsShapeWithFewPointsPerColumn)
{
    const struct {
        int points;
        int columns;
        bool thinned;
    } cases[] = {
        {10, 100, false},   // fewer than four per column: all of them
        {400, 100, false},  // exactly four per column
        {1001, 800, false}, // a full live chart on a normal width
        {100000, 1000, true}, {5000, 50, true},
    };
    for (const auto& c : cases) {
        const std::vector<ChartPoint> points = Wave(c.points);
        QList<QPointF> out;
        ThinPoints(points, c.columns, 0, c.points - 1, out);
        if (!c.thinned) {
            ASSERT_EQ(out.size(), c.points) << c.points;
            continue;
        }
        EXPECT_LE(out.size(), 4 * (c.columns + 1)) << c.points;
        EXPECT_EQ(out.front(), QPointF(points.front().Argument, points.front().Value));
        EXPECT_EQ(out.back(), QPointF(points.back().Argument, points.back().Value));
        // Every extreme of the full line is still drawn, in argument order.
        const auto [lo, hi] = std::minmax_element(
            points.begin(), points.end(), [](const ChartPoint& a, const ChartPoint& b) { return a.Value < b.Value; });
        EXPECT_TRUE(out.contains(QPointF(lo->Argument, lo->Value)));
        EXPECT_TRUE(out.contains(QPointF(hi->Argument, hi->Value)));
        EXPECT_TRUE(
            std::is_sorted(out.begin(), out.end(), [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); }));
        // Each spike of 500 keeps its peak.
        for (int i = 0; i < c.points; i += 997)
            EXPECT_TRUE(out.contains(QPointF(i, points[i].Value))) << i;
    }
}

TEST(ChartThinning, WithoutColumnsCopiesEveryPoint)
{
    const std::vector<ChartPoint> points = Wave(20000);
    QList<QPointF> out;
    ThinPoints(points, 0, 0, 1, out);
    EXPECT_EQ(out.size(), 20000);
}
