// Times the data panel's charts offscreen, as the panel drives them:
//   (a) the scatter plot at its largest window: 50,000 records shown with
//       their regression line and equation, drawn at 1000 x 600;
//   (b) the histogram of 100,000 values in 1,000 bins, drawn at 1000 x 600;
//   (c) the bivariate line chart of 100,000 records sorted by a variable,
//       its window of 5,000 drawn;
//   (d) the same on 1,000,000 records, as they are and normalised: the
//       reading and sort (which the panel runs off the window's thread) and
//       the drawing together.
// Prints the median and the fastest of several repetitions in milliseconds.
//   bench_datacharts [repetitions]

#include "interfaces/IDataSet.h"
#include "library/charts/ChartWrapper.h"
#include "library/data/IDataPanelChartAdapter.h"
#include "library/datacharts/DataChartAdapter.h"
#include "platform/charts/ChartControl.h"
#include "bench/support/OffscreenDefaults.h"

#include <QApplication>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Calls work the given number of times and times each call by itself, so whatever the caller sets
// up beforehand stays out of the figures. At least one repetition is needed, because the median
// and the fastest are read from the sorted samples; the callers here pass 3 or more.
void Report(const char* name, int repetitions, const std::function<void()>& work)
{
    std::vector<double> ms;
    for (int r = 0; r < repetitions; ++r) {
        const auto start = Clock::now();
        work();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    // With 15 samples the median is ms[7], the true middle one. For an even count it is the upper
    // of the two middle samples: with 4 it is ms[2], the third fastest.
    std::printf("%-66s median %8.3f ms   fastest %8.3f ms   (%d runs)\n", name, ms[ms.size() / 2], ms.front(),
                repetitions);
}

// Three columns of random values: x, a noisy line of x, and a response.
class BenchData final : public IDataSet {
public:
    explicit BenchData(int rows)
    {
        // The fixed seed gives the same data on each start of a given build. Values are drawn row
        // by row, so the first 100,000 records of the million-row set equal those of the smaller
        // one.
        std::mt19937 rng(11);
        std::normal_distribution<double> normal(0, 1);
        m_values.resize(3);
        for (int r = 0; r < rows; ++r) {
            const double x = 50 + 10 * normal(rng);
            m_values[0].push_back(x);
            m_values[1].push_back(3 * x + 20 * normal(rng));
            // The response alternates 0, 1, 0, 1 with the row number, so it draws nothing from the
            // generator.
            m_values[2].push_back(r % 2);
        }
    }
    int DataSetType() const override { return 1; }
    bool HasLabels() const override { return true; }
    int Rows() const override { return static_cast<int>(m_values[0].size()); }
    int Columns() const override { return 3; }
    int TerminalCount() const override { return 2; }
    // Indexes are not checked: column must be 0 to 2 and row 0 to Rows() - 1.
    double GetItem(int column, int row) const override { return m_values[std::size_t(column)][std::size_t(row)]; }
    QString GetItemString(int column, int row) const override { return QString::number(GetItem(column, row)); }
    QString GetLabel(int column) const override { return QStringLiteral("v%1").arg(column); }
    // Scans the whole column on each call and ignores the two other arguments. A chart that asks
    // for the extremes while it is timed therefore pays for a full pass over the rows. The column
    // must hold at least one value, since the iterator found is dereferenced.
    double GetMax(int column, int, int) const override
    {
        return *std::ranges::max_element(m_values[std::size_t(column)]);
    }
    double GetMin(int column, int, int) const override
    {
        return *std::ranges::min_element(m_values[std::size_t(column)]);
    }
    long GetTargetMinorityClassCount() const override { return 0; }
    QString GetLongLabel(int column) const override { return GetLabel(column); }
    double GetGlobalCentroid(int) const override { return 0; }
    double GetGlobalMedoid(int) const override { return 0; }
    // Leaves both output arguments as the caller had them, in keeping with
    // HasClassRecordStatistics() answering false.
    void GetClassCentroid(int, int, double&, double&) const override {}
    void GetClassMedoid(int, int, double&, double&) const override {}
    bool HasClassRecordStatistics() const override { return false; }
    bool HasGlobalRecordStatistics() const override { return false; }
    void CalculateStatistics(IFeedback*) override {}
    // Original record numbers count from 1, while rows count from 0.
    long GetRowOriginalIndex(int row) const override { return row + 1; }
    long GetTargetClassCount(int) const override { return 0; }
    double GetStandardDeviation(int) const override { return 0; }
    double GetTargetMajorityClass() const override { return 0; }
    long GetColumnIndex(int column) const override { return column; }

private:
    std::vector<std::vector<double>> m_values;
};

// Builds chart settings from pairs of setting index and number. Indexes not listed keep their
// default-constructed value, and each number is stored as qlonglong whatever the width of long on
// the platform.
datapanel::DataChartSettings Settings(std::initializer_list<std::pair<int, long>> values)
{
    datapanel::DataChartSettings settings;
    for (const auto& [index, value] : values)
        settings[std::size_t(index)] = QVariant::fromValue<qlonglong>(value);
    return settings;
}

} // namespace

int main(int argc, char* argv[])
{
    // Comes before the QApplication, because Qt chooses its platform plugin while that object is
    // constructed.
    benchruns::UseOffscreenDefaults();
    QApplication app(argc, argv);
    // Without an argument 15 repetitions are run. A smaller or non-numeric argument is raised to
    // 3: "2" gives 3, and "abc", read as 0, gives 3 too.
    const int repetitions = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;
    BenchData records(100000);

    // Times one chart over the 100,000 records. The host is declared before the chart, so the
    // chart, which was given a pointer to it, is destroyed first.
    auto run = [&](int slot, const char* name, std::int32_t window, const datapanel::DataChartSettings& settings) {
        chartsui::ChartWrapper host;
        host.resize(1000, 600);
        std::unique_ptr<datacharts::DataChartAdapter> chart = datacharts::CreateDataPanelChart(slot);
        chart->Init(static_cast<QObject*>(&host));
        // A window of 0 means that the chart's own number of records to plot is left alone.
        if (window > 0)
            chart->SetProperty(QStringLiteral("RecordsToPlot"), window);
        chart->SetProperty(QStringLiteral("Variables"), QVariant::fromValue(datapanel::ColumnPair{0, 1}));
        Report(name, repetitions, [&] {
            // The chart is reused between repetitions, so it is cleared first and the preparation
            // is asked for again each time.
            chart->Clear();
            // The panel has the chart's reading of the whole data set run
            // before it draws.
            if (const auto preparation = chart->PreparationNeeded(records, settings)) {
                // Runs on this thread, so the reading and sorting count in the measured time. The
                // result has to be handed over with TakePreparation before ShowData.
                preparation->Run({}, {});
                chart->TakePreparation(preparation);
            }
            chart->ShowData(&records, settings);
            (void)chart->Control().RenderImage(QSize(1000, 600));
        });
    };
    run(datapanel::chartslot::kScatterPlot, "(a) scatter plot, 50,000 points + regression line, shown and drawn", 50000,
        Settings({{datapanel::dcsX, 0}, {datapanel::dcsY, 1}}));
    run(datapanel::chartslot::kHistogram, "(b) histogram, 100,000 values in 1,000 bins, shown and drawn", 0,
        Settings({{datapanel::dcsVariableSequence, 1}, {datapanel::dcsBins, 1000}}));
    run(datapanel::chartslot::kBivariateLine, "(c) bivariate line, 100,000 records sorted, 5,000 drawn", 0,
        Settings({{datapanel::dcsLine1, 0}, {datapanel::dcsLine2, 1}}));
    BenchData million(1000000);
    // Each pass makes its own host and chart, so nothing set for the plain case carries over to
    // the normalised one. The million records are built once and shared by both.
    for (const bool normalised : {false, true}) {
        chartsui::ChartWrapper host;
        host.resize(1000, 600);
        std::unique_ptr<datacharts::DataChartAdapter> chart =
            datacharts::CreateDataPanelChart(datapanel::chartslot::kBivariateLine);
        chart->Init(static_cast<QObject*>(&host));
        chart->SetProperty(QStringLiteral("ShowNormalized"), normalised);
        // These cases are slower, so they get a third of the repetitions but no fewer than 3: 15
        // become 5, and 6 become 3 rather than 2.
        Report(normalised ? "(d) bivariate line, 1,000,000 records sorted, normalised, shown and drawn"
                          : "(d) bivariate line, 1,000,000 records sorted, shown and drawn",
               std::max(3, repetitions / 3), [&] {
                   chart->Clear();
                   const auto settings = Settings({{datapanel::dcsLine1, 0}, {datapanel::dcsLine2, 1}});
                   if (const auto preparation = chart->PreparationNeeded(million, settings)) {
                       preparation->Run({}, {});
                       chart->TakePreparation(preparation);
                   }
                   chart->ShowData(&million, settings);
                   (void)chart->Control().RenderImage(QSize(1000, 600));
               });
    }
    return 0;
}
