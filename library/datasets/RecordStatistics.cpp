/*
 * Fills and serves the per-column statistics of a data view. Calculate works out each part not yet
 * done into a local copy, asking the feedback before each column, and stores the results only when
 * no pass was stopped. The other way in takes figures from elsewhere: a Start call makes empty
 * tables, Set calls fill them column by column, and Finish marks the part done so that Calculate
 * skips it. The readers check that the tables exist, not the done flags. A cell without a value
 * was never set; a failed computation leaves the sentinel, which counts as a value.
 */
#include "RecordStatistics.h"

#include "ViewErrors.h"
#include "ViewTable.h"

#include "interfaces/IEngineStatistics.h"
#include "interfaces/IFeedback.h"
#include "library/foundation/RunHelper.h"

#include <cmath>
#include <exception>

namespace datasets {

namespace {

constexpr double kNotComputed = foundation::RunHelper::StatMissing;

// One statistics routine over a block; a failure or a value that is not a
// finite number is the "not computed" sentinel.
template <typename Routine>
double Safely(Routine routine)
{
    try {
        const double value = routine();
        // NaN and both infinities fail this test, so a sum that overflowed is stored as the
        // sentinel too.
        return std::isfinite(value) ? value : kNotComputed;
    } catch (const std::exception&) {
        return kNotComputed;
    }
}

// False tells the caller to stop. The position carries the policy's offset but the label does not:
// with an offset of 1, column 0 is reported at position 1 as "d0".
bool Report(IFeedback* feedback, int position, int column)
{
    if (!feedback)
        return true;
    return feedback->Continue(position, QStringLiteral("Processing variable d") + QString::number(column));
}

std::vector<std::optional<double>> EmptyColumn(int columns)
{
    // A negative count is raised to 0 before the cast, which would otherwise turn -1 into an
    // enormous size.
    return std::vector<std::optional<double>>(static_cast<std::size_t>(std::max(columns, 0)));
}

} // namespace

void RecordStatistics::Calculate(const ViewTable& table, IFeedback* feedback, const Policy& policy, double responseMin,
                                 double responseMax, const IEngineStatistics& statistics)
{
    // Both parts are computed aside and put in place together at the end:
    // a stop leaves the statistics as they were.
    std::optional<Global> global;
    std::optional<Classes> classes;
    // emplace runs only when the part is missing and gives the pass a fresh table to fill. A part
    // already done leaves its local empty, so publish does not touch the stored one.
    if (!m_globalDone && !CalculateGlobal(table, feedback, policy, statistics, global.emplace()))
        return;
    // This is a second walk over the columns, so the reported positions start again: three columns
    // with offset 1 give 1, 2, 3 twice when both parts are missing.
    if (!m_classDone
        && !CalculateClasses(table, feedback, policy, responseMin, responseMax, statistics, classes.emplace()))
        return;
    const auto publish = [&] {
        if (global) {
            m_global = std::move(global);
            m_globalDone = true;
        }
        if (classes) {
            m_classes = std::move(classes);
            m_classDone = true;
        }
    };
    // The lambda refers to locals of this call, so Publish has to run it before returning.
    if (feedback)
        feedback->Publish(publish);
    else
        publish();
    if (feedback && policy.CallFinished)
        feedback->Finished();
}

bool RecordStatistics::CalculateGlobal(const ViewTable& table, IFeedback* feedback, const Policy& policy,
                                       const IEngineStatistics& statistics, Global& g) const
{
    g = EmptyGlobal(table.Columns);
    for (int i = 0; i < table.Columns; ++i) {
        if (!Report(feedback, i + policy.PositionOffset, i))
            return false;
        const std::span<const double> cells(table.Values[static_cast<std::size_t>(i)]);
        const auto c = static_cast<std::size_t>(i);
        g.Mean[c] = Safely([&] { return statistics.Average(cells); });
        g.Median[c] = Safely([&] { return statistics.Median(cells); });
        g.StdDev[c] = Safely([&] { return statistics.StandardDeviation(cells); });
        double minimum = kNotComputed;
        double maximum = kNotComputed;
        try {
            statistics.CalculateMinMax(cells, minimum, maximum);
        } catch (const std::exception&) {
            // A routine that throws may already have written one of the two, so both are set back
            // to the sentinel.
            minimum = maximum = kNotComputed;
        }
        g.Min[c] = std::isfinite(minimum) ? minimum : kNotComputed;
        g.Max[c] = std::isfinite(maximum) ? maximum : kNotComputed;
    }
    return true;
}

bool RecordStatistics::CalculateClasses(const ViewTable& table, IFeedback* feedback, const Policy& policy,
                                        double responseMin, double responseMax, const IEngineStatistics& statistics,
                                        Classes& k) const
{
    const int rows = table.Rows;
    // The response is null only for a table without columns, and then the column loop below does
    // not run, so nothing dereferences it.
    const std::vector<double>* response =
        table.Columns > 0 ? &table.Values[static_cast<std::size_t>(table.Columns - 1)] : nullptr;

    double low = kNotComputed;
    double high = kNotComputed;
    if (policy.ClassValues == ClassValueRule::ResponseExtremes) {
        low = responseMin;
        high = responseMax;
    } else if (response && rows > 0) {
        const double first = (*response)[0];
        low = high = first;
        bool lowFound = false;
        bool highFound = false;
        // Takes the first value found on each side, not the extremes: for responses 3, 5, 1, 7
        // high becomes 5 and low 1, and the loop ends before it sees 7. For 0, 1, 1 nothing lies
        // below the first value, so low stays 0 and the loop runs to the end.
        for (int r = 0; r < rows && !(lowFound && highFound); ++r) {
            const double v = (*response)[static_cast<std::size_t>(r)];
            if (!highFound && v > first) {
                high = v;
                highFound = true;
            }
            if (!lowFound && v < first) {
                low = v;
                lowFound = true;
            }
        }
    }
    k = EmptyClasses(table.Columns, low, high);

    std::vector<double> work0;
    std::vector<double> work1;
    work0.reserve(static_cast<std::size_t>(rows));
    work1.reserve(static_cast<std::size_t>(rows));
    for (int i = 0; i < table.Columns; ++i) {
        if (!Report(feedback, i + policy.PositionOffset, i))
            return false;
        work0.clear();
        work1.clear();
        const auto& cells = table.Values[static_cast<std::size_t>(i)];
        for (int r = 0; r < rows; ++r) {
            const double y = (*response)[static_cast<std::size_t>(r)];
            const double x = cells[static_cast<std::size_t>(r)];
            // When both classes have one value every row belongs to both.
            if (y == low)
                work0.push_back(x);
            // The comparison is exact, and a row matching neither value is in no class: with low 1
            // and high 5, a response of 7 counts in neither group.
            if (y == high)
                work1.push_back(x);
        }
        const auto c = static_cast<std::size_t>(i);
        if (!work0.empty()) {
            k.Mean[0][c] = Safely([&] { return statistics.Average(work0); });
            k.Median[0][c] = Safely([&] { return statistics.Median(work0); });
        }
        if (!work1.empty()) {
            k.Mean[1][c] = Safely([&] { return statistics.Average(work1); });
            k.Median[1][c] = Safely([&] { return statistics.Median(work1); });
        }
    }
    return true;
}

RecordStatistics::Global RecordStatistics::EmptyGlobal(int columns)
{
    Global g;
    g.Mean = EmptyColumn(columns);
    g.Median = EmptyColumn(columns);
    g.StdDev = EmptyColumn(columns);
    g.Min = EmptyColumn(columns);
    g.Max = EmptyColumn(columns);
    return g;
}

RecordStatistics::Classes RecordStatistics::EmptyClasses(int columns, double class0, double class1)
{
    Classes k;
    k.Values[0] = class0;
    k.Values[1] = class1;
    for (int i = 0; i < 2; ++i) {
        k.Mean[i] = EmptyColumn(columns);
        k.Median[i] = EmptyColumn(columns);
    }
    return k;
}

// The old tables are dropped at once. Until FinishGlobal the part counts as missing, so a
// Calculate in between would compute it anew and replace what was set.
void RecordStatistics::StartGlobal(int columns)
{
    m_globalDone = false;
    m_global = EmptyGlobal(columns);
}

// Needs existing tables and a column from 0 to one below their size. The figures are stored as
// given, without the finite test that Calculate applies.
void RecordStatistics::SetGlobal(int column, double mean, double median, double stdDev, double minimum, double maximum)
{
    const auto c = static_cast<std::size_t>(column);
    m_global->Mean[c] = mean;
    m_global->Median[c] = median;
    m_global->StdDev[c] = stdDev;
    m_global->Min[c] = minimum;
    m_global->Max[c] = maximum;
}

void RecordStatistics::StartClass(int columns, double class0, double class1)
{
    m_classDone = false;
    m_classes = EmptyClasses(columns, class0, class1);
}

void RecordStatistics::SetClass(int column, double mean0, double median0, double mean1, double median1)
{
    const auto c = static_cast<std::size_t>(column);
    m_classes->Mean[0][c] = mean0;
    m_classes->Median[0][c] = median0;
    m_classes->Mean[1][c] = mean1;
    m_classes->Median[1][c] = median1;
}

namespace {

// A keyed value that must exist (mean, median, deviation).
double Required(const std::vector<std::optional<double>>& column, int index, const char* view, const char* member)
{
    // The range is tested before the cell is read, and the dereference below relies on
    // InvalidArgument not returning. A stored sentinel is a value, so it passes and is returned.
    if (index < 0 || static_cast<std::size_t>(index) >= column.size() || !column[static_cast<std::size_t>(index)])
        ViewErrors::InvalidArgument(view, member, "no statistics for column " + std::to_string(index));
    return *column[static_cast<std::size_t>(index)];
}

// A keyed value that reads 0 when absent (minimum, maximum, class values).
double OrZero(const std::vector<std::optional<double>>& column, int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= column.size() || !column[static_cast<std::size_t>(index)])
        return 0.0;
    return *column[static_cast<std::size_t>(index)];
}

} // namespace

double RecordStatistics::Mean(int column, const char* view, const char* member) const
{
    // Between StartGlobal and FinishGlobal the columns already set can be read, while the others
    // raise the invalid argument error.
    if (!m_global)
        ViewErrors::NoStatistics(view, member);
    return Required(m_global->Mean, column, view, member);
}

double RecordStatistics::Median(int column, const char* view, const char* member) const
{
    if (!m_global)
        ViewErrors::NoStatistics(view, member);
    return Required(m_global->Median, column, view, member);
}

double RecordStatistics::StdDev(int column, const char* view, const char* member) const
{
    if (!m_global)
        ViewErrors::NoStatistics(view, member);
    return Required(m_global->StdDev, column, view, member);
}

double RecordStatistics::Min(int column, const char* view, const char* member) const
{
    if (!m_global)
        ViewErrors::NoStatistics(view, member);
    return OrZero(m_global->Min, column);
}

double RecordStatistics::Max(int column, const char* view, const char* member) const
{
    if (!m_global)
        ViewErrors::NoStatistics(view, member);
    return OrZero(m_global->Max, column);
}

bool RecordStatistics::ReadClass(const Column* tables, int column, int classIndex, double& classValue, double& value,
                                 const char* view, const char* member) const
{
    if (!m_classes)
        ViewErrors::NoStatistics(view, member);
    if (classIndex != 0 && classIndex != 1)
        return false;
    classValue = m_classes->Values[classIndex];
    value = OrZero(tables[classIndex], column);
    return true;
}

bool RecordStatistics::ClassCentroid(int column, int classIndex, double& classValue, double& centroid, const char* view,
                                     const char* member) const
{
    // An empty optional must not be dereferenced, so null is passed when there are no tables;
    // ReadClass raises the error before it indexes them.
    return ReadClass(m_classes ? m_classes->Mean : nullptr, column, classIndex, classValue, centroid, view, member);
}

bool RecordStatistics::ClassMedoid(int column, int classIndex, double& classValue, double& medoid, const char* view,
                                   const char* member) const
{
    return ReadClass(m_classes ? m_classes->Median : nullptr, column, classIndex, classValue, medoid, view, member);
}

} // namespace datasets
