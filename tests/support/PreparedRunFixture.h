/*
 * Builds a run file from a fixed table of eight records and opens it from a temporary folder. The
 * records feed both the prepared matrices, where a missing x becomes 0, and the OriginalData rows,
 * where it stays NULL. The counts and ranges in the SQL literals are written by hand, so a change
 * to the records has to be carried through to them. The file is written and its connection closed
 * before the run is opened.
 */
#pragma once
// A small run file with what data preparation works on: a classification
// run of three columns, x (numeric, one record missing "?"), colour
// (categorical: red 1, green 2, blue 3) and the response y (0/1); records
// 1-6 train and 7-8 validate. OriginalData keeps the missing cell as NULL.
//
//   record  x     colour  y
//   1       1.0   red     0
//   2       2.0   green   1
//   3       ?     blue    0    (x replaced by 0 at import)
//   4       4.0   red     1
//   5       5.0   green   0
//   6       6.0   red     1
//   7       7.0   blue    1
//   8       8.0   green   0

#include "platform/core/RunFiles.h"
#include "platform/core/runfile/RunFileData.h"
#include "platform/core/runfile/RunFileSchema.h"
#include "platform/core/runfile/RunFileWriter.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/core/runfile/keys/General.h"
#include "platform/core/runfile/SqliteDb.h"
#include "support/TempDir.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace prepfixture {

struct Record {
    std::optional<double> X;
    double Colour;
    double Y;
};

inline const std::vector<Record>& Records()
{
    static const std::vector<Record> records = {
        {1.0, 1, 0}, {2.0, 2, 1}, {std::nullopt, 3, 0}, {4.0, 1, 1}, {5.0, 2, 0}, {6.0, 1, 1}, {7.0, 3, 1}, {8.0, 2, 0},
    };
    return records;
}

// Takes the half-open range [from, to) of zero-based record indices, with from no greater than to.
// Row ids count from 1 over the whole table, so Matrix(6, 8) gives two rows with ids 7 and 8.
inline runfile::DataMatrix Matrix(std::size_t from, std::size_t to)
{
    runfile::DataMatrix m;
    m.Rows = static_cast<int>(to - from);
    m.Columns = 3;
    m.Values.resize(static_cast<std::size_t>(m.Rows) * 3);
    for (std::size_t i = from; i < to; ++i) {
        const int r = static_cast<int>(i - from);
        m.Column(0)[r] = Records()[i].X.value_or(0.0);
        m.Column(1)[r] = Records()[i].Colour;
        m.Column(2)[r] = Records()[i].Y;
        m.RowIds.push_back(static_cast<std::int64_t>(i) + 1);
    }
    m.Labels = {"x", "colour", "y"};
    return m;
}

// Writes the run file; `category` is the problem category.
inline void WritePreparedRun(const std::string& path, long category = 1)
{
    using namespace runfile;
    CreateEmptyRunFile(path, "Prepared", "");
    SqliteDb db(path, SqliteDb::Mode::ReadWrite);
    SqliteTransaction t(db);
    namespace keys = runfile::keys;
    // Splits a key at its first '#': "A#B" gives "A" and "B". A key without '#' would give its
    // whole text twice, because npos + 1 wraps to 0.
    const auto entry = [](const char* key, ParamValue value) {
        const std::string k = key;
        return ParamEntry{k.substr(0, k.find('#')), k.substr(k.find('#') + 1), std::move(value)};
    };
    // The sample counts 6 and 2 have to match the ranges given to Matrix below.
    writer::WriteParameters(db, {
                                    entry(keys::kProblemCategory, ParamValue::FromLong(category)),
                                    entry(keys::kGenes, ParamValue::FromLong(2)),
                                    entry(keys::kHead, ParamValue::FromLong(3)),
                                    entry(keys::kTrainSamples, ParamValue::FromLong(6)),
                                    entry(keys::kTestSamples, ParamValue::FromLong(2)),
                                    entry(keys::kTrainRowSelection, ParamValue::FromLong(0)),
                                    entry(keys::kTestRowSelection, ParamValue::FromLong(0)),
                                    entry(keys::kUseTestSet, ParamValue::FromLong(1)),
                                    entry(keys::kNormalizationType, ParamValue::FromLong(0)),
                                    entry(keys::kNormalizationNewMinValue, ParamValue::FromDouble(0)),
                                    entry(keys::kNormalizationNewMaxValue, ParamValue::FromDouble(1)),
                                });
    writer::WriteData(db, DataTable::Training, Matrix(0, 6));
    writer::WriteData(db, DataTable::Testing, Matrix(6, 8));
    CreateDataTable(db, DataTable::OriginalData, 3);
    auto original = db.Prepare("INSERT INTO OriginalData (d0, d1, d2, row) VALUES (?, ?, ?, ?)");
    for (std::size_t i = 0; i < Records().size(); ++i) {
        // One prepared statement serves all records, so it is reset before the next values are
        // bound.
        original.Reset();
        if (Records()[i].X)
            original.Bind(1, *Records()[i].X);
        else
            original.BindNull(1);
        // The row number equals the id Matrix gives the same record, which ties the original row
        // to its prepared one.
        original.Bind(2, Records()[i].Colour).Bind(3, Records()[i].Y).Bind(4, static_cast<std::int64_t>(i) + 1).Run();
    }
    // Both ends count: 1 to 6 is six records, 7 to 8 is two.
    db.Exec("INSERT INTO OriginalDataMetaData (SetId, StartAt, EndAt, Records) VALUES (1, 1, 6, 6), (2, 7, 8, 2)");
    db.Exec("INSERT INTO DataSetColumn (ColumnIndex, Name, OriginalLabel, IsNominal, Categories, MissingCount, "
            "IsResponse) VALUES (0, 'd0', 'x', 0, NULL, 1, 0), (1, 'd1', 'colour', 1, 3, 0, 0), "
            "(2, 'd2', 'y', 0, 2, 0, 1)");
    // The counts run over all eight records, training and validation together: red is records 1, 4
    // and 6, hence 3, while blue is 3 and 7, hence 2.
    db.Exec("INSERT INTO DataSetColumnCategories (Name, NominalValue, NumericValue, CategoryCount) VALUES "
            "('d1', 'red', 1, 3), ('d1', 'green', 2, 3), ('d1', 'blue', 3, 2), ('d2', '0', 0, 4), ('d2', '1', 1, 4)");
    db.Exec("INSERT INTO MissingMappings (ColumnIndex, MissingCount, OriginalValue, Replacement, ReplacementType) "
            "VALUES (0, 1, '?', 0, 0)");
    db.Exec("INSERT INTO ResponseEncoding (PositiveClass, OriginalPositiveValue, OriginalNegativeValue, "
            "NewPositiveValue, NewNegativeValue) VALUES ('1', 1, 0, 1, 0)");
    t.Commit();
}

// The run file written and opened as the workbench opens it.
class PreparedRun {
public:
    explicit PreparedRun(long category = 1)
    {
        const std::string path = m_dir.File("Prepared.gep");
        WritePreparedRun(path, category);
        std::filesystem::create_directories(m_dir.Path() / "work");
        core::RunFiles::OpenOptions options;
        options.TempFolder = QString::fromStdString((m_dir.Path() / "work").string());
        Run = core::RunFiles::OpenRunFile(QString::fromStdString(path), options);
    }
    // Members are destroyed in reverse order of declaration, so m_dir would go before Run.
    // Resetting Run first lets go of the run while its folder still exists; a test holding its own
    // copy of the pointer keeps the run alive past this.
    ~PreparedRun() { Run.reset(); }
    std::string UserPath() const { return m_dir.File("Prepared.gep"); }

    std::shared_ptr<core::Run> Run;

private:
    TempDir m_dir;
};

} // namespace prepfixture
