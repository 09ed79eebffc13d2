// Column statistics of a large data set: the statistics pane's figures of
// every variable against the response (min, max, mean, median, deviation,
// correlation, R-square, regression), and the record statistics a view keeps
// for the charts (global and per class). 1,000,000 records by 20 columns
// (19 variables and a 0/1 response).
#include "library/datasets/ColumnStatisticsCalculator.h"
#include "library/datasets/DVDataset.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

// The row and column counts size the cells, the source's answers and the reported item count
// together. At 8 bytes a double, the cells take 160 MB, and a view's construction starts from that
// block.
constexpr int kRows = 1'000'000;
constexpr int kColumns = 20;

// The source a derived-variable view asks for its response extremes.
class ResponseSource final : public IDataSet {
public:
    int DataSetType() const override { return 1; }
    bool HasLabels() const override { return true; }
    int Rows() const override { return kRows; }
    int Columns() const override { return kColumns; }
    // The last column is the response, so 19 of the 20 columns count as variables, matching the
    // loop in Cells that stops one column short.
    int TerminalCount() const override { return kColumns - 1; }
    double GetItem(int, int) const override { return 0; }
    QString GetItemString(int, int) const override { return {}; }
    QString GetLabel(int) const override { return {}; }
    QString GetLongLabel(int) const override { return {}; }
    // Constant extremes are enough because the response holds only 0 and 1; the arguments are
    // ignored, so a variable's column would get the same answer.
    double GetMax(int, int, int) const override { return 1; }
    double GetMin(int, int, int) const override { return 0; }
    long GetTargetMinorityClassCount() const override { return 0; }
    double GetGlobalCentroid(int) const override { return 0; }
    double GetGlobalMedoid(int) const override { return 0; }
    void GetClassCentroid(int, int, double&, double&) const override {}
    void GetClassMedoid(int, int, double&, double&) const override {}
    bool HasClassRecordStatistics() const override { return false; }
    bool HasGlobalRecordStatistics() const override { return false; }
    void CalculateStatistics(IFeedback*) override {}
    // Original indexes count from 1, in step with the ids MakeView hands to the view.
    long GetRowOriginalIndex(int row) const override { return row + 1; }
    long GetTargetClassCount(int) const override { return 0; }
    double GetStandardDeviation(int) const override { return 0; }
    double GetTargetMajorityClass() const override { return 0; }
    long GetColumnIndex(int column) const override { return column; }
};

const std::vector<std::vector<double>>& Cells()
{
    // Built once, on the first call, and shared by both benchmarks. MakeView makes that call
    // outside the timed part, so generating the data never enters a measurement. Cells are stored
    // by column, then by row.
    static const std::vector<std::vector<double>> cells = [] {
        // The fixed seed gives every run with the same standard library the same data.
        std::mt19937_64 rng(42);
        std::normal_distribution<double> normal(0.0, 1.0);
        std::vector<std::vector<double>> c(kColumns, std::vector<double>(kRows));
        for (int r = 0; r < kRows; ++r) {
            double sum = 0;
            for (int k = 0; k + 1 < kColumns; ++k) {
                // Variable k has mean k and deviation k + 1, so k = 3 is centred on 3 with
                // deviation 4. Values are drawn record by record; swapping the loops would give
                // other data.
                c[static_cast<std::size_t>(k)][static_cast<std::size_t>(r)] = normal(rng) * (k + 1) + k;
                sum += c[static_cast<std::size_t>(k)][static_cast<std::size_t>(r)];
            }
            // The 19 means add up to 171 and the sum's deviation is about 50, so a threshold of 90
            // puts roughly 95% of the records in class 1. Changing kColumns shifts that balance.
            c[kColumns - 1][static_cast<std::size_t>(r)] = sum > 90 ? 1 : 0;
        }
        return c;
    }();
    return cells;
}

std::shared_ptr<datasets::DVDataset> MakeView()
{
    const auto& cells = Cells();
    std::vector<long> ids(kRows);
    for (int r = 0; r < kRows; ++r)
        ids[static_cast<std::size_t>(r)] = r + 1;
    QStringList labels;
    std::vector<long> indexes;
    for (int k = 0; k < kColumns; ++k) {
        labels << QStringLiteral("d%1").arg(k);
        // The identity mapping agrees with ResponseSource::GetColumnIndex.
        indexes.push_back(k);
    }
    auto view = std::make_shared<datasets::DVDataset>();
    view->Init(std::make_shared<ResponseSource>(), ids, cells, labels, labels, indexes, kRows, kColumns);
    return view;
}

void BM_ColumnStatistics(benchmark::State& state)
{
    // One view serves all iterations, so its construction stays out of the timing.
    auto view = MakeView();
    const datasets::ColumnStatisticsCalculator calculator;
    for (auto _ : state) {
        auto statistics = calculator.Calculate(*view);
        benchmark::DoNotOptimize(statistics->Item("y")->Average());
    }
    // An item is one cell: 20 million per iteration.
    state.SetItemsProcessed(state.iterations() * std::int64_t(kRows) * kColumns);
}
// The count is fixed, so the library does not pick one from the running time.
BENCHMARK(BM_ColumnStatistics)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ViewRecordStatistics(benchmark::State& state)
{
    for (auto _ : state) {
        // CalculateStatistics leaves its results in the view, so each iteration gets a new one,
        // built while the clock is stopped.
        state.PauseTiming();
        auto view = MakeView();
        state.ResumeTiming();
        view->CalculateStatistics(nullptr);
        // Reading a figure back keeps the compiler from treating the result as unused.
        benchmark::DoNotOptimize(view->GetGlobalMedoid(0));
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(kRows) * kColumns);
}
BENCHMARK(BM_ViewRecordStatistics)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
