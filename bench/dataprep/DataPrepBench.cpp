// Re-partitions a run of 1,000,000 records by 20 columns (training 800,000,
// validation 200,000) with each method, merges and discretises its
// response, and normalises its inputs with each type and undoes that, also
// after repartitioning normalised data; prints
// the time of each operation.
//   bench_dataprep [records] [columns] [folder] [which]
// `which` is "all" (the default), "partition" (the partitions, merging and
// discretising), "normalise" (the normalising steps only) or "cancel":
//   bench_dataprep [records] [columns] [folder] cancel [MS ...]
// runs each operation (partition, class merging, discretisation,
// normalisation, record deletion normalising again) once to its end, then
// answers its go-on question no from MS milliseconds after its start on
// (500, 2000 and 4000 unless given), and prints how long the operation took
// to return after that moment (as after a click on Cancel) and after the
// first no it heard, the share it had told done by then, and whether the
// file's bytes are those it had before (or all but those of its free pages,
// which SQLite does not keep when it takes them again). A no heard once the
// work is committed only ends its wait for the old tables to be dropped: it
// is told as such.
//   bench_dataprep [records] [columns] [folder] missing
// gives the run original data in which the first half of the inputs miss
// the value of every 97th record, with their missing-value counts, then
// times counting them again (alone, after setting the validation set aside,
// and as part of deleting 3 records, also standardised again) beside the
// same deletions of the run without missing values.

#include "bench/support/RandomRunFile.h"
#include "platform/core/runfile/MissingCounts.h"
#include "platform/core/runfile/RunFileData.h"
#include "platform/core/runfile/RunFileSchema.h"
#include "platform/core/runfile/RunFileWriter.h"
#include "platform/core/runfile/SqliteDb.h"
#include "platform/datalib/Classes.h"
#include "platform/datalib/Normalize.h"
#include "platform/datalib/Partition.h"
#include "platform/datalib/Records.h"
#include "platform/datalib/WorkFile.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>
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

// The pages of a run file that hold no data: the leaves of its free list
// (SQLite takes them again without keeping what they held).
std::set<std::uint32_t> FreeLeaves(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    unsigned char header[100] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    const auto read4 = [](const unsigned char* at) {
        return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 | at[3];
    };
    const std::uint32_t pageSize = header[16] == 0 && header[17] == 1 ? 65536u : (header[16] << 8 | header[17]);
    std::set<std::uint32_t> leaves;
    std::vector<unsigned char> trunk(pageSize);
    for (std::uint32_t page = read4(header + 32); page != 0 && in;) {
        in.seekg(static_cast<std::streamoff>(page - 1) * pageSize);
        in.read(reinterpret_cast<char*>(trunk.data()), pageSize);
        const std::uint32_t count = std::min<std::uint32_t>(read4(trunk.data() + 4), pageSize / 4 - 2);
        for (std::uint32_t k = 0; k < count; ++k)
            leaves.insert(read4(trunk.data() + 8 + 4 * k));
        page = read4(trunk.data());
    }
    return leaves;
}

// A digest of the file's bytes (FNV-1a over its 8-byte words), the pages
// `skip` left out.
std::uint64_t Digest(const std::string& path, const std::set<std::uint32_t>& skip)
{
    std::ifstream in(path, std::ios::binary);
    std::uint32_t pageSize = 4096;
    {
        unsigned char header[18] = {};
        in.read(reinterpret_cast<char*>(header), sizeof header);
        pageSize = header[16] == 0 && header[17] == 1 ? 65536u : (header[16] << 8 | header[17]);
        in.seekg(0);
    }
    std::vector<char> page(pageSize);
    std::uint64_t hash = 14695981039346656037ull;
    for (std::uint32_t number = 1; in.read(page.data(), pageSize) || in.gcount() > 0; ++number) {
        if (skip.count(number))
            continue;
        const std::size_t got = static_cast<std::size_t>(in.gcount());
        for (std::size_t i = 0; i + 8 <= got; i += 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, page.data() + i, 8);
            hash = (hash ^ word) * 1099511628211ull;
        }
        hash = (hash ^ got) * 1099511628211ull;
    }
    return hash;
}

// An operation on the run file, reporting progress and asking to go on.
using Operation = std::function<long(const std::string& path, const datalib::ProgressCallback& progress,
                                     const datalib::ContinueCallback& goOn)>;

// Copies the file made once (`pristine`) to `path`, on disk.
void CopyRun(const std::string& pristine, const std::string& path)
{
    std::filesystem::copy_file(pristine, path, std::filesystem::copy_options::overwrite_existing);
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Each operation once to its end, then cancelled after each of `afterMs`,
// each time on a fresh copy of the run made ready as the program's users
// would have it (`Ready`: a partition before another one, a normalisation
// before a deletion that normalises again).
// The run file at `path` is the one made; it is kept aside as it is.
int Cancels(const std::string& path, int records, const std::vector<int>& afterMs)
{
    const long total = records;
    const std::string pristine = path + ".pristine";
    std::filesystem::rename(path, pristine);
    const Operation partition = [&](const std::string& p, const datalib::ProgressCallback& progress,
                                    const datalib::ContinueCallback& goOn) {
        return datalib::PartitionDataSets(p, total * 7 / 10, total - total * 7 / 10, datalib::kRandomShuffle, 7,
                                          progress, goOn);
    };
    const Operation standardise = [](const std::string& p, const datalib::ProgressCallback& progress,
                                     const datalib::ContinueCallback& goOn) {
        return datalib::NormalizeDataSets(progress, goOn, p, datalib::normalization::kStandardize, false, 0, 1);
    };
    const auto undo = [](const std::string& p) {
        datalib::NormalizeDataSets({}, {}, p, datalib::normalization::kNone, false, 0, 1);
    };
    struct Case {
        const char* Name;
        Operation Run;
        std::function<void(const std::string&)> Ready;
    };
    const Case cases[] = {
        {"partition 'Random Shuffle' 70/30", partition, [&](const std::string& p) { partition(p, {}, {}); }},
        {"merge classes around class 3",
         [](const std::string& p, const datalib::ProgressCallback& progress, const datalib::ContinueCallback& goOn) {
             return datalib::MergeResponseClassesEx(p, "3", datalib::kMergedPositive, datalib::kMergedNegative,
                                                    progress, goOn);
         },
         {}},
        {"discretise at the median",
         [](const std::string& p, const datalib::ProgressCallback& progress, const datalib::ContinueCallback& goOn) {
             return datalib::ChangeDiscretization(p, datalib::kMedian, 0.0, progress, goOn);
         },
         {}},
        {"normalise: standardise", standardise,
         [&](const std::string& p) {
             standardise(p, {}, {});
             undo(p);
         }},
        {"delete 3 records, standardised again",
         [&](const std::string& p, const datalib::ProgressCallback& progress, const datalib::ContinueCallback& goOn) {
             std::int64_t deleted = 0;
             return datalib::DeleteRecordsEx(p, {1, 2, total}, datalib::normalization::kStandardize, false, 0, 1,
                                             deleted, progress, goOn);
         },
         [&](const std::string& p) { standardise(p, {}, {}); }},
    };
    int failures = 0;
    for (const Case& c : cases) {
        CopyRun(pristine, path);
        if (c.Ready)
            c.Ready(path);
        auto t0 = Clock::now();
        long result = c.Run(path, {}, {});
        std::printf("  %-45s %.2f s (result %ld)\n", c.Name, Seconds(t0), result);
        datalib::SettleWorkFiles();
        std::fflush(stdout);
        failures += result != datalib::kSuccess;
        for (const int ms : afterMs) {
            CopyRun(pristine, path);
            if (c.Ready)
                c.Ready(path);
            const std::set<std::uint32_t> free = FreeLeaves(path);
            const std::uint64_t before = Digest(path, {});
            const std::uint64_t beforeInUse = Digest(path, free);
            std::optional<Clock::time_point> noAt;
            double shareAtNo = 0, share = 0;
            t0 = Clock::now();
            result = c.Run(
                path, [&](double done) { share = done; },
                [&] {
                    if (noAt)
                        return false;
                    if (Clock::now() - t0 < std::chrono::milliseconds(ms))
                        return true;
                    noAt = Clock::now();
                    shareAtNo = share;
                    return false;
                });
            const auto end = Clock::now();
            // A drop of the old tables that the no left going holds the file.
            datalib::SettleWorkFiles();
            if (!noAt) {
                std::printf("    cancelled after %5d ms: ended first, in %.2f s (result %ld)\n", ms, Seconds(t0),
                            result);
                continue;
            }
            const auto since = [&](Clock::time_point from) {
                return std::chrono::duration<double, std::milli>(end - from).count();
            };
            if (result == datalib::kSuccess) {
                // The no came once the work was committed: it ended the wait
                // for the old tables to be dropped.
                std::printf("    cancelled after %5d ms: ended %6.1f ms later, %6.1f ms after the no, which came "
                            "once it was committed (the old tables dropped after it)\n",
                            ms, since(t0 + std::chrono::milliseconds(ms)), since(*noAt));
                std::fflush(stdout);
                continue;
            }
            const std::uint64_t after = Digest(path, {});
            const char* file = after == before                      ? "as it was"
                               : Digest(path, free) == beforeInUse ? "as it was but for its free pages"
                                                                   : "CHANGED";
            std::printf("    cancelled after %5d ms: ended %6.1f ms later, %6.1f ms after the no (at %3.0f %% done), "
                        "file %s\n",
                        ms, since(t0 + std::chrono::milliseconds(ms)), since(*noAt), 100 * shareAtNo,
                        file);
            std::fflush(stdout);
            failures += std::strcmp(file, "CHANGED") == 0;
        }
    }
    std::filesystem::remove(path);
    std::filesystem::remove(pristine);
    return failures == 0 ? 0 : 1;
}

// Original data for the run made: the sets' records, the first half of the
// inputs missing in every 97th record, and the counts the file keeps.
void AddMissingValues(const std::string& path, int columns)
{
    runfile::SqliteDb db(path, runfile::SqliteDb::Mode::ReadWrite);
    db.Exec("PRAGMA synchronous = OFF");
    runfile::SqliteTransaction t(db);
    runfile::CreateDataTable(db, runfile::DataTable::OriginalData, columns);
    db.Exec("INSERT INTO OriginalData SELECT * FROM TrainingSet UNION ALL SELECT * FROM TestingSet ORDER BY row");
    db.Exec("DELETE FROM DataSetColumn");
    db.Exec("DELETE FROM MissingMappings");
    for (int c = 0; c < columns; ++c) {
        const bool missing = c < (columns - 1) / 2;
        std::int64_t count = 0;
        if (missing) {
            db.Exec("UPDATE OriginalData SET " + runfile::DataColumnName(c) + " = NULL WHERE row % 97 = 0");
            count = db.Changes();
            db.Prepare("INSERT INTO MissingMappings VALUES (NULL, ?, ?, '?', 0, 1)").Bind(1, c).Bind(2, count).Run();
        }
        db.Prepare("INSERT INTO DataSetColumn VALUES (NULL, ?, ?, ?, 0, NULL, ?, ?)")
            .Bind(1, c)
            .Bind(2, runfile::DataColumnName(c))
            .Bind(3, "x" + std::to_string(c))
            .Bind(4, count)
            .Bind(5, c == columns - 1 ? 1 : 0)
            .Run();
    }
    t.Commit();
}

int MissingCounts(const std::string& path, int records, int columns)
{
    const long total = records;
    const std::string plain = path + ".plain", gaps = path + ".gaps";
    std::filesystem::rename(path, plain);
    CopyRun(plain, gaps);
    auto t0 = Clock::now();
    AddMissingValues(gaps, columns);
    std::printf("  original data with missing values added in %.2f s\n", Seconds(t0));
    int failures = 0;
    // Counted again in a transaction that is rolled back: the file stays.
    const auto recount = [&](const char* name, bool setAside, bool copy) {
        if (copy)
            CopyRun(gaps, path);
        runfile::SqliteDb db(path, runfile::SqliteDb::Mode::ReadWrite);
        datalib::workfile::TuneForBulkWork(db);
        runfile::SqliteTransaction t(db);
        int told = 0;
        t0 = Clock::now();
        // As Delete Validation Set does: read first, set aside, then count.
        runfile::MissingCells cells;
        const bool counted = datalib::ReadMissingValues(db, cells, [&](double) { ++told; }, {});
        if (setAside)
            datalib::workfile::SetAside(db, "TestingSet");
        runfile::WriteMissingCounts(db, cells);
        std::printf("  %-45s %.2f s (%d shares told)\n", name, Seconds(t0), told);
        failures += counted ? 0 : 1;
    };
    recount("count the missing values again", false, true);
    recount("count them again (file read before)", false, false);
    recount("set the validation set aside, count again", true, false);
    struct Deletion {
        const char* Name;
        const std::string* File;
        long Type;
    };
    const Deletion deletions[] = {
        {"delete 3 records, no missing values", &plain, datalib::normalization::kNone},
        {"delete 3 records, missing values counted", &gaps, datalib::normalization::kNone},
        {"delete 3 records, standardised, no missing", &plain, datalib::normalization::kStandardize},
        {"delete 3 records, standardised, counted", &gaps, datalib::normalization::kStandardize},
    };
    for (const Deletion& d : deletions) {
        CopyRun(*d.File, path);
        std::int64_t deleted = 0;
        t0 = Clock::now();
        const long result = datalib::DeleteRecordsEx(path, {1, 2, total}, d.Type, false, 0, 1, deleted);
        std::printf("  %-45s %.2f s (result %ld)\n", d.Name, Seconds(t0), result);
        datalib::SettleWorkFiles();
        failures += result != datalib::kSuccess;
    }
    for (const std::string& file : {path, plain, gaps})
        std::filesystem::remove(file);
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const int records = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int columns = argc > 2 ? std::atoi(argv[2]) : 20;
    const std::filesystem::path folder =
        argc > 3 ? std::filesystem::path(argv[3]) : std::filesystem::temp_directory_path() / "mrvn-bench-dataprep";
    const std::string which = argc > 4 ? argv[4] : "all";
    if (which != "all" && which != "partition" && which != "normalise" && which != "cancel" && which != "missing") {
        std::fprintf(stderr, "which: all, partition, normalise, cancel or missing\n");
        return 2;
    }
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "bench-run.gep").string();
    std::filesystem::remove(path);

    std::printf("run file: %d records x %d columns\n", records, columns);
    auto t0 = Clock::now();
    MakeRun(path, records, columns);
    std::printf("  made the file in %.2f s (%.1f MB on disk)\n", Seconds(t0), std::filesystem::file_size(path) / 1e6);
    if (which == "missing")
        return MissingCounts(path, records, columns);
    if (which == "cancel") {
        std::vector<int> afterMs;
        for (int a = 5; a < argc; ++a)
            afterMs.push_back(std::atoi(argv[a]));
        if (afterMs.empty())
            afterMs = {500, 2000, 4000};
        return Cancels(path, records, afterMs);
    }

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
