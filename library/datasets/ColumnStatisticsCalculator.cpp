/*
 * Builds one statistics record per independent variable, then one for the response. Calculate
 * copies the response once, then repeats three steps per batch: copy the columns on the calling
 * thread, run Compute for them in parallel, and turn the figures into records in column order. The
 * threads share the response copy and the two routine objects read-only and write to separate
 * slots, so no lock is used. Failures inside the routines end as sentinel values in the record,
 * not as errors to the caller.
 */
#include "ColumnStatisticsCalculator.h"

#include "ColumnStatistics.h"
#include "VariableStatistics.h"

#include "interfaces/IDataSet.h"
#include "interfaces/IEngineStatistics.h"
#include "interfaces/IVectorize.h"
#include "library/foundation/MathHelper.h"
#include "library/foundation/RunHelper.h"

#include <cmath>
#include <algorithm>
#include <exception>
#include <thread>

namespace datasets {

namespace {

constexpr double kNotComputed = foundation::RunHelper::StatMissing;
// Cells of one batch of variables held at once (their copies and the
// medians' work copies): about 400 MB of doubles at most.
constexpr std::size_t kBatchCells = 25'000'000;

// Fills values with the whole column, reusing the vector's storage between batches. A data set
// that offers IVectorize delivers the column in one call; others are read cell by cell.
void CopyColumn(IDataSet& data, int column, int rows, std::vector<double>& values)
{
    // Without rows the last row, rows - 1, would be -1, so the vector is emptied instead; it may
    // still hold an earlier column.
    if (rows <= 0) {
        values.clear();
        return;
    }
    if (auto* vectorize = dynamic_cast<IVectorize*>(&data)) {
        // The end row is given as the last row itself, not one past it.
        vectorize->Vectorize(column, values, 0, rows - 1);
        return;
    }
    values.resize(static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r)
        values[static_cast<std::size_t>(r)] = data.GetItem(column, r);
}

// NaN and infinities become the sentinel too, so readers have one value to test for.
double Finite(double v) { return std::isfinite(v) ? v : kNotComputed; }

struct Figures {
    VariableFigures Variable;
    double Slope = 0.0;
    double Intercept = 0.0;
};

// The engine's figures and the regression; each failure is cleared on its
// own and leaves its figures "not computed".
Figures Compute(const IVariableStatistics& variables, const IEngineStatistics& regression, std::span<const double> x,
                std::span<const double> y)
{
    // Compute also runs as the body of worker threads, where an escaping exception would end the
    // process; that is why errors are turned into sentinels here. The two try blocks are separate
    // so that a failed regression does not cost the variable its minimum, mean or correlation.
    Figures f;
    try {
        f.Variable = variables.CalculateVariableStatistics(static_cast<int>(x.size()), x, y);
        auto& v = f.Variable;
        v = {Finite(v.Min),    Finite(v.Max),    Finite(v.Average), Finite(v.Median), Finite(v.StandardDeviation),
             Finite(v.Correl), Finite(v.RSquare)};
    } catch (const std::exception&) {
        f.Variable = {kNotComputed, kNotComputed, kNotComputed, kNotComputed, kNotComputed, kNotComputed, kNotComputed};
    }
    try {
        regression.LinearRegression(x, y, f.Slope, f.Intercept);
        f.Slope = Finite(f.Slope);
        f.Intercept = Finite(f.Intercept);
    } catch (const std::exception&) {
        // Both are overwritten, since the routine may have written one of them before it failed.
        f.Slope = f.Intercept = kNotComputed;
    }
    return f;
}

void AddResponseRecord(ColumnStatisticsCollection& result, const IVariableStatistics& variables,
                       const IEngineStatistics& regression, const std::vector<double>& y)
{
    // The response against itself; its intercept and column index stay 0.
    const Figures f = Compute(variables, regression, y, y);
    auto record = std::make_shared<ColumnStatistics>();
    record->SetMin(f.Variable.Min);
    record->SetMax(f.Variable.Max);
    record->SetAverage(f.Variable.Average);
    record->SetMedian(f.Variable.Median);
    record->SetStandardDeviation(f.Variable.StandardDeviation);
    record->SetSlopeVsResponse(f.Slope);
    record->SetCorrel(f.Variable.Correl);
    record->SetRSquare(f.Variable.RSquare);
    result.Add(QStringLiteral("y"), record);
}

} // namespace

ColumnStatisticsCalculator::ColumnStatisticsCalculator(const IVariableStatistics* variables,
                                                       const IEngineStatistics* regression)
    : m_variables(variables)
    , m_regression(regression)
{}

std::shared_ptr<ColumnStatisticsCollection>
ColumnStatisticsCalculator::Calculate(IDataSet& data, const ShowMessage& show, const GoOn& afterVariable) const
{
    // Shared by all calls and built on first use; it serves when the constructor was given no
    // routines.
    static const VariableStatistics defaultVariables;
    const IVariableStatistics& variables = m_variables ? *m_variables : defaultVariables;
    const IEngineStatistics& regression = m_regression ? *m_regression : foundation::MathHelper::DefaultStatistics();

    auto result = std::make_shared<ColumnStatisticsCollection>();
    const int n = data.Rows();
    const int k = data.TerminalCount();
    std::vector<double> y;
    // The response sits at index k, the terminal count, right after the variables 0 to k - 1.
    CopyColumn(data, k, n, y);

    // Variables are computed a batch at a time on all cores; the data set is
    // read on this thread only, and the records are added, shown and offered
    // to the caller's stop check in column order, so a stop keeps exactly the
    // variables before it.
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    // With 1,000,000 rows this gives 25 columns, so 8 cores work in batches of 8; with 10,000,000
    // rows it gives 2, and the batch shrinks to 2. The inner maximum avoids dividing by zero for
    // an empty response, the outer one keeps the batch at 1 or more so that the loop advances.
    const std::size_t byMemory = std::max<std::size_t>(1, kBatchCells / std::max<std::size_t>(1, y.size()));
    const int batch = static_cast<int>(std::min(cores, byMemory));
    std::vector<std::vector<double>> xs(static_cast<std::size_t>(batch));
    std::vector<Figures> figures(static_cast<std::size_t>(batch));

    bool stopped = false;
    for (int first = 0; first < k && !stopped; first += batch) {
        const int count = std::min(batch, k - first);
        for (int b = 0; b < count; ++b)
            CopyColumn(data, first + b, n, xs[static_cast<std::size_t>(b)]);
        {
            // The destructors of the jthreads join them at the end of this block, so the figures
            // of the batch are complete before the loop below reads them.
            std::vector<std::jthread> workers;
            // Column 0 of the batch is left to the calling thread, so a batch of 8 starts 7
            // threads. The index b is captured by value because the loop goes on changing it while
            // the threads run.
            for (int b = 1; b < count; ++b)
                workers.emplace_back([&, b] {
                    figures[static_cast<std::size_t>(b)] =
                        Compute(variables, regression, xs[static_cast<std::size_t>(b)], y);
                });
            figures[0] = Compute(variables, regression, xs[0], y);
        }
        for (int b = 0; b < count; ++b) {
            const int i = first + b;
            if (show)
                show(QStringLiteral("Processing variable ") + data.GetLabel(i));
            const Figures& f = figures[static_cast<std::size_t>(b)];
            auto record = std::make_shared<ColumnStatistics>();
            record->SetColumnIndex(static_cast<std::int32_t>(data.GetColumnIndex(i)));
            record->SetMin(f.Variable.Min);
            record->SetMax(f.Variable.Max);
            record->SetAverage(f.Variable.Average);
            record->SetMedian(f.Variable.Median);
            record->SetStandardDeviation(f.Variable.StandardDeviation);
            record->SetCorrel(f.Variable.Correl);
            record->SetRSquare(f.Variable.RSquare);
            record->SetSlopeVsResponse(f.Slope);
            record->SetInterceptVsResponse(f.Intercept);
            // The key uses the position in this data set, while the record's column index is
            // whatever the data set reports for that position.
            result->Add(QStringLiteral("d") + QString::number(i), record);
            if (afterVariable && !afterVariable()) {
                // Figures already computed for later columns of the batch are dropped, and the
                // outer loop ends through the same flag.
                stopped = true;
                break;
            }
        }
    }
    AddResponseRecord(*result, variables, regression, y);
    return result;
}

} // namespace datasets
