// Opens a run whose training set has 1,000,000 records of 20 columns and
// reads it into memory; prints the time of each step and the peak memory.
// Then saves the run as the Run panel saves it after the engine, a few times
// over: a new model with an output per training record joins the history and
// the save is made in parts (begun on the run's thread, written on another,
// finished back), each part timed, and the medians printed. Then as many
// saves after the outputs of the newest model changed (one value of them):
// the file's copy of them goes and the new ones are written.
//   bench_core [records] [columns] [folder] [saves=5]

#include "bench/support/RandomRunFile.h"
#include "interfaces/IDataSet.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRunPersist.h"
#include "platform/core/Model.h"
#include "platform/core/Run.h"
#include "platform/core/RunFiles.h"
#include "platform/core/runfile/RunFileReader.h"
#include "platform/core/runfile/RunFileSchema.h"
#include "platform/core/runfile/RunFileWriter.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/core/runfile/keys/General.h"
#include "platform/core/runfile/SqliteDb.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// A function-finding run of random data.
void MakeRun(const std::string& path, int records, int columns)
{
    using benchruns::Param;
    using runfile::ParamValue;
    namespace keys = runfile::keys;
    benchruns::MakeRandomRun(path, records, columns,
                             {Param(keys::kGenes, ParamValue::FromLong(3)), Param(keys::kHead, ParamValue::FromLong(7)),
                              Param(keys::kTrainSamples, ParamValue::FromLong(records))});
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const int records = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int columns = argc > 2 ? std::atoi(argv[2]) : 20;
    const std::filesystem::path folder =
        argc > 3 ? std::filesystem::path(argv[3]) : std::filesystem::temp_directory_path() / "mrvn-bench-core";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "bench-run.gep").string();
    std::filesystem::remove(path);

    const double rawMb = static_cast<double>(records) * columns * sizeof(double) / 1e6;
    std::printf("run file: %d records x %d columns (raw data %.1f MB)\n", records, columns, rawMb);

    auto t0 = Clock::now();
    MakeRun(path, records, columns);
    std::printf("  made the file in %.2f s (%.1f MB on disk)\n", Seconds(t0), std::filesystem::file_size(path) / 1e6);

    const long baseKb = benchruns::StatusKb("VmRSS");
    benchruns::ResetPeak();
    t0 = Clock::now();
    {
        runfile::RunFileReader reader(path);
        const auto data = reader.ReadData(runfile::DataTable::Training);
        std::printf("  reader only: %d rows read in %.2f s, peak %.1f MB above start\n", data.Rows, Seconds(t0),
                    (benchruns::StatusKb("VmHWM") - baseKb) / 1024.0);
    }

    benchruns::ResetPeak();
    const long base2Kb = benchruns::StatusKb("VmRSS");
    core::RunFiles::OpenOptions options;
    options.TempFolder = QString::fromStdString(folder.string());
    t0 = Clock::now();
    auto run = core::RunFiles::OpenRunFile(QString::fromStdString(path), options);
    const double openSeconds = Seconds(t0);
    const auto train = run->GetDataset(1);
    const double peakMb = (benchruns::StatusKb("VmHWM") - base2Kb) / 1024.0;
    std::printf("  open (working copy + load): %.2f s, training set %d x %d, peak %.1f MB above start "
                "(%.2fx the raw data)\n",
                openSeconds, train->Rows(), train->Columns(), peakMb, peakMb * 1.048576 / rawMb);
    std::printf("  check: min of d0 %.3f, max of d19 %.3f\n", train->GetMin(0), train->GetMax(columns - 1));

    const int saves = argc > 4 ? std::max(1, std::atoi(argv[4])) : 5;
    std::vector<double> begins, writes, finishes;
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> output(-100.0, 100.0);
    for (int i = 0; i < saves; ++i) {
        runfile::StoredModel model;
        model.Results.resize(static_cast<std::size_t>(train->Rows()));
        for (double& v : model.Results)
            v = output(rng);
        std::vector<runfile::StoredModel> added;
        added.push_back(std::move(model));
        run->Models()->AddModels(*run, std::move(added));
        t0 = Clock::now();
        std::unique_ptr<IRunSaveWrite> save = run->BeginSave(8);
        begins.push_back(Seconds(t0));
        if (!save) {
            std::printf("  (the save was not made in parts)\n");
            break;
        }
        t0 = Clock::now();
        std::thread([&] { save->Write(); }).join();
        writes.push_back(Seconds(t0));
        t0 = Clock::now();
        save->Finish();
        finishes.push_back(Seconds(t0));
    }
    std::printf("  save after a run of a new model of %d outputs, median of %zu: begun %.3f s, written %.3f s, "
                "finished %.3f s (%.1f MB on disk)\n",
                train->Rows(), writes.size(), Median(begins), Median(writes), Median(finishes),
                std::filesystem::file_size(run->Path().toStdString()) / 1e6);

    std::vector<double> rewrites;
    for (int i = 0; i < saves && !writes.empty(); ++i) {
        auto newest = run->Models()->Item(run->Models()->Count());
        auto* model = dynamic_cast<core::Model*>(newest.get());
        if (!model || model->Data().Results.empty())
            break;
        model->Data().Results[static_cast<std::size_t>(i)] += 1.0;
        t0 = Clock::now();
        std::unique_ptr<IRunSaveWrite> save = run->BeginSave(8);
        std::thread([&] { save->Write(); }).join();
        save->Finish();
        rewrites.push_back(Seconds(t0));
    }
    if (!rewrites.empty())
        std::printf("  save after the newest model's outputs changed, median of %zu: %.3f s\n", rewrites.size(),
                    Median(rewrites));

    run.reset();
    std::filesystem::remove(path);
    return 0;
}
