/*
 * Fills a new SQLite run file from an old Jet run database. ConvertOldRun opens the file, holds
 * one transaction over the whole conversion and calls the steps in turn: data sets, template
 * information, function set, run parameters, models. The steps read old tables through OldTable,
 * which sorts rows and checks cells, and data sets through their stored queries. Old values that
 * do not fit raise MrvnError through Fail, and ConvertOldRun turns that into the outcome's error
 * text. The new file must already hold the tables that the steps only empty, fill or update; the
 * data tables are created here.
 */
#include "platform/oldruns/RunConverter.h"

#include "interfaces/MrvnError.h"
#include "platform/core/runfile/RunFileData.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/core/runfile/keys/General.h"
#include "platform/core/runfile/keys/Older.h"
#include "platform/core/runfile/keys/Status.h"
#include "platform/core/runfile/SqliteDb.h"
#include "platform/oldruns/JetReader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <map>
#include <optional>

namespace oldruns {
namespace {

namespace keys = runfile::keys;
using runfile::QuoteIdentifier;
using runfile::SqliteDb;
using runfile::SqliteStatement;

constexpr const char* kSource = "RunConverter";
// What every converted run keeps going until: the stop value.
constexpr long kEvolveUntilStopValue = 3;

[[noreturn]] void Fail(const std::string& what) { throw MrvnError(42002, kSource, what); }

// Reads a whole cell as a number. A null, a blank text or one with anything left over after the
// number gives no value. "1,5" gives 1.5, but "1,234.5" gives nothing: it has a point, so its
// comma stays and stops the parse.
std::optional<double> ToDouble(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    std::string s = *text;
    s.erase(0, s.find_first_not_of(" \t"));
    s.erase(s.find_last_not_of(" \t") + 1);
    // The reader writes numbers with the decimal mark of the locale.
    if (s.find('.') == std::string::npos)
        std::replace(s.begin(), s.end(), ',', '.');
    if (s == "true" || s == "True" || s == "TRUE")
        return 1.0;
    if (s == "false" || s == "False" || s == "FALSE")
        return 0.0;
    double value = 0;
    // std::from_chars ignores the locale and expects a point, which is why a decimal comma is
    // replaced first.
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (s.empty() || error != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return value;
}

// A table of the old run with its columns looked up by name.
class OldTable {
public:
    OldTable(IJetReader& old, const std::string& name) : m_name(name)
    {
        if (!old.HasTable(name))
            Fail("The old run has no table " + name + ".");
        m_table = old.ReadTable(name);
        // Whole tables, ordered by their Id here rather than by the reader.
        const int id = m_table.Column("Id");
        // The sort is stable: rows whose Id is equal, null or not a number (the last two taken as
        // 0) keep the reader's order among themselves. A table without an Id column stays as read.
        if (id >= 0) {
            std::stable_sort(m_table.Rows.begin(), m_table.Rows.end(), [id](const auto& a, const auto& b) {
                const double x = ToDouble(a[id]).value_or(0), y = ToDouble(b[id]).value_or(0);
                return x < y;
            });
        }
    }

    std::size_t Size() const { return m_table.Rows.size(); }

    int Column(const std::string& column) const
    {
        const int c = m_table.Column(column);
        if (c < 0)
            Fail("The old run's table " + m_name + " has no column " + column + ": it is damaged.");
        return c;
    }

    // The reference points into m_table and lives no longer than this OldTable. The row must be
    // below Size(); only the column is checked against the length of the row.
    const std::optional<std::string>& Cell(std::size_t row, const std::string& column) const
    {
        const auto& cells = m_table.Rows[row];
        const std::size_t c = static_cast<std::size_t>(Column(column));
        if (c >= cells.size())
            Fail("The old run's table " + m_name + " is truncated in record " + std::to_string(row + 1) + ".");
        return cells[c];
    }

    std::string Text(std::size_t row, const std::string& column) const { return Cell(row, column).value_or(""); }

    // A null counts as 0, but a text that is not a number ends the conversion. The record number
    // in the message counts from 1 in the sorted order, which may differ from the order in the
    // file.
    double Number(std::size_t row, const std::string& column) const
    {
        const auto& cell = Cell(row, column);
        if (!cell)
            return 0;
        const auto value = ToDouble(cell);
        if (!value)
            Fail("The old run's table " + m_name + " holds \"" + *cell + "\" in record " + std::to_string(row + 1)
                 + ", column " + column + ", where a number belongs.");
        return *value;
    }

    // The fraction is cut off toward zero: 2.9 gives 2 and -2.9 gives -2.
    std::int64_t Integer(std::size_t row, const std::string& column) const
    {
        return static_cast<std::int64_t>(Number(row, column));
    }

private:
    std::string m_name;
    JetTable m_table;
};

// The match is exact, case included. An unknown name gives null, which ConvertDataSets treats as
// an error.
const char* DataTableFor(const std::string& dataSet)
{
    static const std::map<std::string, const char*> tables = {
        {"Training", "TrainingSet"},
        {"Testing", "TestingSet"},
        {"dsTimeSeriesTrainingSet", "TimeSeriesTrainingSet"},
        {"dsTimeSeries", "TimeSeries"},
        {"dsTimeSeriesTestingSet", "TimeSeriesTestingSet"},
    };
    const auto it = tables.find(dataSet);
    return it == tables.end() ? nullptr : it->second;
}

// Copies the labels, then runs the stored query of each data set and writes its rows to the table
// that DataTableFor names. A query that cannot be run only adds the set's name to SkippedDataSets;
// an unknown name, a record of the wrong length or a cell that is not a number ends the
// conversion.
void ConvertDataSets(IJetReader& old, SqliteDb& db, ConversionOutcome& outcome)
{
    const OldTable labels(old, "DataSetLabels");
    db.Exec("DELETE FROM DataSetLabels");
    {
        auto s = db.Prepare("INSERT INTO DataSetLabels (SetId, [column], label) VALUES (?, ?, ?)");
        for (std::size_t r = 0; r < labels.Size(); ++r) {
            s.Bind(1, labels.Integer(r, "setid")).Bind(2, labels.Integer(r, "column")).Bind(3, labels.Text(r, "label"));
            s.Run();
            s.Reset();
        }
    }
    const OldTable sets(old, "DataSets");
    for (std::size_t r = 0; r < sets.Size(); ++r) {
        const auto& query = sets.Cell(r, "query");
        // A data set without a stored query is passed over and not reported as skipped.
        if (!query)
            continue;
        const std::string name = sets.Text(r, "name");
        const char* table = DataTableFor(name);
        if (!table)
            Fail("The old run holds a data set named \"" + name + "\" that this version does not know.");
        JetTable data;
        // Only the read is inside the try, so errors found later in the data still end the
        // conversion. It also comes before the DROP below, so a skipped set leaves the new file's
        // tables as they were.
        try {
            data = old.RunSelect(*query);
        } catch (const MrvnError&) {
            outcome.SkippedDataSets.push_back(name);
            continue;
        }
        const std::size_t n = data.Columns.size();
        if (n == 0)
            Fail("The data set \"" + name + "\" of the old run has no columns.");
        // The Backup twin gets the same columns but no rows here. With two data columns the table
        // is made of d0 FLOAT, d1 FLOAT and row INTEGER PRIMARY KEY.
        for (const std::string& twin : {std::string(table), std::string(table) + "Backup"}) {
            db.Exec("DROP TABLE IF EXISTS " + QuoteIdentifier(twin));
            std::string create = "CREATE TABLE " + QuoteIdentifier(twin) + " (";
            for (std::size_t c = 0; c < n; ++c)
                create += "d" + std::to_string(c) + " FLOAT, ";
            db.Exec(create + "row INTEGER PRIMARY KEY)");
        }
        std::string insert = "INSERT INTO " + QuoteIdentifier(table) + " (";
        std::string values;
        for (std::size_t c = 0; c < n; ++c) {
            insert += "d" + std::to_string(c) + ", ";
            values += "?, ";
        }
        auto s = db.Prepare(insert + "row) VALUES (" + values + "?)");
        for (std::size_t row = 0; row < data.Rows.size(); ++row) {
            const auto& cells = data.Rows[row];
            if (cells.size() != n)
                Fail("The data set \"" + name + "\" of the old run is truncated in record " + std::to_string(row + 1)
                     + ".");
            for (std::size_t c = 0; c < n; ++c) {
                const int index = static_cast<int>(c) + 1;
                // A null cell stays a null in the data tables, unlike in OldTable::Number, which
                // turns it into 0.
                if (!cells[c]) {
                    s.BindNull(index);
                    continue;
                }
                const auto value = ToDouble(cells[c]);
                if (!value)
                    Fail("The data set \"" + name + "\" of the old run holds \"" + *cells[c] + "\" in record "
                         + std::to_string(row + 1) + ", column " + std::to_string(c + 1) + ", where a number belongs.");
                s.Bind(index, *value);
            }
            // Rows are numbered from 0 in the order the query returned them.
            s.Bind(static_cast<int>(n) + 1, static_cast<std::int64_t>(row)).Run();
            s.Reset();
        }
    }
}

void ConvertTemplateInfo(IJetReader& old, SqliteDb& db)
{
    const OldTable info(old, "TemplateInfo");
    db.Exec("DELETE FROM TemplateInfo");
    auto s = db.Prepare("INSERT INTO TemplateInfo (name, description, version) VALUES (?, ?, '4.0')");
    for (std::size_t r = 0; r < info.Size(); ++r) {
        s.Bind(1, info.Text(r, "name")).Bind(2, info.Text(r, "description")).Run();
        s.Reset();
    }
}

// Copies the functions row by row. Where natives is set and knows a function's index, its name and
// symbol replace the old ones; the other columns come from the old run in either case.
void ConvertFunctionSet(IJetReader& old, SqliteDb& db, const NativeFunctionLookup& natives)
{
    const OldTable functions(old, "FunctionSet");
    db.Exec("DELETE FROM FunctionSet");
    auto s =
        db.Prepare("INSERT INTO FunctionSet (idx, type, name, arity, selected, editable, shortdef, symbol, weight, "
                   "itemtype, paramlst, definition) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (std::size_t r = 0; r < functions.Size(); ++r) {
        const std::int64_t index = functions.Integer(r, "index");
        std::string name = functions.Text(r, "name");
        std::string symbol = functions.Text(r, "symbol");
        std::string nativeName, nativeSymbol;
        if (natives && natives(static_cast<long>(index), nativeName, nativeSymbol)) {
            name = nativeName;
            symbol = nativeSymbol;
        }
        s.Bind(1, index).Bind(2, functions.Text(r, "type")).Bind(3, name).Bind(4, functions.Integer(r, "arity"));
        s.Bind(5, functions.Integer(r, "selected")).Bind(6, functions.Integer(r, "editable"));
        s.Bind(7, functions.Text(r, "shortdef")).Bind(8, symbol).Bind(9, functions.Integer(r, "weight"));
        s.Bind(10, functions.Integer(r, "itemtype")).Bind(11, functions.Text(r, "paramlst"));
        s.Bind(12, functions.Text(r, "definition")).Run();
        s.Reset();
    }
}

bool Upper(const std::string& text, const std::string& upper)
{
    std::string u = text;
    std::transform(u.begin(), u.end(), u.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return u == upper;
}

// Overwrites the values of parameters the new file already has; an old parameter with no matching
// row there changes nothing. The copy must come first, since the adjustments after it read and
// replace the copied values.
void ConvertRunParameters(IJetReader& old, SqliteDb& db)
{
    const OldTable params(old, "RunParameters");
    const auto aci = runfile::SplitParamKey(keys::kACIEnabled).second;
    auto s = db.Prepare("UPDATE RunParameters SET valtype = ?, intvalue = ?, floatvalue = ?, longtextvalue = ? "
                        "WHERE namespace = ? AND element = ?");
    for (std::size_t r = 0; r < params.Size(); ++r) {
        const std::string element = params.Text(r, "element");
        if (Upper(element, keys::kOldRealTimeDataElement))
            continue;
        s.Bind(1, params.Integer(r, "valtype")).Bind(2, params.Integer(r, "intvalue"));
        s.Bind(3, params.Number(r, "floatvalue"));
        // This one element gets the text 0 whatever the old run stored; its other value columns
        // are copied as usual.
        s.Bind(4, element == aci ? std::string("0") : params.Text(r, "longtextvalue"));
        s.Bind(5, params.Text(r, "namespace")).Bind(6, element).Run();
        s.Reset();
    }
    // The linking functions of old runs under their current numbers.
    const auto linking = runfile::SplitParamKey(keys::kLinkingFunction);
    static constexpr std::pair<int, int> kLinking[] = {{43, 0}, {45, 1}, {42, 2}, {47, 3}};
    // Matches none of the old numbers, so a missing parameter leads to no update.
    std::int64_t stored = -1;
    {
        auto q = db.Prepare("SELECT intvalue FROM RunParameters WHERE namespace = ? AND element = ?");
        q.Bind(1, linking.first).Bind(2, linking.second);
        if (q.Step())
            stored = q.GetInt64(0);
    }
    // The stored number is read once and translated at most once: 45 becomes 1 and the loop ends.
    // A number outside the list stays as copied.
    for (const auto& [from, to] : kLinking) {
        if (stored == from) {
            db.Prepare("UPDATE RunParameters SET intvalue = ? WHERE namespace = ? AND element = ?")
                .Bind(1, to)
                .Bind(2, linking.first)
                .Bind(3, linking.second)
                .Run();
            break;
        }
    }
    const auto until = runfile::SplitParamKey(keys::kEvolveUntil);
    db.Prepare("UPDATE RunParameters SET intvalue = ? WHERE namespace = ? AND element = ?")
        .Bind(1, kEvolveUntilStopValue)
        .Bind(2, until.first)
        .Bind(3, until.second)
        .Run();
    // The stop value becomes the best training fitness reached, written in
    // the value column of the stop value's own type.
    const auto best = runfile::SplitParamKey(keys::kBestOfRunTrainMaxFit);
    std::int64_t bestFitness = 0;
    {
        auto q = db.Prepare("SELECT intvalue FROM RunParameters WHERE namespace = ? AND element = ?");
        q.Bind(1, best.first).Bind(2, best.second);
        // A missing or null best fitness counts as 0.
        if (q.Step() && !q.IsNull(0))
            bestFitness = q.GetInt64(0);
    }
    const auto stop = runfile::SplitParamKey(keys::kStopValue);
    // With valtype 5 the value goes to floatvalue, with another type to intvalue, and the other
    // column keeps what it had. A best fitness of 850 thus gives a floatvalue of 850 for type 5.
    // The parameters are numbered because ?1 is used twice with a single binding.
    db.Prepare("UPDATE RunParameters SET intvalue = CASE WHEN valtype = 5 THEN intvalue ELSE ?1 END, "
               "floatvalue = CASE WHEN valtype = 5 THEN ?1 ELSE floatvalue END WHERE namespace = ?2 AND element = ?3")
        .Bind(1, bestFitness)
        .Bind(2, stop.first)
        .Bind(3, stop.second)
        .Run();
}

// Reads the parameter from the old run, not from the converted table, and loads the whole table at
// each call. Gives 0 when there is no such parameter, otherwise the first match in sorted order.
std::int64_t OldParam(IJetReader& old, const char* key)
{
    const OldTable params(old, "RunParameters");
    const auto [ns, element] = runfile::SplitParamKey(key);
    for (std::size_t r = 0; r < params.Size(); ++r)
        if (params.Text(r, "namespace") == ns && params.Text(r, "element") == element)
            return params.Integer(r, "intvalue");
    return 0;
}

// Replaces the models and their constants. Sizes, results and accuracies are not computed but
// filled with zeros: one size row per model and gene, one result row per model and training
// record. Two models with 3 genes and 100 records give 6 size rows and 200 result rows.
void ConvertModels(IJetReader& old, SqliteDb& db)
{
    const std::int64_t genes = OldParam(old, keys::kGenes);
    const std::int64_t samples = OldParam(old, keys::kTrainSamples);
    // Tested before anything is deleted here, because both numbers set how many rows the loops
    // below insert for each model.
    if (genes < 0 || genes > 1000 || samples < 0 || samples > 100000000)
        Fail("The old run is damaged: its numbers of genes and records are out of range.");
    const OldTable models(old, "Models");
    for (const char* table : {"Models", "ModelSizes", "ModelResults", "ModelStats"})
        db.Exec(std::string("DELETE FROM ") + table);
    auto model = db.Prepare("INSERT INTO Models (Id, ModelIndex, Selected, Tested, Generation, RndConstPerGene, Items) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?)");
    auto stats = db.Prepare("INSERT INTO ModelStats (ModelId, TestAccuracy, TestFitness, TestMaxFitness, TestRSquare, "
                            "TrainAccuracy, TrainFitness, TrainMaxFitness, TrainRSquare) "
                            "VALUES (?, 0.0, ?, ?, ?, 0.0, ?, ?, ?)");
    auto size = db.Prepare("INSERT INTO ModelSizes (ModelId, Gene, Size) VALUES (?, ?, 0)");
    auto result = db.Prepare("INSERT INTO ModelResults (ModelId, Value) VALUES (?, 0.0)");
    for (std::size_t r = 0; r < models.Size(); ++r) {
        const std::int64_t id = models.Integer(r, "Id");
        model.Bind(1, id).Bind(2, models.Integer(r, "index")).Bind(3, models.Integer(r, "Selected"));
        model.Bind(4, models.Integer(r, "Tested")).Bind(5, models.Integer(r, "Generation"));
        model.Bind(6, models.Integer(r, "RndConstPerGene")).Bind(7, models.Text(r, "Items")).Run();
        model.Reset();
        stats.Bind(1, id).Bind(2, models.Number(r, "testfitness")).Bind(3, models.Number(r, "testmaxfitness"));
        stats.Bind(4, models.Number(r, "testrsquare")).Bind(5, models.Number(r, "trainfitness"));
        stats.Bind(6, models.Number(r, "trainmaxfitness")).Bind(7, models.Number(r, "trainrsquare")).Run();
        stats.Reset();
        for (std::int64_t gene = 1; gene <= genes; ++gene) {
            size.Bind(1, id).Bind(2, gene).Run();
            size.Reset();
        }
        for (std::int64_t i = 0; i < samples; ++i) {
            result.Bind(1, id).Run();
            result.Reset();
        }
    }
    const OldTable constants(old, "ModelRndConsts");
    db.Exec("DELETE FROM ModelRndConsts");
    auto s = db.Prepare("INSERT INTO ModelRndConsts (ModelId, [index], [gene], [character], [value]) "
                        "VALUES (?, ?, ?, ?, ?)");
    for (std::size_t r = 0; r < constants.Size(); ++r) {
        s.Bind(1, constants.Integer(r, "ModelId")).Bind(2, constants.Integer(r, "index"));
        s.Bind(3, constants.Integer(r, "gene")).Bind(4, constants.Text(r, "character"));
        s.Bind(5, constants.Number(r, "value")).Run();
        s.Reset();
    }
}

} // namespace

// One transaction spans the steps, so Commit is reached only when each of them has finished.
// MrvnError and standard exceptions end up in the outcome instead of reaching the caller, and the
// names already in SkippedDataSets stay there even then.
ConversionOutcome ConvertOldRun(IJetReader& old, const std::string& newFile, const NativeFunctionLookup& natives)
{
    ConversionOutcome outcome;
    try {
        SqliteDb db(newFile, SqliteDb::Mode::ReadWrite);
        runfile::SqliteTransaction transaction(db);
        ConvertDataSets(old, db, outcome);
        // Skipped sets are tolerated as long as a training table exists afterwards. The test comes
        // before the other steps, so they do not run for nothing.
        if (!db.TableExists("TrainingSet")) {
            Fail(outcome.SkippedDataSets.empty()
                     ? std::string("The old run holds no training data.")
                     : "The training data of the old run could not be read: its stored query is not a plain "
                       "SELECT from one table.");
        }
        ConvertTemplateInfo(old, db);
        ConvertFunctionSet(old, db, natives);
        ConvertRunParameters(old, db);
        ConvertModels(old, db);
        transaction.Commit();
        // Set after Commit, so a commit that throws is reported as an error.
        outcome.Ok = true;
    } catch (const MrvnError& e) {
        outcome.Ok = false;
        outcome.Error = e.Description();
    } catch (const std::exception& e) {
        outcome.Ok = false;
        outcome.Error = e.what();
    }
    return outcome;
}

} // namespace oldruns
