#include "platform/engine/Evolver.h"
#include "interfaces/StopCondition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "EngineFixtures.h"
#include "platform/engine/UserFunctions.h"

namespace {

using namespace engine;

// Two runs of one problem that must have bred the same models.
void ExpectSameModels(const RunOutcome& a, const RunOutcome& b)
{
    ASSERT_EQ(a.Models.size(), b.Models.size());
    for (std::size_t i = 0; i < a.Models.size(); ++i) {
        EXPECT_EQ(a.Models[i].Chromosome, b.Models[i].Chromosome);
        EXPECT_EQ(a.Models[i].TrainFitness, b.Models[i].TrainFitness);
        EXPECT_EQ(a.Models[i].Generation, b.Models[i].Generation);
    }
}

Problem Quadratic(std::uint64_t seed = 3)
{
    Problem p = enginetest::MakeProblem(
        200, 3, [](const double* x) { return x[0] * x[1] * x[2] + x[2] * x[2] * x[0] - x[1] / (1.5 + x[2]); },
        {0, 1, 2, 3}, seed);
    p.Settings.Population = 50;
    p.Settings.Genes = 2;
    p.Settings.Head = 6;
    p.Settings.Fitness.Id = 6; // RMSE
    return p;
}

TEST(Evolver, FitnessRisesAndTheBestModelCloses)
{
    const Problem p = Quadratic();
    Evolver evolver(p, nullptr, 2);
    RunRequest request;
    request.StopValue = 60;
    request.StopCondition = stop::kGenerationNumber;
    std::vector<double> best;
    EvolveCallbacks cb;
    cb.InitUpdateScreen = [&](PopulationReport& r, long&) { best.push_back(r.BestFitness); };
    cb.EvolUpdateScreen = [&](PopulationReport& r, long&) { best.push_back(r.BestFitness); };
    const RunOutcome out = evolver.Run(request, cb);
    ASSERT_EQ(out.Code, result::kOk);
    ASSERT_EQ(best.size(), 61u);
    for (std::size_t i = 1; i < best.size(); ++i)
        EXPECT_GE(best[i], best[i - 1]) << "elitism keeps the best";
    EXPECT_GT(best.back(), best.front());
    ASSERT_FALSE(out.Models.empty());
    EXPECT_DOUBLE_EQ(out.Models.back().TrainFitness, best.back());
    EXPECT_GT(out.Models.back().TrainRSquare, 0.5);
}

} // namespace

namespace {

using namespace engine;

std::vector<std::string> Trace(const Problem& p, const RunRequest& request, long& code, long stopAtGeneration = -1,
                               long stopAtRecord = -1)
{
    std::vector<std::string> calls;
    EvolveCallbacks cb;
    cb.SetTrainingTarget = [&] { calls.push_back("target"); };
    cb.InitUpdateScreen = [&](PopulationReport&, long&) { calls.push_back("init"); };
    cb.EvolUpdateScreen = [&](PopulationReport& r, long& keepGoing) {
        calls.push_back("gen" + std::to_string(r.Generation));
        if (r.Generation == stopAtGeneration)
            keepGoing = 0;
    };
    cb.Third = [&] { calls.push_back("third"); };
    cb.InitTest = [&] { calls.push_back("inittest"); };
    cb.TestUpdateScreen = [&](long record, double, double, long, long& keepGoing) {
        calls.push_back("rec" + std::to_string(record));
        if (record == stopAtRecord)
            keepGoing = 0;
    };
    cb.TestEnd = [&](double&, double&, double&, long) { calls.push_back("testend"); };
    Evolver evolver(p, nullptr, 2);
    code = evolver.Run(request, cb).Code;
    return calls;
}

TEST(Evolver, CallbacksComeInOrderAndStopsAreObeyed)
{
    Problem p = Quadratic();
    enginetest::SplitTesting(p, 4);
    RunRequest request;
    request.StopValue = 3;
    request.HasTestingSet = true;
    long code = 0;
    const std::vector<std::string> expected = {"target",   "init", "gen1", "gen2", "gen3", "third",
                                               "inittest", "rec0", "rec1", "rec2", "rec3", "testend"};
    EXPECT_EQ(Trace(p, request, code), expected);
    EXPECT_EQ(code, result::kOk);

    // Stop asked at generation 2: no generation 3, validation still runs.
    request.StopValue = 50;
    const std::vector<std::string> stopped = {"target", "init", "gen1", "gen2", "third",  "inittest",
                                              "rec0",   "rec1", "rec2", "rec3", "testend"};
    EXPECT_EQ(Trace(p, request, code, 2), stopped);
    EXPECT_EQ(code, result::kStopped);

    // Stop asked during validation: the remaining records are skipped.
    request.StopValue = 1;
    const std::vector<std::string> partial = {"target", "init", "gen1", "third", "inittest", "rec0", "rec1", "testend"};
    EXPECT_EQ(Trace(p, request, code, -1, 1), partial);

    // Without a testing set there is no validation.
    request.HasTestingSet = false;
    const std::vector<std::string> noTest = {"target", "init", "gen1", "third"};
    EXPECT_EQ(Trace(p, request, code), noTest);
}

// A stop asked while a generation is scored is seen by the workers between
// programs: the generation is abandoned unreported, and the run closes with
// the best of the last generation scored in full.
TEST(Evolver, AStopAskedWhileAGenerationIsScoredAbandonsIt)
{
    struct Case {
        const char* name;
        long armAtGeneration; // StopNow says stop once this generation was reported; -1 before the first try
        std::vector<std::string> calls;
        long code;
    };
    const Case cases[] = {
        {"during generation 3", 2, {"init", "gen1", "gen2", "third"}, result::kStopped},
        {"during the first try", -1, {"third"}, result::kStopped},
        {"never", 1000, {"init", "gen1", "gen2", "gen3", "gen4", "third"}, result::kOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Problem p = Quadratic();
        p.Settings.Population = 40;
        RunRequest request;
        request.StopValue = 4;
        request.StopCondition = stop::kGenerationNumber;
        std::atomic<bool> armed{c.armAtGeneration < 0};
        std::atomic<long> askedWhileArmed{0};
        std::vector<std::string> calls;
        double lastReportedBest = 0;
        EvolveCallbacks cb;
        cb.InitUpdateScreen = [&](PopulationReport& r, long&) {
            calls.push_back("init");
            lastReportedBest = r.BestFitness;
        };
        cb.EvolUpdateScreen = [&](PopulationReport& r, long&) {
            calls.push_back("gen" + std::to_string(r.Generation));
            lastReportedBest = r.BestFitness;
            if (r.Generation == c.armAtGeneration)
                armed = true;
        };
        cb.Third = [&] { calls.push_back("third"); };
        cb.StopNow = [&] {
            if (!armed)
                return false;
            ++askedWhileArmed;
            return true;
        };
        Evolver evolver(p, nullptr, 3);
        const RunOutcome out = evolver.Run(request, cb);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(out.Code, c.code);
        if (c.armAtGeneration < 1000) {
            EXPECT_GE(askedWhileArmed.load(), 1);
        }
        if (c.armAtGeneration < 0) {
            EXPECT_TRUE(out.Models.empty());
        } else {
            ASSERT_FALSE(out.Models.empty());
            EXPECT_DOUBLE_EQ(out.Models.back().TrainFitness, lastReportedBest);
        }
    }
    // A probe that never says stop leaves the run as it is without one.
    Problem p = Quadratic();
    RunRequest request;
    request.StopValue = 6;
    request.StopCondition = stop::kGenerationNumber;
    EvolveCallbacks plain, probed;
    probed.StopNow = [] { return false; };
    Evolver first(p, nullptr, 2), second(p, nullptr, 2);
    ExpectSameModels(first.Run(request, plain), second.Run(request, probed));
}

TEST(Evolver, ACallbackThatThrowsEndsTheRunWithAnErrorCode)
{
    const Problem p = Quadratic();
    Evolver evolver(p, nullptr, 2);
    EvolveCallbacks cb;
    cb.EvolUpdateScreen = [](PopulationReport& r, long&) {
        if (r.Generation == 2)
            throw std::runtime_error("panel gone");
    };
    RunRequest request;
    request.StopValue = 10;
    EXPECT_EQ(evolver.Run(request, cb).Code, result::kCallbackFailed);
}

TEST(Evolver, StopConditions)
{
    // x0 + x1 is found quickly, so the maximum fitness is reachable.
    Problem easy = enginetest::MakeProblem(
        50, 2, [](const double* x) { return x[0] + x[1]; }, {0, 1, 2}, 4);
    easy.Settings.Population = 30;
    easy.Settings.Fitness.Id = 6;
    const struct {
        long condition;
        double value;
        const char* what;
    } cases[] = {
        {stop::kGenerationNumber, 7, "generation number"},
        {stop::kRandomGenerationNumber, 7, "random generation number"},
        {stop::kFitnessThreshold, 500, "fitness threshold"},
        {stop::kRandomFitnessThreshold, 500, "random fitness threshold"},
        {stop::kRSquareThreshold, 0.9, "R-square threshold"},
        {stop::kRandomRSquareThreshold, 0.9, "random R-square threshold"},
        {stop::kMaximumFitness, 1000, "maximum fitness"},
        {stop::kGenerationOrMaximumFitness, 100000, "generation or maximum fitness"},
        {stop::kGenerationOrMaximumFitness, 3, "generation or maximum fitness (generation first)"},
    };
    for (const auto& c : cases) {
        Evolver evolver(easy, nullptr, 1);
        RunRequest request;
        request.StopCondition = c.condition;
        request.StopValue = c.value;
        PopulationReport last;
        long reports = 0;
        EvolveCallbacks cb;
        cb.InitUpdateScreen = [&](PopulationReport& r, long&) {
            last = r;
            ++reports;
        };
        cb.EvolUpdateScreen = [&](PopulationReport& r, long&) {
            last = r;
            ++reports;
        };
        const RunOutcome out = evolver.Run(request, cb);
        ASSERT_EQ(out.Code, result::kOk) << c.what;
        switch (c.condition) {
        case 0:
        case 5: EXPECT_EQ(last.Generation, 7) << c.what; break;
        case 1:
        case 6: EXPECT_GE(last.BestFitness, 500) << c.what; break;
        case 2:
        case 7: EXPECT_GE(last.RSquare, 0.9) << c.what; break;
        case 3: EXPECT_GE(last.BestFitness, last.MaxFitness) << c.what; break;
        case 9:
            EXPECT_TRUE(last.Generation == static_cast<long>(c.value) || last.BestFitness >= last.MaxFitness) << c.what;
            EXPECT_LE(last.Generation, static_cast<long>(c.value)) << c.what;
            break;
        }
        EXPECT_EQ(out.Generations, last.Generation) << "the run stops at the first report that meets it: " << c.what;
    }
}

TEST(Evolver, ContinuationStartsFromTheSeedAndKeepsItsFitness)
{
    Problem p = Quadratic(9);
    RunRequest request;
    request.StopValue = 15;
    RunOutcome first = Evolver(p, nullptr, 2).Run(request, {});
    ASSERT_EQ(first.Code, result::kOk);
    const runfile::StoredModel seed = first.Models.back();

    p.Settings.Seed = 1234;
    RunRequest more = request;
    more.Continue = true;
    more.SeedCodes = seed.Chromosome;
    more.SeedConstants = seed.Constants;
    double initial = -1;
    std::vector<double> best;
    EvolveCallbacks cb;
    cb.InitUpdateScreen = [&](PopulationReport& r, long&) { initial = r.BestFitness; };
    cb.EvolUpdateScreen = [&](PopulationReport& r, long&) { best.push_back(r.BestFitness); };
    const RunOutcome second = Evolver(p, nullptr, 2).Run(more, cb);
    ASSERT_EQ(second.Code, result::kOk);
    EXPECT_DOUBLE_EQ(initial, seed.TrainFitness);
    for (double b : best)
        EXPECT_GE(b, seed.TrainFitness);
    EXPECT_GE(second.Models.back().TrainFitness, seed.TrainFitness);

    // A re-evaluation: one chromosome, two generations; the seed comes back.
    p.Settings.Population = 1;
    more.StopValue = 2;
    const RunOutcome again = Evolver(p, nullptr, 1).Run(more, {});
    ASSERT_EQ(again.Code, result::kOk);
    EXPECT_EQ(again.Models.back().Chromosome, seed.Chromosome);
    EXPECT_DOUBLE_EQ(again.Models.back().TrainFitness, seed.TrainFitness);

    // A seed that does not fit the run's structure is refused.
    more.SeedCodes.pop_back();
    EXPECT_EQ(Evolver(p, nullptr, 1).Run(more, {}).Code, result::kBadModel);
}

TEST(Evolver, TheSameSeedGivesTheSameModelsWhateverTheThreads)
{
    Problem p = Quadratic(21);
    p.Settings.EngineKind = 2; // random constants take part too
    p.Settings.ConstantsPerGene = 4;
    RunRequest request;
    request.StopValue = 20;
    const RunOutcome a = Evolver(p, nullptr, 1).Run(request, {});
    const RunOutcome b = Evolver(p, nullptr, 4).Run(request, {});
    ASSERT_EQ(a.Models.size(), b.Models.size());
    for (std::size_t i = 0; i < a.Models.size(); ++i) {
        EXPECT_EQ(a.Models[i].Chromosome, b.Models[i].Chromosome);
        EXPECT_EQ(a.Models[i].Constants, b.Models[i].Constants);
        EXPECT_EQ(a.Models[i].TrainFitness, b.Models[i].TrainFitness);
    }
    p.Settings.Seed = 22;
    const RunOutcome c = Evolver(p, nullptr, 4).Run(request, {});
    bool differs = c.Models.size() != a.Models.size();
    for (std::size_t i = 0; !differs && i < a.Models.size(); ++i)
        differs = c.Models[i].Chromosome != a.Models[i].Chromosome;
    EXPECT_TRUE(differs) << "another seed explores differently";
}

TEST(Evolver, RunsThatCannotStart)
{
    // Every program takes the logarithm of negative inputs: no viable start.
    Problem dead = enginetest::MakeProblem(
        20, 1, [](const double* x) { return x[0]; }, {}, 1, -2, -1);
    FunctionSetEntry ln;
    ln.Index = 6;
    ln.Arity = 1;
    dead.Functions = {ln};
    dead.Settings.Head = 3;
    dead.Settings.Genes = 1;
    // The input is constant, so a program of the input alone has no
    // correlation either.
    for (auto& v : dead.Training.Inputs)
        v = -1.0;
    for (std::size_t r = 0; r < dead.Training.Rows; ++r)
        dead.Training.Target[r] = static_cast<double>(r % 2);
    dead.Settings.Fitness.Id = 26; // positive correlation
    RunRequest request;
    request.StartupTries = 4;
    long tries = 0;
    EvolveCallbacks cb;
    cb.InitUpdateScreen = [&](PopulationReport& r, long&) {
        ++tries;
        EXPECT_LE(r.BestFitness, 0.0);
    };
    EXPECT_EQ(Evolver(dead, nullptr, 1).Run(request, cb).Code, result::kStartupFailed);
    EXPECT_EQ(tries, 4);

    Problem flat = Quadratic();
    std::fill(flat.Training.Target.begin(), flat.Training.Target.end(), 3.0);
    EXPECT_EQ(Evolver(flat, nullptr, 1).Run(request, {}).Code, result::kConstantResponse);

    Problem empty = Quadratic();
    empty.Training = Dataset{};
    EXPECT_EQ(Evolver(empty, nullptr, 1).Run(request, {}).Code, result::kDataMissing);

    Problem tooLong = Quadratic();
    tooLong.Settings.Genes = 65;
    tooLong.Settings.Head = 20; // 65 * 41 > 2049
    EXPECT_EQ(Evolver(tooLong, nullptr, 1).Run(request, {}).Code, result::kBadSettings);
}

} // namespace

namespace {

TEST(Evolver, CallbacksCanReadTheRunningPopulation)
{
    const Problem p = Quadratic(4);
    Evolver evolver(p, nullptr, 2);
    RunRequest request;
    request.StopValue = 5;
    int checked = 0;
    EvolveCallbacks cb;
    cb.EvolUpdateScreen = [&](PopulationReport& r, long&) {
        ASSERT_EQ(evolver.Population().size(), static_cast<std::size_t>(p.Settings.Population));
        EXPECT_EQ(evolver.Population()[evolver.BestIndex()].Fitness, r.BestFitness);
        std::vector<double> out;
        evolver.BestOutputs(out);
        ASSERT_EQ(out.size(), p.Training.Rows);
        double sse = 0;
        for (std::size_t i = 0; i < out.size(); ++i)
            sse += (out[i] - p.Training.Target[i]) * (out[i] - p.Training.Target[i]);
        EXPECT_NEAR(1000.0 / (1.0 + std::sqrt(sse / out.size())), r.BestFitness, 1e-9);
        std::vector<int> usage;
        evolver.BestUsage(usage);
        EXPECT_EQ(usage.size(), 3u);
        ++checked;
    };
    ASSERT_EQ(evolver.Run(request, cb).Code, result::kOk);
    EXPECT_EQ(checked, 5);
    EXPECT_TRUE(evolver.Population().empty()) << "nothing dangles after the run";
}

} // namespace

namespace {

std::vector<Individual> WithFitness(std::initializer_list<double> fitnesses)
{
    std::vector<Individual> pop;
    for (double f : fitnesses) {
        pop.emplace_back();
        pop.back().Fitness = f;
    }
    return pop;
}

// Weights read back from the cumulative wheel.
std::vector<double> Weights(const std::vector<Individual>& pop, double& total)
{
    std::vector<double> cumulative(pop.size());
    total = SelectionShares(pop, cumulative);
    std::vector<double> w(pop.size());
    for (std::size_t i = 0; i < pop.size(); ++i)
        w[i] = cumulative[i] - (i > 0 ? cumulative[i - 1] : 0.0);
    return w;
}

TEST(Evolver, SelectionWindowsTheWheelAboveTheCrowd)
{
    struct Case {
        const char* name;
        std::vector<Individual> pop;
        std::vector<double> weights;
    };
    const Case cases[] = {
        // Viable 2 4 4 4 5 5 7 9: mean 5, deviation 2, floor 7. The unviable
        // program does not drag the floor down.
        {"only the leaders share", WithFitness({0, 2, 4, 4, 4, 5, 5, 7, 9}), {0, 0, 0, 0, 0, 0, 0, 0, 2}},
        // Viable 1 1 3 3 3 3 9 9 (mean 4, deviation 3, floor 7): the two
        // leaders split the wheel evenly, as their fitnesses are equal.
        {"equal leaders, equal shares", WithFitness({1, 9, 1, 3, 3, 3, 3, 9}), {0, 2, 0, 0, 0, 0, 0, 2}},
        {"equals fall back to the plain wheel", WithFitness({5, 5, 0, 5}), {5, 5, 0, 5}},
        {"nothing viable", WithFitness({0, 0, 0}), {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double total = 0;
        const std::vector<double> w = Weights(c.pop, total);
        ASSERT_EQ(w.size(), c.weights.size());
        for (std::size_t i = 0; i < w.size(); ++i)
            EXPECT_NEAR(w[i], c.weights[i], 1e-9) << "individual " << i;
        double sum = 0;
        for (double x : c.weights)
            sum += x;
        EXPECT_NEAR(total, sum, 1e-9);
    }
}

TEST(Evolver, SelectionFavoursTheLeaderMoreThanThePlainWheel)
{
    // Close fitnesses, as late in a run: the plain wheel gives the leader
    // barely more than anyone; the window gives it more than its plain share.
    const auto pop = WithFitness({700, 710, 720, 730, 740, 750});
    double total = 0;
    const std::vector<double> w = Weights(pop, total);
    ASSERT_GT(total, 0);
    double plainTotal = 0;
    for (const auto& i : pop)
        plainTotal += i.Fitness;
    EXPECT_GT(w.back() / total, 2 * pop.back().Fitness / plainTotal);
    EXPECT_EQ(w.front(), 0);
}

TEST(Evolver, TheBestParentsATenthOfEveryGeneration)
{
    // Without variation the offspring are the selected parents themselves:
    // a tenth of them are the best of the generation before.
    Problem p = Quadratic(5);
    p.Settings.Population = 60;
    p.Settings.Rates = OperatorRates{};
    Evolver evolver(p, nullptr, 2);
    RunRequest request;
    request.StopValue = 3;
    std::vector<int> previousBest;
    int generations = 0;
    EvolveCallbacks cb;
    auto remember = [&] { previousBest = evolver.Population()[evolver.BestIndex()].Codes; };
    cb.InitUpdateScreen = [&](PopulationReport&, long&) { remember(); };
    cb.EvolUpdateScreen = [&](PopulationReport&, long&) {
        const auto pop = evolver.Population();
        // The best's share comes first, ahead of the wheel's picks.
        for (std::size_t i = 0; i < 6; ++i)
            EXPECT_EQ(pop[i].Codes, previousBest) << "generation " << generations << ", offspring " << i;
        remember();
        ++generations;
    };
    ASSERT_EQ(evolver.Run(request, cb).Code, result::kOk);
    EXPECT_EQ(generations, 3);
}

TEST(Evolver, TheFittestIsTheLastAmongEquals)
{
    struct Case {
        const char* name;
        std::vector<Individual> pop;
        std::size_t fittest;
    };
    const Case cases[] = {
        {"a single leader", WithFitness({3, 9, 4}), 1},
        {"the clone in slot 0 loses a tie", WithFitness({9, 2, 9, 5}), 2},
        {"the last of several equals", WithFitness({9, 9, 1, 9, 0}), 3},
        {"all equal", WithFitness({0, 0, 0}), 2},
        {"one individual", WithFitness({4}), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FittestIndex(c.pop), c.fittest) << c.name;
}

TEST(Evolver, TheBestDriftsThroughVariantsOfEqualFitness)
{
    // Offspring of the best that differ only where nothing is expressed (or
    // express another program of the same fitness) take over as the best,
    // so the best chromosome keeps changing while its fitness holds. The
    // models kept stay one per improvement.
    Problem p = Quadratic(5);
    p.Settings.Population = 60;
    Evolver evolver(p, nullptr, 2);
    RunRequest request;
    request.StopValue = 40;
    std::vector<int> previous;
    double previousFitness = -1;
    int drifts = 0;
    EvolveCallbacks cb;
    cb.EvolUpdateScreen = [&](PopulationReport& r, long&) {
        const Individual& best = evolver.Population()[evolver.BestIndex()];
        if (best.Fitness == previousFitness && best.Codes != previous)
            ++drifts;
        EXPECT_GE(best.Fitness, previousFitness) << "generation " << r.Generation;
        previous = best.Codes;
        previousFitness = best.Fitness;
    };
    const RunOutcome out = evolver.Run(request, cb);
    ASSERT_EQ(out.Code, result::kOk);
    EXPECT_GT(drifts, 0);
    ASSERT_FALSE(out.Models.empty());
    EXPECT_EQ(out.Models.back().Chromosome, previous);
    for (std::size_t i = 1; i < out.Models.size(); ++i)
        EXPECT_GT(out.Models[i].TrainFitness, out.Models[i - 1].TrainFitness) << "model " << i;
}

// Large enough for offspring screening.
Problem LargeQuadratic(std::uint64_t seed)
{
    Problem p = enginetest::MakeProblem(
        kScreeningMinRows + 500, 3, [](const double* x) { return x[0] * x[1] + x[2] * x[2] * x[0] - x[1]; },
        {0, 1, 2, 3}, seed);
    p.Settings.Population = 40;
    p.Settings.Genes = 2;
    p.Settings.Head = 5;
    p.Settings.Fitness.Id = 4; // R-square
    return p;
}

TEST(Evolver, ScreenedPopulationsCarryTheirFitnessOnAllRecords)
{
    // Screening ranks a brood on a sample of the records; what enters the
    // population must still be scored on every record, or selection would
    // mix sample scores with full ones.
    const Problem p = LargeQuadratic(4);
    Evolver evolver(p, nullptr, 3);
    RunRequest request;
    request.StopValue = 8;
    int checked = 0;
    EvolveCallbacks cb;
    cb.EvolUpdateScreen = [&](PopulationReport&, long&) {
        for (const Individual& ind : evolver.Population()) {
            Individual copy = ind;
            evolver.Score(copy);
            ASSERT_EQ(copy.Fitness, ind.Fitness);
            ++checked;
        }
    };
    ASSERT_EQ(evolver.Run(request, cb).Code, result::kOk);
    EXPECT_EQ(checked, 8 * 40);
}

TEST(Evolver, ScreenedPopulationsHoldDistinctPrograms)
{
    // Variants of the best that change nothing it computes score as well as
    // it does on any sample; kept side by side they took most of the
    // population within a generation or two. Programs whose outputs are
    // alike score alike on all records too (under R-square also when shifted
    // or stretched), so a repeated fitness marks a repeated program.
    for (const std::uint64_t seed : {4u, 5u, 6u}) {
        const Problem p = LargeQuadratic(seed);
        Evolver evolver(p, nullptr, 2);
        RunRequest request;
        request.StopValue = 15;
        std::size_t fewest = p.Settings.Population;
        EvolveCallbacks cb;
        cb.EvolUpdateScreen = [&](PopulationReport&, long&) {
            std::vector<double> fitness;
            for (const Individual& ind : evolver.Population())
                fitness.push_back(ind.Fitness);
            std::sort(fitness.begin(), fitness.end());
            const auto distinct =
                static_cast<std::size_t>(std::unique(fitness.begin(), fitness.end()) - fitness.begin());
            fewest = std::min(fewest, distinct);
        };
        ASSERT_EQ(evolver.Run(request, cb).Code, result::kOk);
        EXPECT_GE(fewest, p.Settings.Population * 3u / 4u) << "seed " << seed;
    }
}

TEST(Evolver, AShareOfTheParentsStaysInScreenedPopulations)
{
    // The fittest parents that rank among the brood stay unchanged, with the
    // fitness they have, but never more than kSurvivorShare of the
    // population: the rest is new.
    const Problem p = LargeQuadratic(7);
    Evolver evolver(p, nullptr, 2);
    RunRequest request;
    request.StopValue = 20;
    std::set<std::vector<int>> previous;
    std::size_t most = 0, stayed = 0;
    EvolveCallbacks cb;
    cb.EvolUpdateScreen = [&](PopulationReport&, long&) {
        const auto pop = evolver.Population();
        std::size_t same = 0;
        for (std::size_t i = 1; i < pop.size(); ++i)
            same += previous.count(pop[i].Codes);
        most = std::max(most, same);
        stayed += same;
        previous.clear();
        for (const Individual& ind : pop)
            previous.insert(ind.Codes);
    };
    cb.InitUpdateScreen = cb.EvolUpdateScreen;
    ASSERT_EQ(evolver.Run(request, cb).Code, result::kOk);
    EXPECT_GT(stayed, 0u);
    // Offspring that no operator touched look like parents too.
    const auto share = static_cast<std::size_t>(kSurvivorShare * p.Settings.Population);
    EXPECT_LE(most, share + 4) << "at most " << share << " parents";
}

TEST(Evolver, ScreenedRunsAreTheSameWhateverTheThreads)
{
    const Problem p = LargeQuadratic(9);
    RunRequest request;
    request.StopValue = 10;
    const RunOutcome a = Evolver(p, nullptr, 1).Run(request, {});
    ASSERT_EQ(a.Code, result::kOk);
    ExpectSameModels(a, Evolver(p, nullptr, 4).Run(request, {}));
}

// A screened problem whose population breeds in several demes.
Problem LargeQuadraticInDemes(std::uint64_t seed)
{
    Problem p = LargeQuadratic(seed);
    p.Settings.Population = static_cast<int>(kDemes * kMinDemeSize);
    return p;
}

TEST(Evolver, DemesBreedApartBetweenMigrations)
{
    // Without variation every offspring is a copy of a parent: a member of
    // deme d must then be a copy of a member of deme d the generation
    // before. The exceptions are slot 0 (the best of all) and, every
    // kMigrationPeriod generations, the last slot of each deme, which takes
    // the best of the deme before it.
    Problem p = LargeQuadraticInDemes(12);
    p.Settings.Rates = OperatorRates{};
    Evolver evolver(p, nullptr, 3);
    ASSERT_EQ(evolver.Prepare(), 0);
    const std::size_t demes = evolver.Demes(), size = static_cast<std::size_t>(p.Settings.Population);
    ASSERT_GE(demes, 3u);
    RunRequest request;
    request.StopValue = static_cast<double>(kMigrationPeriod + 1);
    std::vector<std::vector<Individual>> before(demes);
    std::vector<int> bestBefore;
    long generation = 0;
    int migrants = 0;
    auto remember = [&] {
        const auto pop = evolver.Population();
        for (std::size_t d = 0; d < demes; ++d)
            before[d].assign(pop.begin() + DemeStart(d, demes, size), pop.begin() + DemeStart(d + 1, demes, size));
        bestBefore = pop[evolver.BestIndex()].Codes;
    };
    EvolveCallbacks cb;
    cb.InitUpdateScreen = [&](PopulationReport&, long&) { remember(); };
    cb.EvolUpdateScreen = [&](PopulationReport&, long&) {
        ++generation;
        const auto pop = evolver.Population();
        EXPECT_EQ(pop[0].Codes, bestBefore);
        for (std::size_t d = 0; d < demes; ++d)
            for (std::size_t i = std::max<std::size_t>(1, DemeStart(d, demes, size)); i < DemeStart(d + 1, demes, size);
                 ++i) {
                const bool migrant = generation % kMigrationPeriod == 0 && i + 1 == DemeStart(d + 1, demes, size);
                const std::vector<Individual>& from = before[migrant ? (d + demes - 1) % demes : d];
                if (migrant) {
                    // The best of the deme before: the last of its fittest.
                    std::size_t best = 0;
                    for (std::size_t k = 1; k < from.size(); ++k)
                        if (from[k].Fitness >= from[best].Fitness)
                            best = k;
                    EXPECT_EQ(pop[i].Codes, from[best].Codes) << "generation " << generation << ", deme " << d;
                    EXPECT_EQ(pop[i].Fitness, from[best].Fitness);
                    ++migrants;
                    continue;
                }
                const bool inherited = std::any_of(from.begin(), from.end(),
                                                   [&](const Individual& ind) { return ind.Codes == pop[i].Codes; });
                EXPECT_TRUE(inherited) << "generation " << generation << ", deme " << d << ", slot " << i;
            }
        remember();
    };
    ASSERT_EQ(evolver.Run(request, cb).Code, result::kOk);
    EXPECT_EQ(generation, kMigrationPeriod + 1);
    EXPECT_EQ(migrants, static_cast<int>(demes));
}

TEST(Evolver, RunsInDemesAreTheSameWhateverTheThreads)
{
    const Problem p = LargeQuadraticInDemes(13);
    RunRequest request;
    request.StopValue = static_cast<double>(kMigrationPeriod + 2);
    Evolver one(p, nullptr, 1);
    ASSERT_EQ(one.Prepare(), 0);
    ASSERT_GT(one.Demes(), 1u);
    const RunOutcome a = one.Run(request, {});
    ASSERT_EQ(a.Code, result::kOk);
    ExpectSameModels(a, Evolver(p, nullptr, 4).Run(request, {}));
}

TEST(Evolver, ScreeningIsForLargeDataSets)
{
    Problem large = LargeQuadratic(2);
    Evolver a(large, nullptr, 2);
    ASSERT_EQ(a.Prepare(), 0);
    EXPECT_TRUE(a.Screening());

    const Problem small = Quadratic();
    Evolver b(small, nullptr, 2);
    ASSERT_EQ(b.Prepare(), 0);
    EXPECT_FALSE(b.Screening()) << small.Training.Rows << " records";
    // Nor do small data sets breed in demes, however large the population.
    Problem crowded = Quadratic();
    crowded.Settings.Population = static_cast<int>(kDemes * kMinDemeSize);
    Evolver d(crowded, nullptr, 2);
    ASSERT_EQ(d.Prepare(), 0);
    EXPECT_EQ(d.Demes(), 1u);
    // A screened population too small for demes of kMinDemeSize breeds as one.
    EXPECT_EQ(a.Demes(), 1u) << large.Settings.Population << " members";

    // A custom fitness function on a host that is not thread-safe runs on
    // one thread: four times the scripts per generation would be its cost.
    large.Settings.Fitness.Id = 13;
    struct SingleThreadUser final : IUserFunctions {
        bool EvaluateDdf(int, const double* const*, int, double*, std::size_t) override { return false; }
        bool EvaluateUdf(int, const Dataset&, std::span<double>) override { return false; }
        bool CustomFitness(std::span<const double>, std::span<const double>, double& fitness) override
        {
            fitness = 1;
            return true;
        }
    } user;
    Evolver c(large, &user, 2);
    ASSERT_EQ(c.Prepare(), 0);
    EXPECT_FALSE(c.Screening());
}

// A sample of 250 records ranks offspring as all records would only for
// fitness functions that look at records one by one, and for classes that
// the sample holds in number.
TEST(Evolver, ScreeningOnlyWhereASampleRanksLikeTheWholeData)
{
    const struct {
        int Category;
        long FitnessId;
        double PositiveShare; // classes: share of records whose target is 1
        bool Screens;
    } cases[] = {
        {0, 6, 0, true},   // RMSE
        {2, 79, 0, false}, // trends compare neighbouring records
        {2, 86, 0, false},    {2, 103, 0, false},   {2, 104, 0, false},
        {2, 6, 0, true},      {1, 11, 0.01, false}, // a rare class: 2 or 3 of 250 sampled records
        {1, 11, 0.99, false},                       // a rare negative class
        {1, 11, 0.05, false},                       // 12 of 250
        {1, 11, 0.2, true},                         // 50 of 250
        {4, 112, 0.3, true},
    };
    for (const auto& c : cases) {
        Problem p = LargeQuadratic(2);
        p.Settings.ProblemCategory = c.Category;
        p.Settings.Fitness.ProblemCategory = c.Category;
        p.Settings.Fitness.Id = c.FitnessId;
        if (c.PositiveShare > 0) {
            const auto positives = static_cast<std::size_t>(c.PositiveShare * p.Training.Rows);
            for (std::size_t r = 0; r < p.Training.Rows; ++r)
                p.Training.Target[r] = (r * 7919) % p.Training.Rows < positives ? 1.0 : 0.0;
        }
        EXPECT_EQ(SampleRanksLikeWholeData(p.Settings, p.Training), c.Screens) << c.FitnessId << " " << c.PositiveShare;
        Evolver e(p, nullptr, 2);
        ASSERT_EQ(e.Prepare(), 0);
        EXPECT_EQ(e.Screening(), c.Screens) << c.FitnessId << " " << c.PositiveShare;
    }
}

// A rare class still evolves: without screening, offspring are judged on
// every record, and the run finds the model that separates the classes.
TEST(Evolver, ARareClassIsFoundOnLargeData)
{
    Problem p = LargeQuadratic(3);
    p.Settings.ProblemCategory = 1;
    p.Settings.Fitness.ProblemCategory = 1;
    p.Settings.Fitness.Id = 12; // sensitivity x specificity
    p.Settings.Fitness.ThresholdType = 1;
    // The positives: the 1 % of records with the largest first input.
    std::vector<double> x(p.Training.Column(0), p.Training.Column(0) + p.Training.Rows);
    std::vector<double> sorted = x;
    std::sort(sorted.begin(), sorted.end());
    const double cut = sorted[sorted.size() - sorted.size() / 100];
    for (std::size_t r = 0; r < p.Training.Rows; ++r)
        p.Training.Target[r] = x[r] >= cut ? 1.0 : 0.0;
    RunRequest request;
    request.StopValue = 30;
    const RunOutcome outcome = Evolver(p, nullptr, 2).Run(request, {});
    ASSERT_EQ(outcome.Code, result::kOk);
    const runfile::StoredModel& best = outcome.Models.back();
    EXPECT_GT(best.TrainTP, 0);
    EXPECT_GT(best.TrainFitness, 900.0) << "sensitivity and specificity both above 0.9";
}

TEST(Evolver, ScreeningKeepsTheBestScoresOfTheBrood)
{
    struct Case {
        const char* name;
        std::vector<double> scores; // index 0 is the clone and never ranked
        std::size_t keep;
        std::vector<std::size_t> kept;
    };
    const Case cases[] = {
        {"the best first", {999, 1, 5, 3, 4}, 2, {2, 4}},
        {"the clone's score plays no part", {0, 7, 9, 8}, 3, {2, 3, 1}},
        {"keep no more than the brood", {0, 1, 2}, 5, {2, 1}},
        {"an empty brood", {}, 3, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::size_t> order;
        RankScreened(c.scores, c.keep, 12345, order);
        EXPECT_EQ(order, c.kept) << c.name;
    }
}

TEST(Evolver, ScreeningKeepsRepeatedOutputsLast)
{
    // keys: fingerprints of each member's sample outputs, 0 where it has
    // none (a failing program); index 0 is the clone and never ranked.
    struct Case {
        const char* name;
        std::vector<double> scores;
        std::vector<std::uint64_t> keys;
        std::size_t keep;
        std::vector<std::size_t> kept;
    };
    const Case cases[] = {
        {"a repeat gives way to a lower distinct score", {0, 9, 8, 7, 6}, {0, 11, 11, 12, 13}, 3, {1, 3, 4}},
        {"repeats fill what distinct members leave", {0, 9, 8, 7, 6}, {0, 11, 11, 12, 11}, 4, {1, 3, 2, 4}},
        {"the better scoring of a pair represents it", {0, 3, 9, 5}, {0, 21, 21, 22}, 2, {2, 3}},
        {"members without outputs are no repeats", {0, 2, 2.5, 1}, {0, 0, 0, 31}, 2, {2, 1}},
        {"the clone's outputs play no part", {0, 4, 3}, {41, 41, 42}, 2, {1, 2}},
        {"without keys scores alone decide", {0, 9, 8, 7}, {}, 2, {1, 2}},
    };
    for (const Case& c : cases) {
        std::vector<std::size_t> order;
        RankScreened(c.scores, c.keys, c.keep, 12345, order);
        EXPECT_EQ(order, c.kept) << c.name;
    }
}

TEST(Evolver, OutputsAreAlikeAsTheFitnessSeesThem)
{
    std::vector<double> y(100);
    for (std::size_t i = 0; i < y.size(); ++i)
        y[i] = std::sin(0.37 * static_cast<double>(i)) + 0.01 * static_cast<double>(i);
    auto map = [&](auto f) {
        std::vector<double> v(y.size());
        std::transform(y.begin(), y.end(), v.begin(), f);
        return v;
    };
    std::vector<double> bumped = y;
    bumped[10] += 1e-3;
    std::vector<double> late = y; // beyond the values a key reads
    late[80] += 1;
    std::vector<double> zeros(100, 0.0), negativeZeros(100, -0.0), sevens(100, 7.0);
    using L = OutputsLikeness;
    const struct {
        const char* name;
        L likeness;
        std::vector<double> other;
        bool alike;
    } cases[] = {
        {"the same", L::Exact, y, true},
        {"one value moved", L::Exact, bumped, false},
        {"shifted", L::Exact, map([](double v) { return v + 1; }), false},
        {"a value past the first 64", L::Exact, late, true},
        {"shifted and stretched", L::Shape, map([](double v) { return 3 * v - 2; }), true},
        {"shrunk", L::Shape, map([](double v) { return v / 1000; }), true},
        {"mirrored", L::Shape, map([](double v) { return -v; }), false},
        {"one value moved, to the shape", L::Shape, bumped, false},
        {"squared", L::Shape, map([](double v) { return v * v; }), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OutputsKey(y, c.likeness) == OutputsKey(c.other, c.likeness), c.alike) << c.name;
    EXPECT_EQ(OutputsKey(zeros, L::Exact), OutputsKey(negativeZeros, L::Exact));
    EXPECT_NE(OutputsKey(zeros, L::Exact), OutputsKey(sevens, L::Exact));
    EXPECT_EQ(OutputsKey(zeros, L::Shape), OutputsKey(sevens, L::Shape)) << "constants have one shape";
    EXPECT_NE(OutputsKey(y, L::Shape), 0u);

    // Only fitness functions that see nothing but the correlation with the
    // targets leave offset and scale out.
    EXPECT_EQ(LikenessFor(4), L::Shape);  // R-square
    EXPECT_EQ(LikenessFor(26), L::Shape); // positive correlation
    EXPECT_EQ(LikenessFor(29), L::Exact); // bounded R-square: the bounds see the values
    EXPECT_EQ(LikenessFor(6), L::Exact);  // RMSE
}

TEST(Evolver, ScreeningKeepsOneOfEqualRepeatsByDraw)
{
    // Twins score the same: which of them represents their outputs is drawn
    // from the salt like any tie, and the other goes after the distinct
    // members.
    const std::vector<double> scores = {0, 5, 5, 4};
    const std::vector<std::uint64_t> keys = {0, 7, 7, 8};
    std::set<std::size_t> firsts;
    for (std::uint64_t salt = 1; salt <= 40; ++salt) {
        std::vector<std::size_t> order;
        RankScreened(scores, keys, 3, salt, order);
        ASSERT_EQ(order.size(), 3u);
        EXPECT_EQ(order[1], 3u) << "salt " << salt;
        EXPECT_EQ(order[0] + order[2], 3u) << "salt " << salt;
        firsts.insert(order[0]);
    }
    EXPECT_EQ(firsts.size(), 2u);
}

TEST(Evolver, ScreeningShufflesEqualScores)
{
    // A brood that the sample cannot tell apart (all scores equal) is kept in
    // a drawn order, not in breeding order: the offspring of the best come
    // first in the brood and must not crowd out the rest. The same salt
    // gives the same order; better scores still come first.
    std::vector<double> scores(401, 5.0);
    scores[300] = 6.0;
    std::vector<std::size_t> a, b, c;
    RankScreened(scores, 100, 1, a);
    RankScreened(scores, 100, 1, b);
    RankScreened(scores, 100, 2, c);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    for (const auto* order : {&a, &c}) {
        ASSERT_EQ(order->size(), 100u);
        EXPECT_EQ(order->front(), 300u);
        // Breeding order would keep exactly 1..99; a shuffle keeps about a
        // quarter of its picks from each quarter of the brood.
        const auto early = std::count_if(order->begin(), order->end(), [](std::size_t i) { return i <= 100; });
        EXPECT_LT(early, 50);
        EXPECT_GT(early, 5);
    }
}

} // namespace

namespace {

namespace c = engine::codes;

// A one-variable problem of the given training inputs whose target is f.
Problem OneInput(const std::vector<double>& xs, double (*f)(double), std::vector<int> functions)
{
    Problem p = enginetest::MakeProblem(
        xs.size(), 1, [](const double*) { return 0.0; }, std::move(functions));
    for (std::size_t r = 0; r < xs.size(); ++r) {
        p.Training.Inputs[r] = xs[r];
        p.Training.Target[r] = f(xs[r]);
    }
    return p;
}

// A chromosome of one gene whose K-expression starts as given, the rest x0.
Individual OneGene(const Evolver& evolver, const std::vector<int>& kexpression)
{
    Individual ind;
    ind.Codes.assign(evolver.Shape().Length(), c::VariableCode(0));
    std::copy(kexpression.begin(), kexpression.end(), ind.Codes.begin());
    return ind;
}

constexpr int kAdd = 0, kSub = 1, kMul = 2, kDiv = 3, kSqrt = 4, kLn = 6;

// Training inputs in [-2, -1.2] and [1.2, 2]: the box is [-2, 2].
const std::vector<double> kTwoBands = {-2, -1.8, -1.6, -1.4, -1.2, 1.2, 1.4, 1.6, 1.8, 2};

TEST(Evolver, ProgramsThatDoNotHoldInsideTheTrainingBoxAreFound)
{
    // Targets sqrt(x x - 1) span [0.66, 1.73] on the records.
    Problem p = OneInput(kTwoBands, [](double x) { return std::sqrt(x * x - 1); }, {kAdd, kSub, kMul, kDiv, kSqrt, kLn});
    p.Settings.Genes = 1;
    p.Settings.Head = 5;
    Evolver evolver(p, nullptr, 1);
    ASSERT_EQ(evolver.Prepare(), 0);
    const int x = c::VariableCode(0);
    struct Case {
        const char* Name;
        std::vector<int> KExpression;
        bool Holds;
    } cases[] = {
        // sqrt(x x - x / x): undefined for |x| < 1, between the records
        {"root between the records", {kSqrt, kSub, kMul, kDiv, x, x, x, x}, false},
        // ln(x + x): undefined for x <= 0
        {"log of a sum", {kLn, kAdd, x, x}, false},
        // sqrt(x x + x): undefined for -1 < x < 0
        {"root of a quadratic", {kSqrt, kAdd, kMul, x, x, x}, false},
        // ln(x x): defined but at 0, which no point hits, and falls without
        // bound towards it, far below the targets
        {"log of a square", {kLn, kMul, x, x}, false},
        // x / (x x - x / x): poles at -1 and 1, between the records
        {"pole between the records", {kDiv, x, kSub, kMul, kDiv, x, x, x, x}, false},
        // x x - x / x: in [-1, 3] over the box, near the targets' range
        {"polynomial", {kSub, kMul, kDiv, x, x, x, x}, true},
        // sqrt(x x): |x|, in [0, 2]
        {"root of a square", {kSqrt, kMul, x, x}, true},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.Name);
        Individual ind = OneGene(evolver, t.KExpression);
        evolver.Score(ind);
        EXPECT_EQ(evolver.HoldsOnTrainingBox(ind), t.Holds);
    }
}

TEST(Evolver, HowFarOutputsMayStrayFollowsTheTargetsAndTheCategory)
{
    const int x = c::VariableCode(0);
    // x / (x x - x / x), poles at -1 and 1; (x x) (x x), in [0, 16] over
    // the box and [2.07, 16] on the records; x x - x / x, in [-1, 3].
    const std::vector<int> pole = {kDiv, x, kSub, kMul, kDiv, x, x, x, x};
    const std::vector<int> fourth = {kMul, kMul, kMul, x, x, x, x};
    const std::vector<int> quadratic = {kSub, kMul, kDiv, x, x, x, x};
    auto rational = [](double v) { return v / (v * v - 1); };
    auto root = [](double v) { return std::sqrt(v * v - 1); };
    std::vector<double> nearThePole = kTwoBands;
    nearThePole.push_back(1.01); // a target of 50, the others within 3 of 0
    struct Case {
        const char* Name;
        std::vector<double> Inputs;
        double (*Target)(double);
        long Fitness;
        long Category;
        std::vector<int> KExpression;
        bool Holds;
    } cases[] = {
        {"a pole the records do not show", kTwoBands, rational, 8, 0, pole, false},
        {"a pole the targets show", nearThePole, rational, 8, 0, pole, true},
        // The program's own outputs on the records set its bounds: one
        // stretched or shifted away from the targets is a poor fit, not a
        // leap.
        {"outputs stretched from the targets", kTwoBands, root, 8, 0, fourth, true},
        {"outputs far below the targets", kTwoBands, [](double v) { return 100 + v; }, 8, 0, quadratic, true},
        {"a pole judged on its trends", kTwoBands, root, 79, 0, pole, false},
        {"a pole in a time series", kTwoBands, root, 8, 2, pole, false},
        // Classes come from a threshold: only definedness counts.
        {"a pole in a classification", kTwoBands, [](double v) { return v > 0 ? 1.0 : 0.0; }, 6, 1, pole, true},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.Name);
        Problem p = OneInput(t.Inputs, t.Target, {kAdd, kSub, kMul, kDiv});
        p.Settings.Genes = 1;
        p.Settings.Head = 5;
        p.Settings.Fitness.Id = t.Fitness;
        p.Settings.ProblemCategory = static_cast<int>(t.Category);
        Evolver evolver(p, nullptr, 1);
        ASSERT_EQ(evolver.Prepare(), 0);
        Individual ind = OneGene(evolver, t.KExpression);
        evolver.Score(ind);
        EXPECT_EQ(evolver.HoldsOnTrainingBox(ind), t.Holds);
    }
}

TEST(Evolver, AModelThatDoesNotHoldBetweenItsTrainingRecordsIsNotKept)
{
    // Runs that start from the exact model, which the records leave defined
    // and near their targets but which is undefined, or leaps to a pole,
    // between them: each must end with a rival that holds on the whole box.
    const int x = c::VariableCode(0);
    struct Case {
        const char* Name;
        double (*Target)(double);
        std::vector<int> Exact;
    } cases[] = {
        {"undefined", [](double v) { return std::sqrt(v * v - 1); }, {kSqrt, kSub, kMul, kDiv, x, x, x, x}},
        {"pole", [](double v) { return v / (v * v - 1); }, {kDiv, x, kSub, kMul, kDiv, x, x, x, x}},
    };
    // A fine grid over the box.
    Dataset grid;
    grid.Rows = 4001;
    grid.Variables = 1;
    for (std::size_t r = 0; r < grid.Rows; ++r)
        grid.Inputs.push_back(-2 + 4.0 * static_cast<double>(r) / 4000);
    grid.Target.assign(grid.Rows, 0.0);
    for (const Case& t : cases) {
        SCOPED_TRACE(t.Name);
        Problem p = OneInput(kTwoBands, t.Target, {kAdd, kSub, kMul, kDiv, kSqrt});
        p.Settings.Genes = 1;
        p.Settings.Head = 5;
        p.Settings.Population = 30;
        const auto [low, high] = std::minmax_element(p.Training.Target.begin(), p.Training.Target.end());
        const double range = *high - *low;
        Evolver evolver(p, nullptr, 1);
        ASSERT_EQ(evolver.Prepare(), 0);
        const Individual exact = OneGene(evolver, t.Exact);
        RunRequest request;
        request.StopValue = 20;
        request.Continue = true;
        request.SeedCodes = exact.Codes;
        const RunOutcome out = evolver.Run(request, {});
        ASSERT_EQ(out.Code, result::kOk);
        ASSERT_FALSE(out.Models.empty());
        for (const runfile::StoredModel& m : out.Models) {
            SCOPED_TRACE(testing::Message() << "generation " << m.Generation);
            EXPECT_NE(m.Chromosome, exact.Codes);
            Program prog;
            Decode(evolver.Shape(), evolver.Symbols(), m.Chromosome, m.Constants, 0, prog);
            std::vector<double> y(grid.Rows);
            Evaluator eval;
            const std::size_t undefined = eval.Evaluate(prog, grid, y);
            EXPECT_LE(undefined, 1u); // x = 0 itself may divide by 0
            std::size_t far = 0;
            for (const double v : y)
                far += std::isfinite(v) && (v < *low - 5 * range || v > *high + 5 * range);
            EXPECT_EQ(far, 0u);
        }
        EXPECT_GT(out.Models.back().TrainFitness, 0);
    }
}

TEST(Evolver, ProgramsSharingGenesScoreAsAlone)
{
    // On a data set large enough, genes that several offspring hold are
    // evaluated once and read by all: each must score what it scores alone,
    // also where the shared gene is undefined on some records (ln x0).
    Problem p = enginetest::MakeProblem(
        kSharedGeneMinRows + 200, 3, [](const double* x) { return x[0] * x[1] + x[2] * x[2] - x[1]; },
        {kAdd, kSub, kMul, kDiv, kLn}, 5);
    p.Settings.Population = 40;
    p.Settings.Genes = 3;
    p.Settings.Head = 5;
    Evolver evolver(p, nullptr, 3);
    ASSERT_EQ(evolver.Prepare(), 0);
    ASSERT_FALSE(evolver.Screening());
    // The start: three genes that every offspring inherits but one: ln x0,
    // x1 x2 + x0, x2 x2 - x1.
    Individual seed;
    seed.Codes.assign(evolver.Shape().Length(), c::VariableCode(0));
    const int x0 = c::VariableCode(0), x1 = c::VariableCode(1), x2 = c::VariableCode(2);
    const std::vector<int> genes[] = {{kLn, x0}, {kAdd, kMul, x0, x1, x2}, {kSub, kMul, x1, x2, x2}};
    for (int g = 0; g < 3; ++g)
        std::copy(genes[g].begin(), genes[g].end(), seed.Codes.begin() + evolver.Shape().GeneStart(g));
    RunRequest request;
    request.StopValue = 6;
    request.Continue = true;
    request.SeedCodes = seed.Codes;
    int checked = 0, failing = 0;
    EvolveCallbacks cb;
    cb.EvolUpdateScreen = [&](PopulationReport&, long&) {
        for (const Individual& ind : evolver.Population()) {
            Individual copy = ind;
            copy.Evaluated = false;
            evolver.Score(copy);
            ASSERT_EQ(copy.Fitness, ind.Fitness);
            ++checked;
            failing += ind.Fitness == 0;
        }
    };
    ASSERT_EQ(evolver.Run(request, cb).Code, result::kOk);
    EXPECT_EQ(checked, 6 * 40);
    EXPECT_GT(failing, 0) << "no offspring kept the undefined gene";
}

TEST(Evolver, SharingGenesLeavesTheRunAsItWas)
{
    // Genes alike in several programs are evaluated once: on the screening
    // sample, into the shared store, and past the store's room by the worker
    // that scores all their holders. Every choice of a run rests on the
    // scores, so a run that shares must be the very run that evaluates each
    // program whole: the same members with the same fitness, generation
    // after generation. Offspring that differ from their parent in one gene
    // and offspring of operators that change several genes at once.
    struct Case {
        const char* Name;
        std::vector<std::pair<Operator, double>> Rates;
    };
    const Case cases[] = {
        {"one gene mutated", {{Operator::Mutation, 0.03}}},
        {"several genes changed",
         {{Operator::Mutation, 0.02},
          {Operator::GeneRec, 0.3},
          {Operator::TwoPointRec, 0.3},
          {Operator::GeneTransp, 0.2},
          {Operator::IS, 0.2},
          {Operator::RIS, 0.2}}},
    };
    Problem p = enginetest::MakeProblem(
        kScreeningMinRows + 200, 3, [](const double* x) { return x[0] * x[1] + std::log(x[2] + 2) - x[1]; },
        {kAdd, kSub, kMul, kDiv, kLn}, 11);
    p.Settings.Population = 40;
    p.Settings.Genes = 3;
    p.Settings.Head = 5;
    for (const Case& t : cases) {
        SCOPED_TRACE(t.Name);
        p.Settings.Rates = OperatorRates{};
        for (const auto& [op, rate] : t.Rates)
            p.Settings.Rates[op] = rate;
        struct Member {
            std::vector<int> Codes;
            double Fitness;
            bool operator==(const Member&) const = default;
        };
        auto run = [&](std::size_t room, std::uint64_t& nodes) {
            Evolver evolver(p, nullptr, 3);
            evolver.SetSharedGeneRoom(room);
            EXPECT_EQ(evolver.Prepare(), 0);
            EXPECT_TRUE(evolver.Screening());
            std::vector<std::vector<Member>> generations;
            EvolveCallbacks cb;
            cb.EvolUpdateScreen = [&](PopulationReport&, long&) {
                std::vector<Member>& members = generations.emplace_back();
                for (const Individual& ind : evolver.Population())
                    members.push_back({ind.Codes, ind.Fitness});
            };
            RunRequest request;
            request.StopValue = 12;
            EXPECT_EQ(evolver.Run(request, cb).Code, result::kOk);
            nodes = evolver.NodeEvaluations();
            return generations;
        };
        std::uint64_t wholeNodes = 0;
        const auto whole = run(0, wholeNodes);
        ASSERT_EQ(whole.size(), 12u);
        // The store's own room, and room for two columns of the records:
        // most genes alike are then scored by the worker that holds them.
        for (const std::size_t room : {kSharedGeneBytes, 2 * sizeof(double) * p.Training.Rows}) {
            SCOPED_TRACE(room);
            std::uint64_t nodes = 0;
            EXPECT_TRUE(run(room, nodes) == whole);
            EXPECT_LT(nodes, wholeNodes) << "no gene was shared";
        }
    }
}

} // namespace
