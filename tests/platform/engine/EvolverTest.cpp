#include "platform/engine/Evolver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineFixtures.h"

namespace {

using namespace engine;

Problem Quadratic(std::uint64_t seed = 3)
{
    Problem p = enginetest::MakeProblem(
        200, 3, [](const double* x) { return x[0] * x[1] * x[2] + x[2] * x[2] * x[0] - x[1] / (1.5 + x[2]); },
        {0, 1, 2, 3}, seed);
    p.Settings.Population = 50;
    p.Settings.Genes = 2;
    p.Settings.Head = 6;
    p.Settings.Fitness.Id = 6;  // RMSE
    return p;
}

TEST(Evolver, FitnessRisesAndTheBestModelCloses)
{
    const Problem p = Quadratic();
    Evolver evolver(p, nullptr, 2);
    RunRequest request;
    request.StopValue = 60;
    request.StopCondition = 0;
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

}  // namespace
