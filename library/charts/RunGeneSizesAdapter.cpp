/*
 * Draws one bar per size and fixes the Y axis from 0 to one above m_maximum, which has to be set
 * before ShowGeneSizes runs; DrawStored therefore reads the maximum first and draws last.
 */
#include "library/charts/RunGeneSizesAdapter.h"

#include "interfaces/MrvnError.h"
#include "platform/automation/NumberText.h"
#include "platform/charts/ChartModel.h"

namespace chartsui {

void RunGeneSizesAdapter::ShowGeneSizes(std::span<const std::int32_t> sizes)
{
    charts::ChartModel& content = Content();
    charts::ChartSeries& bars = content.Series(0);
    bars.RemoveAllPoints();
    for (size_t i = 0; i < sizes.size(); ++i)
        bars.AddPoint(static_cast<double>(i), sizes[i],
                      QStringLiteral("Subtree ") + QString::number(i + 1) + QStringLiteral(", Size: ")
                          + QString::number(sizes[i]));
    charts::ChartDiagram& diagram = content.Diagram();
    diagram.Y.Range = charts::AxisRange{false, 0, m_maximum + 1};
    diagram.X.Range.Automatic = true;
    diagram.X.RangeOption = true;
}

void RunGeneSizesAdapter::DrawStored(const ChartTexts::StoredBars& bars)
{
    std::vector<std::int32_t> sizes;
    for (const QString& text : bars.Values)
        sizes.push_back(ChartTexts::ToStoredLong(ChartTexts::ParseStored(text)));
    // Checked before m_maximum or a bar is touched, so a text without a maximum changes neither
    // here.
    if (!bars.MaxValue)
        throw MrvnError(91, m_source, "The stored chart has no MaxValue");
    m_maximum = ChartTexts::ParseStored(*bars.MaxValue);
    ShowGeneSizes(sizes);
}

} // namespace chartsui
