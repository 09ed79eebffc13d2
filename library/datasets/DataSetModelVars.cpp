/*
 * Copies the input variables that one model names, with the response after them, out of a source
 * data set into a table of its own. Control runs in three stages: the model's names are turned
 * into column numbers and function ids, the numbers are checked against the source, and the
 * records are copied row by row into a local table. The view and the caller's id list change only
 * after the last stage, so a raised error or a stopped copy touches neither. Class counts are read
 * from the source at that time and answered later without it.
 */
#include "DataSetModelVars.h"

#include "platform/core/ColumnSelection.h"
#include "ViewErrors.h"

#include "interfaces/IModel.h"

#include <algorithm>

namespace datasets {

namespace {

// Reads the whole rest of the name as a number: "d12" with prefix length 1 gives 12, "UDF3" with 3
// gives 3. An empty or non-numeric rest raises. A minus sign is accepted here, so a caller that
// uses the number as a column must check its range.
long NumberAfter(const QString& name, int prefixLength, const char* member)
{
    bool ok = false;
    const long number = name.mid(prefixLength).toLong(&ok);
    if (!ok)
        ViewErrors::BuildRefused(13, "DataSetModelVars", member,
                                 "Type mismatch: the model names an unknown item '" + name.toStdString() + "'.");
    return number;
}

void AddOnce(std::vector<long>& numbers, long number)
{
    if (std::find(numbers.begin(), numbers.end(), number) == numbers.end())
        numbers.push_back(number);
}

} // namespace

DataSetModelVars::DataSetModelVars() : ComputedView({0, true, RecordStatistics::ClassValueRule::ScanFromFirstRow}) {}

// Duplicate names collapse to one number before Arrange decides the final order. Both output lists
// are replaced, not extended.
void DataSetModelVars::ReadModelVariables(const IModel& model, std::vector<long>& columns, std::vector<long>& udfIds)
{
    QStringList functions;
    QStringList variables;
    model.GetUsedVariables(functions, variables);

    std::vector<long> used;
    for (const QString& name : variables)
        AddOnce(used, NumberAfter(name, 1, "ReadModelVariables"));
    columns = core::ColumnSelection::Arrange(std::move(used));

    std::vector<long> ids;
    for (const QString& name : functions) {
        // Function names without this prefix are skipped without an error. "UDF3" becomes id 2003.
        if (name.startsWith(QLatin1String("UDF")))
            AddOnce(ids, 2000 + NumberAfter(name, 3, "ReadModelVariables"));
    }
    udfIds = core::ColumnSelection::Arrange(std::move(ids));
}

void DataSetModelVars::PickModelVariables(const IDataSet& source, const IModel& model, std::vector<long>& udfIds)
{
    // With an empty `goOn` the copy cannot be stopped, so the answer is always true and is
    // dropped.
    PickModelVariables(source, model, udfIds, {});
}

bool DataSetModelVars::PickModelVariables(const IDataSet& source, const IModel& model, std::vector<long>& udfIds,
                                          const std::function<bool(double)>& goOn)
{
    // The response column also serves as the upper limit for input columns below. Its extremes are
    // read before any copying, so an error raised here costs no work.
    const int r = source.TerminalCount();
    const double maximum = source.GetMax(r, 0, 0);
    const double minimum = source.GetMin(r, 0, 0);

    std::vector<long> used;
    std::vector<long> ids;
    ReadModelVariables(model, used, ids);
    // A model of another data layout must not make the view read columns the
    // source does not have (or take its response for an input).
    for (long c : used) {
        // Column r is the response itself, so it is refused as well: with r = 5 only 0 to 4 pass.
        if (c < 0 || c >= r)
            ViewErrors::OutOfRange(ViewName(), "PickModelVariables",
                                   "the model uses variable d" + std::to_string(c) + " of " + std::to_string(r)
                                       + " independent variables");
    }

    const int k = static_cast<int>(used.size());
    const int rows = source.Rows();
    ViewTable table;
    table.Resize(k + 1, rows);
    for (int j = 0; j <= k; ++j) {
        const int sourceColumn = j < k ? static_cast<int>(used[static_cast<std::size_t>(j)]) : r;
        table.LongLabels[j] = source.GetLongLabel(sourceColumn);
        table.Labels[j] = source.GetLabel(sourceColumn);
        table.ColumnIndexes[static_cast<std::size_t>(j)] = source.GetColumnIndex(sourceColumn);
    }
    // Asked about every few milliseconds of copying.
    constexpr int kAskEvery = 4096;
    for (int i = 0; i < rows; ++i) {
        // The first question comes at row 0 with share 0; with 8192 rows the second comes at row
        // 4096 with 0.5. Zero rows never reach the division.
        if (goOn && i % kAskEvery == 0 && !goOn(static_cast<double>(i) / rows))
            return false;
        for (int j = 0; j < k; ++j)
            table.Values[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)] =
                source.GetItem(static_cast<int>(used[static_cast<std::size_t>(j)]), i);
        table.RecordIds[static_cast<std::size_t>(i)] = source.GetRowOriginalIndex(i);
        table.Values[static_cast<std::size_t>(k)][static_cast<std::size_t>(i)] = source.GetItem(r, i);
    }
    // The last chance to stop, after all records are copied; for a source without rows it is the
    // only question asked.
    if (goOn && !goOn(1.0))
        return false;
    // Read into locals first: an error raised here must not leave new counts beside the old table.
    const long class0 = source.GetTargetClassCount(0);
    const long class1 = source.GetTargetClassCount(1);

    SetResponseExtremes(minimum, maximum);
    m_classCounts[0] = class0;
    m_classCounts[1] = class1;
    udfIds = std::move(ids);
    Adopt(std::move(table));
    return true;
}

long DataSetModelVars::GetTargetClassCount(int classIndex) const
{
    // The test also keeps the index inside the array of two.
    return classIndex == 0 || classIndex == 1 ? m_classCounts[classIndex] : 0;
}

} // namespace datasets
