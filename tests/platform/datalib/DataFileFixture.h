#pragma once
// A small run file on disk for the data-library tests, and ways to read it
// back and to tell whether it changed at all.

#include "platform/core/runfile/RunFileData.h"
#include "platform/core/runfile/RunFileReader.h"
#include "platform/core/runfile/RunFileSchema.h"
#include "platform/core/runfile/RunFileWriter.h"
#include "platform/core/runfile/SqliteDb.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace datalibtest {

// Rows of records: inputs then the response; record ids from firstId.
inline runfile::DataMatrix Matrix(const std::vector<std::vector<double>>& rows, std::int64_t firstId)
{
    runfile::DataMatrix m;
    m.Rows = static_cast<int>(rows.size());
    m.Columns = rows.empty() ? 0 : static_cast<int>(rows[0].size());
    m.Values.resize(static_cast<std::size_t>(m.Rows) * m.Columns);
    for (int r = 0; r < m.Rows; ++r) {
        for (int c = 0; c < m.Columns; ++c)
            m.Column(c)[r] = rows[r][c];
        m.RowIds.push_back(firstId + r);
    }
    for (int c = 0; c < m.Columns; ++c)
        m.Labels.push_back(c + 1 == m.Columns ? "y" : "x" + std::to_string(c));
    return m;
}

class DataFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = std::filesystem::temp_directory_path()
                / ("mrvn-datalib-" + std::to_string(::getpid()) + "-"
                   + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        m_path = (m_dir / "run.gep").string();
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    // Writes a run file with the given sets (validation may be empty).
    void Make(const std::vector<std::vector<double>>& training, const std::vector<std::vector<double>>& validation = {})
    {
        runfile::CreateEmptyRunFile(m_path);
        runfile::SqliteDb db(m_path, runfile::SqliteDb::Mode::ReadWrite);
        runfile::SqliteTransaction t(db);
        runfile::writer::WriteData(db, runfile::DataTable::Training, Matrix(training, 1));
        if (!validation.empty())
            runfile::writer::WriteData(db, runfile::DataTable::Testing,
                                       Matrix(validation, static_cast<std::int64_t>(training.size()) + 1));
        t.Commit();
    }

    runfile::SqliteDb Open() { return runfile::SqliteDb(m_path, runfile::SqliteDb::Mode::ReadWrite); }

    std::string Bytes() const
    {
        std::ifstream in(m_path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Record ids of a data table in order; empty when it does not exist.
    std::vector<std::int64_t> Ids(const char* table)
    {
        auto db = Open();
        std::vector<std::int64_t> ids;
        if (!db.TableExists(table))
            return ids;
        auto s = db.Prepare(std::string("SELECT row FROM ") + table + " ORDER BY row");
        while (s.Step())
            ids.push_back(s.GetInt64(0));
        return ids;
    }

    // One column of a data table, in record order.
    std::vector<double> Column(const char* table, int column)
    {
        auto db = Open();
        std::vector<double> values;
        auto s = db.Prepare(std::string("SELECT d") + std::to_string(column) + " FROM " + table + " ORDER BY row");
        while (s.Step())
            values.push_back(s.GetDouble(0));
        return values;
    }

    // A whole-number run parameter; -999 when absent.
    long Param(const std::string& key)
    {
        const std::string section = key.substr(0, key.find('#')), name = key.substr(key.find('#') + 1);
        auto db = Open();
        auto s = db.Prepare("SELECT intvalue FROM RunParameters WHERE namespace = ? AND element = ?");
        s.Bind(1, section).Bind(2, name);
        return s.Step() ? static_cast<long>(s.GetInt64(0)) : -999;
    }

    std::filesystem::path m_dir;
    std::string m_path;
};

} // namespace datalibtest
