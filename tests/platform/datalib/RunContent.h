#pragma once
// What a run file holds, read as SQL reads it: for comparing a run before
// and after an operation whatever pages its records are stored in.

#include "platform/core/Run.h"
#include "platform/core/RunFiles.h"
#include "platform/core/runfile/SqliteDb.h"

#include <QString>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace datalibtest {

// What a run file holds, whatever order its rows are stored in: per table
// (and index) its definition, its row count and a sum of its rows' hashes.
inline std::string Content(const std::string& path)
{
    runfile::SqliteDb db(path, runfile::SqliteDb::Mode::ReadOnly);
    std::string problem;
    EXPECT_TRUE(db.QuickCheck(problem)) << problem;
    std::vector<std::pair<std::string, std::string>> tables;
    auto list = db.Prepare("SELECT name, type, sql FROM sqlite_master ORDER BY name");
    std::string content;
    while (list.Step()) {
        content += list.GetText(1) + " " + list.GetText(0) + ": " + (list.IsNull(2) ? "" : list.GetText(2)) + "\n";
        if (list.GetText(1) == "table")
            tables.emplace_back(list.GetText(0), "");
    }
    for (const auto& [name, unused] : tables) {
        auto rows = db.Prepare("SELECT * FROM " + runfile::QuoteIdentifier(name));
        std::uint64_t count = 0, sum = 0;
        std::string row;
        while (rows.Step()) {
            row.clear();
            for (int c = 0; c < rows.ColumnCount(); ++c) {
                row += std::to_string(rows.ColumnType(c)) + ":";
                if (rows.ColumnType(c) == 2) {
                    const double v = rows.GetDouble(c);
                    row.append(reinterpret_cast<const char*>(&v), sizeof v);
                } else if (!rows.IsNull(c)) {
                    row += rows.GetText(c);
                }
                row += '|';
            }
            ++count;
            sum += std::hash<std::string>{}(row);
        }
        content += name + " rows " + std::to_string(count) + " sum " + std::to_string(sum) + "\n";
    }
    return content;
}

// Opens the file as the program opens a run (a working copy of it, loaded)
// and gives what the working copy holds.
inline std::string OpenedContent(const std::string& path)
{
    try {
        const auto run = core::RunFiles::OpenRunFile(QString::fromStdString(path));
        return Content(run->Path().toStdString());
    } catch (const std::exception& e) {
        ADD_FAILURE() << "the run did not open: " << e.what();
    }
    return {};
}

} // namespace datalibtest
