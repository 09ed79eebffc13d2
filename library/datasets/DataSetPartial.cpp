#include "DataSetPartial.h"

#include "ViewErrors.h"

#include "interfaces/IVectorize.h"

namespace datasets {

void DataSetPartial::RemoveTarget(const IDataSet& source)
{
    const int sourceColumns = source.Columns();
    const int rows = source.Rows();
    const int columns = sourceColumns - 1;
    if (columns < 1)
        ViewErrors::BuildRefused(5, ViewName(), "RemoveTarget",
                                 "A data set without independent variables cannot be shown without its response.");
    if (source.TerminalCount() != columns)
        ViewErrors::BuildRefused(5, ViewName(), "RemoveTarget", "The data set does not hold its response last.");

    // Everything is built aside and taken in only when the whole build
    // succeeded, so an error of the source leaves this view empty.
    RecordStatistics statistics;
    if (source.HasGlobalRecordStatistics()) {
        statistics.StartGlobal(columns);
        for (int i = 0; i < columns; ++i)
            statistics.SetGlobal(i, source.GetGlobalCentroid(i), source.GetGlobalMedoid(i),
                                 source.GetStandardDeviation(i), source.GetMin(i, 0, 0), source.GetMax(i, 0, 0));
        statistics.FinishGlobal();
    }
    std::optional<std::pair<long, long>> counts;
    if (source.HasClassRecordStatistics()) {
        counts = std::make_pair(source.GetTargetClassCount(0), source.GetTargetClassCount(1));
        double class0 = 0.0;
        double class1 = 0.0;
        double ignored = 0.0;
        source.GetClassCentroid(0, 0, class0, ignored);
        source.GetClassCentroid(0, 1, class1, ignored);
        statistics.StartClass(columns, class0, class1);
        for (int i = 0; i < columns; ++i) {
            double value = 0.0;
            double mean0 = 0.0, median0 = 0.0, mean1 = 0.0, median1 = 0.0;
            source.GetClassCentroid(i, 0, value, mean0);
            source.GetClassMedoid(i, 0, value, median0);
            source.GetClassCentroid(i, 1, value, mean1);
            source.GetClassMedoid(i, 1, value, median1);
            statistics.SetClass(i, mean0, median0, mean1, median1);
        }
        statistics.FinishClass();
    }

    ViewTable table;
    table.Resize(columns, rows);
    for (int i = 0; i < columns; ++i) {
        table.LongLabels[i] = source.GetLongLabel(i);
        table.Labels[i] = source.GetLabel(i);
        table.ColumnIndexes[static_cast<std::size_t>(i)] = source.GetColumnIndex(i);
    }
    // Column by column, whole columns where the source hands them out (a
    // copy leaves the source as it is): a million records are copied in a
    // fraction of the time cell reads take.
    auto* columnsOut = dynamic_cast<IVectorize*>(const_cast<IDataSet*>(&source));
    for (int i = 0; i < columns; ++i) {
        std::vector<double>& values = table.Values[static_cast<std::size_t>(i)];
        if (columnsOut && rows > 0) {
            columnsOut->Vectorize(i, values, 0, rows - 1);
            continue;
        }
        for (int r = 0; r < rows; ++r)
            values[static_cast<std::size_t>(r)] = source.GetItem(i, r);
    }
    for (int r = 0; r < rows; ++r)
        table.RecordIds[static_cast<std::size_t>(r)] = source.GetRowOriginalIndex(r);

    m_statistics = std::move(statistics);
    m_classCounts = counts;
    Adopt(std::move(table));
}

double DataSetPartial::GetMax(int column, int, int) const { return m_statistics.Max(column, ViewName(), "GetMax"); }

double DataSetPartial::GetMin(int column, int, int) const { return m_statistics.Min(column, ViewName(), "GetMin"); }

double DataSetPartial::GetGlobalCentroid(int column) const
{
    return m_statistics.Mean(column, ViewName(), "GetGlobalCentroid");
}

double DataSetPartial::GetGlobalMedoid(int column) const
{
    return m_statistics.Median(column, ViewName(), "GetGlobalMedoid");
}

double DataSetPartial::GetStandardDeviation(int column) const
{
    return m_statistics.StdDev(column, ViewName(), "GetStandardDeviation");
}

void DataSetPartial::GetClassCentroid(int column, int classIndex, double& classValue, double& centroid) const
{
    m_statistics.ClassCentroid(column, classIndex, classValue, centroid, ViewName(), "GetClassCentroid");
}

void DataSetPartial::GetClassMedoid(int column, int classIndex, double& classValue, double& medoid) const
{
    m_statistics.ClassMedoid(column, classIndex, classValue, medoid, ViewName(), "GetClassMedoid");
}

long DataSetPartial::GetTargetClassCount(int classIndex) const
{
    if (!m_classCounts)
        ViewErrors::NoStatistics(ViewName(), "GetTargetClassCount");
    return classIndex == 0 ? m_classCounts->first : m_classCounts->second;
}

} // namespace datasets
