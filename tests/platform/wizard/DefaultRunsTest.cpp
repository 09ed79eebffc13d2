/*
 * The run files that ship with the program, default templates and samples, are opened as databases
 * and compared with tables of expected facts. Param, Query and QueryOne fetch stored values as
 * text, which is why most expectations are strings, while RunFileReader opens the same samples
 * through the program's own reading path. Further checks tie the files to their surroundings:
 * function names and numbers to the catalogue, sample names to the application's configuration.
 * The tests read what is already in place, so the templates and samples must exist before they
 * run.
 */
#include "tests/platform/wizard/WizardTestSupport.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/core/runfile/keys/Fitness.h"
#include "platform/core/runfile/keys/Functions.h"
#include "platform/core/runfile/keys/General.h"
#include "platform/core/runfile/keys/HistoryAndCode.h"
#include "platform/core/runfile/keys/Operators.h"
#include "platform/core/runfile/keys/Status.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace keys = runfile::keys;

using wizardtest::Param;
using wizardtest::Query;
using wizardtest::QueryOne;

// Keys that the panels, the engine and the run library read from every run.
static const char* const kRequiredKeys[] = {
    keys::kGenes,
    keys::kHead,
    keys::kChromosomes,
    keys::kLinkingFunction,
    keys::kProblemCategory,
    keys::kACIEnabled,
    keys::kACIMaxComplexity,
    keys::kSaveRunHistory,
    keys::kAppendToHistory,
    keys::kTsEmbeddDim,
    keys::kTsDelayTime,
    keys::kTsTestSamples,
    keys::kTsIsTesting,
    keys::kErrorType,
    keys::kParsimonyPressureRate,
    keys::kVariablePressureRate,
    keys::kWithVariablePressureRate,
    keys::kRelativeSimpleModel,
    keys::kMiniBatchMode,
    keys::kMiniBatchModePeriod,
    keys::kBetaFMeasure,
    keys::kThreshold,
    keys::kThresholdType,
    keys::kCostGainTP,
    keys::kLowerBound,
    keys::kCFFLibrary,
    keys::kCustomFitnessFunction,
    keys::kCFFTimeout,
    keys::kStrategies,
    keys::kMutation,
    keys::kRandomChromosomes,
    keys::kUniformGeneRecombination,
    keys::kNCuse,
    keys::kNCnumconsts,
    keys::kNCConstantFineTuning,
    keys::kNCConstantRangeFinding,
    keys::kBuckets,
    keys::kSelectedChart,
    keys::kTrainMaxFitness,
    keys::kPartitionType,
    keys::kMerging,
    keys::kDiscretization,
    keys::kDiscretizationThreshold,
    keys::kDiscretizationThresholdType,
    keys::kNormalizationType,
    keys::kTrainRowSelection,
    keys::kWorkingStatistic,
    keys::kEvolveUntil,
    keys::kStopValue,
    keys::kRunCount,
    keys::kLeftChartsSelection,
    keys::kRightChartsSelection,
    keys::kBestOfRunTrainMaxFit,
    keys::kUseMathFunctions,
    keys::kUseUDFs,
    keys::kSelectorMaxArity,
};

TEST(DefaultRuns, ExistWithEveryParameterAndTheirCategory)
{
    // The expected numbers are written as text because they are compared with query results, not
    // with parsed integers.
    const struct {
        const char* file;
        const char* category;
        const char* workingStatistic;
    } runs[] = {
        {"FF_1_3.db", "0", "2"},
        {"CL_1_3.db", "1", "5"},
        {"TS_1_5.db", "2", "2"},
        {"LS_1_3.db", "3", "5"},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.file);
        const QString path = wizardtest::TemplatePath(QString::fromUtf8(run.file));
        // Stops at a file that is absent, as each query below would otherwise fail in its turn and
        // bury the cause.
        ASSERT_TRUE(QFileInfo(path).isFile());
        EXPECT_EQ(QueryOne(path, "SELECT version FROM TemplateInfo"), "5.0");
        EXPECT_EQ(Param(path, "set_gen", "ProblemCategory", "intvalue"), run.category);
        EXPECT_EQ(Param(path, "hist", "WorkingStatistic", "intvalue"), run.workingStatistic);
        for (const char* key : kRequiredKeys) {
            // A key joins a namespace and an element with "#", and the database keeps the two
            // apart, so the key is cut there and the sign itself dropped. A key without the sign
            // would give the whole text for both halves.
            const std::string k = key;
            const auto hash = k.find('#');
            EXPECT_NE(Param(path, k.substr(0, hash), k.substr(hash + 1), "valtype"), "<none>") << key;
        }
        // Every row follows the layout: unused value columns hold -1, -1.0, "--".
        EXPECT_EQ(Query(path, "SELECT namespace || '#' || element FROM RunParameters WHERE "
                              "(valtype IN (2, 3) AND (floatvalue <> -1.0 OR longtextvalue <> '--')) OR "
                              "(valtype = 5 AND (intvalue <> -1 OR longtextvalue <> '--')) OR "
                              "(valtype = 11 AND longtextvalue NOT IN ('0', '1'))"),
                  std::vector<std::string>{});
        // A key stored twice would make a lookup depend on which row comes first, so each pair of
        // namespace and element may occur once.
        EXPECT_EQ(Query(path, "SELECT element FROM RunParameters GROUP BY namespace, element HAVING COUNT(*) > 1"),
                  std::vector<std::string>{});
    }
}

TEST(DefaultRuns, LogicSynthesisUsesBooleanLinkingAndNoConstantTuning)
{
    const QString path = wizardtest::TemplatePath(QStringLiteral("LS_1_3.db"));
    // stoi throws when the text does not start with a number, so an absent parameter fails the
    // test here instead of passing as some default.
    const int linking = std::stoi(Param(path, "set_gen", "LinkingFunction", "intvalue"));
    EXPECT_GE(linking, 10001);
    // The value is compared as text, so it must come back from the database as a real number: an
    // integer 0 would read "0" and fail.
    EXPECT_EQ(Param(path, "set_ncs", "NCConstantFineTuning", "floatvalue"), "0.0");
    EXPECT_EQ(Param(path, "set_ncs", "NCConstantRangeFinding", "floatvalue"), "0.0");
}

TEST(SampleRuns, ExistAndHoldTheirData)
{
    // Columns counts the inputs and the response together, so Iris has four inputs and one
    // response. For a time series it is the imported series alone, 1, before any windows are made
    // from it.
    const struct {
        const char* file;
        const char* category;
        const char* records;
        const char* columns;
    } runs[] = {
        {"Diabetes.gep", "0", "442", "11"},
        {"Trees.gep", "0", "31", "3"},
        {"StackLoss.gep", "0", "21", "4"},
        {"CarMileage.gep", "0", "32", "11"},
        {"BreastCancer.gep", "1", "569", "31"},
        {"Iris.gep", "1", "100", "5"},
        {"Titanic.gep", "1", "2201", "4"},
        {"CarTransmission.gep", "1", "32", "11"},
        {"BreastCancerLogistic.gep", "4", "569", "31"},
        {"Infertility.gep", "4", "248", "6"},
        {"Oesophageal.gep", "4", "975", "4"},
        {"Admissions.gep", "4", "4526", "3"},
        {"Sunspots.gep", "2", "309", "1"},
        {"Lynx.gep", "2", "114", "1"},
        {"LakeHuron.gep", "2", "98", "1"},
        {"AirPassengers.gep", "2", "144", "1"},
        {"Multiplexer6.gep", "3", "64", "7"},
        {"Parity4.gep", "3", "16", "5"},
        {"Majority5.gep", "3", "32", "6"},
        {"FullAdderCarry.gep", "3", "8", "4"},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.file);
        const QString path = wizardtest::BinDir() + QStringLiteral("/samples/") + QString::fromUtf8(run.file);
        ASSERT_TRUE(QFileInfo(path).isFile());
        EXPECT_EQ(Param(path, "set_gen", "ProblemCategory", "intvalue"), run.category);
        EXPECT_EQ(QueryOne(path, "SELECT COUNT(*) FROM OriginalData"), run.records);
        EXPECT_EQ(QueryOne(path, "SELECT COUNT(*) FROM DataSetColumn"), run.columns);
        // In a time series the training set holds windows and not the imported records, so the two
        // counts differ, 299 against 309 for the sunspots. The comparison therefore leaves
        // category 2 out.
        if (std::string(run.category) != "2") {
            EXPECT_EQ(QueryOne(path, "SELECT Records FROM OriginalDataMetaData WHERE SetId = 1"),
                      QueryOne(path, "SELECT COUNT(*) FROM TrainingSet"));
        }
        // The stored sample count must match the table for the time series too, since it counts
        // the training rows as they are, windows included.
        EXPECT_EQ(Param(path, "data", "train_Samples", "intvalue"), QueryOne(path, "SELECT COUNT(*) FROM TrainingSet"));
    }
    // The sunspot series: 309 values (1700 to 2008), windows of 10 past
    // values. The sample is in prediction mode, which holds nothing back: its
    // last record predicts the last value, so the predictions beyond the data
    // start after 2008.
    const QString ts = wizardtest::BinDir() + QStringLiteral("/samples/Sunspots.gep");
    EXPECT_EQ(QueryOne(ts, "SELECT COUNT(*) FROM TimeSeries"), "309");
    EXPECT_EQ(Param(ts, "set_gen", "tsIsTesting", "intvalue"), "0");
    EXPECT_EQ(Param(ts, "set_gen", "tsTestSamples", "intvalue"), "0");
    // A window needs 10 past values and the one that follows, so 309 values give 309 - 10 = 299
    // rows.
    EXPECT_EQ(QueryOne(ts, "SELECT COUNT(*) FROM TrainingSet"), "299");
    // The schema table is asked whether the testing table exists at all; an empty table of that
    // name would not do.
    EXPECT_EQ(QueryOne(ts, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'TimeSeriesTestingSet'"), "0");
    // In a row d0 to d9 are the past values and d10 is the value to predict. The last d10 being
    // the last value of the series shows that no value was held back at the end.
    EXPECT_EQ(QueryOne(ts, "SELECT d10 FROM TrainingSet ORDER BY row DESC LIMIT 1"),
              QueryOne(ts, "SELECT d0 FROM TimeSeries ORDER BY row DESC LIMIT 1"));
    EXPECT_EQ(Param(ts, "data", "test_Samples", "intvalue"), "309");
    EXPECT_EQ(Param(ts, "set_gen", "tsEmbeddDim", "intvalue"), "10");
    // The classification samples code the response "benign" as 0 and 1.
    const QString cl = wizardtest::BinDir() + QStringLiteral("/samples/BreastCancer.gep");
    // With 31 columns numbered from 0, d30 is the last one, the response.
    EXPECT_EQ(Query(cl, "SELECT DISTINCT d30 FROM TrainingSet ORDER BY d30"), (std::vector<std::string>{"0.0", "1.0"}));
    // The Titanic's data are text: its three inputs are nominal, coded in
    // the order of their texts, and "No" and "Yes" survived become 0 and 1.
    const QString titanic = wizardtest::BinDir() + QStringLiteral("/samples/Titanic.gep");
    EXPECT_EQ(Query(titanic, "SELECT IsNominal FROM DataSetColumn WHERE IsResponse = 0 ORDER BY ColumnIndex"),
              (std::vector<std::string>{"1", "1", "1"}));
    // Four distinct texts in the first input give the codes 0 to 3, stored as reals.
    EXPECT_EQ(Query(titanic, "SELECT DISTINCT d0 FROM TrainingSet ORDER BY d0"),
              (std::vector<std::string>{"0.0", "1.0", "2.0", "3.0"}));
    // Three inputs fill d0 to d2, so d3 is the response.
    EXPECT_EQ(Query(titanic, "SELECT DISTINCT d3 FROM TrainingSet ORDER BY d3"),
              (std::vector<std::string>{"0.0", "1.0"}));
}

#include "platform/core/runfile/RunFileReader.h"

#include <algorithm>
#include <functional>

// The truth tables of the logic-synthesis samples are written by the build:
// each run holds every combination of its inputs once, with the response of
// its Boolean function.
TEST(SampleRuns, TruthTablesHoldTheirFunction)
{
    using Bits = std::vector<int>;
    // Counts the inputs that are 1, which is all that the parity and majority functions depend on.
    const auto ones = [](const Bits& in) { return static_cast<int>(std::count(in.begin(), in.end(), 1)); };
    // The lambdas have different types, so std::function gives the table one type to hold. Those
    // that capture by reference use the counter above, which lives as long as the table does.
    const struct {
        const char* file;
        int inputs;
        std::function<int(const Bits&)> out;
    } runs[] = {
        {"Parity4.gep", 4, [&](const Bits& in) { return ones(in) % 2 == 0 ? 1 : 0; }},
        {"Majority5.gep", 5, [&](const Bits& in) { return ones(in) >= 3 ? 1 : 0; }},
        // a + b + carry in = 2 x carry out + sum
        {"FullAdderCarry.gep", 3, [](const Bits& in) { return (in[0] + in[1] + in[2]) / 2; }},
        // a0, a1 address d0..d3 (a0 the high bit)
        {"Multiplexer6.gep", 6, [](const Bits& in) { return in[2 + 2 * in[0] + in[1]]; }},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.file);
        const QString path = wizardtest::BinDir() + QStringLiteral("/samples/") + QString::fromUtf8(run.file);
        runfile::RunFileReader reader(QFile::encodeName(path).toStdString());
        const runfile::DataMatrix m = reader.ReadData(runfile::DataTable::Training);
        ASSERT_EQ(m.Columns, run.inputs + 1);
        // n inputs have 2 to the power n combinations: 16 rows for the parity sample with 4
        // inputs, 64 for the multiplexer with 6.
        ASSERT_EQ(m.Rows, 1 << run.inputs);
        std::vector<bool> seen(static_cast<std::size_t>(m.Rows), false);
        int positives = 0;
        for (int r = 0; r < m.Rows; ++r) {
            Bits in;
            int combination = 0;
            for (int c = 0; c < run.inputs; ++c) {
                const double v = m.Column(c)[r];
                // Checked before the conversion to int, which would cut 0.5 down to 0 and let a
                // bad cell pass. It also keeps the combination number below the row count and so
                // inside the vector.
                ASSERT_TRUE(v == 0.0 || v == 1.0) << "row " << r;
                in.push_back(static_cast<int>(v));
                // The inputs are read as a binary number with the first as the high bit: 1, 0, 1
                // gives 5.
                combination = 2 * combination + in.back();
            }
            // With exactly as many rows as combinations, no repeat means that none is left out, so
            // completeness needs no check of its own.
            EXPECT_FALSE(seen[static_cast<std::size_t>(combination)]) << "row " << r << " repeats a combination";
            seen[static_cast<std::size_t>(combination)] = true;
            // The response follows the inputs, at index run.inputs. For the multiplexer, a0 = 1
            // and a1 = 0 select in[2 + 2 + 0], which is d2; for the adder, 1, 1, 0 gives 2 / 2 = 1
            // in integer division.
            EXPECT_EQ(m.Column(run.inputs)[r], run.out(in)) << "row " << r;
            positives += run.out(in);
        }
        // Neither class is empty: the run can be scored both ways.
        EXPECT_GT(positives, 0);
        EXPECT_LT(positives, m.Rows);
    }
}

#include "platform/wizard/FunctionCatalogue.h"

TEST(DefaultRuns, FunctionSetsNameCatalogueFunctions)
{
    // The function lists find default functions by their exact catalogue name.
    const QString catalogue = wizardtest::BinDir() + QStringLiteral("/grammars/templates.xml");
    // The catalogue is loaded by the name of a list: the logic synthesis template is checked
    // against LSnatives and the other three against FFnatives.
    const struct {
        const char* file;
        const char* natives;
        const char* mustHave;
    } runs[] = {
        {"FF_1_3.db", "FFnatives", "Addition"},
        {"CL_1_3.db", "FFnatives", "Division"},
        {"TS_1_5.db", "FFnatives", "Multiplication"},
        {"LS_1_3.db", "LSnatives", "And"},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.file);
        const auto natives = wizard::FunctionCatalogue::Load(catalogue, QString::fromUtf8(run.natives));
        const QString path = wizardtest::TemplatePath(QString::fromUtf8(run.file));
        // A function counts as part of the default set when it is selected and also has a positive
        // weight, so the other rows of the table are not checked.
        const auto names = Query(path, "SELECT name FROM FunctionSet WHERE selected = 1 AND weight > 0");
        ASSERT_FALSE(names.empty());
        // The string elements are compared with the C string by content, so this finds the name
        // and not a pointer.
        EXPECT_NE(std::find(names.begin(), names.end(), run.mustHave), names.end());
        for (const std::string& name : names) {
            const auto fn = natives.Find(QString::fromStdString(name));
            // Fatal, because the index is read from the optional in the next check and an empty
            // one must not be dereferenced.
            ASSERT_TRUE(fn.has_value()) << name;
            // The run stores a number beside the name. Both must lead to the same catalogue entry,
            // or the function shown by name would differ from the one meant by number.
            EXPECT_EQ(QueryOne(path, "SELECT idx FROM FunctionSet WHERE name = '" + name + "'"),
                      std::to_string(fn->Index));
        }
    }
}

TEST(SampleRuns, OpenThroughTheRunFileReader)
{
    // Columns here is the width of the training data, so a time series has 11, ten past values and
    // the next one, although it was imported as one column. Validation says whether the run
    // carries a testing set.
    const struct {
        const char* file;
        long category;
        int columns;
        bool validation;
    } runs[] = {
        {"Diabetes.gep", 0, 11, true},
        {"Trees.gep", 0, 3, false},
        {"StackLoss.gep", 0, 4, false},
        {"CarMileage.gep", 0, 11, false},
        {"BreastCancer.gep", 1, 31, true},
        {"Iris.gep", 1, 5, true},
        {"Titanic.gep", 1, 4, true},
        {"CarTransmission.gep", 1, 11, false},
        {"BreastCancerLogistic.gep", 4, 31, true},
        {"Infertility.gep", 4, 6, true},
        {"Oesophageal.gep", 4, 4, true},
        {"Admissions.gep", 4, 3, true},
        // A series in windows of 10 past values and the next one.
        {"Sunspots.gep", 2, 11, false},
        {"Lynx.gep", 2, 11, false},
        {"LakeHuron.gep", 2, 11, false},
        {"AirPassengers.gep", 2, 11, false},
        {"Multiplexer6.gep", 3, 7, false},
        {"Parity4.gep", 3, 5, false},
        {"Majority5.gep", 3, 6, false},
        {"FullAdderCarry.gep", 3, 4, false},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.file);
        const QString path = wizardtest::BinDir() + QStringLiteral("/samples/") + QString::fromUtf8(run.file);
        // The reader takes the path as a plain byte string, so the Qt path is first encoded the
        // way the platform names its files.
        runfile::RunFileReader reader(QFile::encodeName(path).toStdString());
        EXPECT_EQ(reader.Version(), "5.0");
        const auto params = reader.ReadParameters();
        EXPECT_EQ(runfile::GetParamLong(params, keys::kProblemCategory), run.category);
        const runfile::DataMatrix training = reader.ReadData(runfile::DataTable::Training);
        EXPECT_EQ(training.Columns, run.columns);
        // The row count is compared with the run's own parameter, so the data and the stored
        // figures have to agree through the reader as well.
        EXPECT_EQ(training.Rows, runfile::GetParamLong(params, keys::kTrainSamples));
        // Fatal, so that front() below is not called on an empty list of labels.
        ASSERT_EQ(training.Labels.size(), static_cast<std::size_t>(run.columns));
        EXPECT_FALSE(training.Labels.front().empty());
        EXPECT_EQ(reader.HasData(runfile::DataTable::Testing), run.validation);
        EXPECT_FALSE(reader.ReadFunctionSet().empty());
        // A sample is delivered with its data and function set but without any evolved models.
        EXPECT_TRUE(reader.ReadModels().empty());
    }
}

#include <pugixml.hpp>

#include <map>
#include <set>

TEST(SampleRuns, ConfigurationNamesFourSampleRunsPerCategory)
{
    pugi::xml_document config;
    // The configuration comes from the source tree, through a path fixed when the test is built,
    // while the sample files it names are looked up under the binary directory.
    ASSERT_TRUE(config.load_file(MRVN_SOURCE_DIR "/config/Morvane5.config.xml"));
    std::map<std::string, std::string> settings;
    for (const auto& add : config.select_nodes("//configuration/appSettings/add"))
        settings[add.node().attribute("key").value()] = add.node().attribute("value").value();
    // An absent key gives an empty string, so the checks below treat a setting that is left out
    // and one that is blank alike. Using find also keeps the lookup from adding keys to the map.
    auto setting = [&](const std::string& key) {
        const auto found = settings.find(key);
        return found == settings.end() ? std::string() : found->second;
    };
    // Declared outside the loop over the categories, so a file named under two different
    // categories is caught as well as a repeat within one.
    std::set<std::string> files;
    const struct {
        const char* code;
        const char* category;
    } categories[] = {{"FF", "0"}, {"CL", "1"}, {"TS", "2"}, {"LS", "3"}, {"LR", "4"}};
    for (const auto& c : categories) {
        SCOPED_TRACE(c.code);
        // The keys are put together from this prefix: "Home.SampleRun.FF." with "1.File" names the
        // first function finding sample.
        const std::string prefix = std::string("Home.SampleRun.") + c.code + ".";
        // The home screen has four places per category and the start page
        // lists "Count" samples: both show the same four.
        EXPECT_EQ(setting(prefix + "Count"), "4");
        EXPECT_FALSE(setting(prefix + "Title").empty());
        // A fifth entry would contradict the count of four, and the home screen would have no
        // place for it.
        EXPECT_EQ(setting(prefix + "5.File"), "");
        for (int i = 1; i <= 4; ++i) {
            SCOPED_TRACE(i);
            const std::string file = setting(prefix + std::to_string(i) + ".File");
            // Fatal, since an empty name would make the path below that of the samples directory
            // itself.
            ASSERT_FALSE(file.empty());
            EXPECT_FALSE(setting(prefix + std::to_string(i) + ".Name").empty());
            // insert reports in its second member whether the name was new, so one call both
            // records the file and detects a repeat.
            EXPECT_TRUE(files.insert(file).second) << file << " is named twice";
            const QString path = wizardtest::BinDir() + QStringLiteral("/samples/") + QString::fromStdString(file);
            ASSERT_TRUE(QFileInfo(path).isFile()) << file;
            // Each link opens a run of the category it is listed under.
            EXPECT_EQ(Param(path, "set_gen", "ProblemCategory", "intvalue"), c.category) << file;
        }
    }
    // Five categories with four samples each make 20 distinct files.
    EXPECT_EQ(files.size(), 20u);
}
