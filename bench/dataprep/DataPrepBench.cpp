// Re-partitions a run of 1,000,000 records by 20 columns (training 800,000,
// validation 200,000) with each method, merges and discretises its
// response, and normalises its inputs with each type and undoes that, also
// after repartitioning normalised data; prints
// the time of each operation.
//   bench_dataprep [records] [columns] [folder] [which]
// `which` is "all" (the default), "partition" (the partitions, merging and
// discretising) or "normalise" (the normalising steps only).

#include "bench/support/RandomRunFile.h"
#include "platform/core/runfile/RunFileData.h"
#include "platform/core/runfile/RunFileSchema.h"
#include "platform/core/runfile/RunFileWriter.h"
#include "platform/core/runfile/SqliteDb.h"
#include "platform/datalib/Classes.h"
#include "platform/datalib/Normalize.h"
#include "platform/datalib/Partition.h"

#include <chrono>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

void MakeRun(const std::string& path, int records, int columns)
{
    runfile::CreateEmptyRunFile(path, "Bench", "");
    runfile::SqliteDb db(path, runfile::SqliteDb::Mode::ReadWrite);
    db.Exec("PRAGMA journal_mode = OFF");
    db.Exec("PRAGMA synchronous = OFF");
    runfile::SqliteTransaction t(db);
    std::mt19937_64 rng(42);
    const int training = records / 5 * 4;
    benchruns::WriteRandomTable(db, runfile::DataTable::Training, columns, 1, training, rng, 5);
    benchruns::WriteRandomTable(db, runfile::DataTable::Testing, columns, training + 1, records - training, rng, 5);
    t.Commit();
    // Written without syncing: flushed here, so that the first operation
    // timed does not pay for writing the whole new file to disk.
    db.Close();
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const int records = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int columns = argc > 2 ? std::atoi(argv[2]) : 20;
    const std::filesystem::path folder =
        argc > 3 ? std::filesystem::path(argv[3]) : std::filesystem::temp_directory_path() / "mrvn-bench-dataprep";
    const std::string which = argc > 4 ? argv[4] : "all";
    if (which != "all" && which != "partition" && which != "normalise") {
        std::fprintf(stderr, "which: all, partition or normalise\n");
        return 2;
    }
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "bench-run.gep").string();
    std::filesystem::remove(path);

    std::printf("run file: %d records x %d columns\n", records, columns);
    auto t0 = Clock::now();
    MakeRun(path, records, columns);
    std::printf("  made the file in %.2f s (%.1f MB on disk)\n", Seconds(t0), std::filesystem::file_size(path) / 1e6);

    struct Step {
        const char* Name;
        long Training;
        long Method;
    };
    const long total = records;
    const Step steps[] = {
        {"partition 'Partitions' 70/30", total * 7 / 10, datalib::kPartitions},
        {"partition 'Random Shuffle' 60/40", total * 6 / 10, datalib::kRandomShuffle},
        {"partition 'Odds/Evens'", total / 2, datalib::kOddsEvens},
        {"partition 'Partitions' all training", total, datalib::kPartitions},
        {"partition 'Random Shuffle' 80/20 from one set", total * 8 / 10, datalib::kRandomShuffle},
    };
    int failures = 0;
    for (const Step& step : steps) {
        if (which == "normalise")
            break;
        t0 = Clock::now();
        const long result = datalib::PartitionDataSets(path, step.Training, total - step.Training, step.Method, 7);
        std::printf("  %-45s %.2f s (result %ld)\n", step.Name, Seconds(t0), result);
        failures += result != datalib::kSuccess;
    }
    long result = datalib::kSuccess;
    if (which != "normalise") {
        t0 = Clock::now();
        result = datalib::MergeResponseClassesEx(path, "3", datalib::kMergedPositive, datalib::kMergedNegative);
        std::printf("  %-45s %.2f s (result %ld)\n", "merge classes around class 3", Seconds(t0), result);
        failures += result != datalib::kSuccess;
        std::filesystem::remove(path);
        MakeRun(path, records, columns);
        t0 = Clock::now();
        result = datalib::ChangeDiscretization(path, datalib::kMedian, 0.0);
        std::printf("  %-45s %.2f s (result %ld)\n", "discretise at the median", Seconds(t0), result);
        failures += result != datalib::kSuccess;
    }
    if (which == "partition") {
        std::filesystem::remove(path);
        return failures == 0 ? 0 : 1;
    }

    std::filesystem::remove(path);
    MakeRun(path, records, columns);
    struct Normalising {
        const char* Name;
        long Type;
        double Min, Max;
    };
    const Normalising normalising[] = {
        {"normalise: standardise (backups made)", datalib::normalization::kStandardize, 0, 1},
        {"normalise: min/max -1..1 (from backups)", datalib::normalization::kMinMax, -1, 1},
        {"normalise: 0..1", datalib::normalization::kUnitRange, 0, 1},
        {"normalise: undo (type 0)", datalib::normalization::kNone, 0, 1},
    };
    const auto normalise = [&](const Normalising& n) {
        t0 = Clock::now();
        result = datalib::NormalizeDataSets({}, {}, path, n.Type, false, n.Min, n.Max);
        std::printf("  %-45s %.2f s (result %ld)\n", n.Name, Seconds(t0), result);
        failures += result != datalib::kSuccess;
    };
    for (const Normalising& n : normalising)
        normalise(n);
    // Normalised data repartitioned: the backups are rebuilt with the
    // records, in their own layout, and the next normalisation reads them.
    normalise({"normalise: standardise again", datalib::normalization::kStandardize, 0, 1});
    t0 = Clock::now();
    result = datalib::PartitionDataSets(path, total * 7 / 10, total - total * 7 / 10, datalib::kRandomShuffle, 11);
    std::printf("  %-45s %.2f s (result %ld)\n", "partition 'Random Shuffle' 70/30, normalised", Seconds(t0), result);
    failures += result != datalib::kSuccess;
    normalise({"normalise: min/max after repartitioning", datalib::normalization::kMinMax, -1, 1});
    normalise({"normalise: undo after repartitioning", datalib::normalization::kNone, 0, 1});

    if (std::getenv("MRVN_KEEP_BENCH_FILE") == nullptr)
        std::filesystem::remove(path);
    return failures == 0 ? 0 : 1;
}
