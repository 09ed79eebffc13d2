#pragma once
#include <QString>
#include <vector>

class IConfiguration;
class IDataSet;
namespace charts {
class ChartDiagram;
class ChartModel;
} // namespace charts

namespace chartsui {

// Shared rules of the charts drawn into a chart content model: clearing,
// axis ranges with a margin, label formats, rescaling flat ranges and the
// number texts of chart labels. No state.
namespace ChartsHelper {

// max - min relative to the range's midpoint (or max - min when the midpoint
// is 0); exactly 1 for an exactly flat range.
double GetRelativeSpan(double min, double max);
// Rescales values into 0..1 (and sets min 0, max 1) when the range is flat
// relative to its size but not exactly flat; answers whether it did.
bool FixFlatRange(std::vector<double>& values, double& min, double& max);
std::vector<double> OffsetValues(const std::vector<double>& values, double max, double min);
double ScaleToRange(double value, double max, double min);

// A number for a chart label in the user's locale: digits decimals with the
// trailing zeros dropped, or the scientific form for numbers too long or too
// small to show that way.
QString FormatChartNumber(double value, int digits);
QString FormatChartNumber8(double value);
// "y = 2x + (-3)" CR LF "RS = 0.5"; -10000 marks an undefined statistic; the
// empty text when slope or intercept is not a finite number.
QString FormatRegressionEquation(double slope, double intercept, double rsquare);

void ResetZoom(charts::ChartModel& chart);
// "y" for the target column and "d" for the others when the data set has
// label prefixes; otherwise the empty text.
QString GetVariablePrefix(int column, const IDataSet& dataSet);

// The X axis label format of the diagram: scientific for bounds above
// 999999 in magnitude, or below 1e-8 when the smaller bound is not 0;
// otherwise general.
void SetAxisLabelFormat(charts::ChartDiagram& diagram, double min, double max);
// Empties every series, blanks every title and hides the constant lines.
void ClearChart(charts::ChartModel& chart);
// Fixes the axis range of diagram 0 from min to max widened by margin times
// the span on each side; a flat range first becomes min - |min|/10 ..
// max + |max|/10 and a zero maximum 0.1.
void SetAxisYRange(charts::ChartModel& chart, double min, double max, double margin);
void SetAxisXRange(charts::ChartModel& chart, double min, double max, double margin);
// The same with the margin of the setting "Run.CurveFitting.Margin" (fixed
// locale); a missing setting raises MrvnError 5.
void SetAxisYRange(charts::ChartModel& chart, double min, double max, const IConfiguration& configuration);
void SetAxisXRange(charts::ChartModel& chart, double min, double max, const IConfiguration& configuration);
void SetAxisXRangeOption(charts::ChartModel& chart, bool flag);

} // namespace ChartsHelper
} // namespace chartsui
