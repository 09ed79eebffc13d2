/*
 * Builds a view from arrays computed elsewhere and counts the two response classes. Init checks
 * every size first, then reads the response's extremes from the source, copies the arrays into a
 * local table and only then changes the view. GetTargetClassCount depends on that state: it asks
 * the source when it can, otherwise it counts the view's last column against the stored extremes.
 */
#include "DVDataset.h"

#include "ViewErrors.h"

namespace datasets {

DVDataset::DVDataset() : ComputedView({1, true, RecordStatistics::ClassValueRule::ScanFromFirstRow}) {}

void DVDataset::Init(std::shared_ptr<IDataSet> source, const std::vector<long>& recordIds,
                     const std::vector<std::vector<double>>& values, const QStringList& labels,
                     const QStringList& longLabels, const std::vector<long>& columnIndexes, int rows, int columns)
{
    if (!source)
        ViewErrors::BuildRefused(91, ViewName(), "Init", "No source data set was given.");
    // Must precede the casts below, which would turn a negative size into a huge unsigned one.
    if (rows < 0 || columns < 0)
        ViewErrors::OutOfRange(ViewName(), "Init", "negative table size");
    const auto r = static_cast<std::size_t>(rows);
    const auto c = static_cast<std::size_t>(columns);
    if (recordIds.size() < r || values.size() < c || static_cast<std::size_t>(labels.size()) < c
        || static_cast<std::size_t>(longLabels.size()) < c || columnIndexes.size() < c)
        ViewErrors::OutOfRange(ViewName(), "Init", "the arrays are smaller than the table");
    for (std::size_t i = 0; i < c; ++i) {
        if (values[i].size() < r)
            ViewErrors::OutOfRange(ViewName(), "Init", "column " + std::to_string(i) + " is shorter than the table");
    }

    // Read while the members are still untouched, so an error raised by the source leaves the view
    // as it was.
    const int t = source->TerminalCount();
    const double maximum = source->GetMax(t, 0, 0);
    const double minimum = source->GetMin(t, 0, 0);

    ViewTable table;
    table.Rows = rows;
    table.Columns = columns;
    table.Values.reserve(c);
    // Arrays may be larger than the table; only the first r values of the first c columns are
    // taken.
    for (std::size_t i = 0; i < c; ++i)
        table.Values.emplace_back(values[i].begin(), values[i].begin() + static_cast<std::ptrdiff_t>(r));
    table.RecordIds.assign(recordIds.begin(), recordIds.begin() + static_cast<std::ptrdiff_t>(r));
    table.Labels = labels.mid(0, columns);
    table.LongLabels = longLabels.mid(0, columns);
    table.ColumnIndexes.assign(columnIndexes.begin(), columnIndexes.begin() + static_cast<std::ptrdiff_t>(c));

    m_source = std::move(source);
    SetResponseExtremes(minimum, maximum);
    // -1 marks the counts as not yet taken, so a count from earlier content is not reused.
    m_classCounts[0] = m_classCounts[1] = -1;
    Adopt(std::move(table));
}

long DVDataset::GetTargetClassCount(int classIndex) const
{
    if (m_source && m_source->HasClassRecordStatistics()) {
        m_classCounts[0] = m_source->GetTargetClassCount(0);
        m_classCounts[1] = m_source->GetTargetClassCount(1);
    } else if (m_classCounts[0] == -1 && Columns() > 0) {
        // Until the source has its class statistics, the view counts the
        // classes of the response it holds: records at the response's
        // minimum are class 0, at its maximum class 1, as the run's data
        // sets count them.
        m_classCounts[0] = m_classCounts[1] = 0;
        // With extremes 0 and 1, the responses 0, 1, 1 and 0.5 give counts 1 and 2; the 0.5
        // belongs to neither class. If both extremes are equal, the first test wins and matching
        // records count as class 0.
        for (const double y : ColumnValues(Columns() - 1)) {
            if (y == ResponseMin())
                ++m_classCounts[0];
            else if (y == ResponseMax())
                ++m_classCounts[1];
        }
    }
    // Still -1 only when there was no source to ask and no column to count, as before Init.
    if (m_classCounts[0] == -1)
        return 0;
    if (classIndex == 0 || classIndex == 1)
        return m_classCounts[classIndex];
    return 0;
}

} // namespace datasets
