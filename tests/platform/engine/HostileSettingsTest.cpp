// Run files whose settings would size the engine's memory beyond reason, or
// whose data do not fit together: the engine refuses to start with
// result::kBadSettings and a message that names the setting.
#include <gtest/gtest.h>
#include <ostream>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "EngineFixtures.h"
#include "platform/core/runfile/ModelCodes.h"
#include "platform/core/runfile/RunFileSchema.h"
#include "platform/core/runfile/RunFileWriter.h"
#include "platform/core/runfile/keys/Fitness.h"
#include "platform/core/runfile/keys/General.h"
#include "platform/core/runfile/keys/Operators.h"
#include "platform/core/runfile/SqliteDb.h"
#include "platform/engine/EngineEntry.h"
#include "platform/engine/RunFileProblem.h"
#include "platform/engine/SettingsCheck.h"
#include "platform/engine/FitnessFunctions.h"
#include "platform/engine/FunctionCatalogue.h"
#include "platform/core/runfile/FitnessCatalogue.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;
namespace keys = runfile::keys;

// Owns a temporary directory for one test and deletes it with its contents on destruction. Declare
// it before anything that keeps a file in it open, so that those objects are destroyed first.
class Folder {
public:
    Folder()
    {
        // The random suffix keeps tests that run at the same time out of each other's files.
        m_path = fs::temp_directory_path() / ("mrvn-hostile-" + std::to_string(std::random_device{}()));
        fs::create_directories(m_path);
    }
    ~Folder()
    {
        // The overload taking an error code does not throw on a failed removal. An exception
        // leaving a destructor would end the whole test program.
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    std::string File(const std::string& name) const { return (m_path / name).string(); }

private:
    fs::path m_path;
};

runfile::ParamEntry Param(const std::string& key, runfile::ParamValue value)
{
    // Splits the key at its first '#': "A#B" becomes "A" and "B". Without a '#', find returns
    // npos, and npos + 1 wraps to 0, so both parts hold the whole key.
    const auto hash = key.find('#');
    return {key.substr(0, hash), key.substr(hash + 1), std::move(value)};
}

// A sound classification run: inputs d0, d1, response 0/1, 8 training and 4
// validation records, functions + and *, one stored model.
std::string WriteRun(const Folder& folder, const std::string& name)
{
    using namespace runfile;
    // The tests start from this run and spoil one thing in it, so it has to stay acceptable as a
    // whole: a second fault here could trigger a refusal other than the one a test expects.
    const std::string path = folder.File(name);
    CreateEmptyRunFile(path, "Hostile", "");
    SqliteDb db(path, SqliteDb::Mode::ReadWrite);
    // All writes below go into one transaction, committed before the path is returned. The
    // connection closes on return, so callers can open the file themselves.
    SqliteTransaction t(db);
    writer::WriteParameters(db, {
                                    Param(keys::kProblemCategory, ParamValue::FromLong(1)),
                                    Param(keys::kGenes, ParamValue::FromLong(2)),
                                    Param(keys::kHead, ParamValue::FromLong(3)),
                                    Param(keys::kChromosomes, ParamValue::FromLong(20)),
                                    Param(keys::kErrorType, ParamValue::FromLong(23)),
                                    Param(keys::kNCuse, ParamValue::FromBool(false)),
                                    Param(keys::kNCnumconsts, ParamValue::FromLong(5)),
                                    Param(keys::kLinkingFunction, ParamValue::FromLong(0)),
                                    Param(keys::kThresholdType, ParamValue::FromLong(0)),
                                    Param(keys::kThreshold, ParamValue::FromDouble(0.5)),
                                });
    // BadFunction finds its row by the symbol "*", so that symbol has to stay unique in this set.
    writer::WriteFunctionSet(db, {
                                     {0, "FF", "Addition", 2, true, false, "x+y", "+", 1, 0, "", "x + y"},
                                     {2, "FF", "Multiplication", 2, true, false, "x*y", "*", 1, 0, "", "x * y"},
                                 });
    // Values are laid out column by column: eight of d0, eight of d1, then eight responses, 8 * 3
    // = 24 in total.
    DataMatrix train;
    train.Rows = 8;
    train.Columns = 3;
    train.Values = {1, 2, 3, 4, 5, 6, 7, 8, /* d1 */ 8, 7, 6, 5, 4, 3, 2, 1, /* y */ 0, 0, 0, 1, 1, 1, 1, 0};
    writer::WriteData(db, DataTable::Training, train);
    DataMatrix test;
    test.Rows = 4;
    test.Columns = 3;
    test.Values = {1, 3, 5, 7, 2, 4, 6, 8, 0, 1, 0, 1};
    // The record numbers continue after the eight training records. The test with a text cell
    // addresses record 10 by this number.
    test.RowIds = {9, 10, 11, 12};
    writer::WriteData(db, DataTable::Testing, test);
    StoredModel m;
    m.Index = 1;
    m.Genes = 2;
    m.Head = 3;
    // Head 3 with functions of two arguments needs a tail of 3 * (2 - 1) + 1 = 4, so a gene has 7
    // codes and the chromosome 14. Gene 1 reads as d0 + d1 and ends after three codes; gene 2
    // starts with an input and ends after one. The codes behind those are filler.
    m.GeneLength = 7;
    const int d0 = codes::VariableCode(0), d1 = codes::VariableCode(1);
    m.Chromosome = {0, d0, d1, d0, d0, d0, d0, /* gene 2 */ d1, d0, d0, d0, d0, d0, d0};
    std::vector<StoredModel> models{m};
    writer::WriteModels(db, models);
    t.Commit();
    return path;
}

// Edits the file with raw SQL, which can store values that do not fit the writer's own types. The
// connection closes on return, before the engine opens the file.
void Change(const std::string& path, const std::string& sql)
{
    runfile::SqliteDb db(path, runfile::SqliteDb::Mode::ReadWrite);
    db.Exec(sql);
}

// Tests call this after WriteRun to put a bad value in place of the sound one under the same key.
void Store(const std::string& path, const runfile::ParamEntry& p)
{
    runfile::SqliteDb db(path, runfile::SqliteDb::Mode::ReadWrite);
    runfile::writer::WriteParameter(db, p);
}

// For runs that must be refused: besides returning the result code, it expects the engine to have
// set the count to 0. Starting from -1 shows that the engine really wrote it.
long Evolve(const std::string& path, const std::string& resultFile)
{
    long count = -1;
    const long code = EvolveMainFF({}, 3, 0, 5, 0, 1, 0, path, path, resultFile, {}, {}, count);
    EXPECT_EQ(count, 0);
    return code;
}

// The statistics and the output value are thrown away; callers look at the result code and at
// LastResultMessage.
long TestModel(const std::string& path, long modelId, std::vector<int> chromosome)
{
    std::vector<double> statistics(45);
    long out = 0;
    return TestingMainFF({}, 1, 0, 0, modelId, path, path, 0, out, statistics, chromosome, {});
}

// One bad parameter and a part of the message it must cause. Name becomes part of the test's name,
// so it has to be unique and made of letters, digits or underscores.
struct SettingCase {
    const char* Name;
    const char* Key;
    runfile::ParamValue Value;
    bool WithConstants;
    const char* Expected;
};

// Names the case in test listings (otherwise its bytes, pointers included).
void PrintTo(const SettingCase& c, std::ostream* os) { *os << c.Name; }

class BadSetting : public ::testing::TestWithParam<SettingCase> {};

TEST_P(BadSetting, RefusesToStartAndNamesTheSetting)
{
    Folder folder;
    const std::string path = WriteRun(folder, "run.gep");
    // WriteRun leaves constants switched off, and their number is not checked then. Cases about
    // constants have to switch them on to be refused.
    if (GetParam().WithConstants)
        Store(path, Param(keys::kNCuse, runfile::ParamValue::FromBool(true)));
    Store(path, Param(GetParam().Key, GetParam().Value));
    const std::string resultFile = folder.File("result.txt");

    EXPECT_EQ(Evolve(path, resultFile), result::kBadSettings);
    // The message belongs to the latest call, so it is read before TestModel runs.
    EXPECT_NE(LastResultMessage().find(GetParam().Expected), std::string::npos) << LastResultMessage();
    // The refusal has to come before the result file is created.
    EXPECT_FALSE(fs::exists(resultFile));

    // Model 0 and an empty chromosome would be no use for a real test. Getting kBadSettings shows
    // that the settings are judged before the model is.
    EXPECT_EQ(TestModel(path, 0, {}), result::kBadSettings);
    EXPECT_NE(LastResultMessage().find(GetParam().Expected), std::string::npos) << LastResultMessage();
}

// NaN goes in as text because SQLite stores a NaN double as NULL, while infinity survives as a
// number. The rate cases pick keys by position, so entries 0, 1, 6 and 20 of kGeneOperatorRates
// have to stay Mutation, Inversion, IS and RandomChromosomes. Large doubles also fix how the
// message prints them: 1e9 appears as 1000000000, 1e300 as 1e+300.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadSetting,
    ::testing::Values(
        SettingCase{"NoGenes", keys::kGenes, runfile::ParamValue::FromLong(0), false, "Number of Genes is 0"},
        // 2^32 + 1 would narrow to a harmless-looking 1.
        SettingCase{"GenesBeyondInt", keys::kGenes, runfile::ParamValue::FromLong(4294967297LL), false,
                    "Number of Genes is 4294967297"},
        SettingCase{"NoHead", keys::kHead, runfile::ParamValue::FromLong(0), false, "Head Size is 0"},
        SettingCase{"HeadTooLong", keys::kHead, runfile::ParamValue::FromLong(258), false, "Head Size is 258"},
        SettingCase{"NoPopulation", keys::kChromosomes, runfile::ParamValue::FromLong(0), false,
                    "Number of Chromosomes is 0"},
        SettingCase{"HugePopulation", keys::kChromosomes, runfile::ParamValue::FromDouble(1e9), false,
                    "Number of Chromosomes is 1000000000"},
        SettingCase{"PopulationBeyondLong", keys::kChromosomes, runfile::ParamValue::FromDouble(1e300), false,
                    "Number of Chromosomes is 1e+300"},
        SettingCase{"NoConstants", keys::kNCnumconsts, runfile::ParamValue::FromLong(0), true,
                    "Constants per Gene is 0"},
        SettingCase{"HugeConstants", keys::kNCnumconsts, runfile::ParamValue::FromLong(1000000000), true,
                    "Constants per Gene is 1000000000"},
        SettingCase{"UnknownCategory", keys::kProblemCategory, runfile::ParamValue::FromLong(77), false,
                    "The problem category 77 is unknown"},
        SettingCase{"NegativeCategory", keys::kProblemCategory, runfile::ParamValue::FromLong(-1), false,
                    "The problem category -1 is unknown"},
        SettingCase{"InfiniteRate", keys::kGeneOperatorRates[0], runfile::ParamValue::FromDouble(HUGE_VAL), false,
                    "The rate of the operator Mutation is inf"},
        SettingCase{"NaNRate", keys::kGeneOperatorRates[6], runfile::ParamValue::FromText("nan"), false,
                    "The rate of the operator IS is nan"},
        SettingCase{"NegativeRate", keys::kGeneOperatorRates[20], runfile::ParamValue::FromDouble(-5), false,
                    "The rate of the operator RandomChromosomes is -5"},
        SettingCase{"RateAboveOne", keys::kGeneOperatorRates[1], runfile::ParamValue::FromDouble(1.5), false,
                    "The rate of the operator Inversion is 1.5"},
        SettingCase{"NegativeConstantRate", keys::kConstantOperatorRates[0], runfile::ParamValue::FromDouble(-0.5),
                    true, "The rate of the operator NCmutation is -0.5"},
        SettingCase{"UnknownFitnessFunction", keys::kErrorType, runfile::ParamValue::FromLong(9999), false,
                    "The fitness function 9999 is unknown"},
        SettingCase{"UnknownLinkingFunction", keys::kLinkingFunction, runfile::ParamValue::FromLong(77), false,
                    "The linking function 77 is unknown: it must be one of Addition (0), Subtraction (1)"},
        SettingCase{"NaNThreshold", keys::kThreshold, runfile::ParamValue::FromText("nan"), false,
                    "The Rounding Threshold is nan: it must be a number between -1e+300 and 1e+300."},
        SettingCase{"InfiniteThreshold", keys::kThreshold, runfile::ParamValue::FromDouble(HUGE_VAL), false,
                    "The Rounding Threshold is inf"},
        SettingCase{"LowestDoubleThreshold", keys::kThreshold, runfile::ParamValue::FromDouble(-1.7e308), false,
                    "The Rounding Threshold is -1.7e+308"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(BadSetting, ConstantsPerGeneMatterOnlyWhereConstantsAreUsed)
{
    Folder folder;
    const std::string path = WriteRun(folder, "run.gep");
    // The same number as in the HugeConstants case, but here constants stay off, so the problem
    // has to pass.
    Store(path, Param(keys::kNCnumconsts, runfile::ParamValue::FromLong(1000000000)));
    const Problem problem = LoadProblem(path);
    EXPECT_FALSE(problem.Settings.HasConstants());
    // An empty string means that the check found nothing to object to.
    EXPECT_EQ(CheckProblem(problem), "");
}

// Sql is the SET part of an UPDATE statement and may assign several columns, as the DdfOutOfRange
// case does.
struct FunctionCase {
    const char* Name;
    const char* Sql; // applied to the row of "*"
    const char* Expected;
};

// Names the case in test listings (otherwise its bytes, pointers included).
void PrintTo(const FunctionCase& c, std::ostream* os) { *os << c.Name; }

class BadFunction : public ::testing::TestWithParam<FunctionCase> {};

TEST_P(BadFunction, RefusesToStartAndNamesTheFunction)
{
    Folder folder;
    const std::string path = WriteRun(folder, "run.gep");
    // Just the Multiplication row changes; Addition stays sound, so the message must come from the
    // spoilt row.
    Change(path, std::string("UPDATE FunctionSet SET ") + GetParam().Sql + " WHERE symbol = '*'");
    EXPECT_EQ(Evolve(path, folder.File("result.txt")), result::kBadSettings);
    EXPECT_NE(LastResultMessage().find(GetParam().Expected), std::string::npos) << LastResultMessage();
}

// IndexBeyondInt uses 2^32 + 2, which cut to 32 bits is 2, the very index of Multiplication. A
// check made after narrowing would accept it.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadFunction,
    ::testing::Values(
        // An index of 1e9 once sized per-code tables of the whole range.
        FunctionCase{"HugeIndex", "idx = 1000000000", "The function index 1000000000 names no built-in function"},
        FunctionCase{"IndexBeyondInt", "idx = 4294967298", "has the index 4294967298"},
        FunctionCase{"UnknownBuiltIn", "idx = 777", "The function index 777 names no built-in function"},
        FunctionCase{"WrongArity", "arity = 3", "takes 2 arguments, not 3"},
        FunctionCase{"HugeArity", "arity = 1000", "has the arity 1000"},
        FunctionCase{"HugeWeight", "weight = 1000000", "has the weight 1000000"},
        FunctionCase{"DdfOutOfRange", "itemtype = 1, idx = 5", "not that of a dynamic UDF"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(BadData, AValidationSetWithFewerColumnsIsRefusedBeforeItIsRead)
{
    Folder folder;
    const std::string path = WriteRun(folder, "run.gep");
    {
        // The inner scope closes this connection before the engine opens the file.
        runfile::SqliteDb db(path, runfile::SqliteDb::Mode::ReadWrite);
        runfile::DataMatrix narrow;
        // One input and the response over three records, again column by column: 3 * 2 = 6 values.
        // The table is consistent in itself and is wrong only beside the three training columns.
        narrow.Rows = 3;
        narrow.Columns = 2;
        narrow.Values = {1, 2, 3, 0, 1, 0};
        narrow.RowIds = {9, 10, 11};
        runfile::writer::WriteData(db, runfile::DataTable::Testing, narrow);
    }
    EXPECT_EQ(Evolve(path, folder.File("result.txt")), result::kBadSettings);
    EXPECT_EQ(LastResultMessage(), "The validation data have 2 columns where the training data have 3.");
    // The chromosome has the run's 14 positions, with -1 from where each gene's reading ends:
    // after + d0 d1 in gene 1 and after d1 in gene 2. The refusal has to come from the data, with
    // the same code as for evolving.
    EXPECT_EQ(TestModel(path, 0,
                        {0, codes::VariableCode(0), codes::VariableCode(1), -1, -1, -1, -1, codes::VariableCode(1), -1,
                         -1, -1, -1, -1, -1}),
              result::kBadSettings);
}

TEST(BadData, AClassificationRunWithFiveClassesIsRefused)
{
    Folder folder;
    const std::string path = WriteRun(folder, "run.gep");
    // Column d2 is the response. Eight consecutive row numbers modulo 5 take all the values 0 to
    // 4, which makes five classes.
    Change(path, "UPDATE TrainingSet SET d2 = row % 5");
    EXPECT_EQ(Evolve(path, folder.File("result.txt")), result::kBadSettings);
    EXPECT_EQ(LastResultMessage(), "The response variable has 5 classes: this problem needs exactly two.");
}

TEST(BadData, ATextCellInTheDataIsReportedWithItsPlace)
{
    Folder folder;
    const std::string path = WriteRun(folder, "run.gep");
    // SQLite keeps text that is no number as text, even in a numeric column. Record 10 is the
    // second validation record, and the message has to give its stored number, not its position.
    Change(path, "UPDATE TestingSet SET d0 = 'n/a' WHERE row = 10");
    // Unreadable data have a result code of their own, apart from kBadSettings.
    EXPECT_EQ(Evolve(path, folder.File("result.txt")), result::kDataMissing);
    EXPECT_NE(LastResultMessage().find("TestingSet holds text in record 10, column d0"), std::string::npos)
        << LastResultMessage();
}

TEST(BadModel, AStoredModelWhoseNumbersDoNotFitItsChromosomeIsNotTested)
{
    Folder folder;
    const std::string path = WriteRun(folder, "run.gep");
    // 4294967296 is 2^32, which cut to 32 bits becomes a plausible 0. The stored numbers have to
    // be judged at full width.
    Change(path, "UPDATE ModelItems SET i = 4294967296, g = 4294967296");
    // The id is read back from the database instead of being assumed. The scope below ends the
    // statement and the connection before the engine opens the file.
    std::int64_t modelId = 0;
    {
        runfile::SqliteDb db(path, runfile::SqliteDb::Mode::ReadOnly);
        auto s = db.Prepare("SELECT Id FROM Models");
        ASSERT_TRUE(s.Step());
        modelId = s.GetInt64(0);
    }
    // Two genes of 7 codes, each an input the data have. The chromosome is fine by itself, so the
    // refusal has to come from the stored numbers.
    const std::vector<int> chromosome(14, codes::VariableCode(0));
    EXPECT_EQ(TestModel(path, static_cast<long>(modelId), chromosome), result::kBadModel);
    EXPECT_NE(LastResultMessage().find("do not match its chromosome of 14 codes"), std::string::npos)
        << LastResultMessage();
}

// The table of limits the check before a run shares knows the fitness
// functions and linking functions the engine computes, no more and no less.
TEST(SettingLimits, KnowWhatTheEngineComputes)
{
    // Comparing both answers for each id catches a function missing on either side. The range
    // takes in negative ids as well.
    for (long id = -5; id <= 400; ++id)
        EXPECT_EQ(runfile::fitness::IsKnown(id), FindFitnessFunction(id) != nullptr) << "fitness function " << id;
    // Counts the accepted codes, so that a limits table that accepts nothing cannot pass by
    // skipping the whole loop.
    int links = 0;
    for (long code = -5; code <= 20000; ++code) {
        if (!runfile::limits::IsLinkingFunction(code))
            continue;
        ++links;
        const CatalogueFunction* f = FindCatalogueFunction(static_cast<int>(code));
        ASSERT_NE(f, nullptr) << "linking function " << code;
        // A linking function joins the value so far with that of the next gene, so it has to take
        // exactly two arguments.
        EXPECT_EQ(f->Arity, 2) << "linking function " << code;
    }
    EXPECT_GT(links, 0);
}

// The same checks hold for a problem handed over in memory.
TEST(BadProblem, EvolvingInMemoryRefusesWhatAFileWouldBeRefusedFor)
{
    // Spoil is a plain function pointer, so the lambdas in the table must not capture anything.
    struct Case {
        const char* Name;
        void (*Spoil)(Problem&);
        const char* Expected;
    };
    // Each entry breaks one rule of a problem with 40 records and two inputs. The ragged case, for
    // example, leaves 5 input values where 40 * 2 = 80 belong.
    const Case cases[] = {
        {"population 0", [](Problem& p) { p.Settings.Population = 0; }, "Number of Chromosomes is 0"},
        {"head 0", [](Problem& p) { p.Settings.Head = 0; }, "Head Size is 0"},
        {"genes 66", [](Problem& p) { p.Settings.Genes = 66; }, "Number of Genes is 66"},
        {"constants 0",
         [](Problem& p) {
             // The number of constants is judged only for a problem that uses them, so the kind is
             // set along with the bad count.
             p.Settings.EngineKind = 2;
             p.Settings.ConstantsPerGene = 0;
         },
         "Constants per Gene is 0"},
        {"chromosome too long",
         [](Problem& p) {
             // 65 genes and a head of 257 each pass their own limit, as the refused values 66 and
             // 258 elsewhere in these tests show. Together they are too long: the tail is 257 + 1
             // = 258, a gene has 515 positions, and 65 * 515 = 33475.
             p.Settings.Genes = 65;
             p.Settings.Head = 257;
         },
         "The chromosome holds 33475 positions, more than the 2049 allowed."},
        {"five classes",
         [](Problem& p) {
             // The number of classes matters only for this category; without it the response could
             // take any values.
             p.Settings.ProblemCategory = 1;
             for (std::size_t r = 0; r < p.Training.Rows; ++r)
                 p.Training.Target[r] = static_cast<double>(r % 5);
         },
         "has 5 classes"},
        {"short validation",
         [](Problem& p) {
             enginetest::SplitTesting(p, 10);
             // One input over 10 records needs 10 values, so the validation data stay complete in
             // themselves. With the response they count as 2 columns against 3 in training.
             p.Testing.Variables = 1;
             p.Testing.Inputs.resize(10);
         },
         "validation data have 2 columns"},
        {"ragged training", [](Problem& p) { p.Training.Inputs.resize(5); }, "complete records"},
        {"no functions", [](Problem& p) { p.Functions.clear(); }, "The function set is empty"},
        {"no inputs and no constants",
         [](Problem& p) {
             // Inputs and their count are cleared together. With leftover values the data would be
             // ragged, and the message could be about that instead.
             p.Settings.EngineKind = 0;
             p.Training.Variables = 0;
             p.Training.Inputs.clear();
         },
         "no input variables, no static user functions and no numerical constants"},
        {"unknown fitness function", [](Problem& p) { p.Settings.Fitness.Id = -3; },
         "The fitness function -3 is unknown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh problem for each case, since Spoil changes it in place.
        Problem p = enginetest::MakeProblem(40, 2, [](const double* x) { return x[0] + x[1]; }, {0, 2});
        p.Settings.Population = 10;
        // Shows that the problem was acceptable beforehand, so the refusal below comes from the
        // spoiling alone.
        EXPECT_EQ(CheckProblem(p), "") << "the unspoilt problem";
        c.Spoil(p);
        long count = -1;
        // The result path lies in a folder that should not exist; a refused run has no need to
        // write there.
        EXPECT_EQ(EvolveProblem(p, {}, RunRequest{}, "/nonexistent/result.txt", count), result::kBadSettings);
        EXPECT_NE(LastResultMessage().find(c.Expected), std::string::npos) << LastResultMessage();
        EXPECT_EQ(count, 0);
    }
}

} // namespace
