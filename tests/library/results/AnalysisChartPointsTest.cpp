// What the analysis window's charts draw of a large test: the ROC curve
// thinned to the points a chart shows, and the logistic fit's records as one
// point per (output bin, class). Both are checked against the full data:
// the thinned curve keeps the curve's ends, its Youden point and its shape
// (every point left out lies between two kept neighbours close together),
// and the window shows the engine's area and threshold of the full data.
#include "ResultsFixture.h"

#include "library/results/LogisticAnalysis.h"
#include "library/results/LogisticAnalysisPresenter.h"
#include "platform/charts/ChartControl.h"
#include "platform/charts/RocChartControl.h"
#include "platform/engine/ResultRecords.h"
#include "tests/support/MissingSamples.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>

using namespace resultstest;

namespace {

// Records whose outputs rank the classes as well as `separation` lets them:
// a positive's output is drawn around +separation, a negative's around 0;
// `levels` > 0 rounds the outputs to that many steps per unit (many ties).
struct Records {
    std::vector<double> Targets, Outputs;
};
Records MakeRecords(std::size_t n, double separation, int levels, unsigned seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, 1.0);
    Records r;
    for (std::size_t i = 0; i < n; ++i) {
        const bool positive = random() % 3 == 0;
        double o = noise(random) + (positive ? separation : 0.0);
        if (levels > 0)
            o = std::round(o * levels) / levels;
        r.Targets.push_back(positive ? 1.0 : 0.0);
        r.Outputs.push_back(o);
    }
    return r;
}

struct Curve {
    std::vector<double> X, Y;
    double Area = 0;
};
Curve EngineCurve(const Records& r)
{
    const long n = long(r.Targets.size());
    Curve c;
    c.X.resize(std::size_t(n) + 1);
    c.Y.resize(std::size_t(n) + 1);
    EXPECT_EQ(engine::CalculateROCDuringRun(n, 1.0, 0, r.Outputs, r.Targets, c.X, c.Y, c.Area), 0);
    return c;
}

double TrapezoidArea(const std::vector<double>& x, const std::vector<double>& y)
{
    double area = 0;
    for (std::size_t i = 1; i < x.size(); ++i)
        area += (x[i] - x[i - 1]) * (y[i] + y[i - 1]) / 2;
    return area;
}

double LargestAboveDiagonal(const std::vector<double>& x, const std::vector<double>& y)
{
    double best = -2;
    for (std::size_t i = 0; i < x.size(); ++i)
        best = std::max(best, y[i] - x[i]);
    return best;
}

TEST(ThinRocCurve, KeepsTheEndsTheYoudenPointAndTheShapeOfTheFullCurve)
{
    struct Case {
        const char* Name;
        std::size_t Records;
        double Separation;
        int Levels;
    };
    const Case cases[] = {
        {"distinct outputs", 200000, 1.5, 0},       {"outputs in 20 steps a unit (long ties)", 150000, 1.0, 20},
        {"well separated", 120000, 4.0, 0},         {"inverted (area below one half)", 120000, -1.0, 0},
        {"a few distinct outputs", 100000, 1.0, 1},
    };
    const long cells = results::kRocCells;
    const double reach = 2.0 / double(cells); // how far apart kept neighbours may be in x + y
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Records records = MakeRecords(c.Records, c.Separation, c.Levels, 7);
        const Curve full = EngineCurve(records);
        const results::RocCurvePoints thin = results::ThinRocCurve(full.X, full.Y, cells);
        ASSERT_EQ(thin.X.size(), thin.Y.size());
        ASSERT_GE(thin.X.size(), 2u);
        EXPECT_LE(thin.X.size(), std::size_t(2 * cells + 5));
        EXPECT_EQ(thin.X.front(), 0.0);
        EXPECT_EQ(thin.Y.front(), 0.0);
        EXPECT_EQ(thin.X.back(), full.X.back());
        EXPECT_EQ(thin.Y.back(), full.Y.back());
        EXPECT_EQ(LargestAboveDiagonal(thin.X, thin.Y), LargestAboveDiagonal(full.X, full.Y));
        // Every kept point is a point of the curve, in its order; the points
        // left out lie in the box of the two kept points around them, which
        // are close together.
        std::size_t k = 0;
        double widest = 0;
        for (std::size_t i = 0; i < full.X.size() && k < thin.X.size(); ++i) {
            if (full.X[i] == thin.X[k] && full.Y[i] == thin.Y[k]) {
                ++k;
                continue;
            }
            ASSERT_GT(k, 0u) << i;
            ASSERT_LT(k, thin.X.size()) << i;
            EXPECT_GE(full.X[i], thin.X[k - 1]) << i;
            EXPECT_LE(full.X[i], thin.X[k]) << i;
            EXPECT_GE(full.Y[i], thin.Y[k - 1]) << i;
            EXPECT_LE(full.Y[i], thin.Y[k]) << i;
            widest = std::max(widest, (thin.X[k] - thin.X[k - 1]) + (thin.Y[k] - thin.Y[k - 1]));
        }
        EXPECT_EQ(k, thin.X.size()) << "a kept point is not a point of the curve, or out of order";
        EXPECT_LE(widest, reach + 1e-12);
        EXPECT_NEAR(TrapezoidArea(thin.X, thin.Y), full.Area, reach);
    }
}

TEST(ThinRocCurve, ACurveAChartCanDrawIsKeptWhole)
{
    const Records records = MakeRecords(300, 1.0, 0, 3);
    const Curve full = EngineCurve(records);
    const results::RocCurvePoints thin = results::ThinRocCurve(full.X, full.Y, 200);
    EXPECT_EQ(thin.X, full.X);
    EXPECT_EQ(thin.Y, full.Y);
}

TEST(FitRecordPoints, OnePointPerOccupiedBinAndClass)
{
    // Two bins, [0, 0.5) and [0.5, 1]: each class's smallest output in each.
    const std::vector<double> outputs{0.2, 0.1, 0.9, 1.0, 0.0, 0.95, std::numeric_limits<double>::quiet_NaN()};
    const std::vector<double> targets{0, 0, 1, 0, 1, 1, 1};
    using Points = std::vector<std::pair<double, double>>;
    EXPECT_EQ(results::FitRecordPoints(targets, outputs, 1.0, 2), (Points{{0.1, 0}, {0.0, 1}, {1.0, 0}, {0.9, 1}}));
    // Up to twice as many records as bins: every record, in record order.
    EXPECT_EQ(results::FitRecordPoints(std::span(targets).first(4), std::span(outputs).first(4), 1.0, 2),
              (Points{{0.2, 0}, {0.1, 0}, {0.9, 1}, {1.0, 0}}));
}

TEST(FitRecordPoints, ALargeTestIsCoveredInEveryBinOfBothClasses)
{
    Records r = MakeRecords(150000, 1.0, 0, 11);
    r.Outputs[10] = std::numeric_limits<double>::infinity();
    r.Outputs[20] = std::numeric_limits<double>::quiet_NaN();
    const long bins = results::kFitBins;
    const auto points = results::FitRecordPoints(r.Targets, r.Outputs, 1.0, bins);
    EXPECT_LE(points.size(), std::size_t(2 * bins));
    double low = std::numeric_limits<double>::infinity(), high = -low;
    std::set<std::pair<double, double>> records;
    for (std::size_t i = 0; i < r.Outputs.size(); ++i)
        if (std::isfinite(r.Outputs[i])) {
            low = std::min(low, r.Outputs[i]);
            high = std::max(high, r.Outputs[i]);
            records.emplace(r.Outputs[i], r.Targets[i]);
        }
    const double width = (high - low) / double(bins);
    // Each point is a record's output and class.
    std::vector<std::vector<double>> byClass(2);
    for (const auto& [output, value] : points) {
        EXPECT_TRUE(records.count({output, value})) << output << " " << value;
        byClass[std::size_t(value)].push_back(output);
    }
    // Each record has a point of its class less than a bin's width away,
    // and the extremes of each class are drawn.
    for (auto& outputs : byClass)
        std::sort(outputs.begin(), outputs.end());
    double farthest = 0;
    for (const auto& [output, value] : records) {
        const auto& drawn = byClass[std::size_t(value)];
        const auto at = std::lower_bound(drawn.begin(), drawn.end(), output);
        double nearest = std::numeric_limits<double>::infinity();
        if (at != drawn.end())
            nearest = *at - output;
        if (at != drawn.begin())
            nearest = std::min(nearest, output - *(at - 1));
        farthest = std::max(farthest, nearest);
    }
    EXPECT_LT(farthest, width);
    for (int value : {0, 1}) {
        double smallest = std::numeric_limits<double>::infinity();
        for (const auto& [output, v] : records)
            if (v == value)
                smallest = std::min(smallest, output);
        EXPECT_EQ(byClass[std::size_t(value)].front(), smallest) << value;
    }
}

// The window on a large test: its ROC chart draws the thinned curve with
// the engine's area of every record, the presenter's Youden threshold is the
// engine's of every record, and the fit's chart draws a bounded number of
// records.
TEST(LogisticAnalysisWindow, ALargeTestIsDrawnThinnedWithTheFullDatasFigures)
{
    FixedModelSample sample;
    if (!sample.OpenPlainLogistic())
        MRVN_SAMPLES_NOT_BUILT();
    const Records records = MakeRecords(200000, 1.2, 0, 5);
    results::LogisticAnalysisWindow window(
        sample.Run, nullptr,
        results::LogisticAnalysisWindow::DataSetOutputs(
            [&records](IRun&, long, std::vector<double>& targets, std::vector<double>& outputs) {
                targets = records.Targets;
                outputs = records.Outputs;
                return true;
            }));
    ASSERT_TRUE(window.Analyse()) << window.Summary().toStdString();
    const Curve full = EngineCurve(records);
    double threshold = 0, area = 0;
    ASSERT_TRUE(results::ThresholdsCalculator::Youden(records.Targets, records.Outputs, 1.0, threshold, area));
    EXPECT_EQ(window.Area(), full.Area);
    EXPECT_EQ(window.YoudenThreshold(), threshold);
    charts::RocChartControl* roc = window.Roc();
    EXPECT_EQ(roc->Area(), full.Area);
    EXPECT_FALSE(roc->Inverted());
    EXPECT_GT(roc->CurvePointCount(), 100);
    EXPECT_LE(roc->CurvePointCount(), 2 * results::kRocCells + 5);
    EXPECT_EQ(roc->CurveX().back(), 1.0);
    EXPECT_EQ(roc->CurveY().back(), 1.0);
    EXPECT_EQ(LargestAboveDiagonal(roc->CurveX(), roc->CurveY()), LargestAboveDiagonal(full.X, full.Y));
    auto* fit = window.findChild<charts::ChartControl*>(QStringLiteral("chLogisticFit"));
    ASSERT_NE(fit, nullptr);
    ASSERT_EQ(fit->Content().SeriesCount(), 2);
    EXPECT_GT(fit->Content().Series(1).PointCount(), 100);
    EXPECT_LE(fit->Content().Series(1).PointCount(), 2 * results::kFitBins);
}

} // namespace
