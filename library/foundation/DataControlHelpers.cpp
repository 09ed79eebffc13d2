/*
 * Fills charts with content read from a path, and copies an inclusive range of a data set's rows
 * or columns into a vector, raw or scaled by column minimum and maximum. The vector is resized and
 * zeroed first, and index 0 holds the item at first. Exceptions from the data set pass through the
 * raw readers, while the normalizing ones turn them into a false result.
 */
#include "library/foundation/DataControlHelpers.h"

#include "interfaces/IDataSet.h"
#include "library/foundation/ChartStyles.h"
#include "library/foundation/Logger.h"

#include <exception>
#include <stdexcept>

namespace foundation::DataControlHelpers {

namespace {
// Both ends count, so 3 to 7 gives 5. A reversed range gives 0 instead of a negative difference
// wrapping to a huge size.
std::size_t Span(int first, int last) { return last >= first ? std::size_t(last - first + 1) : 0; }
} // namespace

void LoadChartContent(QChart& chart, const QString& path)
{
    ChartStyles::ApplyContent(chart, ChartStyles::ReadContent(path));
}

void LoadChartContent(charts::ChartModel& chart, const QString& path)
{
    ChartStyles::ApplyContent(chart, ChartStyles::ReadContent(path));
}

void GetColumnValues(int first, int last, const IDataSet& dataSet, std::vector<double>& values, int column)
{
    values.assign(Span(first, last), 0.0);
    for (int row = first; row <= last; ++row)
        values[std::size_t(row - first)] = dataSet.GetItem(column, row);
}

bool GetColumnNormalized(int first, int last, const IDataSet& dataSet, std::vector<double>& values, int column)
{
    values.assign(Span(first, last), 0.0);
    try {
        const double min = dataSet.GetMin(column, 0, 0);
        const double max = dataSet.GetMax(column, 0, 0);
        // A constant column has no scale, so it takes the failure path: logged, false returned,
        // values left at zero.
        if (max == min)
            throw std::domain_error("Division by zero");
        // With min 10 and max 30, an item of 15 becomes 0.25.
        for (int row = first; row <= last; ++row)
            values[std::size_t(row - first)] = (dataSet.GetItem(column, row) - min) / (max - min);
        return true;
    } catch (const std::exception& error) {
        Logger::Log(QStringLiteral("GetColumnAsArrayNormalized"), QString::fromStdString(error.what()));
        return false;
    }
}

void GetRowValues(int first, int last, const IDataSet& dataSet, std::vector<double>& values, int row)
{
    values.assign(Span(first, last), 0.0);
    for (int column = first; column <= last; ++column)
        values[std::size_t(column - first)] = dataSet.GetItem(column, row);
}

bool GetRowNormalized(int first, int last, const IDataSet& dataSet, std::vector<double>& values, int row,
                      QList<double>& minima, QList<double>& maxima)
{
    values.assign(Span(first, last), 0.0);
    try {
        for (int column = first; column <= last; ++column) {
            const double min = dataSet.GetMin(column, 0, 0);
            const double max = dataSet.GetMax(column, 0, 0);
            // Ranges are appended, not reset, so entries already in the lists stay in front. After
            // a failure they may cover only the first columns.
            minima << min;
            maxima << max;
            // Unlike in GetColumnNormalized, a constant column is no failure here; its value stays
            // 0.
            if (max != min)
                values[std::size_t(column - first)] = (dataSet.GetItem(column, row) - min) / (max - min);
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace foundation::DataControlHelpers
