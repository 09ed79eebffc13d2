// Timed harness: "Refresh All" of the History panel on 1,000 models of a
// function-finding run of 10,000 records (7,000 training, 3,000 validation):
// the run saved, the data read once, every model tested in memory on every
// core on both sets, the statistics stored in list order and the run saved
// once at the end. Prints the median and the fastest of the repeats.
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

class QuietView final : public history::IHistoryView {
public:
    void Raise(int, QVariantList&) override {}
    void BeginWait(const QString&, long long, const QString&) override {}
    void SetWaitTitle(const QString&) override {}
    void UpdateWait(long long) override { QCoreApplication::processEvents(); }
    bool WaitStopRequested() override { return false; }
    void EndWait() override {}
    void Warn(const QString& message) override { std::fprintf(stderr, "warning: %s\n", qPrintable(message)); }
    bool Confirm(const QString&) override { return true; }
    void ReportError(const QString& s, const QString& m) override
    {
        std::fprintf(stderr, "error %s: %s\n", qPrintable(s), qPrintable(m));
    }
    void SetBusy(bool) override {}
    void Refreshed() override {}
    void SetClipboardText(const QString&) override {}
    void ProcessEvents() override {}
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
    }
    std::printf("refresh of %d models on %ld records: median %.3f s, fastest %.3f s\n", models, records,
                benchruns::Median(seconds), *std::min_element(seconds.begin(), seconds.end()));
    std::error_code ec;
    fs::remove_all(folder, ec);
    return 0;
}
