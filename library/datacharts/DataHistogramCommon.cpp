/*
 * Sorts values into bins of equal width and draws them as bars. PlotHistogram finds the range, has
 * MakeBinBounds cut it into inner bounds, passes those to CountFrequencies, and writes each count
 * both as a bar and as a line of the table. Bounds and counts must come from the same bin number,
 * as the drawing loop reads one count per bar. ApplyViewOption stands apart and turns a menu
 * choice into a call on the chart adapter.
 */
#include "library/datacharts/DataHistogramCommon.h"

#include "interfaces/IChartAdapter.h"
#include "library/data/IDataPanelChartAdapter.h"
#include "library/data/IDataPanelChartAdapter.h"
#include "interfaces/MrvnError.h"
#include "library/charts/ChartsHelper.h"
#include "library/datacharts/DataChartMaths.h"
#include "library/foundation/MathHelper.h"
#include "platform/charts/ChartModel.h"

#include <algorithm>
#include <cmath>

namespace datacharts::DataHistogramCommon {

std::vector<double> MakeBinBounds(double min, double max, std::int32_t bins)
{
    // Dividing doubles by 0 gives no error of its own, so the case is raised here. For 0 to 10 in
    // 5 bins the bounds are 2, 4, 6 and 8.
    if (bins == 0)
        throw MrvnError(11, "DataHistogramCommon", "Division by zero");
    std::vector<double> bounds;
    const double width = (max - min) / static_cast<double>(bins);
    for (std::int32_t i = 1; i <= bins - 1; ++i)
        bounds.push_back(min + i * width);
    return bounds;
}

std::vector<std::int32_t> CountFrequencies(std::span<const double> values, const std::vector<double>& bounds)
{
    if (bounds.empty())
        throw MrvnError(9, "DataHistogramCommon", "Subscript out of range: no bin bounds");
    std::vector<double> sorted;
    sorted.reserve(values.size());
    for (double v : values) {
        // NaN has no place in an ordering, and std::sort needs a consistent one.
        if (!std::isnan(v))
            sorted.push_back(v);
    }
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::int32_t> counts(bounds.size() + 1, 0);
    size_t bin = 0;
    for (double v : sorted) {
        // The bin index only moves forward, which works because the values ascend. With bounds 2
        // and 4 the values 1, 2, 3, 5 give counts 2, 1, 1.
        while (bin < bounds.size() && v > bounds[bin])
            ++bin;
        ++counts[bin];
    }
    return counts;
}

namespace {

const QString kNormalized = QStringLiteral(" (normalized)");
constexpr std::int32_t kBinsInView = 1000;

} // namespace

bool PlotHistogram(charts::ChartModel& chart, std::int32_t bins, std::int32_t count, std::vector<double>& values,
                   QString& table)
{
    charts::ChartSeries& series = chart.Series(0);
    series.RemoveAllPoints();
    auto [min, max] = foundation::MathHelper::MinMax(values, count);
    if (min == max) {
        table.clear();
        chart.Touch();
        return false;
    }
    // Title 1 is read and written below, so two titles must exist first.
    while (chart.TitleCount() < 2)
        chart.AddTitle();
    QString title = chart.Title(1).Text;
    if (chartsui::ChartsHelper::FixFlatRange(values, min, max)) {
        if (!title.endsWith(kNormalized))
            title += kNormalized;
    } else if (title.endsWith(kNormalized)) {
        title.remove(kNormalized);
    }
    chart.Title(1).Text = title;

    double width = (max - min) / bins;
    // The width can still come out as 0 for an extremely small range. The range is then taken as 1
    // wide, and max moves with it so that the bounds match the bar width.
    if (width == 0) {
        width = 1.0 / bins;
        max = min + 1;
    }
    const std::vector<double> bounds = MakeBinBounds(min, max, bins);
    const std::vector<std::int32_t> counts = CountFrequencies(values, bounds);
    series.BarWidth = width;
    series.Reserve(bins);
    table.clear();
    // With min 0 and width 2 the centres are 1, 3, 5, and the upper ends written in the texts are
    // 2, 4, 6.
    double centre = min + width / 2;
    double viewEnd = max;
    for (std::int32_t i = 1; i <= bins; ++i) {
        const double upper = centre + width / 2;
        const std::int32_t n = counts[static_cast<std::size_t>(i - 1)];
        series.AddPoint(centre, n,
                        QStringLiteral("Bin %1: %2 (%3)").arg(i).arg(DataChartMaths::NumberText(upper)).arg(n));
        table += QStringLiteral("%1\t%2\t%3\r\n").arg(i).arg(DataChartMaths::NumberText(upper)).arg(n);
        centre += width;
        // Read after the step, so the view ends at the centre of bar 1001.
        if (i == kBinsInView)
            viewEnd = centre;
    }
    charts::ChartAxis& x = chart.Diagram().X;
    x.Range.Automatic = false;
    x.Range.Minimum = min;
    x.Range.Maximum = max;
    x.Window.Automatic = bins <= kBinsInView;
    x.Window.Minimum = min;
    x.Window.Maximum = bins <= kBinsInView ? max : viewEnd;
    chartsui::ChartsHelper::SetAxisLabelFormat(chart.Diagram(), min, max);
    chart.Touch();
    return true;
}

void ApplyViewOption(IChartAdapter& adapter, int index, datapanel::DataChartMenu& menu)
{
    // Copying and printing work without a menu entry; only the toggles need one.
    datapanel::DataChartMenuEntry* item =
        index >= 0 && index < static_cast<int>(menu.size()) ? &menu[static_cast<std::size_t>(index)] : nullptr;
    auto toggle = [&](const char* key) {
        if (!item)
            return;
        item->Checked = !item->Checked;
        adapter.SetProperty(QString::fromLatin1(key), item->Checked);
    };
    switch (index) {
    case 0: adapter.CopyImage(nullptr, 0); break;
    case 1: adapter.CopyData(0); break;
    case 3: adapter.PrintChart(nullptr); break;
    case 5: toggle("ShowLabels"); break;
    case 6: toggle("ShowGridlines"); break;
    case 7: toggle("ShowTitles"); break;
    default: break;
    }
}

} // namespace datacharts::DataHistogramCommon
