#pragma once
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>
#include <utility>

namespace datacharts {

// The arithmetic of the data panel's charts, kept apart from the drawing so
// that it can be checked on its own: windows over records or variables, bin
// counts, the least-squares line with its correlation, the statistic lines,
// and the texts of the statistics chart.
namespace DataChartMaths {

// The value that marks an undefined regression figure.
constexpr double kUndefined = -10000.0;
// The most bins a histogram takes, whatever the bins box says.
constexpr std::int32_t kMostBins = 10000;

// --- Windows ----------------------------------------------------------------

// A window of `window` consecutive positions out of `count`: its first
// position held inside [0, max(0, count - window)], so that the window never
// starts before the data nor runs past its end while the data can fill it.
std::int32_t ClampStart(std::int64_t position, std::int64_t count, std::int64_t window);

struct Window {
    std::int32_t Start = 0;
    std::int32_t End = -1; // inclusive; End < Start for no data
    std::int32_t Count() const { return End - Start + 1; }
};
// The window of `window` positions asked to start at `position`: the start
// clamped as above; the end the last position when the window covers all
// of them, else start + window - 1 held at the last position.
Window PlotWindow(std::int64_t position, std::int64_t count, std::int64_t window);

// The default window size of the charts over records or variables: the
// count, at most `cap`.
std::int32_t DefaultWindow(std::int64_t count, std::int32_t cap = 5000);

// The bins of a histogram of `values` values: at least 2, at most the number
// of values and at most kMostBins (2 when there are fewer than 2 values).
std::int32_t ClampBins(std::int64_t bins, std::int64_t values);

// --- Regression ---------------------------------------------------------------

struct Regression {
    double Slope = 0;
    double Intercept = 0;
    double Correlation = kUndefined;
    double RSquare = kUndefined;
};
// The least-squares line y = slope x + intercept of the first n values, and
// the correlation slope * sx / sy with sx and sy the sample standard
// deviations the data statistics use, and its square. A failed fit gives
// slope and intercept 0. The correlation and R-square are kUndefined when
// the y values are constant, when the line is 0 x + 0, or when slope or
// intercept is kUndefined. Fewer than 2 values: no answer (the chart keeps
// what it showed).
std::optional<Regression> Regress(std::int32_t n, std::span<const double> x, std::span<const double> y);

// Sets to 0 the values that are 0 but for the rounding of their computation,
// next to the values they are drawn against in the same units (a prototype
// of standardised data, whose means come out as 1e-17 or so, against a
// record): at most kRoundingShare of the largest magnitude among both.
// Drawn as they are, such values make a line and an equation out of the
// rounding alone.
inline constexpr double kRoundingShare = 1e-12;
void ZeroRounding(std::vector<double>& values, std::span<const double> against);

// The ends of the regression line clipped to the box [xMin, xMax] x
// [yMin, yMax] as the scatter charts draw it; nothing when slope or
// intercept is not a finite number or is kUndefined.
struct LinePoint {
    double X = 0;
    double Y = 0;
};
std::optional<std::pair<LinePoint, LinePoint>> RegressionLineEnds(double slope, double intercept, double xMin,
                                                                  double xMax, double yMin, double yMax);

// --- Sequential distribution ----------------------------------------------------

// The seven statistic lines: the average, then average +- 1, 2 and 3
// standard deviations (plus first).
std::array<double, 7> StatisticLineValues(double average, double deviation);
// The value range (lo, hi) widened by the lines that are shown: line 0 with
// the average flag, lines 1 and 2 with the first sigma flag, and so on.
std::pair<double, double> WidenByLines(double lo, double hi, const std::array<double, 7>& lines, bool average,
                                       bool sigma1, bool sigma2, bool sigma3);

// The 0-based position of the first element equal to the record number;
// -1 when none is.
std::int32_t IndexOfRecord(std::int64_t record, std::span<const std::int32_t> numbers);

// --- Numbers and texts ----------------------------------------------------------

// A number as the charts write it: the user's decimal separator, up to 15
// significant digits.
QString NumberText(double value);
// A point's coordinate in a caption: rounded to 6 places, then NumberText.
QString CaptionNumber(double value);

// The statistics chart's label of a bar: 5 decimals below 1, 3 below 1000,
// 2 below 10000 (by magnitude, from 0.001); other values unrounded.
double StatsLabelValue(double value);
// The chart title of a statistic's caption in the statistics pane.
QString StatsChartTitle(const QString& statisticTitle);
// The axis name of an item: the text before the first ":", with every
// "Model " written "M".
QString ShortItemName(const QString& itemName);

// The bars of the statistics chart: every item when there are at most 50,
// else 50 from the start (held so that the window ends at the last item);
// items counted from 1. The caption numbers the variables from 1, or from 0
// when `numberingBase` is 0.
struct StatsWindow {
    std::int32_t First = 1;
    std::int32_t Last = 0;
    QString Caption;
};
StatsWindow StatsWindowFor(std::int32_t items, std::int64_t start, std::int32_t numberingBase);
constexpr std::int32_t kStatsBars = 50;

// What a chart's title adds when the chart was asked to draw normalised
// values but draws them as they are, the statistics having been cancelled.
QString NotNormalizedNote();

// The names of the reference vectors of the record scatter plot, codes 0-5;
// the empty text for any other code.
QString ReferenceName(std::int32_t code);

} // namespace DataChartMaths
} // namespace datacharts
