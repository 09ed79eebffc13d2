/*
 * Shows a source data set with one column missing by translating column numbers and passing the
 * question on to the source. A builder must run first; until then the view has no rows or columns
 * and requests for cells, labels or statistics raise. Each request is checked against the view's
 * own size, and statistics also against what the source has, before the source is asked. Since the
 * source is shared and not copied, later changes to it show through here, including its size.
 */
#include "DataSetPartial.h"

#include "ViewErrors.h"

#include <string>

namespace datasets {

namespace {
constexpr const char* kName = "DataSetPartial";
} // namespace

// The left-out column is the last one, so the view's column numbers equal the source's: of 4
// source columns, 0 to 2 remain and m_left is 3. The source must name that same last column as its
// response, otherwise an input would be dropped and the response kept.
void DataSetPartial::RemoveTarget(std::shared_ptr<IDataSet> source)
{
    // Letting go of the former source before the checks is what leaves the view empty when one of
    // them raises.
    m_source.reset();
    if (!source || source->Columns() - 1 < 1)
        ViewErrors::BuildRefused(5, kName, "RemoveTarget",
                                 "A data set without independent variables cannot be shown without its response.");
    if (source->TerminalCount() != source->Columns() - 1)
        ViewErrors::BuildRefused(5, kName, "RemoveTarget", "The data set does not hold its response last.");
    // Must come before the move below, which empties `source`.
    m_left = source->Columns() - 1;
    m_source = std::move(source);
}

// Unlike RemoveTarget it does not ask where the source keeps its response. At least two columns
// are needed so that one remains.
void DataSetPartial::RemoveColumn(std::shared_ptr<IDataSet> source, int left)
{
    m_source.reset();
    if (!source || source->Columns() < 2)
        ViewErrors::BuildRefused(5, kName, "RemoveColumn", "A data set of one column cannot lose it.");
    if (left < 0 || left >= source->Columns())
        ViewErrors::BuildRefused(5, kName, "RemoveColumn",
                                 "column " + std::to_string(left) + " of " + std::to_string(source->Columns()));
    m_left = left;
    m_source = std::move(source);
}

const char* DataSetPartial::ViewName() const { return kName; }

// With m_left = 1 and a source of 4 columns, view columns 0, 1, 2 map to 0, 2, 3. The check uses
// the view's column count, which is 0 without a source, so callers that map a column first may
// then use m_source without a null test.
int DataSetPartial::SourceColumn(int column, const char* member) const
{
    CheckIndex("column", column, Columns(), member);
    return column < m_left ? column : column + 1;
}

// Also raises on an empty view, because the question answers false when there is no source.
void DataSetPartial::CheckGlobal(const char* member) const
{
    if (!HasGlobalRecordStatistics())
        ViewErrors::NoStatistics(kName, member);
}

void DataSetPartial::CheckClass(const char* member) const
{
    if (!HasClassRecordStatistics())
        ViewErrors::NoStatistics(kName, member);
}

double DataSetPartial::GetItem(int column, int row) const
{
    const int c = SourceColumn(column, "GetItem");
    CheckRow(row, "GetItem");
    return m_source->GetItem(c, row);
}

QString DataSetPartial::GetItemString(int column, int row) const
{
    const int c = SourceColumn(column, "GetItemString");
    CheckRow(row, "GetItemString");
    // The text is made from the source's number, so it has the views' common format whatever text
    // the source itself would give.
    return NumberText(m_source->GetItem(c, row));
}

QString DataSetPartial::GetLabel(int column) const { return m_source->GetLabel(SourceColumn(column, "GetLabel")); }

QString DataSetPartial::GetLongLabel(int column) const
{
    return m_source->GetLongLabel(SourceColumn(column, "GetLongLabel"));
}

long DataSetPartial::GetRowOriginalIndex(int row) const
{
    CheckRow(row, "GetRowOriginalIndex");
    return m_source->GetRowOriginalIndex(row);
}

long DataSetPartial::GetColumnIndex(int column) const
{
    return m_source->GetColumnIndex(SourceColumn(column, "GetColumnIndex"));
}

// The row range is ignored: the answer is the source's value for the column, asked with 0, 0. The
// same holds for GetMin.
double DataSetPartial::GetMax(int column, int, int) const
{
    const int c = SourceColumn(column, "GetMax");
    CheckGlobal("GetMax");
    return m_source->GetMax(c, 0, 0);
}

double DataSetPartial::GetMin(int column, int, int) const
{
    const int c = SourceColumn(column, "GetMin");
    CheckGlobal("GetMin");
    return m_source->GetMin(c, 0, 0);
}

double DataSetPartial::GetGlobalCentroid(int column) const
{
    const int c = SourceColumn(column, "GetGlobalCentroid");
    CheckGlobal("GetGlobalCentroid");
    return m_source->GetGlobalCentroid(c);
}

double DataSetPartial::GetGlobalMedoid(int column) const
{
    const int c = SourceColumn(column, "GetGlobalMedoid");
    CheckGlobal("GetGlobalMedoid");
    return m_source->GetGlobalMedoid(c);
}

double DataSetPartial::GetStandardDeviation(int column) const
{
    const int c = SourceColumn(column, "GetStandardDeviation");
    CheckGlobal("GetStandardDeviation");
    return m_source->GetStandardDeviation(c);
}

// Statistics are checked before the column, so an empty view reports missing statistics and not a
// bad column.
void DataSetPartial::GetClassCentroid(int column, int classIndex, double& classValue, double& centroid) const
{
    CheckClass("GetClassCentroid");
    const int c = SourceColumn(column, "GetClassCentroid");
    // Two classes: any other index leaves the answers as they were.
    if (classIndex == 0 || classIndex == 1)
        m_source->GetClassCentroid(c, classIndex, classValue, centroid);
}

void DataSetPartial::GetClassMedoid(int column, int classIndex, double& classValue, double& medoid) const
{
    CheckClass("GetClassMedoid");
    const int c = SourceColumn(column, "GetClassMedoid");
    if (classIndex == 0 || classIndex == 1)
        m_source->GetClassMedoid(c, classIndex, classValue, medoid);
}

long DataSetPartial::GetTargetClassCount(int classIndex) const
{
    CheckClass("GetTargetClassCount");
    // An index such as 5 is turned into 1 before the source sees it.
    return m_source->GetTargetClassCount(classIndex == 0 ? 0 : 1);
}

// The end row is resolved against the view first, so the source receives a real last row and never
// -1.
void DataSetPartial::Vectorize(int column, std::vector<double>& values, int startRow, int endRow)
{
    const int c = SourceColumn(column, "Vectorize");
    endRow = VectorizeEnd(startRow, endRow);
    // A source that can deliver a column in one call does so; any other is read cell by cell
    // below.
    if (auto* columns = dynamic_cast<IVectorize*>(m_source.get())) {
        columns->Vectorize(c, values, startRow, endRow);
        return;
    }
    // Both ends are included: rows 2 to 5 give 4 values, with row 2 at element 0.
    values.resize(static_cast<std::size_t>(endRow - startRow + 1));
    for (int r = startRow; r <= endRow; ++r)
        values[static_cast<std::size_t>(r - startRow)] = m_source->GetItem(c, r);
}

} // namespace datasets
