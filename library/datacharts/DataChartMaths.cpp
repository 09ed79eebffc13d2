/*
 * Calculates windows, bin limits, regression figures, axis ranges and label texts for the data
 * charts. The functions share no state of their own, so each can be called in any order.
 * PlotWindow relies on ClampStart for its first position, and CaptionNumber on NumberText for its
 * text. The marker kUndefined runs through the regression part: Regress leaves it in figures it
 * can't give, ZeroRounding ignores it when looking for the largest value, and RegressionLineEnds
 * answers nothing for it.
 */
#include "library/datacharts/DataChartMaths.h"

#include "library/foundation/MathHelper.h"
#include "platform/automation/NumberText.h"
#include "platform/charts/ModelChartText.h"

#include <algorithm>
#include <cfenv>
#include <cmath>

namespace datacharts::DataChartMaths {

std::int32_t ClampStart(std::int64_t position, std::int64_t count, std::int64_t window)
{
    // A negative window counts as 0, and a window larger than the data gives a last start of 0, so
    // std::clamp never gets an upper bound below its lower one. With count 10 and window 4 the
    // last start is 6, and position 8 becomes 6.
    const std::int64_t last = std::max<std::int64_t>(0, count - std::max<std::int64_t>(window, 0));
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(position, 0, last));
}

Window PlotWindow(std::int64_t position, std::int64_t count, std::int64_t window)
{
    Window w;
    if (count <= 0)
        return w;
    w.Start = ClampStart(position, count, window);
    // A window of 0 or less sets no limit: count 10, position 4 and window 0 give positions 4 to
    // 9.
    if (window >= count || window <= 0)
        w.End = static_cast<std::int32_t>(count - 1);
    else
        w.End = static_cast<std::int32_t>(std::min<std::int64_t>(w.Start + window - 1, count - 1));
    return w;
}

std::int32_t DefaultWindow(std::int64_t count, std::int32_t cap)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(count, 0, cap));
}

std::int32_t ClampBins(std::int64_t bins, std::int64_t values)
{
    // The limit is raised to 2 before the clamp, which keeps its bounds in order when there are 0
    // or 1 values.
    const std::int64_t most = std::max<std::int64_t>(2, std::min<std::int64_t>(values, kMostBins));
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(bins, 2, most));
}

std::optional<Regression> Regress(std::int32_t n, std::span<const double> x, std::span<const double> y)
{
    if (n <= 1)
        return std::nullopt;
    Regression r;
    foundation::MathHelper::LinearRegression(n, x, y, r.Slope, r.Intercept);
    const double sy = foundation::MathHelper::StdDev(n, y);
    const double sx = foundation::MathHelper::StdDev(n, x);
    // A constant y would divide by 0. When this test or the finite check fails, both figures keep
    // their kUndefined default. Slope 2 with sx 1.5 and sy 3 gives a correlation of 1.
    if (sy != 0 && sy != foundation::MathHelper::StatisticFailed && sx != foundation::MathHelper::StatisticFailed) {
        const double correlation = r.Slope * sx / sy;
        if (std::isfinite(correlation)) {
            r.Correlation = correlation;
            r.RSquare = correlation * correlation;
        }
    }
    // Must come after the calculation above, because it overrides figures already stored: x = -1,
    // 0, 1 with y = 1, -2, 1 fits 0 x + 0, whose computed correlation of 0 is replaced by
    // kUndefined.
    if ((r.Slope == 0 && r.Intercept == 0) || r.Slope == kUndefined || r.Intercept == kUndefined) {
        r.Correlation = kUndefined;
        r.RSquare = kUndefined;
    }
    return r;
}

void ZeroRounding(std::vector<double>& values, std::span<const double> against)
{
    // The marker kUndefined is skipped, since its magnitude of 10000 would raise the limit for
    // real data. A largest value of 5 gives a limit of 5e-12, so 1e-17 becomes 0. If everything is
    // 0 the limit is 0 and nothing changes.
    double largest = 0;
    for (const std::span<const double> series : {std::span<const double>(values), against})
        for (const double v : series)
            if (std::isfinite(v) && v != kUndefined)
                largest = std::max(largest, std::abs(v));
    const double rounding = largest * kRoundingShare;
    for (double& v : values)
        if (std::abs(v) <= rounding)
            v = 0;
}

std::optional<std::pair<LinePoint, LinePoint>> RegressionLineEnds(double a, double b, double xMin, double xMax,
                                                                  double yMin, double yMax)
{
    if (!std::isfinite(a) || !std::isfinite(b) || a == kUndefined || b == kUndefined)
        return std::nullopt;
    auto inY = [&](double v) { return yMin <= v && v <= yMax; };
    auto inX = [&](double v) { return xMin <= v && v <= xMax; };
    LinePoint p, q;
    // A rising line enters through the left or bottom edge and leaves through the top or right
    // one. For y = 2x in the box 0..10 by 0..10 the ends are (0, 0) and (5, 10).
    if (a > 0) {
        p = inY(a * xMin + b) ? LinePoint{xMin, a * xMin + b} : LinePoint{(yMin - b) / a, yMin};
        q = inX((yMax - b) / a) ? LinePoint{(yMax - b) / a, yMax} : LinePoint{xMax, a * xMax + b};
    } else if (a == 0) {
        // A flat line is handled apart because the other cases divide by the slope. Its height
        // isn't tested against the y range.
        p = {xMin, b};
        q = {xMax, b};
    } else {
        // A falling line enters through the left or top edge and leaves through the bottom or
        // right one: y = -x + 12 in the same box runs from (2, 10) to (10, 2).
        if (inY(a * xMin + b))
            p = {xMin, a * xMin + b};
        else if (inX((yMax - b) / a))
            p = {(yMax - b) / a, yMax};
        else
            p = {xMax, a * xMax + b};
        q = inX((yMin - b) / a) ? LinePoint{(yMin - b) / a, yMin} : LinePoint{xMax, a * xMax + b};
    }
    return std::make_pair(p, q);
}

std::array<double, 7> StatisticLineValues(double a, double d)
{
    return {a, a + d, a - d, a + 2 * d, a - 2 * d, a + 3 * d, a - 3 * d};
}

std::pair<double, double> WidenByLines(double lo, double hi, const std::array<double, 7>& lines, bool average,
                                       bool sigma1, bool sigma2, bool sigma3)
{
    auto take = [&](bool shown, double below, double above) {
        if (!shown)
            return;
        lo = std::min(lo, below);
        hi = std::max(hi, above);
    };
    // StatisticLineValues puts the plus line before the minus line, so the upper line of each pair
    // has the odd index and the lower one the even index.
    take(average, lines[0], lines[0]);
    take(sigma1, lines[2], lines[1]);
    take(sigma2, lines[4], lines[3]);
    take(sigma3, lines[6], lines[5]);
    return {lo, hi};
}

std::int32_t IndexOfRecord(std::int64_t record, std::span<const std::int32_t> numbers)
{
    // Searches from the front, so the numbers needn't be sorted and a duplicate gives its first
    // position.
    const auto it = std::find(numbers.begin(), numbers.end(), record);
    return it == numbers.end() ? -1 : static_cast<std::int32_t>(it - numbers.begin());
}

QString NumberText(double value) { return charts::ModelChartText::UserNumber(value); }

QString CaptionNumber(double value) { return NumberText(automation::NumberText::RoundHalfEven(value, 6)); }

double StatsLabelValue(double value)
{
    // Not a number fails each comparison and comes back unchanged, as do 0 and 12345.678.
    const double m = std::abs(value);
    if (m >= 0.001 && m < 1)
        return automation::NumberText::RoundHalfEven(value, 5);
    if (m >= 1 && m < 1000)
        return automation::NumberText::RoundHalfEven(value, 3);
    if (m >= 1000 && m < 10000)
        return automation::NumberText::RoundHalfEven(value, 2);
    return value;
}

QString StatsChartTitle(const QString& title)
{
    if (title == QLatin1String("Importance"))
        return QStringLiteral("Variable Importance");
    if (title == QLatin1String("Slope (vs Response)"))
        return QStringLiteral("Slope vs Response");
    if (title == QLatin1String("Intercept (vs Response)"))
        return QStringLiteral("Intercept vs Response");
    if (title == QLatin1String("Correl (vs Response)"))
        return QStringLiteral("Correlation Coefficient vs Response");
    if (title == QLatin1String("R-square (vs Response)"))
        return QStringLiteral("R-square vs Response");
    return title;
}

QString ShortItemName(const QString& name)
{
    // A name without a colon is kept whole; "Model 2:Age" becomes "M2".
    QString text = name.section(QLatin1Char(':'), 0, 0);
    text.replace(QStringLiteral("Model "), QStringLiteral("M"));
    return text;
}

StatsWindow StatsWindowFor(std::int32_t items, std::int64_t start, std::int32_t numberingBase)
{
    StatsWindow w;
    const std::int32_t shift = numberingBase != 0 ? 0 : 1;
    if (items <= kStatsBars) {
        w.First = 1;
        // With no items Last is 0 and First 1, which is an empty window.
        w.Last = items;
    } else {
        // The window starts where asked and stops at the last item, so a late
        // start shows fewer bars; a start past the last item leaves it empty.
        w.First = static_cast<std::int32_t>(std::clamp<std::int64_t>(start, 1, std::int64_t(items) + 1));
        // For 120 items a start of 100 gives bars 100 to 120. A start of 200 is held at 121, so
        // Last is below First.
        w.Last = std::min(w.First + kStatsBars - 1, items);
    }
    // Only the caption is shifted: bars 1 to 50 read "Variables 0 to 49" when numberingBase is 0,
    // while First and Last still count from 1.
    w.Caption = QStringLiteral("Variables %1 to %2").arg(w.First - shift).arg(w.Last - shift);
    return w;
}

QString NotNormalizedNote() { return QStringLiteral(" (not normalized: the statistics were not calculated)"); }

QString ReferenceName(std::int32_t code)
{
    switch (code) {
    case 0: return QStringLiteral("Global Centroid");
    case 1: return QStringLiteral("Global Medoid");
    case 2: return QStringLiteral("C0 Centroid");
    case 3: return QStringLiteral("C1 Centroid");
    case 4: return QStringLiteral("C0 Medoid");
    case 5: return QStringLiteral("C1 Medoid");
    default: return {};
    }
}

} // namespace datacharts::DataChartMaths
