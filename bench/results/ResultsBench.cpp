// Timed harness: the Results panel on a run whose training set has
// 1,000,000 records of 10 inputs, from the computation until the grid and the
// statistics are shown (the run saved, the engine reading the working file
// and testing every record, the statistics panel, the first screen of the
// grid). Prints the median and the fastest of the repeats.
//
//   bench_results [repeats=5] [records=1000000]
#include "bench/support/BenchRuns.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "library/results/ctlResults.h"
#include "platform/controls/MRVNFlexGrid.h"
#include "platform/core/Run.h"
#include "platform/core/RunFiles.h"
#include "platform/core/runfile/ModelCodes.h"
#include "platform/engine/RunFileProblem.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

namespace fs = std::filesystem;
namespace codes = runfile::codes;

namespace {

// The program x2 * x8 in the first gene; the other genes add x0 - x0.
void AddModel(IRun& run)
{
    auto model = run.Models()->NewModel(run);
    std::vector<int> chromosome;
    for (long g = 0; g < model->Genes(); ++g) {
        std::vector<int> gene(std::size_t(model->GeneSize()), codes::VariableCode(0));
        gene[0] = g == 0 ? 2 : 1;
        if (g == 0) {
            gene[1] = codes::VariableCode(2);
            gene[2] = codes::VariableCode(8);
        }
        chromosome.insert(chromosome.end(), gene.begin(), gene.end());
    }
    QString error;
    model->SetChromosome(model->Genes(), model->HeadSize(), chromosome, error);
    run.Models()->SetCurrentModel(model);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const long records = argc > 2 ? std::max(1L, std::atol(argv[2])) : 1000000L;
    const fs::path folder = fs::temp_directory_path() / "mrvn-bench-results";
    fs::remove_all(folder);
    fs::create_directories(folder / "work");
    QElapsedTimer setup;
    setup.start();
    if (!benchruns::MakeFunctionFindingRun(folder, "Big", records, 42, 0))
        return 1;
    core::RunFiles::OpenOptions options;
    options.TempFolder = QString::fromStdString((folder / "work").string());
    std::shared_ptr<IRun> run =
        core::RunFiles::OpenRunFile(QString::fromStdString((folder / "Big.gep").string()), options);
    if (!run)
        return 1;
    AddModel(*run);
    std::printf("set-up (CSV, import, open): %.1f s\n", setup.elapsed() / 1000.0);

    // The part of it that reads the working file.
    {
        std::vector<double> reads;
        for (int i = 0; i < repeats; ++i) {
            QElapsedTimer timer;
            timer.start();
            const engine::Problem problem = engine::LoadProblem(run->Path().toStdString());
            reads.push_back(timer.nsecsElapsed() / 1e6);
            if (problem.Training.Rows != std::size_t(records))
                std::printf("the engine read %zu records\n", problem.Training.Rows);
        }
        std::printf("engine reading the working file: median %.0f ms, fastest %.0f ms\n", benchruns::Median(reads),
                    *std::min_element(reads.begin(), reads.end()));
    }

    std::vector<double> times;
    for (int i = 0; i < repeats; ++i) {
        results::ctlResults panel;
        panel.resize(1100, 760);
        panel.show();
        QApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        QString status = QString::fromLatin1(results::resultsview::kTableTraining);
        panel.Restore(run->Parameters(), run, status);
        QApplication::processEvents();
        const double ms = timer.nsecsElapsed() / 1e6;
        times.push_back(ms);
        std::printf("run %d: %.0f ms (%ld records tested, %ld grid rows, first cell \"%s\")\n", i + 1, ms,
                    panel.Presenter().ProcessedCount(), panel.Grid()->Rows(), qPrintable(panel.Grid()->GridText(1, 1)));
    }
    std::printf("results panel, %ld records, computation until grid and statistics are shown: median %.0f ms, "
                "fastest %.0f ms\n",
                records, benchruns::Median(times), *std::min_element(times.begin(), times.end()));
    run.reset();
    fs::remove_all(folder);
    return 0;
}
