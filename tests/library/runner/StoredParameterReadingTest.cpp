// A stored run parameter reads the same through every road: the engine's
// reader of the run file, the run's store, the panels' reader, and a Save As
// writes back what the file held for every parameter nobody changed.
#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "interfaces/IRunParameters.h"
#include "library/foundation/RunHelper.h"
#include "platform/core/Run.h"
#include "platform/core/RunFiles.h"
#include "platform/core/RunFixture.h"
#include "platform/core/runfile/RunFileReader.h"
#include "platform/core/runfile/SqliteDb.h"
#include "platform/core/runfile/keys/General.h"
#include "tests/support/MadeUpKey.h"

namespace {

using foundation::RunHelper;
constexpr long kMissing = IRunParameters::kMissingLong;

struct StoredCase {
    const char* Name;
    // The row's value columns as SQL literals: valtype, intvalue,
    // floatvalue, longtextvalue.
    const char* Columns;
    std::optional<std::int64_t> Whole; // the whole number every road reads; none: no whole number
    std::optional<double> Number;      // the number the engine reads; none: no number
};

const StoredCase kCases[] = {
    // A Boolean in each column the row has, beside the fillers of the others.
    {"BooleanTextOne", "11, -1, -1.0, '1'", 1, 1.0},
    {"BooleanTextMinusOne", "11, -1, -1.0, '-1'", 1, 1.0},
    {"BooleanTextTrue", "11, -1, -1.0, 'True'", 1, 1.0},
    {"BooleanTextFalse", "11, -1, -1.0, 'false'", 0, 0.0},
    {"BooleanTextZero", "11, -1, -1.0, '0'", 0, 0.0},
    {"BooleanInTheWholeNumberColumn", "11, 1, -1.0, '--'", 1, 1.0},
    {"BooleanFalseInTheWholeNumberColumn", "11, 0, -1.0, '--'", 0, 0.0},
    {"BooleanInTheNumberColumn", "11, -1, 1.0, '--'", 1, 1.0},
    {"BooleanFalseInTheNumberColumn", "11, -1, 0.0, '--'", 0, 0.0},
    // Whole numbers at their own width, at the 32- and 64-bit edges.
    {"Long1e15", "3, 1000000000000000, -1.0, '--'", 1000000000000000LL, 1e15},
    {"LongLargest32Bit", "3, 2147483647, -1.0, '--'", 2147483647LL, 2147483647.0},
    {"LongJustBeyond32Bits", "3, 2147483648, -1.0, '--'", 2147483648LL, 2147483648.0},
    {"LongJustBelow32Bits", "3, -2147483649, -1.0, '--'", -2147483649LL, -2147483649.0},
    {"LongLargest64Bit", "3, 9223372036854775807, -1.0, '--'", std::numeric_limits<std::int64_t>::max(),
     9223372036854775807.0},
    {"LongSmallest64Bit", "3, -9223372036854775808, -1.0, '--'", std::numeric_limits<std::int64_t>::min(),
     -9223372036854775808.0},
    {"IntegerWhole", "2, 17, -1.0, '--'", 17, 17.0},
    // A fraction is no whole number, whichever column holds it: 1.5 is
    // neither 1 nor 2.
    {"FractionInTheWholeNumberColumn", "3, 1.5, -1.0, '--'", std::nullopt, 1.5},
    {"DoubleFraction", "5, -1, 1.5, '--'", std::nullopt, 1.5},
    {"DoubleHalfToEvenOnceRoundedDown", "5, -1, 2.5, '--'", std::nullopt, 2.5},
    {"TextFraction", "8, -1, -1.0, '1.5'", std::nullopt, 1.5},
    {"DoubleWhole", "5, -1, 3.0, '--'", 3, 3.0},
    {"DoubleMinusZero", "5, -1, -0.0, '--'", 0, -0.0},
    {"DoubleBeyond64Bits", "5, -1, 1e20, '--'", std::nullopt, 1e20},
    {"WholeNumberColumnBeyond64Bits", "3, 1e20, -1.0, '--'", std::nullopt, 1e20},
    {"TextWhole", "8, -1, -1.0, '42'", 42, 42.0},
    // Text that is no number.
    {"TextNoNumber", "8, -1, -1.0, 'abc'", std::nullopt, std::nullopt},
    {"TextInTheWholeNumberColumn", "3, 'abc', -1.0, '--'", std::nullopt, std::nullopt},
};

class StoredParameterReading : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_path = m_dir.File("run.gep");
        fixture::WriteRunFile(m_path);
        runfile::SqliteDb db(m_path, runfile::SqliteDb::Mode::ReadWrite);
        for (const StoredCase& c : kCases)
            db.Exec(std::string("INSERT INTO RunParameters (namespace, element, valtype, vartype, intvalue, "
                                "floatvalue, longtextvalue) VALUES ('stored', '")
                    + c.Name + "', " + std::string(c.Columns).substr(0, std::string(c.Columns).find(','))
                    + ", " + c.Columns + ")");
        m_options.TempFolder = QString::fromStdString(m_dir.Path().string());
    }

    // Each row of RunParameters but its Id: the storage class and the text
    // of every cell.
    static std::vector<std::string> Rows(const std::string& path)
    {
        runfile::SqliteDb db(path, runfile::SqliteDb::Mode::ReadOnly);
        auto s = db.Prepare("SELECT namespace || '#' || element || ': ' || typeof(valtype) || ' ' || quote(valtype) "
                            "|| ', ' || typeof(intvalue) || ' ' || quote(intvalue) || ', ' || typeof(floatvalue) || "
                            "' ' || quote(floatvalue) || ', ' || typeof(longtextvalue) || ' ' || "
                            "quote(longtextvalue) FROM RunParameters ORDER BY namespace, element");
        std::vector<std::string> rows;
        while (s.Step())
            rows.push_back(s.GetText(0));
        return rows;
    }

    TempDir m_dir;
    std::string m_path;
    core::RunFiles::OpenOptions m_options;
};

TEST_F(StoredParameterReading, EveryRoadReadsTheSameValue)
{
    const auto engineParams = runfile::RunFileReader(m_path).ReadParameters();
    auto run = core::RunFiles::OpenRunFile(QString::fromStdString(m_path), m_options);
    ASSERT_TRUE(run);
    for (const StoredCase& c : kCases) {
        SCOPED_TRACE(c.Name);
        const std::string key = MadeUpKey("stored", c.Name);
        const QString qkey = QString::fromStdString(key);
        const long whole = c.Whole ? static_cast<long>(*c.Whole) : kMissing;
        // The engine's reader.
        EXPECT_EQ(runfile::GetParamLong(engineParams, key), whole);
        const double noNumber = -12345.0;
        const double number = runfile::GetParamDouble(engineParams, key, noNumber);
        if (c.Number) {
            EXPECT_EQ(number, *c.Number); // -0.0 and 0.0 alike: SQLite keeps no sign of a zero
        } else {
            EXPECT_EQ(number, noNumber);
        }
        // The run's store, and the panels' reader of a whole number, flag or code.
        EXPECT_EQ(run->Parameters()->GetParamLong(qkey), whole);
        EXPECT_EQ(RunHelper::GetParamLong(qkey, run.get()), whole);
        EXPECT_EQ(RunHelper::GetParamWhole(qkey, run.get(), -7), c.Whole ? whole : -7);
        // What the panels show of a number: its own value, not a cut one.
        const QVariant shown = RunHelper::GetParam(qkey, run.get());
        if (c.Number && c.Columns[0] != '1') { // Booleans show as Booleans
            bool ok = false;
            EXPECT_EQ(shown.toDouble(&ok), *c.Number) << shown.toString().toStdString();
            EXPECT_TRUE(ok);
        }
    }
}

TEST_F(StoredParameterReading, SaveAsWritesBackWhatTheFileHeld)
{
    const std::vector<std::string> before = Rows(m_path);
    auto run = core::RunFiles::OpenRunFile(QString::fromStdString(m_path), m_options);
    ASSERT_TRUE(run);
    // One parameter is changed, so that the save writes the parameters; a
    // value stored again as it was changes nothing.
    RunHelper::SetParam(QString::fromLatin1(runfile::keys::kGenes), 4, run.get());
    for (const StoredCase& c : kCases) {
        const QString key = QString::fromStdString(MadeUpKey("stored", c.Name));
        RunHelper::SetParam(key, RunHelper::GetParam(key, run.get()), run.get());
    }
    const std::string target = m_dir.File("saved as.gep");
    core::RunFiles::SaveRunAs(*run, QString::fromStdString(target));
    const std::vector<std::string> after = Rows(target);
    // The save may add parameters of its own; every row the file held is
    // there as it was, but the one changed.
    const std::string genes = std::string(runfile::keys::kGenes) + ": ";
    for (const std::string& row : before) {
        SCOPED_TRACE(row);
        if (row.rfind(genes, 0) == 0) {
            EXPECT_NE(std::find(after.begin(), after.end(), genes + "integer 3, integer 4, real -1.0, text '--'"),
                      after.end());
            continue;
        }
        EXPECT_NE(std::find(after.begin(), after.end(), row), after.end());
    }
}

} // namespace
