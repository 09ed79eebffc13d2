// Opens a run whose training set has 1,000,000 records of 20 columns and
// reads it into memory; prints the time of each step and the peak memory.
//   bench_core [records] [columns] [folder]

#include "interfaces/IDataSet.h"
#include "platform/core/Run.h"
#include "platform/core/RunFiles.h"
#include "platform/core/runfile/RunFileReader.h"
#include "platform/core/runfile/RunFileSchema.h"
#include "platform/core/runfile/RunFileWriter.h"
#include "platform/core/runfile/SqliteDb.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

long StatusKb(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(in, line)) {
        if (line.rfind(prefix, 0) == 0)
            return std::atol(line.c_str() + prefix.size());
    }
    return -1;
}

// Resets the kernel's peak-memory mark so a step's own peak can be read.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Writes the file row by row so that building it does not hold the data.
void MakeRun(const std::string& path, int records, int columns)
{
    using namespace runfile;
    CreateEmptyRunFile(path, "Bench", "");
    SqliteDb db(path, SqliteDb::Mode::ReadWrite);
    db.Exec("PRAGMA journal_mode = OFF");
    db.Exec("PRAGMA synchronous = OFF");
    SqliteTransaction t(db);
    writer::WriteParameters(db, {{"set_gen", "Genes", ParamValue::FromLong(3)},
                                 {"set_gen", "Head", ParamValue::FromLong(7)},
                                 {"data", "train_Samples", ParamValue::FromLong(records)}});
    CreateDataTable(db, DataTable::Training, columns);
    std::string sql = "INSERT INTO TrainingSet VALUES (";
    for (int c = 0; c < columns; ++c)
        sql += "?, ";
    sql += "?)";
    auto s = db.Prepare(sql);
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> value(-100.0, 100.0);
    for (int r = 0; r < records; ++r) {
        s.Reset();
        for (int c = 0; c < columns; ++c)
            s.Bind(c + 1, value(rng));
        s.Bind(columns + 1, r + 1);
        s.Run();
    }
    t.Commit();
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

    const long baseKb = StatusKb("VmRSS");
    ResetPeak();
    t0 = Clock::now();
    {
        runfile::RunFileReader reader(path);
        const auto data = reader.ReadData(runfile::DataTable::Training);
        std::printf("  reader only: %d rows read in %.2f s, peak %.1f MB above start\n", data.Rows, Seconds(t0),
                    (StatusKb("VmHWM") - baseKb) / 1024.0);
    }

    ResetPeak();
    const long base2Kb = StatusKb("VmRSS");
    core::RunFiles::OpenOptions options;
    options.TempFolder = QString::fromStdString(folder.string());
    t0 = Clock::now();
    auto run = core::RunFiles::OpenRunFile(QString::fromStdString(path), options);
    const double openSeconds = Seconds(t0);
    const auto train = run->GetDataset(1);
    const double peakMb = (StatusKb("VmHWM") - base2Kb) / 1024.0;
    std::printf("  open (working copy + load): %.2f s, training set %d x %d, peak %.1f MB above start "
                "(%.2fx the raw data)\n",
                openSeconds, train->Rows(), train->Columns(), peakMb, peakMb * 1.048576 / rawMb);
    std::printf("  check: min of d0 %.3f, max of d19 %.3f\n", train->GetMin(0), train->GetMax(columns - 1));

    run.reset();
    std::filesystem::remove(path);
    return 0;
}
