#pragma once
// Run files of random data for the benchmarks that time the data paths, and
// the process's memory figures they print. A file is written row by row, so
// making it never holds the data in memory.
#include "platform/core/runfile/RunFileData.h"
#include "platform/core/runfile/RunFileSchema.h"
#include "platform/core/runfile/RunFileWriter.h"
#include "platform/core/runfile/SqliteDb.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace benchruns {

// A run parameter from its "section#name" key.
inline runfile::ParamEntry Param(const char* key, runfile::ParamValue value)
{
    const std::string k(key);
    const auto at = k.find('#');
    return {k.substr(0, at), k.substr(at + 1), std::move(value)};
}

// Appends `count` records with ids from `firstId` to a new data table of
// `columns` columns, the last being the response. Inputs are uniform in
// [-100, 100]; the response too, or with `responseClasses` > 0 one of the
// values 0 .. responseClasses - 1.
inline void WriteRandomTable(runfile::SqliteDb& db, runfile::DataTable table, int columns, int firstId, int count,
                             std::mt19937_64& rng, int responseClasses = 0)
{
    runfile::CreateDataTable(db, table, columns);
    std::string sql = std::string("INSERT INTO ") + runfile::DataTableName(table) + " VALUES (";
    for (int c = 0; c < columns; ++c)
        sql += "?, ";
    sql += "?)";
    auto s = db.Prepare(sql);
    std::uniform_real_distribution<double> value(-100.0, 100.0);
    std::uniform_int_distribution<int> response(0, responseClasses > 0 ? responseClasses - 1 : 0);
    for (int r = 0; r < count; ++r) {
        s.Reset();
        for (int c = 0; c + 1 < columns; ++c)
            s.Bind(c + 1, value(rng));
        s.Bind(columns, responseClasses > 0 ? static_cast<double>(response(rng)) : value(rng));
        s.Bind(columns + 1, firstId + r);
        s.Run();
    }
}

// Makes a run file at `path` with these parameters and a training table of
// `records` x `columns` random values (seed 42).
inline void MakeRandomRun(const std::string& path, int records, int columns,
                          const std::vector<runfile::ParamEntry>& parameters)
{
    runfile::CreateEmptyRunFile(path, "Bench", "");
    runfile::SqliteDb db(path, runfile::SqliteDb::Mode::ReadWrite);
    db.Exec("PRAGMA journal_mode = OFF");
    db.Exec("PRAGMA synchronous = OFF");
    runfile::SqliteTransaction t(db);
    runfile::writer::WriteParameters(db, parameters);
    std::mt19937_64 rng(42);
    WriteRandomTable(db, runfile::DataTable::Training, columns, 1, records, rng);
    t.Commit();
}

// A field of /proc/self/status in kB (VmRSS, VmHWM), or -1.
inline long StatusKb(const char* field)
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
inline void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

} // namespace benchruns
