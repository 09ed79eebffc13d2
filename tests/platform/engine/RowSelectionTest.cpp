// The training records an evolution uses: row-selection schemes and
// mini-batches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <set>
#include <vector>

#include "EngineFixtures.h"
#include "interfaces/ProblemCategory.h"
#include "platform/core/runfile/RunFileSchema.h"
#include "platform/core/runfile/RunFileWriter.h"
#include "platform/core/runfile/RunParameterKeys.h"
#include "platform/core/runfile/SqliteDb.h"
#include "platform/engine/Evolver.h"
#include "platform/engine/RunFileProblem.h"
#include "tests/support/MissingSamples.h"

#include <filesystem>

namespace {

using namespace engine;

// Ten records; the target is the record number, and records 0, 3 and 6 are
// the positives of a classification (target 100).
Dataset TenRecords()
{
    Dataset d;
    d.Rows = 10;
    d.Variables = 1;
    for (int r = 0; r < 10; ++r) {
        d.Inputs.push_back(r * 10.0);
        // The bound r < 7 keeps record 9 out of the positives: it is divisible by 3 but gets
        // target 9. That leaves three positives against seven others, which the balanced counts
        // further down depend on.
        d.Target.push_back(r % 3 == 0 && r < 7 ? 100.0 : r);
    }
    return d;
}

using Rows = std::vector<std::size_t>;

// Expected holds record indices from 0, in the order SelectRows must return them. The table also
// pins the edges of Count: all records ignores it (4 still gives ten), a top count of 40 is capped
// at the ten there are, the half and odd/even schemes work with a count of 0, and the unknown
// scheme 99 selects everything.
TEST(RowSelection, FixedSchemesPickTheirRecords)
{
    const Dataset d = TenRecords();
    const struct {
        int Scheme;
        long Count;
        Rows Expected;
    } cases[] = {
        {rows::kAll, 4, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {rows::kTop, 3, {0, 1, 2}},
        {rows::kTop, 40, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {rows::kBottom, 3, {7, 8, 9}},
        {rows::kTopHalf, 0, {0, 1, 2, 3, 4}},
        {rows::kBottomHalf, 0, {5, 6, 7, 8, 9}},
        {rows::kOdd, 0, {0, 2, 4, 6, 8}}, // the 1st, 3rd, ... records
        {rows::kEven, 0, {1, 3, 5, 7, 9}},
        {99, 3, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SelectRows(d, c.Scheme, c.Count, 1), c.Expected) << c.Scheme << " " << c.Count;
}

// For each random scheme, draws six of the ten records with twenty seeds and checks what must hold
// for every draw (size, no repeats, class balance, repeatability), then what shows only over the
// twenty together: variety and order.
TEST(RowSelection, RandomSchemesDrawDistinctRecords)
{
    const Dataset d = TenRecords();
    for (int scheme : {rows::kRandom, rows::kShuffled, rows::kBalancedRandom, rows::kBalancedShuffled}) {
        std::set<Rows> draws;
        // Gathered over all seeds, because a single shuffled draw of six can come out ascending by
        // chance; one unsorted draw in twenty is enough to tell the schemes apart.
        bool anyUnsorted = false;
        for (std::uint64_t seed = 1; seed <= 20; ++seed) {
            const Rows picked = SelectRows(d, scheme, 6, seed);
            ASSERT_EQ(picked.size(), 6u) << scheme;
            EXPECT_EQ(std::set<std::size_t>(picked.begin(), picked.end()).size(), 6u) << "distinct, scheme " << scheme;
            anyUnsorted = anyUnsorted || !std::is_sorted(picked.begin(), picked.end());
            if (scheme == rows::kBalancedRandom || scheme == rows::kBalancedShuffled) {
                // Half of six is three, which is every positive the data has, so a balanced draw
                // of this size varies only in its three records from the other seven.
                const auto positives =
                    std::count_if(picked.begin(), picked.end(), [&](std::size_t r) { return d.Target[r] == 100; });
                EXPECT_EQ(positives, 3) << "half of the records from each class";
            }
            draws.insert(picked);
            EXPECT_EQ(SelectRows(d, scheme, 6, seed), picked) << "a seed draws the same records";
        }
        // A loose bound: different seeds may land on the same records, so the test asks for more
        // than five distinct draws of twenty and not for twenty.
        EXPECT_GT(draws.size(), 5u) << scheme;
        const bool shuffled = scheme == rows::kShuffled || scheme == rows::kBalancedShuffled;
        EXPECT_EQ(anyUnsorted, shuffled) << "random schemes keep the record order, shuffled ones do not: " << scheme;
    }
    // A class that runs short: the other fills the count.
    const Rows eight = SelectRows(d, rows::kBalancedRandom, 8, 3);
    EXPECT_EQ(eight.size(), 8u);
    // An even split of eight would need four positives and there are three, so the draw must hold
    // those three and five of the others.
    EXPECT_EQ(std::count_if(eight.begin(), eight.end(), [&](std::size_t r) { return d.Target[r] == 100; }), 3);
}

// A problem of 200 training records with the given row selection. The period of 3 is set in either
// case, so that miniBatch alone decides whether batches are redrawn.
Problem Selected(int scheme, long count, bool miniBatch)
{
    Problem p = enginetest::MakeProblem(200, 2, [](const double* x) { return x[0] * x[1] + x[0]; }, {0, 1, 2, 3});
    p.Settings.Population = 20;
    p.Settings.Fitness.Id = 4;
    p.Settings.RowSelection = scheme;
    p.Settings.TrainSamples = count;
    p.Settings.MiniBatch = miniBatch;
    p.Settings.MiniBatchPeriod = 3;
    return p;
}

// The bottom 50 of 200 records are 150 to 199, so the evolver's first training record must be the
// problem's record 150 and its record 49 the problem's 199. The selection is in place once Prepare
// has returned, before Run.
TEST(RowSelection, TheEvolutionTrainsOnTheSelectedRecords)
{
    const Problem p = Selected(rows::kBottom, 50, false);
    Evolver e(p, nullptr, 2);
    ASSERT_EQ(e.Prepare(), 0);
    EXPECT_FALSE(e.MiniBatches());
    ASSERT_EQ(e.TrainingData().Rows, 50u);
    EXPECT_EQ(e.TrainingData().Target.front(), p.Training.Target[150]);
    EXPECT_EQ(e.TrainingData().At(1, 49), p.Training.At(1, 199));
    RunRequest request;
    request.StopValue = 5;
    const RunOutcome out = e.Run(request, {});
    ASSERT_EQ(out.Code, result::kOk);
    EXPECT_EQ(out.Models.back().Results.size(), 50u) << "the model's training outputs are those of the selection";
}

// The callback takes a snapshot of the training targets at every generation; the snapshots are
// compared after the run, when the evolver itself holds just its latest batch.
TEST(RowSelection, MiniBatchesAreDrawnAnewEveryPeriod)
{
    const Problem p = Selected(rows::kRandom, 40, true);
    Evolver e(p, nullptr, 2);
    ASSERT_EQ(e.Prepare(), 0);
    ASSERT_TRUE(e.MiniBatches());
    std::vector<std::vector<double>> batches; // the training targets seen at each generation
    std::vector<double> best;
    EvolveCallbacks cb;
    cb.EvolUpdateScreen = [&](PopulationReport& r, long&) {
        batches.push_back(e.TrainingData().Target);
        best.push_back(r.BestFitness);
        // The reported fitness is the best's on the current batch.
        Individual copy = e.Population()[e.BestIndex()];
        // Scored on a copy so that the check does not touch the population while the run goes on.
        // A best fitness carried over from the previous batch would differ here, for instance at
        // generation 4, the first of a new batch.
        e.Score(copy);
        EXPECT_DOUBLE_EQ(copy.Fitness, r.BestFitness) << "generation " << r.Generation;
    };
    RunRequest request;
    request.StopValue = 9;
    ASSERT_EQ(e.Run(request, cb).Code, result::kOk);
    ASSERT_EQ(batches.size(), 9u);
    for (std::size_t g = 0; g < batches.size(); ++g) {
        EXPECT_EQ(batches[g].size(), 40u);
        // g counts from 0, so with a period of 3 generations 1 to 3 share a batch and new ones
        // start at g = 3 and g = 6, which are generations 4 and 7.
        if (g % 3 != 0) {
            EXPECT_EQ(batches[g], batches[g - 1]) << "within a period, generation " << g + 1;
        } else if (g > 0) {
            EXPECT_NE(batches[g], batches[g - 1]) << "a new batch at generation " << g + 1;
        }
    }
}

// The validation records: 60 training and 20 testing records whose target
// is unique per record, so a target names the record it came from.
Problem WithValidation(int scheme, long count)
{
    Problem p = enginetest::MakeProblem(80, 2, [](const double* x) { return x[0] + 3 * x[1]; }, {0, 1, 2, 3});
    // Takes 20 of the 80 records for testing and leaves 60 for training. The settings below touch
    // the testing selection alone.
    enginetest::SplitTesting(p, 20);
    p.Settings.Population = 10;
    p.Settings.Fitness.Id = 4;
    p.Settings.TestRowSelection = scheme;
    p.Settings.TestSamples = count;
    return p;
}

TEST(RowSelection, TheValidationUsesTheSelectedTestingRecords)
{
    const struct {
        int Scheme;
        long Count;
        Rows Expected; // testing records, in the order the validation sees them
    } cases[] = {
        {rows::kAll, 5, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
        {rows::kTop, 4, {0, 1, 2, 3}},
        {rows::kBottom, 3, {17, 18, 19}},
        {rows::kEven, 0, {1, 3, 5, 7, 9, 11, 13, 15, 17, 19}},
    };
    for (const auto& c : cases) {
        const Problem p = WithValidation(c.Scheme, c.Count);
        Evolver e(p, nullptr, 1);
        ASSERT_EQ(e.Prepare(), 0);
        EXPECT_EQ(e.TrainingData().Rows, 60u) << "the training records keep their own selection";
        std::vector<double> seen; // the targets the validation reports, record by record
        EvolveCallbacks cb;
        // Called once for each validated record, so the collected targets show both which records
        // were used and in what order.
        cb.TestUpdateScreen = [&](long, double target, double, long, long&) { seen.push_back(target); };
        RunRequest request;
        request.StopValue = 2;
        request.HasTestingSet = true;
        const RunOutcome out = e.Run(request, cb);
        ASSERT_EQ(out.Code, result::kOk) << c.Scheme;
        std::vector<double> expected;
        // Turns the expected indices into targets of the unselected testing set: the bottom 3 of
        // 20 become the targets of records 17, 18 and 19.
        for (std::size_t r : c.Expected)
            expected.push_back(p.Testing.Target[r]);
        EXPECT_EQ(seen, expected) << "scheme " << c.Scheme;
        EXPECT_EQ(e.TestingData().Target, expected) << "scheme " << c.Scheme;
    }
}

// Prepare alone makes the draw, so no run is needed. Two evolvers prepared separately from one
// problem must agree, which shows that the draw depends on the seed and not on state kept in an
// evolver.
TEST(RowSelection, ARandomValidationDrawIsFixedByTheSeed)
{
    std::set<std::vector<double>> draws;
    for (std::uint64_t seed = 1; seed <= 6; ++seed) {
        Problem p = WithValidation(rows::kRandom, 7);
        p.Settings.Seed = seed;
        Evolver first(p, nullptr, 1), again(p, nullptr, 1);
        ASSERT_EQ(first.Prepare(), 0);
        ASSERT_EQ(again.Prepare(), 0);
        const std::vector<double>& picked = first.TestingData().Target;
        ASSERT_EQ(picked.size(), 7u);
        // Targets are unique per record, so seven different targets mean seven different records.
        EXPECT_EQ(std::set<double>(picked.begin(), picked.end()).size(), 7u) << "distinct records";
        for (double t : picked)
            EXPECT_NE(std::find(p.Testing.Target.begin(), p.Testing.Target.end(), t), p.Testing.Target.end());
        EXPECT_EQ(again.TestingData().Target, picked) << "the same seed draws the same records";
        draws.insert(picked);
    }
    EXPECT_GT(draws.size(), 3u) << "other seeds draw other records";
}

// The schemes as a run file stores them: the validation scheme is read for
// every category but time series, whose testing count is the series length.
TEST(RowSelection, TheRunFileNamesBothSelections)
{
    namespace keys = runfile::keys;
    // The process id keeps test processes running at the same time from writing to each other's
    // file.
    const std::string path = ::testing::TempDir() + "row-selection-" + std::to_string(::getpid()) + ".gep";
    for (long category : {categories::kClassification, categories::kTimeSeries}) {
        std::remove(path.c_str());
        runfile::CreateEmptyRunFile(path, "Rows", "");
        {
            runfile::SqliteDb db(path, runfile::SqliteDb::Mode::ReadWrite);
            runfile::SqliteTransaction t(db);
            auto param = [](const std::string& key, long v) {
                // Splits a key at its '#' into the two parts of the entry: "A#B" gives "A" and
                // "B". Without a '#', npos + 1 wraps to 0 and both parts would be the whole key.
                const auto hash = key.find('#');
                return runfile::ParamEntry{key.substr(0, hash), key.substr(hash + 1), runfile::ParamValue::FromLong(v)};
            };
            runfile::writer::WriteParameters(
                db, {param(keys::kProblemCategory, category), param(keys::kTrainRowSelection, rows::kBottom),
                     param(keys::kTrainSamples, 30), param(keys::kTestRowSelection, rows::kShuffled),
                     param(keys::kTestSamples, 12)});
            // Without the commit the transaction rolls back when it goes out of scope and the
            // parameters are lost. The block then closes the connection before LoadProblem opens
            // the file.
            t.Commit();
        }
        const Problem p = LoadProblem(path);
        EXPECT_EQ(p.Settings.RowSelection, rows::kBottom) << category;
        EXPECT_EQ(p.Settings.TrainSamples, 30) << category;
        // Both categories store the same four values. For time series the stored scheme and the 12
        // must not reach the validation settings, which stay at all records and 0, while the
        // training selection is read in both.
        const bool validation = category != categories::kTimeSeries;
        EXPECT_EQ(p.Settings.TestRowSelection, validation ? rows::kShuffled : rows::kAll) << category;
        EXPECT_EQ(p.Settings.TestSamples, validation ? 12 : 0) << category;
    }
    std::remove(path.c_str());
}

// Code generation reads a run's settings and function set without its
// records: the same problem but for the records, its variables counted.
TEST(LoadProblem, WithoutRecordsKeepsEverythingButTheRecords)
{
    for (const char* name :
         {"Diabetes.gep", "BreastCancer.gep", "BreastCancerLogistic.gep", "Multiplexer6.gep", "Sunspots.gep"}) {
        const std::string path = (std::filesystem::path(MRVN_BIN_DIR) / "samples" / name).string();
        if (!std::filesystem::exists(path))
            MRVN_SAMPLES_NOT_BUILT();
        const Problem full = LoadProblem(path);
        const Problem light = LoadProblem(path, false);
        // Makes sure the sample has records at all; otherwise the zero rows expected of the light
        // load would prove nothing.
        ASSERT_GT(full.Training.Rows, 0u) << name;
        EXPECT_EQ(light.Training.Rows, 0u) << name;
        EXPECT_TRUE(light.Training.Inputs.empty() && light.Training.Target.empty()) << name;
        EXPECT_TRUE(light.Testing.Inputs.empty() && light.Testing.Target.empty()) << name;
        EXPECT_EQ(light.Training.Variables, full.Training.Variables) << name;
        EXPECT_EQ(light.Testing.Variables, full.Testing.Variables) << name;
        EXPECT_EQ(light.Settings.ProblemCategory, full.Settings.ProblemCategory) << name;
        EXPECT_EQ(light.Settings.Head, full.Settings.Head) << name;
        EXPECT_EQ(light.Settings.LinkingFunction, full.Settings.LinkingFunction) << name;
        // Must stop the test on a mismatch, since the loop below indexes both lists by the size of
        // the full one.
        ASSERT_EQ(light.Functions.size(), full.Functions.size()) << name;
        for (std::size_t i = 0; i < full.Functions.size(); ++i)
            EXPECT_EQ(light.Functions[i].Index, full.Functions[i].Index) << name;
    }
}

} // namespace
