/*
 * Joins data sets into one view that holds its own copy of the values, either by stacking their
 * rows or by placing their variables side by side. Both ways check their input, fill a local
 * ViewTable, collect the response's extremes, the class counts and an error flag, and hand them
 * all to Finish. As the view's members change only at the end, a merge that raises an error or is
 * stopped while copying leaves the earlier content in place.
 */
#include "DataSetMerge.h"

#include "ViewErrors.h"

#include "interfaces/IErrorReporter.h"

#include <algorithm>

namespace datasets {

const QString& DataSetMerge::MergedErrorsMessage()
{
    static const QString message = QStringLiteral(
        "There were calculation or drawing errors showing one or more variables; these values were replaced by zero.");
    return message;
}

DataSetMerge::DataSetMerge() : ComputedView({0, false, RecordStatistics::ClassValueRule::ResponseExtremes}) {}

// Only ever raises the flag, so one variable can gather the answer over several sets. A set that
// does not implement IErrorReporter counts as free of errors.
void DataSetMerge::CheckErrors(const IDataSet& set, bool& hasErrors) const
{
    if (const auto* reporter = dynamic_cast<const IErrorReporter*>(&set); reporter && reporter->HasErrors())
        hasErrors = true;
}

// The last step of both merges: stores what was gathered from the sets and takes over the finished
// table.
void DataSetMerge::Finish(ViewTable table, double minimum, double maximum, long class0, long class1, bool hasErrors)
{
    SetResponseExtremes(minimum, maximum);
    m_classCounts[0] = class0;
    m_classCounts[1] = class1;
    SetHasErrors(hasErrors);
    if (hasErrors)
        SetErrorMessage(MergedErrorsMessage());
    Adopt(std::move(table));
}

void DataSetMerge::MergeRows(const DataSets& pDataSets)
{
    if (pDataSets.empty())
        ViewErrors::OutOfRange(ViewName(), "MergeRows", "no data set to merge");
    // All sets are checked before one is read, because the loops below dereference them unchecked.
    // The message numbers the sets from 1.
    for (std::size_t s = 0; s < pDataSets.size(); ++s) {
        if (!pDataSets[s])
            ViewErrors::BuildRefused(91, ViewName(), "MergeRows", "Data set " + std::to_string(s + 1) + " is missing.");
    }
    const IDataSet& first = *pDataSets.front();
    const int columns = first.Columns();
    long rows = 0;
    for (const auto& set : pDataSets) {
        // The first set fixes the width and the labels. A later set may be wider, but only its
        // leading columns are copied, matched by position and not by label.
        if (set->Columns() < columns)
            ViewErrors::OutOfRange(ViewName(), "MergeRows",
                                   "a data set has " + std::to_string(set->Columns()) + " columns, "
                                       + std::to_string(columns) + " are needed");
        rows += set->Rows();
    }

    ViewTable table;
    table.Resize(columns, static_cast<int>(rows));
    for (int k = 0; k < columns; ++k) {
        table.Labels[k] = first.GetLabel(k);
        table.LongLabels[k] = first.GetLongLabel(k);
        table.ColumnIndexes[static_cast<std::size_t>(k)] = first.GetColumnIndex(k);
    }

    double maximum = 0.0;
    double minimum = 0.0;
    long class0 = 0;
    long class1 = 0;
    bool hasErrors = false;
    // Runs on across the sets as the row of the merged table, while j restarts in each. With sets
    // of 3 and 2 rows, row 0 of the second set lands in row 3.
    std::size_t i = 0;
    for (std::size_t s = 0; s < pDataSets.size(); ++s) {
        const IDataSet& set = *pDataSets[s];
        const int setRows = set.Rows();
        for (int j = 0; j < setRows; ++j, ++i) {
            for (int k = 0; k < columns; ++k)
                table.Values[static_cast<std::size_t>(k)][i] = set.GetItem(k, j);
            table.RecordIds[i] = set.GetRowOriginalIndex(j);
        }
        const int t = set.TerminalCount();
        const double setMax = set.GetMax(t, 0, 0);
        const double setMin = set.GetMin(t, 0, 0);
        // The first set seeds the extremes; starting from 0 would be wrong for maxima such as -3
        // and -1, where the result must be -1.
        maximum = s == 0 ? setMax : std::max(maximum, setMax);
        minimum = s == 0 ? setMin : std::min(minimum, setMin);
        class1 += set.GetTargetClassCount(1);
        class0 += set.GetTargetClassCount(0);
        CheckErrors(set, hasErrors);
    }

    m_stacked = pDataSets;
    Finish(std::move(table), minimum, maximum, class0, class1, hasErrors);
}

void DataSetMerge::MergeColumns(const std::shared_ptr<IDataSet>& pOriginal, const DataSets& pDataSets)
{
    // An empty function means the copying is never interrupted, so the result is always true and
    // can be dropped.
    MergeColumns(pOriginal, pDataSets, {});
}

bool DataSetMerge::MergeColumns(const std::shared_ptr<IDataSet>& pOriginal, const DataSets& pDataSets,
                                const std::function<bool(double)>& goOn)
{
    if (!pOriginal)
        ViewErrors::BuildRefused(91, ViewName(), "MergeColumns", "No original data set was given.");
    const IDataSet& original = *pOriginal;
    const int t = original.TerminalCount();
    const int rows = original.Rows();
    // The original's variables plus one response; the other sets add only their variables, since
    // their own responses are left out.
    int columns = t + 1;
    for (const auto& set : pDataSets) {
        // Missing sets are allowed here, unlike in MergeRows, and must be skipped the same way in
        // each loop below, or the column count and the layout would disagree.
        if (!set)
            continue;
        // The original fixes the number of rows; surplus rows of a longer set are ignored, and
        // rows are matched by position.
        if (set->Rows() < rows)
            ViewErrors::OutOfRange(ViewName(), "MergeColumns",
                                   "a data set has " + std::to_string(set->Rows()) + " rows, " + std::to_string(rows)
                                       + " are needed");
        columns += set->TerminalCount();
    }

    const double maximum = original.GetMax(t, 0, 0);
    const double minimum = original.GetMin(t, 0, 0);
    const long class1 = original.GetTargetClassCount(1);
    const long class0 = original.GetTargetClassCount(0);

    // The layout: which set and which of its columns fills each view column.
    struct Source {
        const IDataSet* Set;
        int Column;
    };
    // With 3 variables in the original and sets of 2 and 4, columns 0 to 2 come from the original,
    // 3 to 4 and 5 to 8 from the sets, and 9 is the original's response, 10 in all. The response
    // must go last. The raw pointers are borrowed from the arguments for the length of the call.
    std::vector<Source> layout;
    layout.reserve(static_cast<std::size_t>(columns));
    for (int k = 0; k < t; ++k)
        layout.push_back({&original, k});
    for (const auto& set : pDataSets) {
        if (!set)
            continue;
        for (int k = 0; k < set->TerminalCount(); ++k)
            layout.push_back({set.get(), k});
    }
    layout.push_back({&original, t});

    ViewTable table;
    table.Resize(columns, rows);
    for (int c = 0; c < columns; ++c) {
        const Source& s = layout[static_cast<std::size_t>(c)];
        table.Labels[c] = s.Set->GetLabel(s.Column);
        table.LongLabels[c] = s.Set->GetLongLabel(s.Column);
        table.ColumnIndexes[static_cast<std::size_t>(c)] = s.Set->GetColumnIndex(s.Column);
    }
    bool hasErrors = false;
    for (const auto& set : pDataSets) {
        if (set)
            CheckErrors(*set, hasErrors);
    }
    // Asked about every few milliseconds of copying.
    constexpr int kAskEvery = 4096;
    for (int j = 0; j < rows; ++j) {
        // For 10000 rows the question comes at rows 0, 4096 and 8192 with the fractions 0, 0.4096
        // and 0.8192. An empty original never enters the loop, so the division by rows is not
        // reached with 0.
        if (goOn && j % kAskEvery == 0 && !goOn(static_cast<double>(j) / rows))
            return false;
        for (int c = 0; c < columns; ++c) {
            const Source& s = layout[static_cast<std::size_t>(c)];
            table.Values[static_cast<std::size_t>(c)][static_cast<std::size_t>(j)] = s.Set->GetItem(s.Column, j);
        }
        table.RecordIds[static_cast<std::size_t>(j)] = original.GetRowOriginalIndex(j);
    }
    // A last chance to stop before the view changes; it also reports the full fraction, which the
    // loop never reaches.
    if (goOn && !goOn(1.0))
        return false;

    // Drops the sets remembered by an earlier MergeRows, since this content is not a stack of
    // them.
    m_stacked.clear();
    Finish(std::move(table), minimum, maximum, class0, class1, hasErrors);
    return true;
}

// Returns the counts taken during the merge, so later changes in the merged sets do not show here.
// Before a merge has finished they hold no gathered figures.
long DataSetMerge::GetTargetClassCount(int classIndex) const
{
    return classIndex == 0 ? m_classCounts[0] : m_classCounts[1];
}

} // namespace datasets
