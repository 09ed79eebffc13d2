#pragma once
#include <QList>
#include <QString>
#include <vector>

class IDataSet;
class QChart;
namespace charts {
class ChartModel;
} // namespace charts

namespace foundation {

// Reads one column or one row of a data set into an array for drawing, plain
// or scaled to 0..1 by each column's minimum and maximum; and loads a
// chart's content style. Row and column ranges include both ends.
namespace DataControlHelpers {

// Loads the "Content" section of the style named by the path (see
// ChartStyles); a missing style raises MrvnError to the caller.
void LoadChartContent(QChart& chart, const QString& path);
void LoadChartContent(charts::ChartModel& chart, const QString& path);

// values[k] = the column's value at row first + k. Failures of the data set
// reach the caller.
void GetColumnValues(int first, int last, const IDataSet& dataSet, std::vector<double>& values, int column);
// The same, scaled by the column's minimum and maximum. A constant column (or
// any failure) logs a line with the source "GetColumnAsArrayNormalized" and
// answers false; the entries filled before stay.
bool GetColumnNormalized(int first, int last, const IDataSet& dataSet, std::vector<double>& values, int column);

// values[k] = the value of column first + k at the row.
void GetRowValues(int first, int last, const IDataSet& dataSet, std::vector<double>& values, int row);
// Each value scaled by its own column's minimum and maximum (0 for a constant
// column); every column's minimum and maximum is appended to the lists.
// False at the first failure, without a log line.
bool GetRowNormalized(int first, int last, const IDataSet& dataSet, std::vector<double>& values, int row,
                      QList<double>& minima, QList<double>& maxima);

} // namespace DataControlHelpers
} // namespace foundation
