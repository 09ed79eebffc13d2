/*
 * Runs whole evolutions on copies of the sample run files and checks the stored models against the
 * last progress report, a fresh test of the same model, and rates recomputed from the confusion
 * counts. SampleCopy places a sample with a chosen seed in a temporary folder, Evolve runs the
 * engine on it and reads the result file back, and the tests examine the models. A copy has to
 * outlive the calls that use its paths, since its destructor deletes the folder.
 */
#include "platform/engine/EngineEntry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "platform/core/runfile/ResultFile.h"
#include "platform/core/runfile/RunFileReader.h"
#include "platform/core/runfile/RunFileWriter.h"
#include "platform/core/runfile/SqliteDb.h"
#include "platform/engine/Statistics.h"
#include "tests/support/MissingSamples.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;

class SampleCopy {
public:
    // A missing sample leaves the run path empty and creates no folder, so callers check Run()
    // before they use it. The seed goes into the copy, not the sample, and the database is closed
    // when the constructor ends.
    SampleCopy(const std::string& name, long seed)
    {
        // The random number keeps the folders of tests running at the same time apart.
        m_folder = fs::temp_directory_path() / ("mrvn-engine2-" + std::to_string(std::random_device{}()));
        const fs::path sample = fs::path(MRVN_BIN_DIR) / "samples" / name;
        if (!fs::exists(sample))
            return;
        fs::create_directories(m_folder);
        m_run = (m_folder / name).string();
        fs::copy_file(sample, m_run);
        runfile::SqliteDb db(m_run, runfile::SqliteDb::Mode::ReadWrite);
        runfile::writer::WriteParameter(db, {"set_gen", "Seed", runfile::ParamValue::FromLong(seed)});
    }
    ~SampleCopy()
    {
        // The overload with an error code does not throw on a failed removal, which would end the
        // program from a destructor. A folder that was not created is no error.
        std::error_code ec;
        fs::remove_all(m_folder, ec);
    }
    const std::string& Run() const { return m_run; }
    std::string Result() const { return (m_folder / "result.txt").string(); }

private:
    fs::path m_folder;
    std::string m_run;
};

// Share of the most frequent class among the testing records.
double MajorityShare(const std::string& run)
{
    runfile::RunFileReader reader(run);
    const runfile::DataMatrix m = reader.ReadData(runfile::DataTable::Testing);
    // The target is the last column, and its largest value stands for the positive class. With 70
    // positives among 114 records the result is max(70, 44) / 114 = 61.4 percent. The table must
    // have at least one row, because the maximum is dereferenced.
    const double* t = m.Column(m.Columns - 1);
    const double max = *std::max_element(t, t + m.Rows);
    const double pos = static_cast<double>(std::count(t, t + m.Rows, max));
    return 100.0 * std::max(pos, m.Rows - pos) / m.Rows;
}

struct RunOutcomeSummary {
    long Code = 0;
    std::vector<runfile::StoredModel> Models;
    PopulationReport Last;
};

RunOutcomeSummary Evolve(const SampleCopy& s, double stopValue, long stopCondition)
{
    RunOutcomeSummary r;
    EvolveCallbacks cb;
    // Each report overwrites the one before, so Last ends up as the final one sent.
    cb.EvolUpdateScreen = [&](PopulationReport& p, long&) { r.Last = p; };
    long count = 0;
    r.Code = EvolveMainFF(cb, stopValue, stopCondition, 50, 0, -1, 0, s.Run(), s.Run(), s.Result(), {}, {}, count);
    // After a failed run the models stay empty, so the tests check the code first.
    if (r.Code == result::kOk)
        r.Models = runfile::ReadResultFile(s.Result());
    return r;
}

class ClassificationRuns : public ::testing::TestWithParam<const char*> {};

TEST_P(ClassificationRuns, TheSampleEvolvesBeyondTheMajorityClassOnItsValidationSet)
{
    SampleCopy s(GetParam(), 5);
    if (s.Run().empty())
        MRVN_SAMPLES_NOT_BUILT();
    const RunOutcomeSummary r = Evolve(s, 150, 0);
    ASSERT_EQ(r.Code, result::kOk);
    ASSERT_FALSE(r.Models.empty());
    // The last stored model is taken as the best, and its training figures must match the last
    // report exactly or nearly so.
    const runfile::StoredModel& best = r.Models.back();
    const double majority = MajorityShare(s.Run());
    EXPECT_GT(best.TestAccuracy, majority) << GetParam();
    // Each testing record falls into one of the four cells, so they add up to the sample's 114
    // testing records.
    EXPECT_EQ(best.TestTP + best.TestTN + best.TestFP + best.TestFN, 114);
    EXPECT_NEAR(best.TrainAccuracy, r.Last.Accuracy, 1e-12);
    EXPECT_EQ(best.TrainTP, r.Last.TP);
    EXPECT_DOUBLE_EQ(best.RoundingThreshold, r.Last.RoundingThreshold);

    // Testing the model on the validation set gives the same matrix.
    std::vector<double> stats(45);
    long out = 0;
    ASSERT_EQ(TestingMainFF(nullptr, 2, 0, 0, 0, s.Run(), s.Run(), 0, out, stats, best.Chromosome, best.Constants), 0);
    EXPECT_DOUBLE_EQ(stats[stat::kAccuracy], best.TestAccuracy);
    EXPECT_DOUBLE_EQ(stats[stat::kTP], best.TestTP);
    EXPECT_DOUBLE_EQ(stats[stat::kFN], best.TestFN);
    EXPECT_DOUBLE_EQ(stats[stat::kThreshold], best.RoundingThreshold);
    EXPECT_GT(stats[stat::kAuc], 0.5);
}

INSTANTIATE_TEST_SUITE_P(Samples, ClassificationRuns,
                         ::testing::Values("BreastCancer.gep", "BreastCancerLogistic.gep"));

// A rate of the confusion counts, in percent as the history keeps it.
struct RateCase {
    // Used twice: as the value of the WorkingStatistic setting and as the index of the same rate
    // in the statistics array.
    long Code;
    const char* Name;
    // A plain function pointer is enough, because the lambdas given below capture nothing.
    double (*Rate)(double tp, double tn, double fp, double fn);
};

// Names the case in test listings (otherwise its bytes, the pointer to the
// rate's function among them, which change from one build to the next).
void PrintTo(const RateCase& c, std::ostream* os) { *os << c.Name; }
// The case's test name: its rate's name in one word, "PositivePredictiveValue".
std::string RateCaseName(const ::testing::TestParamInfo<RateCase>& info)
{
    std::string name;
    bool wordStarts = true;
    for (const char* p = info.param.Name; *p; ++p) {
        if (*p == ' ') {
            wordStarts = true;
            continue;
        }
        // The cast is needed because toupper is undefined for negative char values. Spaces are
        // dropped because GoogleTest does not accept them in test names.
        name += wordStarts ? static_cast<char>(std::toupper(static_cast<unsigned char>(*p))) : *p;
        wordStarts = false;
    }
    return name;
}

// An empty denominator gives 0: a model that predicts no positives has tp + fp = 0 and so a
// positive predictive value of 0.
double Percent(double part, double whole) { return whole > 0 ? 100.0 * part / whole : 0.0; }

class EvolvedRates : public ::testing::TestWithParam<RateCase> {};

TEST_P(EvolvedRates, EveryModelOfTheEvolutionHoldsItsOwnRateOnBothSets)
{
    const RateCase c = GetParam();
    SampleCopy s("BreastCancer.gep", 11);
    if (s.Run().empty())
        MRVN_SAMPLES_NOT_BUILT();
    {
        // The block closes the database before the evolution opens the same file.
        runfile::SqliteDb db(s.Run(), runfile::SqliteDb::Mode::ReadWrite);
        runfile::writer::WriteParameter(db, {"hist", "WorkingStatistic", runfile::ParamValue::FromLong(c.Code)});
    }
    const RunOutcomeSummary r = Evolve(s, 60, 0);
    ASSERT_EQ(r.Code, result::kOk);
    // With one model, a rate carried over from another model could not be noticed.
    ASSERT_GE(r.Models.size(), 3u) << "the evolution should keep several models";
    for (std::size_t i = 0; i < r.Models.size(); ++i) {
        const runfile::StoredModel& m = r.Models[i];
        EXPECT_NEAR(m.TrainWorkStats, c.Rate(m.TrainTP, m.TrainTN, m.TrainFP, m.TrainFN), 1e-9)
            << c.Name << ", training, model " << i + 1 << " of " << r.Models.size();
        EXPECT_NEAR(m.TestWorkStats, c.Rate(m.TestTP, m.TestTN, m.TestFP, m.TestFN), 1e-9)
            << c.Name << ", testing, model " << i + 1 << " of " << r.Models.size();
    }
    // What a test of a model on the training records gives, in the history's
    // percent.
    const runfile::StoredModel& first = r.Models.front();
    std::vector<double> stats(stat::kCount);
    long out = 0;
    ASSERT_EQ(TestingMainFF(nullptr, 1, 0, 0, 0, s.Run(), s.Run(), 0, out, stats, first.Chromosome, first.Constants),
              0);
    // The statistics array holds the rate as a share, hence the factor 100.
    EXPECT_NEAR(first.TrainWorkStats, 100.0 * stats[static_cast<std::size_t>(c.Code)], 1e-9) << c.Name;
}

INSTANTIATE_TEST_SUITE_P(
    Rates, EvolvedRates,
    ::testing::Values(RateCase{stat::kSensitivity, "sensitivity",
                               [](double tp, double, double, double fn) { return Percent(tp, tp + fn); }},
                      RateCase{stat::kSpecificity, "specificity",
                               [](double, double tn, double fp, double) { return Percent(tn, tn + fp); }},
                      RateCase{stat::kPpv, "positive predictive value",
                               [](double tp, double, double fp, double) { return Percent(tp, tp + fp); }},
                      RateCase{stat::kNpv, "negative predictive value",
                               [](double, double tn, double, double fn) { return Percent(tn, tn + fn); }}),
    RateCaseName);

TEST(LogicSynthesisRun, TheSixMultiplexerIsSolvedWithinAFewHundredGenerations)
{
    // At the sample's own settings, most seeds reach the exact solution
    // (every record right) within 300 generations; the runs are deterministic
    // per seed, so the count is exact for this engine.
    int solved = 0;
    for (long seed = 1; seed <= 8; ++seed) {
        SampleCopy s("Multiplexer6.gep", seed);
        if (s.Run().empty())
            MRVN_SAMPLES_NOT_BUILT();
        // Stop at the maximum fitness or after 300 generations.
        const RunOutcomeSummary r = Evolve(s, 300, 9);
        ASSERT_EQ(r.Code, result::kOk);
        ASSERT_FALSE(r.Models.empty());
        const runfile::StoredModel& best = r.Models.back();
        EXPECT_DOUBLE_EQ(best.RoundingThreshold, 0.5);
        // Six binary inputs give 2^6 = 64 records, the whole truth table.
        EXPECT_EQ(best.TrainTP + best.TrainTN + best.TrainFP + best.TrainFN, 64);
        // The fitness (sensitivity x specificity) agrees with the matrix.
        const double se = static_cast<double>(best.TrainTP) / (best.TrainTP + best.TrainFN);
        const double sp = static_cast<double>(best.TrainTN) / (best.TrainTN + best.TrainFP);
        EXPECT_NEAR(best.TrainFitness, 1000 * se * sp, 1e-9);
        EXPECT_LE(r.Last.Generation, 300);
        // At full accuracy both factors are 1, so the fitness must be at its maximum and the run
        // must have ended before the generation limit.
        if (best.TrainAccuracy == 100.0) {
            ++solved;
            EXPECT_DOUBLE_EQ(best.TrainFitness, best.TrainMaxFitness);
            EXPECT_LT(r.Last.Generation, 300) << "a solved run stops at the maximum fitness";
        }
    }
    // Two seeds may miss the exact solution.
    EXPECT_GE(solved, 6) << "of 8 seeds";
}

} // namespace
