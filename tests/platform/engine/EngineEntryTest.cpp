#include "platform/engine/EngineEntry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "EngineFixtures.h"
#include "platform/core/runfile/FitnessCatalogue.h"
#include "platform/core/runfile/ResultFile.h"
#include "platform/core/runfile/RunFileReader.h"
#include "platform/core/runfile/RunFileWriter.h"
#include "platform/core/runfile/SqliteDb.h"
#include "platform/engine/Evaluator.h"
#include "platform/engine/Genome.h"
#include "platform/engine/Program.h"
#include "platform/engine/RoundingThresholds.h"
#include "platform/engine/Statistics.h"
#include "tests/support/MissingSamples.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;

class TempFolder {
public:
    TempFolder()
    {
        m_path = fs::temp_directory_path() / ("mrvn-engine-" + std::to_string(std::random_device{}()));
        fs::create_directories(m_path);
    }
    ~TempFolder()
    {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    fs::path Path() const { return m_path; }

private:
    fs::path m_path;
};

// The diabetes function-finding sample run, copied so the test may change it,
// with a fixed seed.
std::string DiabetesRun(const TempFolder& folder, long seed)
{
    const fs::path sample = fs::path(MRVN_BIN_DIR) / "samples" / "Diabetes.gep";
    if (!fs::exists(sample))
        return {};
    const fs::path run = folder.Path() / "Diabetes.gep";
    fs::copy_file(sample, run, fs::copy_options::overwrite_existing);
    runfile::SqliteDb db(run.string(), runfile::SqliteDb::Mode::ReadWrite);
    runfile::writer::WriteParameter(db, {"set_gen", "Seed", runfile::ParamValue::FromLong(seed)});
    return run.string();
}

TEST(EngineEntry, TheDiabetesSampleEvolvesAndItsBestModelTestsTheSame)
{
    TempFolder folder;
    const std::string run = DiabetesRun(folder, 11);
    if (run.empty())
        MRVN_SAMPLES_NOT_BUILT();
    const std::string resultFile = (folder.Path() / "result.txt").string();

    double initial = -1, last = -1, testFitness = -1, testCorrelation = 0;
    long records = 0;
    EvolveCallbacks cb;
    cb.InitUpdateScreen = [&](PopulationReport& r, long&) { initial = r.BestFitness; };
    cb.EvolUpdateScreen = [&](PopulationReport& r, long&) { last = r.BestFitness; };
    cb.TestUpdateScreen = [&](long, double, double, long, long&) { ++records; };
    cb.TestEnd = [&](double& f, double& c, double&, long) {
        testFitness = f;
        testCorrelation = c;
    };
    long count = 0;
    const long code = EvolveMainFF(cb, 60, 0, 50, 0, -1, 0, run, run, resultFile, {}, {}, count);
    ASSERT_EQ(code, result::kOk);
    EXPECT_GT(last, initial) << "fitness rises";
    EXPECT_EQ(records, 88) << "every validation record is reported";

    // The result file holds the models, and nothing else is left behind.
    const auto models = runfile::ReadResultFile(resultFile);
    ASSERT_EQ(static_cast<long>(models.size()), count);
    ASSERT_GE(count, 1);
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(folder.Path()))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 2u) << "the run and the result file only";
    const runfile::StoredModel& best = models.back();
    EXPECT_DOUBLE_EQ(best.TrainFitness, last);
    EXPECT_EQ(best.Results.size(), 354u);
    EXPECT_DOUBLE_EQ(best.TestFitness, testFitness);
    EXPECT_DOUBLE_EQ(best.TestCorreCoeff, testCorrelation);
    for (std::size_t i = 1; i < models.size(); ++i)
        EXPECT_GT(models[i].TrainFitness, models[i - 1].TrainFitness) << "each model improved on the one before";

    // Testing the best model gives back what evolution reported.
    std::vector<double> stats(45);
    long out = 0, seen = 0;
    const TestRecordCallback onRecord = [&](long record, double& target, double& value, long isError, long&) {
        EXPECT_EQ(record, seen);
        EXPECT_EQ(isError, 0);
        EXPECT_DOUBLE_EQ(value, best.Results[record]);
        (void)target;
        ++seen;
    };
    ASSERT_EQ(TestingMainFF(onRecord, 1, 0, 0, 0, run, run, 1, out, stats, best.Chromosome, best.Constants), 0);
    EXPECT_EQ(seen, 354);
    EXPECT_DOUBLE_EQ(stats[stat::kFitness], best.TrainFitness);
    EXPECT_DOUBLE_EQ(stats[stat::kRSquare], best.TrainRSquare);
    EXPECT_DOUBLE_EQ(stats[stat::kCorrelation], best.TrainCorreCoeff);
    EXPECT_DOUBLE_EQ(stats[stat::kMaxFitness], best.TrainMaxFitness);
    EXPECT_EQ(stats[stat::kCalcErrors], 0.0);

    std::vector<double> testStats(45);
    ASSERT_EQ(TestingMainFF(nullptr, 2, 0, 0, 0, run, run, 0, out, testStats, best.Chromosome, best.Constants), 0);
    EXPECT_DOUBLE_EQ(testStats[stat::kFitness], best.TestFitness);
    EXPECT_DOUBLE_EQ(testStats[stat::kRSquare], best.TestRSquare);

    // Both sets together: training records first.
    std::vector<double> both(45);
    long bothRecords = 0;
    ASSERT_EQ(TestingMainFF([&](long, double&, double&, long, long&) { ++bothRecords; }, 100, 0, 0, 0, run, run, 0, out,
                            both, best.Chromosome, best.Constants),
              0);
    EXPECT_EQ(bothRecords, 354 + 88);

    // A stop asked by the callback ends the calls; the statistics stay whole.
    std::vector<double> early(45);
    long calls = 0;
    const TestRecordCallback stopAtTen = [&](long record, double&, double&, long, long& keepGoing) {
        ++calls;
        if (record == 9)
            keepGoing = 0;
    };
    ASSERT_EQ(TestingMainFF(stopAtTen, 1, 0, 0, 0, run, run, 1, out, early, best.Chromosome, best.Constants), 0);
    EXPECT_EQ(calls, 10);
    EXPECT_DOUBLE_EQ(early[stat::kFitness], best.TrainFitness);

    // A stop while the records are read ends the test there: no record
    // reaches the callback and no statistic is written.
    std::vector<double> unread(45, 5.0);
    calls = 0;
    EXPECT_EQ(TestingMainFF(stopAtTen, 1, 0, 0, 0, run, run, 1, out, unread, best.Chromosome, best.Constants, nullptr,
                            [] { return false; }),
              result::kStopped);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(unread, std::vector<double>(45, 5.0));

    // Same seed, same models.
    const std::string again = (folder.Path() / "again.txt").string();
    long count2 = 0;
    ASSERT_EQ(EvolveMainFF({}, 60, 0, 50, 0, -1, 0, run, run, again, {}, {}, count2), result::kOk);
    const auto models2 = runfile::ReadResultFile(again);
    ASSERT_EQ(models2.size(), models.size());
    EXPECT_EQ(models2.back().Chromosome, best.Chromosome);
    // A caller that takes the models gets the same ones, and no file.
    const std::string untouched = (folder.Path() / "untouched.txt").string();
    std::vector<runfile::StoredModel> handed;
    EvolveCallbacks take;
    take.TakeModels = [&](std::vector<runfile::StoredModel>& m) { handed = std::move(m); };
    long count3 = 0;
    ASSERT_EQ(EvolveMainFF(take, 60, 0, 50, 0, -1, 0, run, run, untouched, {}, {}, count3), result::kOk);
    EXPECT_FALSE(std::filesystem::exists(untouched));
    EXPECT_EQ(count3, static_cast<long>(models.size()));
    ASSERT_EQ(handed.size(), models.size());
    EXPECT_EQ(handed.back().Chromosome, best.Chromosome);
    EXPECT_EQ(handed.back().Results, models.back().Results);

    // Continuing from the best model keeps its fitness.
    double seedFitness = -1;
    EvolveCallbacks more;
    more.InitUpdateScreen = [&](PopulationReport& r, long&) { seedFitness = r.BestFitness; };
    ASSERT_EQ(EvolveMainFF(more, 5, 0, 50, 65535, 0, 0, run, run, again, best.Chromosome, best.Constants, count2),
              result::kOk);
    EXPECT_DOUBLE_EQ(seedFitness, best.TrainFitness);
}

// Records a caller holds in memory stand for the file's only when they are
// the file's: another table (other record ids, or a file without the set)
// is passed over and the file's records are read.
TEST(EngineEntry, HeldRecordsStandForTheFilesOnlyWhenTheyAreTheFiles)
{
    TempFolder folder;
    const std::string run = DiabetesRun(folder, 11);
    if (run.empty())
        MRVN_SAMPLES_NOT_BUILT();
    runfile::DataMatrix training, testing;
    {
        runfile::RunFileReader reader(run);
        training = reader.ReadData(runfile::DataTable::Training);
        testing = reader.ReadData(runfile::DataTable::Testing);
    }
    ASSERT_GT(testing.Rows, 0);
    const auto evolve = [&](const runfile::DataMatrix* heldTraining, const runfile::DataMatrix* heldTesting) {
        std::vector<runfile::StoredModel> models;
        EvolveCallbacks cb;
        cb.TakeModels = [&](std::vector<runfile::StoredModel>& m) { models = std::move(m); };
        cb.HeldTraining = heldTraining;
        cb.HeldTesting = heldTesting;
        long count = 0;
        EXPECT_EQ(EvolveMainFF(cb, 30, 0, 50, 0, -1, 0, run, run, (folder.Path() / "r.txt").string(), {}, {}, count),
                  result::kOk);
        return models;
    };
    const auto fromFile = evolve(nullptr, nullptr);
    ASSERT_FALSE(fromFile.empty());

    // The file's records with another response: taken as they are, so the
    // models are those of that response; the same with the record ids moved
    // on are not the file's, and the file's records are read.
    runfile::DataMatrix doubled = training;
    for (int r = 0; r < doubled.Rows; ++r)
        doubled.Column(doubled.Columns - 1)[r] *= 2;
    runfile::DataMatrix movedOn = doubled;
    for (auto& id : movedOn.RowIds)
        id += movedOn.Rows;
    runfile::DataMatrix testingMovedOn = testing;
    for (auto& id : testingMovedOn.RowIds)
        id += testingMovedOn.Rows;
    struct Case {
        const char* Name;
        const runfile::DataMatrix* Training;
        const runfile::DataMatrix* Testing;
        bool AsTheFile;
    };
    const Case cases[] = {
        {"the file's records", &training, &testing, true},
        {"another response", &doubled, &testing, false},
        {"other training records", &movedOn, &testing, true},
        {"other testing records", &doubled, &testingMovedOn, true},
        {"no testing records held", &doubled, nullptr, true},
    };
    for (const Case& c : cases) {
        const auto models = evolve(c.Training, c.Testing);
        ASSERT_FALSE(models.empty()) << c.Name;
        const bool same = models.back().Chromosome == fromFile.back().Chromosome
                          && models.back().TrainFitness == fromFile.back().TrainFitness
                          && models.back().TestFitness == fromFile.back().TestFitness
                          && models.back().Results == fromFile.back().Results;
        EXPECT_EQ(same, c.AsTheFile) << c.Name;
    }

    // A file without testing records: the training records held are taken.
    {
        runfile::SqliteDb db(run, runfile::SqliteDb::Mode::ReadWrite);
        db.Exec("DELETE FROM TestingSet");
    }
    const auto withoutTesting = evolve(nullptr, nullptr);
    const auto heldWithoutTesting = evolve(&training, nullptr);
    ASSERT_FALSE(withoutTesting.empty());
    ASSERT_FALSE(heldWithoutTesting.empty());
    EXPECT_EQ(heldWithoutTesting.back().Chromosome, withoutTesting.back().Chromosome);
    EXPECT_EQ(heldWithoutTesting.back().Results, withoutTesting.back().Results);
    EXPECT_NE(evolve(&doubled, nullptr).back().Results, withoutTesting.back().Results)
        << "the training records held were taken";
}

TEST(EngineEntry, FailuresAreAnsweredAsCodes)
{
    TempFolder folder;
    const std::string missing = (folder.Path() / "none.gep").string();
    long count = 7, out = 0;
    EXPECT_EQ(EvolveMainFF({}, 5, 0, 5, 0, 0, 0, missing, missing, (folder.Path() / "r").string(), {}, {}, count),
              result::kDataMissing);
    EXPECT_EQ(count, 0);
    std::vector<double> stats(45, 5.0);
    const std::vector<int> chromosome = {0, -1, -1};
    EXPECT_EQ(TestingMainFF(nullptr, 1, 0, 0, 0, missing, missing, 0, out, stats, chromosome, {}),
              result::kDataMissing);

    const std::string run = DiabetesRun(folder, 3);
    if (run.empty())
        MRVN_SAMPLES_NOT_BUILT();
    EXPECT_EQ(TestingMainFF(nullptr, 1, 0, 0, 0, run, run, 0, out, stats, chromosome, {}), result::kBadModel)
        << "a chromosome of the wrong length";
    for (double v : stats)
        EXPECT_EQ(v, 5.0) << "nothing written on failure";

    // A result file that cannot be written is reported, and leaves nothing.
    const std::string noFolder = (folder.Path() / "absent" / "result.txt").string();
    EXPECT_EQ(EvolveMainFF({}, 2, 0, 50, 0, 0, 0, run, run, noFolder, {}, {}, count), result::kResultFileFailed);
}

TEST(EngineEntry, CalculationErrorsAreFlaggedPerRecord)
{
    // x0 / x1 where x1 is 0 in records 1 and 3.
    Problem p = enginetest::MakeProblem(5, 2, [](const double* x) { return x[0]; }, {0, 1, 2, 3});
    p.Training.Inputs = {1, 2, 3, 4, 5, /* x1 */ 1, 0, 2, 0, 4};
    p.Settings.Genes = 1;
    p.Settings.Head = 1;
    p.Settings.Fitness.Id = 6;
    const std::vector<int> chromosome = {3, codes::VariableCode(0), codes::VariableCode(1)};
    std::vector<long> flagged;
    std::vector<double> values;
    std::vector<double> stats(45);
    const TestRecordCallback cb = [&](long record, double&, double& value, long isError, long&) {
        if (isError)
            flagged.push_back(record);
        values.push_back(value);
    };
    ASSERT_EQ(TestProblem(p, cb, 1, 0, {}, stats, chromosome, {}), 0);
    EXPECT_EQ(flagged, (std::vector<long>{1, 3}));
    EXPECT_EQ(values, (std::vector<double>{1, 0, 1.5, 0, 1.25}));
    EXPECT_EQ(stats[stat::kCalcErrors], 2.0);
    EXPECT_GT(stats[stat::kFitness], 0.0) << "a test measures the records that evaluate";
    EXPECT_NEAR(stats[stat::kModelAverage], (1 + 1.5 + 1.25) / 3, 1e-12) << "over the records that evaluate";

    // The record count caps the callback; the statistics still cover all.
    values.clear();
    ASSERT_EQ(TestProblem(p, cb, 1, 2, {}, stats, chromosome, {}), 0);
    EXPECT_EQ(values.size(), 2u);
    EXPECT_EQ(stats[stat::kCalcErrors], 2.0);
}

} // namespace

namespace {

TEST(EngineEntry, KeepBestModelOnlyWritesOneModel)
{
    TempFolder folder;
    const std::string run = DiabetesRun(folder, 5);
    if (run.empty())
        MRVN_SAMPLES_NOT_BUILT();
    {
        runfile::SqliteDb db(run, runfile::SqliteDb::Mode::ReadWrite);
        runfile::writer::WriteParameter(db, {"set_gen", "SaveRunHistory", runfile::ParamValue::FromBool(false)});
    }
    const std::string resultFile = (folder.Path() / "best.txt").string();
    long count = 0;
    double last = -1;
    EvolveCallbacks cb;
    cb.EvolUpdateScreen = [&](PopulationReport& r, long&) { last = r.BestFitness; };
    ASSERT_EQ(EvolveMainFF(cb, 40, 0, 50, 0, 0, 0, run, run, resultFile, {}, {}, count), result::kOk);
    EXPECT_EQ(count, 1);
    const auto models = runfile::ReadResultFile(resultFile);
    ASSERT_EQ(models.size(), 1u);
    EXPECT_DOUBLE_EQ(models[0].TrainFitness, last);
}

} // namespace

namespace {

TEST(EngineEntry, TheSunspotsTimeSeriesEvolvesOnItsWindowsAndReportsUpsAndDowns)
{
    const fs::path sample = fs::path(MRVN_BIN_DIR) / "samples" / "Sunspots.gep";
    if (!fs::exists(sample))
        MRVN_SAMPLES_NOT_BUILT();
    TempFolder folder;
    const fs::path run = folder.Path() / "Sunspots.gep";
    fs::copy_file(sample, run);
    {
        runfile::SqliteDb db(run.string(), runfile::SqliteDb::Mode::ReadWrite);
        runfile::writer::WriteParameter(db, {"set_gen", "Seed", runfile::ParamValue::FromLong(2)});
    }
    const std::string resultFile = (folder.Path() / "ts.txt").string();
    long count = 0;
    ASSERT_EQ(EvolveMainFF({}, 30, 0, 50, 0, 0, 0, run.string(), run.string(), resultFile, {}, {}, count), result::kOk);
    const auto models = runfile::ReadResultFile(resultFile);
    ASSERT_FALSE(models.empty());
    const auto& best = models.back();
    EXPECT_GT(best.TrainRSquare, 0.5) << "lagged values predict the next one";
    std::vector<double> stats(45);
    long out = 0;
    ASSERT_EQ(
        TestingMainFF(nullptr, 1, 0, 0, 0, run.string(), run.string(), 1, out, stats, best.Chromosome, best.Constants),
        0);
    EXPECT_DOUBLE_EQ(stats[stat::kFitness], best.TrainFitness);
    EXPECT_GT(stats[stat::kUpDownHits] + stats[stat::kUpDownErrors], 0.0);
    EXPECT_NEAR(stats[stat::kUpDownAccuracy] + stats[stat::kUpDownError], 100.0, 1e-9);
}

// The same figures, an undefined one where the other has one.
bool SameFigures(const std::vector<double>& a, const std::vector<double>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](double x, double y) { return x == y || (std::isnan(x) && std::isnan(y)); });
}

// A model's test stops inside its long steps: the evaluation of the records
// asks before every block, the sorts of a class model's outputs (threshold,
// fitness, AUC) before each of their passes, the logistic fit before each
// of its steps, and each step after them asks once, until the first record
// goes to the callback. Whichever question is answered no, the test ends
// right there as stopped, hands out no record, writes no statistic and
// leaves the problem as it was; a test whose every question is answered
// yes is the same as one without the question.
TEST(EngineEntry, AStopEndsAModelsTestAtItsNextQuestion)
{
    constexpr std::size_t kBlocks = 12;
    constexpr std::size_t kRows = kBlocks * Evaluator::kBlock + 100;
    constexpr std::size_t kTestRows = 4 * Evaluator::kBlock;
    struct Case {
        const char* Name;
        long DataSet;
        int Category; // 0: function finding; the others with the threshold worked out on the training records first
        long Fitness;
        long Threshold;
        std::size_t Blocks; // of the records evaluated, at least
    };
    namespace fid = runfile::fitness;
    const Case cases[] = {
        {"training", 1, 0, 6, 0, kBlocks - 4},
        {"validation", 2, 0, 6, 0, 4},
        {"both sets", 100, 0, 6, 0, kBlocks},
        {"validation of a class model", 2, 1, fid::kClassHitsWithPunishment, threshold::kRoc, kBlocks},
        {"both sets of a class model ranked by ROC", 100, 1, fid::kClassRocMeasure, threshold::kTrimean,
         kBlocks + kBlocks},
        {"training of a logistic regression model", 1, 4, fid::kLogRegQuantileSpread, 0, kBlocks - 4 + kBlocks},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Problem p = enginetest::MakeProblem(kRows, 2, [&](const double* x) {
            return c.Category != 0 ? (x[0] + 0.3 * x[1] > 0 ? 1.0 : 0.0) : x[0] / (x[1] + 2);
        }, {0, 1, 2, 3});
        enginetest::SplitTesting(p, kTestRows);
        p.Settings.Genes = 1;
        p.Settings.Head = 1;
        p.Settings.Fitness.Id = 6;
        if (c.Category != 0) {
            p.Settings.ProblemCategory = c.Category;
            p.Settings.Fitness.ProblemCategory = c.Category;
            p.Settings.Fitness.Id = c.Fitness;
            p.Settings.Fitness.Reward = 1;
            p.Settings.Fitness.Punishment = -0.5;
            p.Settings.Fitness.ThresholdType = c.Threshold;
            p.Settings.Fitness.Buckets = 5;
        }
        const Problem before = p;
        const std::vector<int> chromosome = {3, codes::VariableCode(0), codes::VariableCode(1)};
        long records = 0;
        const TestRecordCallback onRecord = [&](long, double&, double&, long, long&) { ++records; };

        std::vector<double> plain(stat::kCount);
        ASSERT_EQ(TestProblem(p, onRecord, c.DataSet, 0, {}, plain, chromosome, {}), result::kOk);
        const long allRecords = records;

        // Every question answered yes: the same test, asked at least once a block.
        long questions = 0;
        records = 0;
        std::vector<double> asked(stat::kCount);
        ASSERT_EQ(TestProblem(p, onRecord, c.DataSet, 0, {}, asked, chromosome, {}, nullptr, [&] {
                      ++questions;
                      return true;
                  }),
                  result::kOk);
        EXPECT_EQ(records, allRecords);
        EXPECT_TRUE(SameFigures(asked, plain));
        EXPECT_GE(questions, static_cast<long>(c.Blocks)) << "the evaluation does not ask before every block";

        // A no at any of those questions.
        for (long no = 1; no <= questions; ++no) {
            long put = 0;
            records = 0;
            std::vector<double> stopped(stat::kCount, 5.0);
            EXPECT_EQ(TestProblem(p, onRecord, c.DataSet, 0, {}, stopped, chromosome, {}, nullptr,
                                  [&] { return ++put < no; }),
                      result::kStopped)
                << "no at question " << no;
            EXPECT_EQ(put, no) << "asked again after a no";
            EXPECT_EQ(records, 0) << "records handed out after a no at question " << no;
            EXPECT_EQ(stopped, std::vector<double>(stat::kCount, 5.0)) << "statistics written after a no at " << no;
        }
        EXPECT_EQ(p.Training.Inputs, before.Training.Inputs);
        EXPECT_EQ(p.Training.Target, before.Training.Target);
        EXPECT_EQ(p.Testing.Inputs, before.Testing.Inputs);
        EXPECT_EQ(p.Testing.Target, before.Testing.Target);
        std::vector<double> again(stat::kCount);
        ASSERT_EQ(TestProblem(p, onRecord, c.DataSet, 0, {}, again, chromosome, {}), result::kOk);
        EXPECT_TRUE(SameFigures(again, plain)) << "a stopped test changed the next one's figures";
    }
}

// The problem a test reads is left as it was, so that tests of many models
// may share it: one test after another gives the same figures.
TEST(EngineEntry, TestsOfASharedProblemLeaveItAsItWas)
{
    Problem p = enginetest::MakeProblem(3000, 2, [](const double* x) { return x[0] - x[1]; }, {0, 1, 2, 3});
    enginetest::SplitTesting(p, 1000);
    p.Settings.Genes = 1;
    p.Settings.Head = 1;
    p.Settings.Fitness.Id = 6;
    const Problem before = p;
    std::vector<double> first(stat::kCount), second(stat::kCount);
    const std::vector<int> minus = {1, codes::VariableCode(0), codes::VariableCode(1)};
    ASSERT_EQ(TestProblem(p, nullptr, 100, 0, {}, first, minus, {}), result::kOk);
    ASSERT_EQ(TestProblem(p, nullptr, 100, 0, {}, second, minus, {}), result::kOk);
    EXPECT_TRUE(SameFigures(first, second));
    EXPECT_EQ(p.Training.Inputs, before.Training.Inputs);
    EXPECT_EQ(p.Testing.Target, before.Testing.Target);
    EXPECT_EQ(p.Training.Rows, before.Training.Rows);
}

// The evaluator's stoppable pass: the blocks computed before the no hold
// the values of a whole pass, and RowsDone() says how far it came.
TEST(EngineEntry, EvaluationWhileAskedStopsBetweenBlocks)
{
    constexpr std::size_t kRows = 5 * Evaluator::kBlock + 17;
    const Problem p = enginetest::MakeProblem(kRows, 2, [](const double* x) { return x[0]; }, {0, 1, 2, 3});
    const GenomeShape shape = GenomeShape::Make(1, 1, 2, false, 0);
    const SymbolSet symbols(p.Functions, 2, false);
    Program program;
    Decode(shape, symbols, std::vector<int>{3, codes::VariableCode(0), codes::VariableCode(1)}, {}, 0, program);
    Evaluator evaluator;
    std::vector<double> whole(kRows);
    const std::size_t wholeErrors = evaluator.Evaluate(program, p.Training, whole);
    for (std::size_t blocks = 0; blocks <= 6; ++blocks) {
        SCOPED_TRACE(blocks);
        std::vector<double> part(kRows, -7.0);
        std::size_t errors = 99, asked = 0;
        const bool done = evaluator.EvaluateWhile(program, p.Training, part, nullptr,
                                                  [&] { return asked++ < blocks; }, errors);
        const std::size_t rows = std::min(kRows, blocks * Evaluator::kBlock);
        EXPECT_EQ(done, blocks == 6);
        EXPECT_EQ(evaluator.RowsDone(), rows);
        EXPECT_TRUE(std::equal(part.begin(), part.begin() + static_cast<std::ptrdiff_t>(rows), whole.begin()));
        EXPECT_EQ(part[rows == kRows ? kRows - 1 : rows], rows == kRows ? whole.back() : -7.0);
        if (done) {
            EXPECT_EQ(errors, wholeErrors);
        }
    }
}

// A test of the first training records alone hands out, for each of them,
// what the test of the whole training set hands out: the same record, target,
// output and error flag, to the last bit, in every problem category; also
// where the count ends inside a block of the evaluator (the training records
// of each sample repeated to several blocks). A count beyond the set gives
// the whole set, and no record at all is refused.
TEST(EngineEntry, TheFirstTrainingRecordsTestAsInTheWholeSet)
{
    struct Seen {
        long Record;
        double Target, Value;
        long IsError;
        bool operator==(const Seen&) const = default;
    };
    const char* const samples[] = {"Diabetes.gep", "BreastCancer.gep", "BreastCancerLogistic.gep", "Multiplexer6.gep",
                                   "Sunspots.gep"};
    for (const char* name : samples) {
        const fs::path sample = fs::path(MRVN_BIN_DIR) / "samples" / name;
        if (!fs::exists(sample))
            MRVN_SAMPLES_NOT_BUILT();
        TempFolder folder;
        const fs::path copy = folder.Path() / name;
        fs::copy_file(sample, copy);
        const std::string run = copy.string();
        {
            runfile::SqliteDb db(run, runfile::SqliteDb::Mode::ReadWrite);
            runfile::writer::WriteParameter(db, {"set_gen", "Seed", runfile::ParamValue::FromLong(5)});
            std::string columns;
            for (int c = 0; c < runfile::RunFileReader(run).DataColumnCount(runfile::DataTable::Training); ++c)
                columns += "d" + std::to_string(c) + ", ";
            // Each pass doubles the records, numbered after the last.
            for (int pass = 0; pass < 6; ++pass)
                db.Exec("INSERT INTO TrainingSet (" + columns + "row) SELECT " + columns
                           + "row + (SELECT max(row) FROM TrainingSet) FROM TrainingSet");
        }
        const std::string resultFile = (folder.Path() / "result.txt").string();
        long count = 0;
        ASSERT_EQ(EvolveMainFF({}, 20, 0, 50, 0, -1, 0, run, run, resultFile, {}, {}, count), result::kOk) << name;
        const auto models = runfile::ReadResultFile(resultFile);
        ASSERT_FALSE(models.empty()) << name;
        const runfile::StoredModel& best = models.back();

        const auto collect = [](std::vector<Seen>& into) {
            return [&into](long record, double& target, double& value, long isError, long&) {
                into.push_back({record, target, value, isError});
            };
        };
        std::vector<Seen> whole;
        std::vector<double> stats(45);
        long out = 0;
        ASSERT_EQ(TestingMainFF(collect(whole), 1, 0, 0, 0, run, run, 0, out, stats, best.Chromosome, best.Constants),
                  0)
            << name;
        ASSERT_GT(whole.size(), 2 * Evaluator::kBlock) << name;
        const long held = static_cast<long>(whole.size());
        for (const long first : {1L, 1003L, held + 50}) {
            std::vector<Seen> sampled;
            ASSERT_EQ(TestFirstTrainingRecordsFF(collect(sampled), first, 0, run, stats, best.Chromosome,
                                                 best.Constants),
                      0)
                << name << ", " << first;
            const std::size_t expected = std::min<std::size_t>(first, whole.size());
            ASSERT_EQ(sampled.size(), expected) << name << ", " << first;
            for (std::size_t i = 0; i < expected; ++i)
                ASSERT_EQ(sampled[i], whole[i]) << name << ", " << first << ", record " << i;
        }
        EXPECT_EQ(TestFirstTrainingRecordsFF(collect(whole), 0, 0, run, stats, best.Chromosome, best.Constants),
                  result::kDataMissing)
            << name;
    }
}

} // namespace
