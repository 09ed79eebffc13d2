#pragma once
#include "library/data/IDataPanelChartAdapter.h"

#include <QString>

#include <cstdint>
#include <span>
#include <vector>

class IChartAdapter;
namespace charts {
class ChartModel;
} // namespace charts

namespace datacharts {

// Equal-width binning shared by the histogram charts.
namespace DataHistogramCommon {

// The bins - 1 inner bounds min + i * ((max - min) / bins), i = 1 .. bins - 1,
// ascending. Empty for bins below 2; bins = 0 raises MrvnError 11 (division
// by zero).
std::vector<double> MakeBinBounds(double min, double max, std::int32_t bins);

// counts[0] holds the values <= bounds[0], counts[k] the values above
// bounds[k - 1] and at most bounds[k], the last entry the values above the
// last bound: bounds.size() + 1 counts. A value equal to a bound is counted
// in the bin below it. Values that are not numbers are in no bin. Sorts a
// copy once and walks it with the bounds, so the cost grows with
// values * log(values) + bins rather than values * bins. Raises MrvnError 9
// for an empty bounds list.
std::vector<std::int32_t> CountFrequencies(std::span<const double> values, const std::vector<double>& bounds);

// Draws the histogram of the values into series 0 of the chart: the range
// of the first `count` values (-1: all), a flat range rescaled to 0..1 with
// " (normalized)" kept once at the end of title 1, `bins` bars of equal width
// with the texts "Bin i: upper (count)", the X axis fixed to the range (the
// first 1000 bins in view when there are more), and `table` the lines
// "i TAB upper TAB count CR LF". All values equal: false, an empty table and
// an empty series. Bins below 2 raise MrvnError (11 or 9).
bool PlotHistogram(charts::ChartModel& chart, std::int32_t bins, std::int32_t count, std::vector<double>& values,
                   QString& table);

// The histogram menu: 0 copies the picture, 1 the data, 3 prints, 5 "Show
// Labels", 6 "Show Gridlines" and 7 "Show Titles" flip their mark and send
// it to the adapter; other items do nothing.
void ApplyViewOption(IChartAdapter& adapter, int index, datapanel::DataChartMenu& menu);

} // namespace DataHistogramCommon
} // namespace datacharts
