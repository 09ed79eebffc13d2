/*
 * Tests the helpers that format chart numbers and equations, set axis ranges and label formats,
 * rescale nearly flat data and clear a chart, then the functions that look up row limits and pass
 * named display commands to a chart. The table tests walk a list of inputs with expected results,
 * and the formatting ones do so under a point and a comma locale. Settings are filled in by the
 * test itself, and failures are compared by error number.
 */
#include "library/charts/ChartsHelper.h"

#include "library/charts/SharedChartFunctions.h"
#include "library/foundation/ScopedUserLocale.h"
#include "platform/charts/ChartControl.h"
#include "platform/charts/ChartModel.h"
#include "TestConfiguration.h"

#include <gtest/gtest.h>
#include <cmath>
#include <functional>

using namespace chartsui;

namespace {

// Gives 0 when the call throws nothing. Only MrvnError is caught, so another exception type leaves
// this function and fails the test.
long ErrorNumber(const std::function<void()>& call)
{
    try {
        call();
    } catch (const MrvnError& e) {
        return e.Number();
    }
    return 0;
}

// The expected text with "," for "." under a comma locale.
QString InLocale(QString text, bool comma) { return comma ? text.replace('.', ',') : text; }

} // namespace

TEST(ChartsHelper, ChartNumbersInBothLocales)
{
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {1, "1"},
        {0, "0"},
        {1.5, "1.5"},
        {3, "3"},
        {-2.25, "-2.25"},
        {0.123456789, "0.12345679"},
        {1234567890, "1234567890"},
        {123456789.5, "123456789.5"},
        {12345678901.5, "1.23E+10"}, // more than ten characters before the separator
        {0.000000001, "1.00E-09"},   // would show as 0.00000000
        {-0.000000001, "-0"},
    };
    for (bool comma : {false, true}) {
        // Declared inside the loop so that it stays in force for exactly one pass over the cases.
        ScopedUserLocale locale(comma ? ScopedUserLocale::CommaDecimal() : ScopedUserLocale::PointDecimal());
        for (const auto& c : cases)
            EXPECT_EQ(ChartsHelper::FormatChartNumber8(c.value), InLocale(c.text, comma)) << c.value << comma;
    }
}

// The value -10000 marks a missing result and prints as UNDEFINED; for the slope the x goes too. A
// negative intercept is put in parentheses. A NaN or infinite input gives an empty text instead of
// a partial equation.
TEST(ChartsHelper, RegressionEquationInBothLocales)
{
    const struct {
        double slope, intercept, rsquare;
        const char* text;
    } cases[] = {
        {2, -3, 0.5, "y = 2x + (-3)\r\nRS = 0.5"},
        {1.5, 2, 1, "y = 1.5x + 2\r\nRS = 1"},
        {0.25, 0, -10000, "y = 0.25x + 0\r\nRS = UNDEFINED"},
        {-10000, -10000, -10000, "y = UNDEFINED + (UNDEFINED)\r\nRS = UNDEFINED"},
        {NAN, 1, 1, ""},
        {1, INFINITY, 0, ""},
    };
    for (bool comma : {false, true}) {
        ScopedUserLocale locale(comma ? ScopedUserLocale::CommaDecimal() : ScopedUserLocale::PointDecimal());
        for (const auto& c : cases)
            EXPECT_EQ(ChartsHelper::FormatRegressionEquation(c.slope, c.intercept, c.rsquare), InLocale(c.text, comma))
                << c.slope << " " << c.intercept;
    }
}

TEST(ChartsHelper, AxisRangesWithMargin)
{
    // The margin is a share of the span, added at both ends: 1 to 3 with 0.05 adds 0.1 and gives
    // 0.9 to 3.1. Equal bounds are first widened by a tenth of their value: 5 becomes 4.5 to 5.5,
    // then 0.05 of that span gives 4.45 to 5.55.
    const struct {
        double min, max, margin, lower, upper;
    } cases[] = {
        {0, 0, 0.05, -0.005, 0.105},                               // a zero maximum becomes 0.1
        {5, 5, 0.05, 4.45, 5.55},    {-5, -5, 0.05, -5.55, -4.45}, // equal negative bounds stay the right way round
        {-2, -2, 0, -2.2, -1.8},     {1, 3, 0.05, 0.9, 3.1},       {-4, 0, 0.5, -6.05, 2.15}, // max 0 -> 0.1 first
    };
    for (const auto& c : cases) {
        charts::ChartModel model;
        ChartsHelper::SetAxisYRange(model, c.min, c.max, c.margin);
        ChartsHelper::SetAxisXRange(model, c.min, c.max, c.margin);
        for (const charts::ChartAxis* axis : {&model.Diagram().Y, &model.Diagram().X}) {
            EXPECT_FALSE(axis->Range.Automatic);
            EXPECT_NEAR(axis->Range.Minimum, c.lower, 1e-12) << c.min << " " << c.max;
            EXPECT_NEAR(axis->Range.Maximum, c.upper, 1e-12) << c.min << " " << c.max;
            EXPECT_LT(axis->Range.Minimum, axis->Range.Maximum);
        }
    }
}

// The setting is written with a point, so it must read as 0.1 under a comma locale too: a span of
// 10 then adds 1 at each end. Without the setting the call raises 5 and assumes no default.
TEST(ChartsHelper, MarginSettingIsReadInTheFixedLocale)
{
    TestConfiguration configuration;
    configuration.Settings.Add("Run.CurveFitting.Margin", "0.1");
    for (bool comma : {false, true}) {
        ScopedUserLocale locale(comma ? ScopedUserLocale::CommaDecimal() : ScopedUserLocale::PointDecimal());
        charts::ChartModel model;
        ChartsHelper::SetAxisYRange(model, 0, 10, configuration);
        EXPECT_DOUBLE_EQ(model.Diagram().Y.Range.Minimum, -1);
        EXPECT_DOUBLE_EQ(model.Diagram().Y.Range.Maximum, 11);
    }
    TestConfiguration empty;
    charts::ChartModel model;
    EXPECT_EQ(ErrorNumber([&] { ChartsHelper::SetAxisXRange(model, 0, 1, empty); }), 5);
}

TEST(ChartsHelper, AxisLabelFormat)
{
    // A bound of 1e7 in size at either end asks for scientific labels. A bound of 1e-9 does so
    // next to 1 or 5, but not next to 0.
    const struct {
        double min, max;
        bool scientific;
    } cases[] = {
        {0, 1, false},   {999999, 999999, false}, {0, 1e7, true},  {-1e7, 0, true},
        {1e-9, 1, true}, {0, 1e-9, false},        {5, 1e-9, true}, {1, 5, false},
    };
    for (const auto& c : cases) {
        charts::ChartModel model;
        // The General cases can pass only if the helper writes the format back itself.
        model.Diagram().X.Format = charts::LabelFormat::Scientific; // reset first
        ChartsHelper::SetAxisLabelFormat(model.Diagram(), c.min, c.max);
        EXPECT_EQ(model.Diagram().X.Format,
                  c.scientific ? charts::LabelFormat::Scientific : charts::LabelFormat::General)
            << c.min << " " << c.max;
    }
}

TEST(ChartsHelper, FlatRangesAndOffsets)
{
    // The span is divided by the midpoint, so 9 to 11 gives 2 / 10 = 0.2. Equal bounds are a
    // special case and return 1, not 0.
    EXPECT_EQ(ChartsHelper::GetRelativeSpan(5, 5), 1);
    EXPECT_DOUBLE_EQ(ChartsHelper::GetRelativeSpan(-1, 1), 2); // midpoint 0: the span itself
    EXPECT_DOUBLE_EQ(ChartsHelper::GetRelativeSpan(9, 11), 0.2);

    std::vector<double> flat{5, 5};
    double min = 5, max = 5;
    EXPECT_FALSE(ChartsHelper::FixFlatRange(flat, min, max)); // exactly flat stays
    EXPECT_EQ(flat, (std::vector<double>{5, 5}));

    std::vector<double> nearly{1000000, 1000000.000001};
    min = 1000000;
    max = 1000000.000001;
    // The values and both bounds are rewritten in place to run from 0 to 1, and true reports the
    // change. The caller must go on with the new bounds, as the old ones no longer fit the data.
    EXPECT_TRUE(ChartsHelper::FixFlatRange(nearly, min, max));
    EXPECT_EQ(min, 0);
    EXPECT_EQ(max, 1);
    EXPECT_NEAR(nearly[0], 0, 1e-9);
    EXPECT_NEAR(nearly[1], 1, 1e-9);

    // The maximum is passed before the minimum. Here 0 becomes (0 + 2) / 4 = 0.5; with no span
    // each value becomes 0 instead of dividing by zero.
    EXPECT_EQ(ChartsHelper::OffsetValues({-2, 0, 2}, 2, -2), (std::vector<double>{0, 0.5, 1}));
    EXPECT_EQ(ChartsHelper::OffsetValues({3, 3}, 3, 3), (std::vector<double>{0, 0}));
    EXPECT_DOUBLE_EQ(ChartsHelper::ScaleToRange(15, 20, 10), 0.5);
}

TEST(ChartsHelper, ClearChartKeepsTheLook)
{
    charts::ChartModel model;
    charts::ChartSeries& s = model.AddSeries("Values");
    s.AddPoint(1, 2);
    model.AddTitle("Points 1 to 10");
    model.Diagram().Y.ConstantLines.push_back({3, "Average", true, Qt::red});
    model.Diagram().Y.Range = {false, 0, 9};
    // Series, titles and constant lines keep their places, so their indexes stay valid. Points and
    // title text go, the line is only hidden, and the axis range survives.
    ChartsHelper::ClearChart(model);
    EXPECT_EQ(model.Series(0).PointCount(), 0);
    EXPECT_EQ(model.Series(0).Name, QString("Values"));
    EXPECT_TRUE(model.Title(0).Text.isEmpty());
    EXPECT_FALSE(model.Diagram().Y.ConstantLines[0].Visible);
    EXPECT_EQ(model.Diagram().Y.Range.Maximum, 9);
}

// Categories 0 to 4 each read their own setting, 10000 has a fixed 249, and an unknown category
// gives an invalid QVariant, not an error.
TEST(SharedChartFunctions, MaxChartRowsPerCategory)
{
    TestConfiguration configuration;
    configuration.Settings.Add("Results.Charts.MaxRows.FF", "1000");
    configuration.Settings.Add("Results.Charts.MaxRows.CL", "2000");
    configuration.Settings.Add("Results.Charts.MaxRows.TS", "3000");
    configuration.Settings.Add("Results.Charts.MaxRows.LS", "4000");
    configuration.Settings.Add("Results.Charts.MaxRows.LR", "5000");
    const struct {
        long category;
        QVariant rows;
    } cases[] = {
        {0, 1000}, {1, 2000}, {2, 3000}, {3, 4000}, {4, 5000}, {10000, 249}, {7, QVariant()}, {-1, QVariant()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SharedChartFunctions::GetMaxChartRows(c.category, configuration), c.rows) << c.category;
    TestConfiguration broken;
    broken.Settings.Add("Results.Charts.MaxRows.FF", "many");
    // A setting that is present but not a number raises 13, while one that is absent raises 5.
    EXPECT_EQ(ErrorNumber([&] { SharedChartFunctions::GetMaxChartRows(0, broken); }), 13);
    EXPECT_EQ(ErrorNumber([&] { SharedChartFunctions::GetMaxChartRows(1, broken); }), 5);
}

namespace {
// Keeps each call as text with its arguments, in call order, so that a surplus call shows up as
// well as a wrong one.
class RecordingCommands final : public charts::IChartCommands {
public:
    void ShowThreshold(int kind) override { Calls << QString("ShowThreshold %1").arg(kind); }
    void SetThreshold(const QVariant& v) override { Calls << "SetThreshold " + v.toString(); }
    void HideThreshold() override { Calls << "HideThreshold"; }
    void SetUseBinomialFixedYAxis(const QVariant& v) override { Calls << "Binomial " + v.toString(); }
    void ShowGridlines() override { Calls << "ShowGridlines"; }
    void HideGridlines() override { Calls << "HideGridlines"; }
    void ShowLegend() override { Calls << "ShowLegend"; }
    void HideLegend() override { Calls << "HideLegend"; }
    void ShowAxisTitles() override { Calls << "ShowAxisTitles"; }
    void HideAxisTitles() override { Calls << "HideAxisTitles"; }
    void ShowMisclassifications(bool show, const QVariant& v) override
    {
        Calls << QString("ShowMis %1 %2").arg(show).arg(v.toString());
    }
    void DrawMisclassifications(const QVariant& v, int which) override
    {
        Calls << QString("DrawMis %1 %2").arg(v.toString()).arg(which);
    }
    void ClearMisclassifications() override { Calls << "ClearMis"; }
    QStringList Calls;
};
} // namespace

// ShowThreshold ignores its value and passes kind 0. The gridline, legend and axis title names
// choose Show or Hide by their boolean. The Both, Model and Target variants differ only in the
// last argument: 0, 1 or 2. Unknown names do nothing.
TEST(SharedChartFunctions, DisplayCommandsReachTheChartByType)
{
    const struct {
        const char* name;
        QVariant value;
        const char* call;
    } cases[] = {
        {"ShowThreshold", 0.7, "ShowThreshold 0"},
        {"SetThreshold", 0.25, "SetThreshold 0.25"},
        {"HideThreshold", QVariant(), "HideThreshold"},
        {"UseBinomialFixedYAxis", true, "Binomial true"},
        {"ShowGridlines", true, "ShowGridlines"},
        {"ShowGridlines", false, "HideGridlines"},
        {"ShowLegend", true, "ShowLegend"},
        {"ShowLegend", false, "HideLegend"},
        {"ShowAxisTitles", false, "HideAxisTitles"},
        {"ShowMisclassifications", 3, "ShowMis 1 3"},
        {"ShowBothMisclassifications", 1, "DrawMis 1 0"},
        {"ShowModelMisclassifications", 1, "DrawMis 1 1"},
        {"ShowTargetMisclassifications", 1, "DrawMis 1 2"},
        {"HideMisclassifications", QVariant(), "ClearMis"},
        {"showgridlines", true, ""}, // names are exact
        {"Unknown", 1, ""},
    };
    for (const auto& c : cases) {
        RecordingCommands chart;
        SharedChartFunctions::ApplyChartCommand(chart, c.name, c.value);
        EXPECT_EQ(chart.Calls.join(";"), QString(c.call)) << c.name;
    }
    // A chart without the command raises, as a missing member would.
    charts::ChartControl control;
    EXPECT_EQ(ErrorNumber([&] { SharedChartFunctions::ApplyChartCommand(control, "ShowThreshold", 1); }), 438);
    // The same plain control does accept the legend command, so the refusal concerns the single
    // command.
    SharedChartFunctions::ApplyChartCommand(control, "ShowLegend", false);
    EXPECT_FALSE(control.Content().LegendVisible());
}
