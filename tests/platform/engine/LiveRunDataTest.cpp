/*
 * Runs short evolutions with a LiveRun attached to their callbacks and checks what the Get
 * functions read out of it while the run is still going. Data flow from the run into the LiveRun,
 * and the callbacks, invoked during the run, copy them into vectors the test has sized. Those
 * copies are compared with the problem's own rows, with the PopulationReport of the same call, or
 * with values worked out again by Decode and Evaluator. A getter answers 0 when it has filled the
 * vectors and -1 when it refuses. The last test covers a run that was given no LiveRun.
 */
#include "platform/engine/LiveRunData.h"
#include "interfaces/StopCondition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <thread>
#include <vector>

#include "EngineFixtures.h"
#include "platform/engine/EngineEntry.h"
#include "platform/engine/Evaluator.h"
#include "platform/engine/Evolver.h"
#include "platform/engine/Program.h"

namespace {

using namespace engine;

// Evolves 20 programs for five generations through EvolveProblem and cross-checks the getters
// against each other inside the callback. An ASSERT that fails in a lambda leaves just that
// lambda, so the run goes on and the count in `checked` shows whether the callbacks got to their
// ends.
TEST(LiveRunData, TheChartsReadTheCurrentGenerationFromInsideTheCallback)
{
    Problem p = enginetest::MakeProblem(50, 3, [](const double* x) { return x[0] * x[1] + x[2]; }, {0, 1, 2});
    p.Settings.Population = 20;
    p.Settings.Genes = 2;
    p.Settings.Head = 4;
    RunRequest rq;
    rq.StopValue = 5;
    rq.StopCondition = stop::kGenerationNumber;
    rq.StartupTries = 10;
    long checked = 0;
    EvolveCallbacks cb;
    auto live = std::make_shared<LiveRun>();
    cb.Live = live;
    cb.EvolUpdateScreen = [&](PopulationReport& r, long&) {
        std::vector<double> outputs(50), targets(50);
        // Filled with -1, which is no row index, so an entry the getter left unwritten would fail
        // the comparison below.
        std::vector<int> indexes(50, -1);
        // Both bounds are inclusive: 0 to 49 is 50 rows, the size of the three vectors.
        ASSERT_EQ(GetAllData(*live, 0, 49, outputs, targets, indexes), 0);
        for (int i = 0; i < 50; ++i) {
            EXPECT_EQ(indexes[i], i);
            EXPECT_EQ(targets[i], p.Training.Target[i]);
        }
        std::vector<double> fitnesses(20);
        ASSERT_EQ(GetAllFitnesses(*live, 20, fitnesses), 0);
        // The highest fitness is the best one, so the report's figure must be the maximum of the
        // published list.
        EXPECT_DOUBLE_EQ(*std::max_element(fitnesses.begin(), fitnesses.end()), r.BestFitness);
        std::vector<int> sizes(20);
        ASSERT_EQ(GetAllSizes(*live, 2, 20, sizes), 0);
        for (int s : sizes) {
            EXPECT_GE(s, 2) << "at least one node per gene";
            // A gene has a head of 4 and a tail of 5, so at most 9 nodes are expressed; two genes
            // give a limit of 18.
            EXPECT_LE(s, 2 * (4 + 5));
        }
        std::vector<int> geneSizes(2);
        double average = 0;
        ASSERT_EQ(GetProgramSizes(*live, 2, average, geneSizes), 0);
        // The 0.0 makes the sum a double. Summed as int, a total of 87 over 20 programs would give
        // 4 instead of 4.35.
        EXPECT_DOUBLE_EQ(average, std::accumulate(sizes.begin(), sizes.end(), 0.0) / 20);
        // The report carries the same sizes, so each generation's point is its own.
        EXPECT_DOUBLE_EQ(r.AverageSize, average);
        // geneSizes holds the best program's nodes gene by gene, so its sum is the whole program's
        // size.
        EXPECT_EQ(r.BestSize, geneSizes[0] + geneSizes[1]);
        std::vector<int> usage(3, -1);
        ASSERT_EQ(GetBestUsage(*live, usage), 0);
        // Terminals of the best program: its size less its functions, at
        // least one use per gene's terminal.
        const int uses = std::accumulate(usage.begin(), usage.end(), 0);
        EXPECT_GE(uses, 1);
        EXPECT_LE(uses, geneSizes[0] + geneSizes[1]);

        std::vector<double> t(50);
        std::vector<int> pick(50, -1);
        ASSERT_EQ(GetTargetValues(*live, 0, 49, t, pick), 0);
        EXPECT_EQ(t, p.Training.Target);
        EXPECT_EQ(pick[49], 49);

        // Arrays the data do not fit are refused.
        EXPECT_EQ(GetAllData(*live, 0, 50, outputs, targets, indexes), -1);
        // One place short of the 20 fitnesses asked for below, which must give -1 and not a
        // partial copy.
        std::vector<double> few(19);
        EXPECT_EQ(GetAllFitnesses(*live, 20, few), -1);
        // Stands last, so a callback cut short by a failed ASSERT is not counted.
        ++checked;
    };
    cb.SetTrainingTarget = [&]() {
        // Before the first generation the targets are already there.
        std::vector<double> t(50);
        std::vector<int> ix(50);
        ASSERT_EQ(GetTargetValues(*live, 0, 49, t, ix), 0);
        EXPECT_EQ(t, p.Training.Target);
        ++checked;
    };
    long count = 0;
    const std::string file = (std::filesystem::temp_directory_path() / "mrvn-live-result.txt").string();
    ASSERT_EQ(EvolveProblem(p, cb, rq, file, count), 0);
    std::filesystem::remove(file);
    // One call of SetTrainingTarget plus five generations.
    EXPECT_EQ(checked, 6);
}

TEST(LiveRunData, TheSizesAreThoseOfTheExpressedPrograms)
{
    // Sizes are kept from the evaluation, not measured again: after
    // breeding, screening and the reuse of unchanged programs' fitnesses,
    // every chromosome's size must still be that of its own program.
    Problem p = enginetest::MakeProblem(300, 3, [](const double* x) { return x[0] * x[1] - x[2]; }, {0, 1, 2, 3});
    p.Settings.Population = 60;
    p.Settings.Genes = 3;
    p.Settings.Head = 6;
    // The Evolver is driven directly here because the callback needs its population, shape and
    // symbols to decode the chromosomes itself.
    Evolver e(p, nullptr, 3);
    ASSERT_EQ(e.Prepare(), 0);
    auto live = std::make_shared<LiveRun>();
    EvolveCallbacks cb;
    cb.Live = live;
    long checked = 0;
    cb.EvolUpdateScreen = [&](PopulationReport& r, long&) {
        const auto pop = e.Population();
        std::vector<int> sizes(pop.size());
        ASSERT_EQ(GetAllSizes(*live, 3, static_cast<long>(pop.size()), sizes), 0);
        Program program;
        double sum = 0;
        // The published sizes are in population order: entry i belongs to pop[i].
        for (std::size_t i = 0; i < pop.size(); ++i) {
            Decode(e.Shape(), e.Symbols(), pop[i].Codes, pop[i].Constants, p.Settings.LinkingFunction, program);
            EXPECT_EQ(sizes[i], program.Size) << "chromosome " << i << ", generation " << r.Generation;
            sum += program.Size;
        }
        EXPECT_DOUBLE_EQ(r.AverageSize, sum / pop.size());
        const Individual& best = pop[e.BestIndex()];
        Decode(e.Shape(), e.Symbols(), best.Codes, best.Constants, p.Settings.LinkingFunction, program);
        EXPECT_EQ(r.BestSize, program.Size);
        ++checked;
    };
    RunRequest rq;
    rq.StopValue = 15;
    rq.StopCondition = stop::kGenerationNumber;
    ASSERT_EQ(e.Run(rq, cb).Code, result::kOk);
    EXPECT_EQ(checked, 15);
}

TEST(LiveRunData, MiniBatchesPublishTheTargetsOfTheCurrentBatch)
{
    // Without variation the population soon holds copies of one program,
    // and the best stays the same program when a new batch comes.
    for (const bool vary : {true, false}) {
        // Of the 200 rows, 40 are in use at a time and they change every 2 generations, so the 12
        // generations cross several changes of batch.
        Problem p = enginetest::MakeProblem(200, 2, [](const double* x) { return x[0] * x[1] + x[0]; }, {0, 1, 2, 3});
        p.Settings.Population = 20;
        p.Settings.RowSelection = rows::kRandom;
        p.Settings.TrainSamples = 40;
        p.Settings.MiniBatch = true;
        p.Settings.MiniBatchPeriod = 2;
        if (!vary)
            p.Settings.Rates = OperatorRates{};
        Evolver e(p, nullptr, 2);
        ASSERT_EQ(e.Prepare(), 0);
        ASSERT_TRUE(e.MiniBatches());
        auto live = std::make_shared<LiveRun>();
        EvolveCallbacks cb;
        cb.Live = live;
        std::vector<std::vector<double>> seen;
        std::vector<int> lastBest;
        long sameBestNewBatch = 0;
        cb.EvolUpdateScreen = [&](PopulationReport& r, long&) {
            std::vector<double> targets(40), outputs(40);
            std::vector<int> indexes(40);
            ASSERT_EQ(GetTargetValues(*live, 0, 39, targets, indexes), 0);
            EXPECT_EQ(targets, e.TrainingData().Target);
            ASSERT_EQ(GetAllData(*live, 0, 39, outputs, targets, indexes), 0);
            EXPECT_EQ(targets, e.TrainingData().Target) << "the curve's targets are those of its outputs";
            // The best's outputs and errors are those on the current batch.
            const Individual& best = e.Population()[e.BestIndex()];
            Program program;
            Decode(e.Shape(), e.Symbols(), best.Codes, best.Constants, p.Settings.LinkingFunction, program);
            std::vector<double> expected(40);
            Evaluator eval;
            eval.Evaluate(program, e.TrainingData(), expected, nullptr);
            // Compared exactly, so outputs left over from the previous batch would show.
            EXPECT_EQ(outputs, expected) << "generation " << r.Generation;
            double squares = 0;
            for (std::size_t i = 0; i < 40; ++i)
                squares += (expected[i] - targets[i]) * (expected[i] - targets[i]);
            // The tolerance grows with the sum of squares: for a sum of 400 the error is 10 and
            // may differ by about 4e-7.
            EXPECT_NEAR(r.Mse, squares / 40, 1e-9 * (1 + squares)) << "generation " << r.Generation;
            // Must run before lastBest and seen are updated, or the batch would be compared with
            // itself. The empty check comes first because back() needs an element.
            if (!seen.empty() && targets != seen.back() && best.Codes == lastBest)
                ++sameBestNewBatch;
            lastBest = best.Codes;
            seen.push_back(targets);
        };
        RunRequest rq;
        rq.StopValue = 12;
        rq.StopCondition = stop::kGenerationNumber;
        ASSERT_EQ(e.Run(rq, cb).Code, result::kOk);
        ASSERT_EQ(seen.size(), 12u);
        // With a period of 2, callbacks two apart lie on different batches, whereas neighbours may
        // share one.
        EXPECT_NE(seen[0], seen[2]) << "a new batch, new targets";
        // With variation the best may change along with the batch, so the count is required just
        // for the run without it.
        if (!vary) {
            EXPECT_GT(sameBestNewBatch, 0) << "the case the test is for: one best across a change of batch";
        }
    }
}

TEST(LiveRunData, TwoEvolutionsAtOnceEachReadTheirOwnData)
{
    // Two problems with different targets evolve on two threads; each one's
    // callbacks read only its own targets and population.
    Problem a = enginetest::MakeProblem(40, 2, [](const double* x) { return x[0] + x[1]; }, {0, 1});
    Problem b = enginetest::MakeProblem(60, 2, [](const double* x) { return 100 + x[0] * x[1]; }, {0, 1});
    a.Settings.Population = 15;
    b.Settings.Population = 25;
    // Captures nothing: all it shares with the other thread's run would have to come from the
    // engine. Differences are counted and become expectations after the joins.
    auto evolve = [](const Problem& p, int population, std::string file, long& mismatches, long& seen) {
        RunRequest rq;
        rq.StopValue = 30;
        rq.StopCondition = stop::kGenerationNumber;
        EvolveCallbacks cb;
        auto live = std::make_shared<LiveRun>();
        cb.Live = live;
        cb.EvolUpdateScreen = [&](PopulationReport& r, long&) {
            const long n = static_cast<long>(p.Training.Target.size());
            std::vector<double> outputs(n), targets(n);
            std::vector<int> indexes(n);
            std::vector<double> fitnesses(population);
            // The targets are compared just when the getter succeeded, as the || stops at a
            // refusal.
            if (GetAllData(*live, 0, n - 1, outputs, targets, indexes) != 0 || targets != p.Training.Target)
                ++mismatches;
            if (GetAllFitnesses(*live, population, fitnesses) != 0
                || *std::max_element(fitnesses.begin(), fitnesses.end()) != r.BestFitness)
                ++mismatches;
            ++seen;
        };
        long count = 0;
        EvolveProblem(p, cb, rq, file, count, nullptr, 2);
        std::filesystem::remove(file);
    };
    long badA = 0, badB = 0, seenA = 0, seenB = 0;
    const auto tmp = std::filesystem::temp_directory_path();
    // std::thread copies its arguments, so the counters need std::ref to reach the variables
    // above, which outlive both threads.
    std::thread ta(evolve, std::cref(a), 15, (tmp / "mrvn-live-a.txt").string(), std::ref(badA), std::ref(seenA));
    std::thread tb(evolve, std::cref(b), 25, (tmp / "mrvn-live-b.txt").string(), std::ref(badB), std::ref(seenB));
    // Both joins come before the counters are read; reading earlier would race with the callbacks.
    ta.join();
    tb.join();
    // Without these two counts, a run whose callback was never called would pass with zero
    // mismatches.
    EXPECT_EQ(seenA, 30);
    EXPECT_EQ(seenB, 30);
    EXPECT_EQ(badA, 0);
    EXPECT_EQ(badB, 0);
}

// The callbacks carry no LiveRun here, and one that was never handed to a run must stay unready
// and refuse to be read.
TEST(LiveRunData, NothingIsPublishedWithoutALiveRun)
{
    Problem p = enginetest::MakeProblem(20, 1, [](const double* x) { return 2 * x[0]; }, {0});
    p.Settings.Population = 10;
    RunRequest rq;
    rq.StopValue = 2;
    LiveRun unused;
    EvolveCallbacks cb;
    long count = 0;
    const std::string file = (std::filesystem::temp_directory_path() / "mrvn-live-none.txt").string();
    ASSERT_EQ(EvolveProblem(p, cb, rq, file, count), 0);
    std::filesystem::remove(file);
    std::vector<double> t(20);
    std::vector<int> ix(20);
    // The vectors fit the 20 rows asked for, so the -1 comes from the missing data and not from
    // their size.
    EXPECT_EQ(GetTargetValues(unused, 0, 19, t, ix), -1);
    EXPECT_FALSE(unused.Ready());
}

} // namespace
