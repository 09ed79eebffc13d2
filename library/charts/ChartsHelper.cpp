/*
 * Prepares ranges, axes and texts for charts and keeps nothing between calls. FixFlatRange
 * measures a range with GetRelativeSpan and rescales its values through OffsetValues and
 * ScaleToRange. The axis range functions all end in SetRange, the overloads with a configuration
 * reading the margin first. Label numbers go through FormatChartNumber, which falls back on
 * Scientific, and the regression text is put together from such numbers.
 */
#include "library/charts/ChartsHelper.h"

#include "interfaces/IConfiguration.h"
#include "interfaces/IDataSet.h"
#include "library/foundation/LocalizationLib.h"
#include "platform/automation/NumberText.h"
#include "platform/charts/ChartModel.h"

#include <QLocale>
#include <cmath>

namespace chartsui::ChartsHelper {

namespace {

constexpr double kUndefined = -10000;
const char kCrLf[] = "\r\n";

// "1.23E+05": two decimals, the exponent signed and at least two digits.
QString Scientific(double value)
{
    const QLocale locale;
    QString text = locale.toString(value, 'E', 2);
    // QLocale writes "1.23E+05" already; keep the exponent at two digits at least.
    const int e = text.indexOf(QLatin1Char('E'));
    if (e >= 0) {
        // Skips the E and the sign after it, so only the exponent's digits are counted and padded.
        QString exponent = text.mid(e + 2);
        while (exponent.size() < 2)
            exponent.prepend(QLatin1Char('0'));
        text = text.left(e + 2) + exponent;
    }
    return text;
}

void SetRange(charts::ChartAxis& axis, double min, double max, double margin)
{
    // Done before the flat test: min = max = 0 becomes 0 to 0.1. Widening by a tenth of 0 would
    // leave the axis without any width.
    if (max == 0)
        max = 0.1;
    axis.Range.Automatic = false;
    double lower = min, upper = max;
    if (min == max) {
        // Widen away from the value on both sides, also for negative values.
        lower = min - std::abs(min) * 0.1;
        upper = max + std::abs(max) * 0.1;
    }
    // The margin applies to the span after widening. With min = max = 50 and margin 0.05 the
    // bounds become 45 and 55, the pad is 0.5, and the axis runs from 44.5 to 55.5.
    const double pad = margin * (upper - lower);
    axis.Range.Minimum = lower - pad;
    axis.Range.Maximum = upper + pad;
}

double MarginSetting(const IConfiguration& configuration)
{
    QVariant text = configuration.AppSettings().Item(QStringLiteral("Run.CurveFitting.Margin"));
    return foundation::LocalizationLib::VariantToDouble(text);
}

} // namespace

double GetRelativeSpan(double min, double max)
{
    const double d = max - min;
    // Answering 1 instead of 0 makes FixFlatRange leave an exactly flat range alone, since 1 is
    // above its limit.
    if (d == 0)
        return 1;
    const double m = (min + max) / 2;
    // Dividing by the midpoint makes the span independent of scale: 99 to 101 gives 2 / 100 =
    // 0.02. A range such as -5 to 5 has midpoint 0 and gives its plain width, 10.
    return m != 0 ? d / std::abs(m) : d;
}

bool FixFlatRange(std::vector<double>& values, double& min, double& max)
{
    if (GetRelativeSpan(min, max) >= 1e-8)
        return false;
    // The values are rescaled with the old bounds, so this must come before min and max are
    // overwritten. For 1e9 to 1e9 + 1 the relative span is about 1e-9, and the value 1e9 + 0.5
    // becomes 0.5.
    values = OffsetValues(values, max, min);
    max = 1;
    min = 0;
    return true;
}

std::vector<double> OffsetValues(const std::vector<double>& values, double max, double min)
{
    std::vector<double> result(values.size());
    for (size_t i = 0; i < values.size(); ++i)
        result[i] = ScaleToRange(values[i], max, min);
    return result;
}

double ScaleToRange(double value, double max, double min)
{
    // For a negative minimum this is the same linear mapping, written with its magnitude: with min
    // -2 and max 6 the value 0 gives 2 / 8 = 0.25.
    if (min < 0)
        return (std::abs(min) + value) / (std::abs(min) + max);
    if (min != max)
        return (value - min) / (max - min);
    return 0;
}

QString FormatChartNumber(double value, int digits)
{
    if (value == 1)
        return QStringLiteral("1");
    if (value == 0)
        return QStringLiteral("0");
    QLocale locale;
    // Group separators would lengthen the text and shift the position of the decimal separator
    // that is tested below.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    QString text = locale.toString(value, 'f', digits);
    const QString sep = locale.decimalPoint();
    int upToSeparator = 0;
    // Stays 0 when the user format of the value shows no decimal separator, so such a number is
    // not sent to the scientific form for its length.
    if (automation::NumberText::FormatUser(value).contains(sep))
        upToSeparator = static_cast<int>(text.indexOf(sep)) + 1;
    // Ten or more characters before the separator, a minus sign included, are too long:
    // 1234567890.5 has its separator at index 10, which gives 11. The zero text has eight
    // decimals, so it catches values like 1e-9 only when digits is 8.
    if (upToSeparator > 10 || text == QStringLiteral("0") + sep + QStringLiteral("00000000"))
        return Scientific(value);
    // Without a separator the trailing zeros belong to the whole number, and 100 must not become
    // 1. With one, 2.50000000 ends as 2.5, and 2.00000000 loses its zeros and then the separator.
    if (text.contains(sep)) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(sep))
            text.chop(sep.size());
    }
    return text;
}

QString FormatChartNumber8(double value) { return FormatChartNumber(value, 8); }

QString FormatRegressionEquation(double slope, double intercept, double rsquare)
{
    if (!std::isfinite(slope) || !std::isfinite(intercept))
        return QString();
    QString first;
    // Both values must carry the mark; a single -10000 is printed as an ordinary number.
    if (slope == kUndefined && intercept == kUndefined) {
        first = QStringLiteral("y = UNDEFINED + (UNDEFINED)");
    } else {
        const QString s = FormatChartNumber8(slope);
        const QString i = FormatChartNumber8(intercept);
        first = intercept >= 0 ? QStringLiteral("y = ") + s + QStringLiteral("x + ") + i
                               : QStringLiteral("y = ") + s + QStringLiteral("x + (") + i + QStringLiteral(")");
    }
    const QString second = rsquare == kUndefined ? QStringLiteral("RS = UNDEFINED")
                                                 : QStringLiteral("RS = ") + FormatChartNumber8(rsquare);
    return first + QLatin1String(kCrLf) + second;
}

void ResetZoom(charts::ChartModel&) {}

QString GetVariablePrefix(int column, const IDataSet& dataSet)
{
    if (!dataSet.HasLabelPrefix())
        return QString();
    return column == dataSet.TerminalCount() ? QStringLiteral("y") : QStringLiteral("d");
}

void SetAxisLabelFormat(charts::ChartDiagram& diagram, double min, double max)
{
    charts::ChartAxis& axis = diagram.X;
    // Reset first, so that a scientific format left from earlier data does not stay on the axis.
    axis.Format = charts::LabelFormat::General;
    // The bounds may come in either order. Exactly 999999 stays general, while 1000000 turns
    // scientific.
    const double larger = std::max(min, max);
    const double smaller = std::min(min, max);
    const bool huge = std::abs(larger) > 999999 || std::abs(smaller) > 999999;
    const bool tiny = smaller != 0 && (std::abs(larger) < 1e-8 || std::abs(smaller) < 1e-8);
    if (huge || tiny)
        axis.Format = charts::LabelFormat::Scientific;
}

void ClearChart(charts::ChartModel& chart)
{
    // The series and titles themselves stay in the model, so their settings can serve the next
    // data; only points and texts go.
    for (int i = 0; i < chart.SeriesCount(); ++i)
        chart.Series(i).RemoveAllPoints();
    for (int i = 0; i < chart.TitleCount(); ++i)
        chart.Title(i).Text.clear();
    for (charts::ConstantLine& line : chart.Diagram().Y.ConstantLines)
        line.Visible = false;
}

void SetAxisYRange(charts::ChartModel& chart, double min, double max, double margin)
{
    SetRange(chart.Diagram().Y, min, max, margin);
}

void SetAxisXRange(charts::ChartModel& chart, double min, double max, double margin)
{
    SetRange(chart.Diagram().X, min, max, margin);
}

void SetAxisYRange(charts::ChartModel& chart, double min, double max, const IConfiguration& configuration)
{
    SetAxisYRange(chart, min, max, MarginSetting(configuration));
}

void SetAxisXRange(charts::ChartModel& chart, double min, double max, const IConfiguration& configuration)
{
    SetAxisXRange(chart, min, max, MarginSetting(configuration));
}

void SetAxisXRangeOption(charts::ChartModel& chart, bool flag) { chart.Diagram().X.RangeOption = flag; }

} // namespace chartsui::ChartsHelper
