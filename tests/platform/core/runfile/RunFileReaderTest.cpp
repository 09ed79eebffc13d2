/*
 * Writes run files with the writer functions and reads them back with RunFileReader, with raw SQL
 * in between where a test needs to see the stored columns or to plant a damaged cell. Parameters,
 * data tables, functions and models each make the round trip, and the rules for missing, duplicate
 * and text values are fixed along the way. The later tests turn to large tables, read on one
 * connection or in parts on threads, with questions that can stop a read and reports of its
 * progress. The threshold for reading in parts is static, so tests that change it set it to 0 at
 * their end.
 */
#include "platform/core/runfile/FitnessCatalogue.h"
#include "platform/core/runfile/ModelCodes.h"
#include "platform/core/runfile/RunFileReader.h"
#include "platform/core/runfile/RunFileWriter.h"
#include "platform/core/runfile/keys/Fitness.h"
#include "platform/core/runfile/keys/General.h"
#include "interfaces/MrvnError.h"
#include "support/AskEvery.h"
#include "support/TempDir.h"
#include "support/MadeUpKey.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>

namespace keys = runfile::keys;

using namespace runfile;

namespace {

// Gives each test an empty run file and one open read-write connection to it. The members are
// destroyed in reverse order, so the connection closes before its folder goes. Tests that read by
// path close m_db themselves first.
class RunFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_path = m_dir.File("run.gep");
        CreateEmptyRunFile(m_path);
        m_db.Open(m_path, SqliteDb::Mode::ReadWrite);
    }

    TempDir m_dir;
    std::string m_path;
    SqliteDb m_db;
};

} // namespace

TEST_F(RunFileTest, ParametersKeepTheirTypesAndTheStoredColumns)
{
    // The two whole numbers differ in type, long and integer, and the type has to survive as well
    // as the value. The comment text carries both kinds of quotes and a statement, to show that it
    // is stored as text and not run.
    const std::vector<ParamEntry> params = {
        {"set_gen", "Genes", ParamValue::FromLong(3)},
        {"set_gen", "Head", ParamValue::FromLong(7, kParamInteger)},
        {"set_ff", "Threshold", ParamValue::FromDouble(0.5)},
        {"run_gen", "Comments", ParamValue::FromText("It's a \"test\"; DROP TABLE Models; --")},
        {"set_gen", "AppendToHistory", ParamValue::FromBool(true)},
    };
    writer::WriteParameters(m_db, params);

    // Looks at the raw columns, which the reader would hide: a bool is kept as the text 1, with -1
    // in the number columns it does not use.
    auto s = m_db.Prepare("SELECT valtype, vartype, intvalue, floatvalue, longtextvalue FROM RunParameters "
                          "WHERE element = 'AppendToHistory'");
    ASSERT_TRUE(s.Step());
    EXPECT_EQ(s.GetInt64(0), 11);
    EXPECT_EQ(s.GetInt64(1), 11);
    EXPECT_EQ(s.GetInt64(2), -1);
    EXPECT_DOUBLE_EQ(s.GetDouble(3), -1.0);
    EXPECT_EQ(s.GetText(4), "1");

    const auto read = RunFileReader(m_db).ReadParameters();
    EXPECT_EQ(read.at(keys::kGenes).Type, kParamLong);
    EXPECT_EQ(read.at(keys::kGenes).Int, 3);
    EXPECT_EQ(read.at(keys::kHead).Type, kParamInteger);
    EXPECT_DOUBLE_EQ(read.at(keys::kThreshold).Float, 0.5);
    EXPECT_EQ(read.at(keys::kComments).Text, "It's a \"test\"; DROP TABLE Models; --");
    EXPECT_TRUE(read.at(keys::kAppendToHistory).AsBool());
    EXPECT_TRUE(m_db.TableExists("Models"));
}

TEST(ParamValue, GetParamLongAnswersTheSentinelForMissingOrNonNumericValues)
{
    const std::map<std::string, ParamValue> params = {
        {MadeUpKey("a", "long"), ParamValue::FromLong(42)},
        {MadeUpKey("a", "double"), ParamValue::FromDouble(2.5)},
        {MadeUpKey("a", "double2"), ParamValue::FromDouble(3.5)},
        {MadeUpKey("a", "numtext"), ParamValue::FromText("17")},
        {MadeUpKey("a", "text"), ParamValue::FromText("abc")},
        {MadeUpKey("a", "empty"), ParamValue::FromText("")},
        {MadeUpKey("a", "bool"), ParamValue::FromBool(true)},
    };
    // Text that spells a whole number counts as one, so "17" gives 17, and true gives 1. Empty
    // text is not taken as 0; it answers the sentinel, the same as a key that is not there.
    const struct {
        std::string key;
        long expected;
    } cases[] = {
        {MadeUpKey("a", "long"), 42},
        // A fraction is no whole number: 2.5 is neither 2 nor 3.
        {MadeUpKey("a", "double"), kMissingLong},
        {MadeUpKey("a", "double2"), kMissingLong},
        {MadeUpKey("a", "numtext"), 17},
        {MadeUpKey("a", "text"), kMissingLong},
        {MadeUpKey("a", "empty"), kMissingLong},
        {MadeUpKey("a", "bool"), 1},
        {MadeUpKey("a", "missing"), kMissingLong},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetParamLong(params, c.key), c.expected) << c.key;
}

TEST_F(RunFileTest, WriteParameterUpdatesInPlaceWithoutDuplicates)
{
    writer::WriteParameter(m_db, {"data", "train_Samples", ParamValue::FromLong(10)});
    writer::WriteParameter(m_db, {"data", "train_Samples", ParamValue::FromLong(20)});
    // The rows are read as a list because a map by key would show one entry even if the second
    // write had added a row.
    const auto rows = RunFileReader(m_db).ReadParameterRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Value.Int, 20);
}

TEST_F(RunFileTest, DataTablesReadBackColumnMajorWithIdsAndHostileLabels)
{
    DataMatrix data;
    data.Rows = 3;
    data.Columns = 3;
    // One column after another: the value of column c in row r stands at c * Rows + r.
    data.Values = {1, 2, 3, /* d1 */ 10, 20, 30, /* y */ 0, 1, 0};
    data.RowIds = {5, 6, 7};
    data.Labels = {"it's", "say \"hi\"", "y); DROP TABLE TrainingSet; --"};
    writer::WriteData(m_db, DataTable::Training, data);

    RunFileReader reader(m_db);
    EXPECT_TRUE(reader.HasData(DataTable::Training));
    EXPECT_FALSE(reader.HasData(DataTable::Testing));
    const auto read = reader.ReadData(DataTable::Training);
    EXPECT_EQ(read.Rows, 3);
    EXPECT_EQ(read.Columns, 3);
    // The last column, y, is not counted as a terminal: 3 columns leave 2.
    EXPECT_EQ(read.TerminalCount(), 2);
    EXPECT_EQ(read.Values, data.Values);
    EXPECT_EQ(read.RowIds, data.RowIds);
    EXPECT_EQ(read.Labels, data.Labels);
    // Column first, then row, both from zero: 1 * 3 + 2 is index 5, which holds 30.
    EXPECT_DOUBLE_EQ(read.At(1, 2), 30);
}

// Both readers of a data table give each column a label: its set's own, or
// the training set's when its set has none (or it has no set), padded with
// empty names or cut to the columns; the records come in record order.
TEST_F(RunFileTest, DataTablesReadTheirSetsLabelsOneAColumnInRecordOrder)
{
    // The training set is written first because its labels a, b, y are what the cases without
    // labels of their own fall back on.
    DataMatrix training;
    training.Rows = 1;
    training.Columns = 3;
    training.Values = {1, 2, 3};
    training.Labels = {"a", "b", "y"};
    writer::WriteData(m_db, DataTable::Training, training);

    using Labels = std::vector<std::string>;
    const struct {
        DataTable Table;
        Labels Own;
        Labels Expected;
    } cases[] = {
        {DataTable::Testing, {"p", "q", "r"}, {"p", "q", "r"}},
        {DataTable::Testing, {}, {"a", "b", "y"}},
        {DataTable::Testing, {"p", "q"}, {"p", "q", ""}},
        {DataTable::Testing, {"p", "q", "r", "s"}, {"p", "q", "r"}},
        {DataTable::TimeSeriesTesting, {}, {"a", "b", "y"}},
        {DataTable::OriginalData, {"ignored"}, {"a", "b", "y"}}, // no set of its own
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(DataTableName(c.Table)) + " with " + std::to_string(c.Own.size()) + " labels");
        DataMatrix data;
        data.Rows = 3;
        data.Columns = 3;
        data.Values = {1, 2, 3, /* d1 */ 10, 20, 30, /* y */ 0, 1, 0};
        data.RowIds = {9, 3, 5};
        data.Labels = c.Own;
        // Testing is written by four of the cases. Dropping the table first keeps the rows of one
        // case from mixing with those of the next.
        writer::DropData(m_db, c.Table);
        writer::WriteData(m_db, c.Table, data);

        RunFileReader reader(m_db);
        const DataMatrix all = reader.ReadData(c.Table);
        EXPECT_EQ(all.Labels, c.Expected);
        EXPECT_EQ(all.RowIds, (std::vector<std::int64_t>{3, 5, 9}));
        // The ids 9, 3, 5 sort to 3, 5, 9, which takes the written rows in the order 1, 2, 0. Each
        // column is reordered the same way, so 1, 2, 3 becomes 2, 3, 1.
        EXPECT_EQ(all.Values, (std::vector<double>{2, 3, 1, 20, 30, 10, 1, 0, 0}));
        const DataMatrix first = reader.ReadFirstRecords(c.Table, 2);
        EXPECT_EQ(first.Labels, c.Expected);
        EXPECT_EQ(first.RowIds, (std::vector<std::int64_t>{3, 5}));
        // With two records the matrix is packed for two rows: 2, 3 then 20, 30 then 1, 0. Keeping
        // the stride of the full table would leave gaps between the columns.
        EXPECT_EQ(first.Values, (std::vector<double>{2, 3, 20, 30, 1, 0}));
    }
}

// A cell that holds no number fails either read with the record and column.
TEST_F(RunFileTest, DataTableCellsThatHoldNoNumberFailBothReadsWithTheirPlace)
{
    DataMatrix data;
    data.Rows = 3;
    data.Columns = 2;
    data.Values = {1, 2, 3, /* y */ 0, 1, 0};
    data.RowIds = {1, 2, 3};
    data.Labels = {"x", "y"};
    writer::WriteData(m_db, DataTable::Training, data);
    // SQLite can keep text in a column meant for numbers, so a reader cannot rely on the declared
    // type and has to check each cell.
    m_db.Exec("UPDATE TrainingSet SET d1 = 'oops' WHERE row = 2");
    RunFileReader reader(m_db);
    // The limit of 3 makes the partial read reach the damaged record 2, so both ways of reading
    // must give the same error text.
    const std::function<void()> reads[] = {
        [&] { reader.ReadData(DataTable::Training); },
        [&] { reader.ReadFirstRecords(DataTable::Training, 3); },
    };
    for (const auto& read : reads) {
        try {
            read();
            ADD_FAILURE() << "no error";
        } catch (const MrvnError& e) {
            EXPECT_EQ(e.Number(), 13);
            EXPECT_EQ(e.Description(),
                      "The table TrainingSet holds text in record 2, column d1 where a number belongs.");
        }
    }
    // The first record alone is read as it is.
    EXPECT_EQ(reader.ReadFirstRecords(DataTable::Training, 1).Values, (std::vector<double>{1, 0}));
}

TEST_F(RunFileTest, FunctionSetRoundTrip)
{
    // The rows are filled by position, so the order of the fields in FunctionRow matters: the
    // index comes first, the fifth value is Selected, the seventh ShortDef, the ninth Weight and
    // the last Definition. The second row has apostrophes in two of its texts, which must come
    // back unchanged.
    std::vector<FunctionRow> rows(2);
    rows[0] = {1, "FF", "Addition", 2, true, false, "x+y", "+", 3, 0, "", "x + y"};
    rows[1] = {2001, "UDF", "Static UDF1", 0, true, true, "it's", "UDF1", 1, 2, "()", "return d(0)*'2';"};
    writer::WriteFunctionSet(m_db, rows);
    const auto read = RunFileReader(m_db).ReadFunctionSet();
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].Index, 2001);
    EXPECT_EQ(read[1].Definition, "return d(0)*'2';");
    EXPECT_EQ(read[1].ShortDef, "it's");
    EXPECT_TRUE(read[0].Selected);
    EXPECT_EQ(read[0].Weight, 3);
}

TEST_F(RunFileTest, ModelsRoundTripEveryTableAndPickTheSelectedOneAsCurrent)
{
    std::vector<StoredModel> models(2);
    for (int i = 0; i < 2; ++i) {
        auto& m = models[i];
        m.Index = i + 1;
        m.Generation = 100 * (i + 1);
        m.RunIndex = 1;
        m.Genes = 2;
        m.Head = 3;
        m.GeneLength = 3 + 2 * 4;
        m.EngineKind = 2;
        m.ConstantsPerGene = 2;
        // Four codes are enough here, although 2 genes of length 11 would make 22: the list is
        // stored as it is given. It mixes a function, a variable, the constant terminal and a
        // constant's code.
        m.Chromosome = {1, -1, codes::kConstantTerminal, codes::ConstantCode(1)};
        m.Constants = {0.5, -1.25, 3.0, 4.0};
        m.Sizes = {3, 1};
        // The fitness differs by model, 900.5 and 901.5, so a row joined to the wrong model would
        // show.
        m.TrainFitness = 900.5 + i;
        m.TestRSquare = 0.75;
        m.TrainTP = 5;
        m.TestFN = 2;
        m.RoundingThreshold = 0.5;
        m.Slope = 1.5;
        m.TrainAverage = 2.25;
        m.TrainCalcErrors = 1;
        m.Results = {1.0, 2.0};
        m.Importances = {{0, 0.7, 0}, {1, 0.3, 0}};
    }
    models[0].Selected = true;
    writer::WriteModels(m_db, models);
    // WriteModels fills in the id of each model it is given; the other tests use that id to
    // address the model's rows.
    EXPECT_GT(models[0].Id, 0);

    RunFileReader reader(m_db);
    const auto read = reader.ReadModels();
    ASSERT_EQ(read.size(), 2u);
    const auto& m = read[1];
    EXPECT_EQ(m.Index, 2);
    EXPECT_EQ(m.Generation, 200);
    EXPECT_EQ(m.Chromosome, models[1].Chromosome);
    EXPECT_EQ(m.Constants, models[1].Constants);
    EXPECT_EQ(m.Sizes, models[1].Sizes);
    EXPECT_EQ(m.Genes, 2);
    EXPECT_EQ(m.Head, 3);
    EXPECT_EQ(m.EngineKind, 2);
    EXPECT_DOUBLE_EQ(m.TrainFitness, 901.5);
    EXPECT_DOUBLE_EQ(m.TestRSquare, 0.75);
    EXPECT_EQ(m.TrainTP, 5);
    EXPECT_EQ(m.TestFN, 2);
    EXPECT_DOUBLE_EQ(m.Slope, 1.5);
    EXPECT_DOUBLE_EQ(m.TrainAverage, 2.25);
    EXPECT_EQ(m.TrainCalcErrors, 1);
    EXPECT_EQ(m.Results, models[1].Results);
    ASSERT_EQ(m.Importances.size(), 2u);
    EXPECT_DOUBLE_EQ(m.Importances[0].Importance, 0.7);

    const auto current = reader.ReadCurrentModel();
    ASSERT_TRUE(current);
    // The first model is current because it is marked as selected. A reader that simply took the
    // latest model would answer 2.
    EXPECT_EQ(current->Index, 1);
    EXPECT_EQ(current->Constants, models[0].Constants);
}

// The outputs go in by many rows a statement, the model's id bound once a
// statement: every count, below, at and past one and two statements' rows,
// reads back whole and in order, each model's own, and the rows of each
// model follow one another in the table.
TEST_F(RunFileTest, ModelOutputsOfAnyCountReadBackInOrder)
{
    // The groups 997 to 999 and 1995 to 1997 stand around 998 and twice 998, where an error of one
    // in splitting the rows would lose or repeat an output. The zero checks that a model without
    // outputs reads back as empty.
    const std::size_t counts[] = {0, 1, 399, 400, 401, 997, 998, 999, 1203, 1995, 1996, 1997, 2500};
    std::vector<StoredModel> models(std::size(counts));
    for (std::size_t i = 0; i < models.size(); ++i) {
        auto& m = models[i];
        m.Index = static_cast<long>(i + 1);
        m.Genes = 1;
        m.Head = 1;
        m.GeneLength = 3;
        m.Chromosome = {1, -1, -1};
        m.Sizes = {3};
        // Each model's values start at its own multiple of 10000 and rise by a seventh. The
        // longest list adds less than 358, so the ranges do not overlap, and an output in the
        // wrong model or place cannot pass as the right one.
        for (std::size_t r = 0; r < counts[i]; ++r)
            m.Results.push_back(static_cast<double>(i) * 1e4 + static_cast<double>(r) / 7.0);
    }
    writer::WriteModels(m_db, models);
    const auto read = RunFileReader(m_db).ReadModels();
    ASSERT_EQ(read.size(), models.size());
    for (std::size_t i = 0; i < models.size(); ++i)
        EXPECT_EQ(read[i].Results, models[i].Results) << counts[i] << " outputs";
    // In the table itself: the rows in the order of their row ids are the
    // models' outputs one model after another.
    std::vector<std::pair<std::int64_t, double>> rows, expected;
    auto s = m_db.Prepare("SELECT ModelId, Value FROM ModelResults ORDER BY rowid");
    while (s.Step())
        rows.emplace_back(s.GetInt64(0), s.GetDouble(1));
    for (const auto& m : models)
        for (double v : m.Results)
            expected.emplace_back(m.Id, v);
    EXPECT_EQ(rows, expected);
}

// A model's outputs are a million rows on a large run: a stop asked while
// they are written ends the write there, and the transaction around it
// leaves the file's models as they were.
TEST_F(RunFileTest, AStopWhileAModelsOutputsAreWrittenEndsTheWrite)
{
    // The small model is written whole first, so there is something in the file for the stopped
    // write to leave untouched.
    std::vector<StoredModel> before(1);
    before[0].Index = 1;
    before[0].Results = {1.5, 2.5};
    writer::WriteModels(m_db, before);

    std::vector<StoredModel> models(1);
    models[0].Index = 1;
    models[0].Results.assign(20000, 0.25);
    testsupport::AskEvery often(50);
    // Yes to the question before the models and before the one model; no
    // from then on.
    int asked = 0;
    // The count rises before it is compared: calls one and two answer yes, the third answers no.
    const auto goOn = [&] { return ++asked <= 2; };
    {
        // Commit is reached only if the write returns. When it throws, the error is caught inside
        // this block and the transaction ends at the closing brace without a commit, which undoes
        // what was written so far.
        SqliteTransaction t(m_db);
        try {
            writer::WriteModels(m_db, models, {}, goOn);
            ADD_FAILURE() << "the write ended although it was stopped";
            t.Commit();
        } catch (const MrvnError& e) {
            EXPECT_EQ(e.Number(), writer::kWriteStopped) << e.what();
        }
    }
    // More than two questions prove that the stop came after the two at the start, during the
    // writing of the outputs.
    EXPECT_GT(asked, 2);
    const auto read = RunFileReader(m_db).ReadModels();
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].Results, before[0].Results);
}

TEST_F(RunFileTest, ModelsExt5ReaderTakesTheLastRowOfDuplicates)
{
    std::vector<StoredModel> models(1);
    models[0].Slope = 1;
    writer::WriteModels(m_db, models);
    // A second extras row for the same model that names only the slope. The reader must take this
    // later row whole: 7.5 replaces 1, and the threshold is null here whatever the first row
    // holds.
    m_db.Prepare("INSERT INTO ModelsExt5 (ModelId, Slope) VALUES (?, 7.5)").Bind(1, models[0].Id).Run();
    const auto m = RunFileReader(m_db).ReadModel(models[0].Id);
    ASSERT_TRUE(m);
    EXPECT_DOUBLE_EQ(m->Slope, 7.5);
    EXPECT_DOUBLE_EQ(m->RoundingThreshold, -999999); // null reads as "recalculate"
}

// Empty text is a chromosome without codes, not an error. One entry that is no number makes the
// whole text fail, so no shortened chromosome comes back.
TEST(Chromosome, TextRoundTripAndDamage)
{
    EXPECT_EQ(ParseChromosome("1,-2,-40000"), (std::vector<int>{1, -2, -40000}));
    EXPECT_EQ(ParseChromosome(""), std::vector<int>{});
    EXPECT_EQ(FormatChromosome({3, -1}), "3,-1");
    EXPECT_THROW(ParseChromosome("1,x,2"), MrvnError);
}

TEST(ModelCodes, GeneLengthsOfBothEngineKinds)
{
    // With a head of 7 the first kind has 7 + 8 = 15 places; the second has a further 8, which
    // makes 23.
    EXPECT_EQ(codes::GeneLength(0, 7, 2), 15);
    EXPECT_EQ(codes::GeneLength(2, 7, 2), 7 + 2 * 8);
    EXPECT_EQ(codes::VariableIndex(codes::VariableCode(4)), 4);
    EXPECT_EQ(codes::ConstantIndex(codes::ConstantCode(3)), 3);
    // Variables and constants share one list of ints in the chromosome, so a constant's code must
    // not pass for a variable.
    EXPECT_FALSE(codes::IsVariable(codes::kConstantTerminal));
    EXPECT_FALSE(codes::IsVariable(codes::ConstantCode(0)));
}

TEST(FitnessCatalogue, ParameterGroupsPerFitnessFunction)
{
    // All five answers are checked for each id, so a group that appears where it should not fails
    // as well as one that is lacking. Groups can combine: 84 has both increment and relative, 86
    // both bounds and reward.
    const struct {
        long id;
        bool costGain, bounds, increment, relative, reward;
    } cases[] = {
        {23, true, false, false, false, false},  // Cost/Gain Matrix (classification)
        {35, true, false, false, false, false},  // Cost/Gain Matrix (logic)
        {29, false, true, false, false, false},  // Bounded R-square
        {86, false, true, false, false, true},   // Bounded Trends
        {80, false, false, true, false, false},  // Weighted MSE
        {84, false, false, true, true, false},   // Weighted RRSE
        {9, false, false, false, true, false},   // RRSE
        {5, false, false, false, false, false},  // MSE
        {1, false, false, false, false, true},   // Relative Error/Hits
        {13, false, false, false, false, false}, // Custom: the settings page decides
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fitness::UsesCostGainMatrix(c.id), c.costGain) << c.id;
        EXPECT_EQ(fitness::UsesBounds(c.id), c.bounds) << c.id;
        EXPECT_EQ(fitness::UsesIncrement(c.id), c.increment) << c.id;
        EXPECT_EQ(fitness::UsesRelativeSimpleModel(c.id), c.relative) << c.id;
        EXPECT_EQ(fitness::UsesReward(c.id), c.reward) << c.id;
    }
}

TEST_F(RunFileTest, ModelFiguresSetTheLatestExtrasRowAndRefuseUnknownColumns)
{
    std::vector<StoredModel> models(2);
    models[0].Slope = 1;
    models[1].Slope = 2;
    writer::WriteModels(m_db, models);
    // A model whose extras row is missing gets one; another keeps its other figures.
    m_db.Prepare("DELETE FROM ModelsExt5 WHERE ModelId = ?").Bind(1, models[1].Id).Run();
    // The names are columns of the extras table. Slope is not among them, so the first model must
    // keep its 1.
    const std::pair<std::string_view, double> figures[] = {{"TrainAverage", 4.5}, {"RoundingThreshold", 0.25}};
    writer::WriteModelFigures(m_db, models[0].Id, figures);
    writer::WriteModelFigures(m_db, models[1].Id, figures);

    RunFileReader reader(m_db);
    const auto first = reader.ReadModel(models[0].Id);
    const auto second = reader.ReadModel(models[1].Id);
    ASSERT_TRUE(first && second);
    EXPECT_DOUBLE_EQ(first->Slope, 1);
    EXPECT_DOUBLE_EQ(first->TrainAverage, 4.5);
    EXPECT_DOUBLE_EQ(second->RoundingThreshold, 0.25);
    auto count = m_db.Prepare("SELECT COUNT(*) FROM ModelsExt5");
    ASSERT_TRUE(count.Step());
    // One row updated and one added make 2. This count is needed because the reader takes the last
    // of several rows, so a duplicate would not show in the values read.
    EXPECT_EQ(count.GetInt64(0), 2);

    // A column name cannot be bound as a value, it becomes part of the statement, so the writer
    // has to refuse names it does not know. Put in as it stands, this one would set the slope to
    // 0; the check after it finds 1 still there.
    const std::pair<std::string_view, double> hostile[] = {{"Slope = 0, ModelId", 1.0}};
    EXPECT_THROW(writer::WriteModelFigures(m_db, models[0].Id, hostile), MrvnError);
    EXPECT_DOUBLE_EQ(RunFileReader(m_db).ReadModel(models[0].Id)->Slope, 1);
}

TEST_F(RunFileTest, VariableImportancesReplaceOnlyTheirModelsRows)
{
    std::vector<StoredModel> models(2);
    models[0].Importances = {{0, 0.7, 0}, {1, 0.3, 0}};
    models[1].Importances = {{2, 1.0, 0}};
    writer::WriteModels(m_db, models);
    // The two rows of the first model give way to this one. The second model's row is compared as
    // well, since a delete without the model's id would take it too.
    writer::WriteVariableImportances(m_db, models[0].Id, {{3, 0.9, 1}});

    RunFileReader reader(m_db);
    const auto first = reader.ReadModel(models[0].Id);
    const auto second = reader.ReadModel(models[1].Id);
    ASSERT_EQ(first->Importances.size(), 1u);
    EXPECT_EQ(first->Importances[0].ColumnIndex, 3);
    EXPECT_EQ(first->Importances[0].Type, 1);
    ASSERT_EQ(second->Importances.size(), 1u);
    EXPECT_EQ(second->Importances[0].ColumnIndex, 2);
}

// A large table is read in parts on threads: the same matrix, ids and order as
// the reading of one connection, with gaps in the ids and uneven parts.
TEST_F(RunFileTest, LargeDataTablesReadInPartsMatchTheSerialRead)
{
    DataMatrix data;
    // Lowers the threshold so that 25003 rows are read in parts. The setting is static and belongs
    // to no single reader.
    RunFileReader::SetReadInPartsRows(1000);
    data.Rows = 25003;
    data.Columns = 3;
    data.Values.resize(std::size_t(data.Rows) * 3);
    data.RowIds.resize(std::size_t(data.Rows));
    for (int r = 0; r < data.Rows; ++r) {
        // Ids with gaps, denser at the end, so the parts differ in size.
        data.RowIds[std::size_t(r)] = r < 10000 ? 3 * r + 1 : 30000 + r;
        for (int c = 0; c < 3; ++c)
            data.Values[std::size_t(c) * data.Rows + r] = r * 0.5 + c * 1e6 + (r % 7) * 1e-3;
    }
    data.Labels = {"a", "b", "y"};
    m_db.Begin(); // one commit, not one per record
    writer::WriteData(m_db, DataTable::Training, data);
    m_db.Commit();
    m_db.Close();

    // This reader is given the path and opens the file for itself; the one it is compared with is
    // handed a single open connection.
    RunFileReader byPath(m_path);
    const DataMatrix parts = byPath.ReadData(DataTable::Training);
    SqliteDb db(m_path, SqliteDb::Mode::ReadOnly);
    const DataMatrix serial = RunFileReader(db).ReadData(DataTable::Training);
    EXPECT_EQ(parts.Rows, data.Rows);
    EXPECT_EQ(parts.RowIds, data.RowIds);
    EXPECT_EQ(parts.Values, data.Values);
    EXPECT_EQ(serial.Values, parts.Values);
    EXPECT_EQ(serial.RowIds, parts.RowIds);
    EXPECT_EQ(parts.Labels, data.Labels);
    RunFileReader::SetReadInPartsRows(0);
}

TEST_F(RunFileTest, LargeDataTablesReadInPartsRefuseTextCells)
{
    DataMatrix data;
    RunFileReader::SetReadInPartsRows(1000);
    data.Rows = 21000;
    data.Columns = 2;
    data.Values.assign(std::size_t(data.Rows) * 2, 1.0);
    data.RowIds.resize(std::size_t(data.Rows));
    for (int r = 0; r < data.Rows; ++r)
        data.RowIds[std::size_t(r)] = r + 1;
    data.Labels = {"a", "y"};
    m_db.Begin();
    writer::WriteData(m_db, DataTable::Training, data);
    // Record 15000 of 21000 lies well past the start, so the error must come out of a later
    // stretch of the table and still reach the caller with its own record number.
    m_db.Exec("UPDATE TrainingSet SET d1 = 'oops' WHERE row = 15000");
    m_db.Commit();
    m_db.Close();
    try {
        RunFileReader(m_path).ReadData(DataTable::Training);
        FAIL() << "no error";
    } catch (const MrvnError& e) {
        EXPECT_EQ(e.Number(), 13);
        EXPECT_NE(e.Description().find("record 15000"), std::string::npos) << e.Description();
    }
    RunFileReader::SetReadInPartsRows(0);
}

namespace {
// Binary mode keeps line ends from being translated. A file that cannot be opened gives an empty
// string, which is why the caller first asserts that its copy is not empty: two empty strings
// would compare as equal.
std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
} // namespace

// A read asks its go-on question before the first record, every few
// thousand records and while SQLite works; a no ends it there with
// kReadStopped (the question is not asked again), nothing of the matrix
// escapes, the file stays as it was and the next read of the same reader is
// whole. Read on one connection and in parts on threads.
TEST_F(RunFileTest, AStoppedReadEndsAtItsNextCheckAndKeepsNothing)
{
    DataMatrix data;
    data.Rows = 20000;
    data.Columns = 2;
    data.Values.resize(std::size_t(data.Rows) * 2);
    data.RowIds.resize(std::size_t(data.Rows));
    for (int r = 0; r < data.Rows; ++r) {
        data.RowIds[std::size_t(r)] = r + 1;
        data.Values[std::size_t(r)] = r;
        data.Values[std::size_t(data.Rows + r)] = 2.0 * r;
    }
    data.Labels = {"x", "y"};
    m_db.Begin();
    writer::WriteData(m_db, DataTable::Training, data);
    m_db.Commit();
    m_db.Close();
    // Taken after the writing connection is closed, as the state the stopped reads must leave
    // behind.
    const std::string before = FileBytes(m_path);
    ASSERT_FALSE(before.empty());

    struct Case {
        const char* Name;
        bool InParts;
        int AnswerNoAt; // the question answered no (1: the first)
    };
    const Case cases[] = {
        {"stopped before the first record", false, 1},
        {"stopped part way through the records", false, 3},
        {"stopped while parts are read on threads", true, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        RunFileReader::SetReadInPartsRows(c.InParts ? 1000 : 0);
        SqliteDb db(m_path, SqliteDb::Mode::ReadOnly);
        // Optional because the constructor is chosen at run time, by path for parts or on the open
        // connection. It is declared after db, so it is destroyed before the connection it may
        // use.
        std::optional<RunFileReader> reader;
        if (c.InParts)
            reader.emplace(m_path);
        else
            reader.emplace(db);
        // Atomic because a read in parts may ask from its threads.
        std::atomic<int> asked{0};
        const long stoppedBefore = RunFileReader::StoppedReads();
        DataMatrix read;
        try {
            // The count rises before it is compared: with 3 the answers are yes, yes, no, and with
            // 1 the first answer is no.
            read = reader->ReadData(DataTable::Training, [&] { return ++asked < c.AnswerNoAt; });
            ADD_FAILURE() << "the read was not stopped";
        } catch (const MrvnError& e) {
            EXPECT_EQ(e.Number(), kReadStopped) << e.Description();
        }
        // ReadData threw before the assignment, so the matrix is as it was declared.
        EXPECT_EQ(read.Rows, 0);
        EXPECT_TRUE(read.Values.empty());
        // Exactly as many questions as it took to get the no; one more would mean that some part
        // went on after it.
        EXPECT_EQ(asked.load(), c.AnswerNoAt) << "asked again after a no";
        EXPECT_EQ(RunFileReader::StoppedReads(), stoppedBefore + 1);

        const DataMatrix whole = reader->ReadData(DataTable::Training, [] { return true; });
        EXPECT_EQ(whole.Values, data.Values);
        EXPECT_EQ(whole.RowIds, data.RowIds);
        // A read that ran to its end is not counted as stopped. The counter is static and runs on
        // over the cases, which is why it is compared with its value before the case.
        EXPECT_EQ(RunFileReader::StoppedReads(), stoppedBefore + 1);
    }
    RunFileReader::SetReadInPartsRows(0);
    EXPECT_EQ(FileBytes(m_path), before) << "a stopped read changed the file";
}

// Before the first record is read, a large table's memory is taken: the
// read tells of it as it goes, several times, then of the records read,
// several times, each to the table's count, on one connection and in parts
// on threads alike. Nothing is told of the records read before all their
// memory was taken.
TEST_F(RunFileTest, TheMemoryTakenAndTheRecordsReadAreToldAsTheyGo)
{
    DataMatrix data;
    data.Rows = 50000;
    data.Columns = 20;
    // 50000 rows of 20 columns make a million doubles, enough for both the taking of memory and
    // the reading to be told in several steps.
    data.Values.resize(std::size_t(data.Rows) * std::size_t(data.Columns));
    data.RowIds.resize(std::size_t(data.Rows));
    for (int r = 0; r < data.Rows; ++r) {
        data.RowIds[std::size_t(r)] = r + 1;
        for (int c = 0; c < data.Columns; ++c)
            data.Values[std::size_t(c) * std::size_t(data.Rows) + std::size_t(r)] = r * 0.5 + c;
    }
    for (int c = 0; c < data.Columns; ++c)
        data.Labels.push_back("d" + std::to_string(c));
    m_db.Begin();
    writer::WriteData(m_db, DataTable::Training, data);
    m_db.Commit();
    m_db.Close();
    for (const bool inParts : {false, true}) {
        SCOPED_TRACE(inParts ? "in parts" : "on one connection");
        RunFileReader::SetReadInPartsRows(inParts ? 1000 : 0);
        // Opened by path in both rounds, so only the threshold set above decides between one
        // connection and parts.
        RunFileReader reader(m_path);
        std::atomic<std::int64_t> taken{0}, read{0};
        std::atomic<int> takings{0}, readings{0}, readBeforeTaken{0};
        const DataMatrix whole = reader.ReadData(
            DataTable::Training, [] { return true; },
            [&](std::int64_t rows) {
                // A report of records that comes before all 50000 rows have their memory is
                // counted, and the count must stay 0. The counters are atomic because reports may
                // come from several threads.
                if (taken.load() < data.Rows)
                    ++readBeforeTaken;
                read += rows;
                ++readings;
            },
            [&](std::int64_t rows) {
                taken += rows;
                ++takings;
            });
        EXPECT_EQ(whole.Values, data.Values);
        // Each report gives the rows added since the last one, not a running total, so their sum
        // must be the table's 50000.
        EXPECT_EQ(taken.load(), data.Rows);
        EXPECT_EQ(read.load(), data.Rows);
        // Lower bounds, since the exact number of steps is left open: 4 takings mean 12500 rows a
        // report on average at most, 8 readings 6250.
        EXPECT_GE(takings.load(), 4);
        EXPECT_GE(readings.load(), 8);
        EXPECT_EQ(readBeforeTaken.load(), 0);
    }
    RunFileReader::SetReadInPartsRows(0);
}
