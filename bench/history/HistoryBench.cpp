// Timed harness: "Refresh All" of the History panel on 1,000 models of a
// function-finding run of 10,000 records (7,000 training, 3,000 validation):
// the run saved, the data read once, every model tested in memory on every
// core on both sets, the statistics stored in list order and the run saved
// once at the end. Prints the median and the fastest of the repeats, and
// for each pass where its wait form's bar stood after a quarter, a half and
// three quarters of the pass's time (the records are read before the first
// test: `bench_history 1 10 1000000` shows the bar during a long reading).
//
//   bench_history [repeats=5] [models=1000] [records=10000] [threads=0]
#include "bench/support/BenchRuns.h"
#include "interfaces/IDataSet.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "library/history/BatchTester.h"
#include "library/history/HistoryPresenter.h"
#include "platform/core/Run.h"
#include "platform/core/RunFiles.h"
#include "platform/core/runfile/ModelCodes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

namespace fs = std::filesystem;
namespace codes = runfile::codes;

namespace {

// Random programs of the run's functions and inputs: every model different.
void AddModels(IRun& run, int count)
{
    std::mt19937 rng(11);
    for (int k = 0; k < count; ++k) {
        auto model = run.Models()->NewModel(run);
        const long head = model->HeadSize();
        const long length = model->GeneSize();
        std::vector<int> chromosome;
        for (long g = 0; g < model->Genes(); ++g)
            for (long i = 0; i < length; ++i) {
                const bool function = i < head && rng() % 2 == 0;
                chromosome.push_back(function ? int(rng() % 4) : codes::VariableCode(int(rng() % 10)));
            }
        QString text;
        for (std::size_t i = 0; i < chromosome.size(); ++i)
            text += (i ? QStringLiteral(",") : QString()) + QString::number(chromosome[i]);
        QString error;
        if (!model->SetChromosomeText(text, error))
            std::fprintf(stderr, "model %d: %s\n", k, qPrintable(error));
    }
}

// The wait form's bar of each pass as it moved: the time since the pass
// began and the share of the bar.
struct BarTrace {
    std::vector<std::pair<double, double>> Points;
    double ReadSeconds = -1; // when the records were read and the tests began
    // The share of the bar when `part` of the pass's time had gone.
    double ShareAt(double part) const
    {
        if (Points.empty())
            return 0;
        const double at = part * Points.back().first;
        double share = 0;
        for (const auto& [seconds, value] : Points)
            if (seconds <= at)
                share = value;
        return share;
    }
};

class QuietView final : public history::IHistoryView {
public:
    void Raise(int, QVariantList&) override {}
    void BeginWait(const QString&, long long maximum, const QString&) override
    {
        m_maximum = std::max(1LL, maximum);
        m_timer.start();
        Passes.emplace_back();
        Note(0);
    }
    void SetWaitTitle(const QString&) override {}
    void UpdateWait(long long count) override
    {
        Note(count);
        QCoreApplication::processEvents();
    }
    void UpdateWait(long long value, const QString& label) override
    {
        if (!Passes.empty() && Passes.back().ReadSeconds < 0 && !label.endsWith(QLatin1String(" records read.")))
            Passes.back().ReadSeconds = double(m_timer.nsecsElapsed()) / 1e9;
        UpdateWait(value);
    }
    bool WaitStopRequested() override { return false; }
    void EndWait() override {}
    void Warn(const QString& message) override { std::fprintf(stderr, "warning: %s\n", qPrintable(message)); }
    void ReportError(const QString& s, const QString& m) override
    {
        std::fprintf(stderr, "error %s: %s\n", qPrintable(s), qPrintable(m));
    }
    void SetBusy(bool) override {}
    void Refreshed() override {}
    void SetClipboardText(const QString&) override {}
    void ProcessEvents() override {}
    std::vector<BarTrace> Passes;

private:
    void Note(long long value)
    {
        if (!Passes.empty())
            Passes.back().Points.emplace_back(double(m_timer.nsecsElapsed()) / 1e9, double(value) / double(m_maximum));
    }
    long long m_maximum = 1;
    QElapsedTimer m_timer;
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int repeats = argc > 1 ? std::atoi(argv[1]) : 5;
    const int models = argc > 2 ? std::atoi(argv[2]) : 1000;
    const long records = argc > 3 ? std::atol(argv[3]) : 10000;
    const unsigned threads = argc > 4 ? unsigned(std::atoi(argv[4])) : 0u;
    const fs::path folder = fs::temp_directory_path() / ("mrvn-bench-history-" + std::to_string(::getpid()));
    fs::create_directories(folder / "work");
    if (!benchruns::MakeFunctionFindingRun(folder, "History", records, 7, 0.3))
        return 1;
    std::vector<double> seconds;
    for (int r = 0; r < repeats; ++r) {
        core::RunFiles::OpenOptions options;
        options.TempFolder = QString::fromStdString((folder / "work").string());
        auto run = core::RunFiles::OpenRunFile(QString::fromStdString((folder / "History.gep").string()), options);
        if (!run)
            return 1;
        AddModels(*run, models);
        QuietView view;
        history::EngineBatchTester tester(threads);
        history::HistoryPresenter presenter(view);
        presenter.SetTester(&tester);
        presenter.Validate = [](IRun*) { return true; };
        presenter.Init(run);
        QElapsedTimer timer;
        timer.start();
        const bool done = presenter.TestAndRefresh(history::testaction::kRefreshAll);
        const double s = double(timer.nsecsElapsed()) / 1e9;
        seconds.push_back(s);
        std::printf("run %d: %.3f s (%s, validation records %s)\n", r + 1, s, done ? "complete" : "INCOMPLETE",
                    run->GetDataset(IRun::kValidation) ? "yes" : "none");
        // A bar that moves in proportion to the work is at about a quarter
        // after a quarter of the time, and so on.
        for (std::size_t p = 0; p < view.Passes.size(); ++p) {
            const BarTrace& trace = view.Passes[p];
            std::printf("  pass %zu: %.3f s (the records read after %.3f s), bar at a quarter, half, three quarters "
                        "of the time: %.0f%% %.0f%% %.0f%%\n",
                        p + 1, trace.Points.empty() ? 0.0 : trace.Points.back().first, trace.ReadSeconds,
                        100 * trace.ShareAt(0.25), 100 * trace.ShareAt(0.5), 100 * trace.ShareAt(0.75));
        }
    }
    std::printf("refresh of %d models on %ld records: median %.3f s, fastest %.3f s\n", models, records,
                benchruns::Median(seconds), *std::min_element(seconds.begin(), seconds.end()));
    std::error_code ec;
    fs::remove_all(folder, ec);
    return 0;
}
