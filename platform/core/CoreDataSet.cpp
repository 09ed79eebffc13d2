/*
 * Holds a matrix of columns and rows, with the target in the last column, and answers queries
 * about its cells, labels, extremes and class statistics. Extremes and class counts are worked out
 * at construction and again whenever FormatDataAs replaces the matrix with windows over the raw
 * series. Means, medians and deviations exist only after CalculateStatistics has run to its end;
 * until then, and again after a re-forming, their getters return 0. FormatDataAs takes its
 * settings from the properties, so SetProperty has to come first. Bad indexes mostly raise
 * MrvnError 9 through the check helpers.
 */
#include "platform/core/CoreDataSet.h"

#include "interfaces/IFeedback.h"
#include "interfaces/MrvnError.h"
#include "platform/automation/NumberText.h"
#include "platform/core/runfile/TimeSeriesWindow.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <limits>

namespace core {

namespace {
constexpr const char* kSource = "DataSet";

[[noreturn]] void OutOfRange() { throw MrvnError(9, kSource, "Subscript out of range"); }

// Reorders the vector it is given, so callers pass a copy or data they no longer need in order.
// nth_element puts the upper middle value at mid with nothing larger before it; for an even count
// the lower middle is then the largest of the front part. {4, 1, 3, 2} has mid 2, upper 3 and
// lower 2, giving 2.5. An empty vector gives 0.
double Median(std::vector<double>& values)
{
    if (values.empty())
        return 0;
    const std::size_t mid = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + mid, values.end());
    const double upper = values[mid];
    if (values.size() % 2 == 1)
        return upper;
    const double lower = *std::max_element(values.begin(), values.begin() + mid);
    return (lower + upper) / 2;
}
} // namespace

CoreDataSet::CoreDataSet(int dataSetType, runfile::DataMatrix data) : m_type(dataSetType), m_data(std::move(data))
{
    // Unless there is exactly one id per row, the rows are numbered from 1.
    if (m_data.RowIds.size() != static_cast<std::size_t>(m_data.Rows)) {
        m_data.RowIds.resize(m_data.Rows);
        for (int r = 0; r < m_data.Rows; ++r)
            m_data.RowIds[r] = r + 1;
    }
    // One label slot per column lets GetLabel index without a further check; slots added here are
    // empty and get a made-up name there.
    m_data.Labels.resize(m_data.Columns);
    ComputeExtremes();
}

// Must run after every change of m_data, since the getters and CalculateStatistics rely on what it
// stores. With no rows the extremes are 0 and both class counts are 0.
void CoreDataSet::ComputeExtremes()
{
    const int rows = m_data.Rows;
    m_min.assign(m_data.Columns, 0.0);
    m_max.assign(m_data.Columns, 0.0);
    for (int c = 0; c < m_data.Columns; ++c) {
        if (rows == 0)
            continue;
        const double* col = m_data.Column(c);
        const auto [lo, hi] = std::minmax_element(col, col + rows);
        m_min[c] = *lo;
        m_max[c] = *hi;
    }
    m_classCount[0] = m_classCount[1] = 0;
    if (m_data.Columns > 0 && rows > 0) {
        // The two classes are the smallest and largest target values. Targets 0, 1, 1 give counts
        // 1 and 2; a value in between counts for neither class. If all targets are equal, the
        // first test takes every row and class 1 stays at 0.
        const int y = m_data.Columns - 1;
        m_classValue[0] = m_min[y];
        m_classValue[1] = m_max[y];
        const double* col = m_data.Column(y);
        for (int r = 0; r < rows; ++r) {
            if (col[r] == m_classValue[0])
                ++m_classCount[0];
            else if (col[r] == m_classValue[1])
                ++m_classCount[1];
        }
    }
    // The former statistics belong to the old matrix, which may have had another number of
    // columns, so the getters must stop reading them.
    m_hasGlobalStats = false;
    m_hasClassStats = false;
}

void CoreDataSet::CheckColumn(int column) const
{
    if (column < 0 || column >= m_data.Columns)
        OutOfRange();
}

void CoreDataSet::CheckCell(int column, int row) const
{
    CheckColumn(column);
    if (row < 0 || row >= m_data.Rows)
        OutOfRange();
}

bool CoreDataSet::HasLabels() const
{
    return std::any_of(m_data.Labels.begin(), m_data.Labels.end(), [](const auto& l) { return !l.empty(); });
}

// Builds one row per window and Embedding + 1 columns, so an embedding of 3 gives 4 columns.
// Window.Source names the raw value that belongs in each cell. An invalid window, or a series too
// short for a single record, gives an empty matrix.
runfile::DataMatrix SeriesWindows(const std::vector<double>& raw, const runfile::TimeSeriesWindow& window)
{
    runfile::DataMatrix windows;
    const std::int64_t records64 = window.Records(static_cast<std::int64_t>(raw.size()));
    if (!window.IsValid() || records64 < 1)
        return windows;
    const int records = static_cast<int>(records64);
    const int e = window.Embedding;
    windows.Rows = records;
    windows.Columns = e + 1;
    // The count is widened before the multiplication so that the product is not formed in int.
    windows.Values.resize(static_cast<std::size_t>(records) * windows.Columns);
    windows.RowIds.resize(records);
    for (int j = 0; j < records; ++j) {
        for (int k = 0; k <= e; ++k)
            windows.Column(k)[j] = raw[static_cast<std::size_t>(window.Source(j, k))];
        windows.RowIds[j] = j + 1;
    }
    windows.Labels.resize(windows.Columns);
    for (int k = 0; k < windows.Columns; ++k)
        windows.Labels[k] = window.Label(k);
    return windows;
}

QString CoreDataSet::SetProperty(const QString& value, const QString& key)
{
    m_properties.insert(key, value);
    return value;
}

QString CoreDataSet::GetProperty(const QString& key) const { return m_properties.value(key); }

bool CoreDataSet::FormatDataAs(int kind)
{
    // Kind 1: re-form a time series into windows of lagged values
    // (runfile::TimeSeriesWindow); the last TestingSamples values are held
    // back as the series.
    if (kind != 1 || m_raw.empty())
        return false;
    // EmbeddingDimension has no default, so leaving it out fails the conversion and the call
    // returns false. Every check comes before the first assignment, so a refused call leaves
    // matrix and series as they were.
    bool okE = false, okD = false, okT = false;
    const runfile::TimeSeriesWindow window{
        m_properties.value(QStringLiteral("EmbeddingDimension")).toInt(&okE),
        m_properties.value(QStringLiteral("DelayTime"), QStringLiteral("1")).toInt(&okD),
        m_properties.value(QStringLiteral("TestingSamples"), QStringLiteral("0")).toInt(&okT)};
    if (!okE || !okD || !okT || !window.IsValid())
        return false;
    const std::int64_t records64 = window.Records(static_cast<std::int64_t>(m_raw.size()));
    if (records64 < 1)
        return false;
    // With 100 raw values and 10 held back, n is 90 and the series receives values 90 to 99. m_raw
    // itself stays whole, so a later call with other properties starts from the full series again.
    const int n = static_cast<int>(m_raw.size()) - window.Held;
    m_data = SeriesWindows(m_raw, window);
    m_series.assign(m_raw.begin() + n, m_raw.end());
    ComputeExtremes();
    m_changed = true;
    return true;
}

double CoreDataSet::GetItem(int column, int row) const
{
    CheckCell(column, row);
    return m_data.At(column, row);
}

QString CoreDataSet::GetItemString(int column, int row) const
{
    return automation::NumberText::FormatUser(GetItem(column, row));
}

QString CoreDataSet::GetLabel(int column) const
{
    CheckColumn(column);
    const auto& label = m_data.Labels[column];
    if (!label.empty())
        return QString::fromStdString(label);
    // Unlabelled columns are named by position, d0, d1 and so on, except the one at
    // TerminalCount(), which is y.
    return column == TerminalCount() ? QStringLiteral("y") : QStringLiteral("d%1").arg(column);
}

QString CoreDataSet::GetLongLabel(int column) const { return GetLabel(column); }

double CoreDataSet::GetMax(int column, int, int) const
{
    CheckColumn(column);
    return m_max[column];
}

double CoreDataSet::GetMin(int column, int, int) const
{
    CheckColumn(column);
    return m_min[column];
}

long CoreDataSet::GetTargetMinorityClassCount() const { return std::min(m_classCount[0], m_classCount[1]); }

long CoreDataSet::GetTargetClassCount(int classIndex) const
{
    if (classIndex != 0 && classIndex != 1)
        OutOfRange();
    return m_classCount[classIndex];
}

// On a tie the lower target value, class 0, wins.
double CoreDataSet::GetTargetMajorityClass() const
{
    return m_classCount[1] > m_classCount[0] ? m_classValue[1] : m_classValue[0];
}

// Goes through the columns one at a time, the target included, gathering overall and per-class
// figures in local vectors. Rows are assigned to classes by the m_classValue pair that
// ComputeExtremes set, so rows with other target values count only towards the overall figures.
void CoreDataSet::CalculateStatistics(IFeedback* feedback)
{
    const int rows = m_data.Rows;
    const int columns = m_data.Columns;
    if (feedback)
        feedback->SetMaxValue(columns);
    std::vector<double> mean(columns, 0.0), median(columns, 0.0), stdev(columns, 0.0);
    std::vector<double> classMean[2], classMedian[2];
    for (int k = 0; k < 2; ++k) {
        classMean[k].assign(columns, 0.0);
        classMedian[k].assign(columns, 0.0);
    }
    const double* y = columns > 0 ? m_data.Column(columns - 1) : nullptr;
    std::vector<double> scratch;
    std::vector<double> perClass[2];
    for (int c = 0; c < columns; ++c) {
        if (feedback && !feedback->Continue(c + 1, QStringLiteral("Processing variable d%1").arg(c)))
            return;
        const double* col = m_data.Column(c);
        double sum = 0;
        for (int r = 0; r < rows; ++r)
            sum += col[r];
        const double m = rows ? sum / rows : 0.0;
        double squares = 0;
        for (int r = 0; r < rows; ++r)
            squares += (col[r] - m) * (col[r] - m);
        mean[c] = m;
        // Sample deviation, dividing by rows - 1: values 1, 2, 3 have mean 2 and squares 2, giving
        // 1. A single row gives 0 instead of a division by zero.
        stdev[c] = rows > 1 ? std::sqrt(squares / (rows - 1)) : 0.0;
        // Median reorders its input, so it works on a copy and the matrix keeps its row order.
        scratch.assign(col, col + rows);
        median[c] = Median(scratch);

        perClass[0].clear();
        perClass[1].clear();
        for (int r = 0; r < rows; ++r) {
            if (y[r] == m_classValue[0])
                perClass[0].push_back(col[r]);
            else if (y[r] == m_classValue[1])
                perClass[1].push_back(col[r]);
        }
        for (int k = 0; k < 2; ++k) {
            double s = 0;
            for (double v : perClass[k])
                s += v;
            classMean[k][c] = perClass[k].empty() ? 0.0 : s / perClass[k].size();
            classMedian[k][c] = Median(perClass[k]);
        }
    }
    // Computed aside, put in place whole: a stop leaves the former ones.
    const auto publish = [&] {
        // The lambda refers to this function's locals and moves out of them, so it has to run
        // before the function returns, and only once.
        m_mean = std::move(mean);
        m_median = std::move(median);
        m_stdev = std::move(stdev);
        for (int k = 0; k < 2; ++k) {
            m_classMean[k] = std::move(classMean[k]);
            m_classMedian[k] = std::move(classMedian[k]);
        }
        m_hasGlobalStats = true;
        m_hasClassStats = rows > 0;
    };
    if (feedback)
        feedback->Publish(publish);
    else
        publish();
    if (feedback)
        feedback->Finished();
}

double CoreDataSet::GetGlobalCentroid(int column) const
{
    CheckColumn(column);
    // The flag also guards the index: m_mean may be empty, or sized for an earlier matrix, while
    // it is false.
    return m_hasGlobalStats ? m_mean[column] : 0.0;
}

double CoreDataSet::GetGlobalMedoid(int column) const
{
    CheckColumn(column);
    return m_hasGlobalStats ? m_median[column] : 0.0;
}

double CoreDataSet::GetStandardDeviation(int column) const
{
    CheckColumn(column);
    return m_hasGlobalStats ? m_stdev[column] : 0.0;
}

void CoreDataSet::GetClassCentroid(int column, int classIndex, double& classValue, double& centroid) const
{
    CheckColumn(column);
    if (classIndex != 0 && classIndex != 1)
        OutOfRange();
    // The class value comes from ComputeExtremes and is therefore filled in even when the centroid
    // is still 0.
    classValue = m_classValue[classIndex];
    centroid = m_hasClassStats ? m_classMean[classIndex][column] : 0.0;
}

void CoreDataSet::GetClassMedoid(int column, int classIndex, double& classValue, double& medoid) const
{
    CheckColumn(column);
    if (classIndex != 0 && classIndex != 1)
        OutOfRange();
    classValue = m_classValue[classIndex];
    medoid = m_hasClassStats ? m_classMedian[classIndex][column] : 0.0;
}

long CoreDataSet::GetRowOriginalIndex(int row) const
{
    if (row < 0 || row >= m_data.Rows)
        OutOfRange();
    return static_cast<long>(m_data.RowIds[row]);
}

long CoreDataSet::GetColumnIndex(int column) const
{
    CheckColumn(column);
    return column;
}

// A negative column stands for the one at TerminalCount(). The first row with the id is used, and
// an unknown id or a column past the end gives an empty string where GetItem would throw. The
// number is written in the C locale with up to 15 significant digits, whatever the user's
// settings.
QString CoreDataSet::GetRowOriginalValueByRecordId(long recordId, int column) const
{
    const int c = column < 0 ? TerminalCount() : column;
    const auto it = std::find(m_data.RowIds.begin(), m_data.RowIds.end(), recordId);
    if (it == m_data.RowIds.end() || c >= m_data.Columns)
        return {};
    return QLocale::c().toString(m_data.At(c, static_cast<int>(it - m_data.RowIds.begin())), 'g', 15);
}

void CoreDataSet::Vectorize(int column, std::vector<double>& values, int startRow, int endRow)
{
    CheckColumn(column);
    // An end row out of range means the last row, while a bad start row throws. With 10 rows,
    // start 7 and end -1 give rows 7, 8 and 9. Without rows the end becomes -1, so any start
    // throws.
    if (endRow < 0 || endRow >= m_data.Rows)
        endRow = m_data.Rows - 1;
    if (startRow < 0 || startRow > endRow)
        OutOfRange();
    const double* col = m_data.Column(column);
    values.assign(col + startRow, col + endRow + 1);
}

double CoreDataSet::Value(int series, int i) const
{
    if (series != 0 || i < 0 || i >= WindowCount())
        OutOfRange();
    return m_series[i];
}

void CoreDataSet::GetSeries(int series, std::vector<double>& values, int start, int count) const
{
    // Series 0 is the only one. A count of 0 is allowed, even with start at WindowCount(), and
    // empties the vector.
    if (series != 0 || start < 0 || count < 0 || start + count > WindowCount())
        OutOfRange();
    values.assign(m_series.begin() + start, m_series.begin() + start + count);
}

} // namespace core
