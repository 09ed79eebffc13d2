/*
 * Stands in for an old run database held in memory, so that code written against IJetReader can be
 * tested without a database file. OldRun fills the reader's public table map with a small run, and
 * reads then answer from that map alone. Stored queries arrive as plain text through RunSelect,
 * which resolves them against the same map and logs them. Tables come back by value, so a caller
 * can change what it received without touching the fixture.
 */
#pragma once
#include "interfaces/MrvnError.h"
#include "platform/core/RunFixture.h"
#include "platform/core/runfile/RunFileReader.h"
#include "platform/oldruns/JetReader.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace oldfixture {

using oldruns::JetTable;
using Row = std::vector<std::optional<std::string>>;

// An old run database in memory: tables by name, and stored queries that
// read one of them.
class FakeJetReader final : public oldruns::IJetReader {
public:
    std::map<std::string, JetTable> Tables;
    // Holds the queries in call order, refused ones included, because RunSelect records the text
    // before checking it.
    std::vector<std::string> QueriesRun;

    bool HasTable(const std::string& name) override { return Tables.count(name) > 0; }
    JetTable ReadTable(const std::string& name) override
    {
        // The check comes first because operator[] below would otherwise add an empty table under
        // the missing name, and HasTable would then report it as present.
        if (!HasTable(name))
            throw MrvnError(42002, "FakeJetReader", "no table " + name);
        return Tables[name];
    }
    JetTable RunSelect(const std::string& query) override
    {
        QueriesRun.push_back(query);
        // "SELECT * FROM t" or "SELECT c FROM t": one table, all columns or one.
        const std::string select = "SELECT ";
        const std::string from = " FROM ";
        const std::size_t at = query.find(from);
        // The npos test must precede the substr, since npos plus an offset wraps round to a small
        // valid position. Everything after " FROM " is taken as the table name, so a query with a
        // WHERE clause is refused as an unknown table.
        if (!oldruns::IsSingleSelect(query) || query.rfind(select, 0) != 0 || at == std::string::npos
            || !HasTable(query.substr(at + from.size())))
            throw MrvnError(42002, "FakeJetReader", "not a plain select");
        const JetTable& table = Tables[query.substr(at + from.size())];
        // For "SELECT * FROM TrainData" the keyword takes 7 characters and " FROM " is found at 8,
        // which leaves one character, "*".
        const std::string columns = query.substr(select.size(), at - select.size());
        if (columns == "*")
            return table;
        const int column = table.Column(columns);
        if (column < 0)
            throw MrvnError(42002, "FakeJetReader", "no column " + columns);
        JetTable one{{table.Columns[static_cast<std::size_t>(column)]}, {}};
        // Null cells are carried over as null. The index is unchecked, so every row needs a cell
        // for each column of its table.
        for (const auto& row : table.Rows)
            one.Rows.push_back({row[static_cast<std::size_t>(column)]});
        return one;
    }
};

inline std::string Items(long index) { return runfile::FormatChromosome(fixture::MakeModel(index, 0).Chromosome); }

// A classification run of the previous generation: 6 training records, two
// models stored out of Id order, labels with apostrophes.
inline FakeJetReader OldRun()
{
    FakeJetReader old;
    // The row for column 1 is stored before the one for column 0, so labels have to be placed by
    // their "column" value and not by row position.
    old.Tables["DataSetLabels"] = {
        {"Id", "setid", "column", "label"},
        {Row{"2", "1", "1", "b's"}, Row{"1", "1", "0", fixture::kHostileLabel}, Row{"3", "1", "2", "class"}}};
    // Only the first query can run: RunSelect throws on the DELETE, and the third entry has a null
    // query.
    old.Tables["DataSets"] = {{"Id", "name", "query"},
                              {Row{"1", "Training", "SELECT * FROM TrainData"},
                               Row{"2", "Testing", "DELETE FROM TrainData"}, Row{"3", "dsTimeSeries", std::nullopt}}};
    old.Tables["TrainData"] = {{"x", "y", "c"},
                               {Row{"1", "-1", "0"}, Row{"2", "0.5", "1"}, Row{"3", "8", "1"}, Row{"4", "2", "0"},
                                Row{"5", "2", "1"}, Row{"6", "3", "1"}}};
    old.Tables["TemplateInfo"] = {{"name", "description", "version"}, {Row{"Old run", "made long ago", "3.0"}}};
    // The apostrophe in the second definition would end an SQL literal early if the text were
    // pasted in unescaped.
    old.Tables["FunctionSet"] = {
        {"Id", "index", "type", "name", "arity", "selected", "editable", "shortdef", "symbol", "weight", "itemtype",
         "paramlst", "definition"},
        {Row{"1", "1", "FF", "Addition", "2", "1", "0", "x+y", "+", "1", "0", "", "x + y"},
         Row{"2", "2", "FF", "Multiplication", "2", "1", "0", "x*y", "*", "1", "0", "", "it's x * y"}}};
    // The value sits in one of the three value columns while the others hold the fillers -1 or
    // "--". Threshold is written with a decimal comma, and train_Samples agrees with the six rows
    // of TrainData.
    old.Tables["RunParameters"] = {{"Id", "namespace", "element", "valtype", "intvalue", "floatvalue", "longtextvalue"},
                                   {Row{"1", "set_gen", "ProblemCategory", "3", "1", "-1", "--"},
                                    Row{"2", "set_gen", "Genes", "3", "2", "-1", "--"},
                                    Row{"3", "set_gen", "Head", "3", "2", "-1", "--"},
                                    Row{"4", "set_gen", "LinkingFunction", "3", "43", "-1", "--"},
                                    Row{"5", "set_ff", "ErrorType", "2", "23", "-1", "--"},
                                    Row{"6", "data", "train_Samples", "3", "6", "-1", "--"},
                                    Row{"7", "run_status", "BestOfRunTrainMaxFit", "3", "900", "-1", "--"},
                                    Row{"8", "run_status", "rtData", "8", "-1", "-1", "lots"},
                                    Row{"9", "set_gen", "ACIEnabled", "11", "-1", "-1", "1"},
                                    Row{"10", "set_ff", "Threshold", "5", "-1", "0,25", "--"},
                                    Row{"11", "set_gen", "NotInTemplate", "3", "5", "-1", "--"},
                                    Row{"12", "run_gen", "Comments", "8", "-1", "-1", "it's old"}}};
    old.Tables["Models"] = {{"Id", "index", "Selected", "Tested", "Generation", "RndConstPerGene", "Items",
                             "testfitness", "testmaxfitness", "testrsquare", "trainfitness", "trainmaxfitness",
                             "trainrsquare"},
                            {Row{"2", "2", "1", "1", "20", "0", Items(2), "1", "1000", "0.1", "900", "1000", "0.5"},
                             Row{"1", "1", "0", "1", "10", "0", Items(1), "1", "1000", "0.1", "800", "1000", "0.4"}}};
    // Present but without rows, so ReadTable returns the column names instead of throwing; both
    // models have RndConstPerGene 0 to match.
    old.Tables["ModelRndConsts"] = {{"Id", "ModelId", "index", "gene", "character", "value"}, {}};
    return old;
}

} // namespace oldfixture
