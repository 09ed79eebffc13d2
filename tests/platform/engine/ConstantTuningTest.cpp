/*
 * Checks the tuning of a model's numeric constants on records whose true constants are known. The
 * first tests drive ConstantTuner directly: Model builds a one-gene chromosome, Records samples a
 * target formula, and Tune changes the constants in place. A table then fixes which fitness codes
 * are tuned and against which error. The remaining tests go through Evolver, where a tuned model
 * must also have a higher fitness to be kept, and compare whole runs. An Evolver used directly is
 * prepared before anything else is asked of it.
 */
#include "platform/engine/ConstantTuning.h"
#include "interfaces/StopCondition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "EngineFixtures.h"
#include "platform/engine/Evolver.h"

namespace {

using namespace engine;
namespace c = engine::codes;

constexpr int kPlus = 0, kMinus = 1, kTimes = 2, kExp = 5, kSin = 10;
// Marks a place in an expression where a constant is read; the Dc domain says which constant.
constexpr int kQ = c::kConstantTerminal;
const int kX0 = c::VariableCode(0), kX1 = c::VariableCode(1);

// A one-gene chromosome of head 6 over two-argument functions with random
// constants: the head and the start of the tail as given, the rest of the
// tail x0, the Dc domain as given (the rest 0).
struct Model {
    // One gene with head 6, at most two arguments per function and 4 constants. Functions may
    // stand only in the first six places; the tail behind them holds terminals, so that each
    // function finds its arguments.
    GenomeShape Shape = GenomeShape::Make(1, 6, 2, true, 4);
    SymbolSet Symbols;
    Individual Ind;

    // The expression is read level by level, and its constant symbols take the Dc entries in that
    // order. In {+, *, ?, ?, x0} with Dc {0, 1} the sum takes the product and the first ?, which
    // reads c0; the product takes the second ?, which reads c1, and x0. The model is c1 x0 + c0.
    Model(std::vector<int> kexpression, std::vector<int> dc, std::vector<double> constants)
        : Symbols(MakeFunctions(), 2, true)
    {
        Ind.Codes.assign(Shape.Length(), kX0);
        for (std::size_t i = 0; i < kexpression.size(); ++i)
            Ind.Codes[i] = kexpression[i];
        // The Dc domain lies behind head and tail and holds references to constants, not their
        // values.
        for (int i = 0; i < Shape.Dc; ++i)
            Ind.Codes[Shape.Head + Shape.Tail + i] = c::ConstantCode(i < static_cast<int>(dc.size()) ? dc[i] : 0);
        Ind.Constants = constants;
        // Constants without a start value become 0, which matters as soon as a Dc entry refers to
        // one.
        Ind.Constants.resize(Shape.ConstantCount(), 0.0);
    }
    static std::vector<FunctionSetEntry> MakeFunctions()
    {
        std::vector<FunctionSetEntry> f;
        for (int index : {kPlus, kMinus, kTimes, kExp, kSin}) {
            FunctionSetEntry e;
            e.Index = index;
            e.Arity = index <= 3 ? 2 : 1;
            f.push_back(e);
        }
        return f;
    }
};

Dataset Records(const std::function<double(double, double)>& f, std::size_t rows = 60)
{
    Dataset d;
    Rng rng(11);
    d.Rows = rows;
    d.Variables = 2;
    // The inputs are stored column by column: x0 of record r is at r, x1 at rows + r. With 60
    // rows, record 2 has its values at 2 and 62.
    d.Inputs.resize(2 * rows);
    d.Target.resize(rows);
    for (std::size_t r = 0; r < rows; ++r) {
        // Two separate statements fix the order of the draws, so the seed gives the same records
        // each time.
        const double a = d.Inputs[r] = rng.Uniform(-1, 1);
        const double b = d.Inputs[rows + r] = rng.Uniform(-1, 1);
        d.Target[r] = f(a, b);
    }
    return d;
}

struct TuningCase {
    std::string Name;
    std::vector<int> KExpression;
    std::vector<int> Dc;
    std::vector<double> Start;
    std::function<double(double, double)> Target;
    // AfterLinearScaling leaves the shift and scale of the output free, so a target such as 4
    // sin(2.2 x0) + 1 asks only for the constant 2.2.
    TuningError Error;
    std::vector<double> Tuned; // the constants 0, 1, ... expected after tuning
};

TEST(ConstantTuning, AKnownModelWithWrongConstantsIsTunedToItsTarget)
{
    const TuningCase cases[] = {
        // c1 x0 + c0
        {"line",
         {kPlus, kTimes, kQ, kQ, kX0},
         {0, 1},
         {0.2, 1.9},
         [](double a, double) { return 2.5 * a + 0.7; },
         TuningError::Plain,
         {0.7, 2.5}},
        // sin(c0 x0)
        {"sine",
         {kSin, kTimes, kQ, kX0},
         {0},
         {1.5},
         [](double a, double) { return std::sin(1.7 * a); },
         TuningError::Plain,
         {1.7}},
        // c0 exp(c1 x0)
        {"exponential",
         {kTimes, kQ, kExp, kTimes, kQ, kX0},
         {0, 1},
         {1.0, 0.1},
         [](double a, double) { return 1.5 * std::exp(0.3 * a); },
         TuningError::Plain,
         {1.5, 0.3}},
        // c0 x0 + c0 x1: one constant read at two places
        {"shared",
         {kPlus, kTimes, kTimes, kQ, kX0, kQ, kX1},
         {0, 0},
         {0.4},
         [](double a, double b) { return 1.3 * (a + b); },
         TuningError::Plain,
         {1.3}},
        // sin(c0 x0) against 4 sin(2.2 x0) + 1: the shift and scale are free
        {"scaled",
         {kSin, kTimes, kQ, kX0},
         {0},
         {2.0},
         [](double a, double) { return 4 * std::sin(2.2 * a) + 1; },
         TuningError::AfterLinearScaling,
         {2.2}},
        // x0 - c2 with c0, c1 unused: only the constant read is tuned
        {"unused",
         {kMinus, kX0, kQ},
         {2},
         {5.0, 6.0, 0.0},
         [](double a, double) { return a - 0.25; },
         TuningError::Plain,
         {5.0, 6.0, 0.25}},
    };
    for (const TuningCase& t : cases) {
        SCOPED_TRACE(t.Name);
        Model m(t.KExpression, t.Dc, t.Start);
        const Dataset data = Records(t.Target);
        ConstantTuner tuner;
        Evaluator eval;
        ASSERT_TRUE(tuner.Tune(m.Shape, m.Symbols, 0, data, t.Error, 15, m.Ind, eval));
        // Makes sure the start was really wrong; otherwise a tuner that does nothing could pass.
        EXPECT_GT(tuner.ErrorBefore(), 1e-3);
        EXPECT_LT(tuner.ErrorAfter(), 1e-16);
        // For the case with unused constants this also checks that 5 and 6, which the model does
        // not read, were left alone.
        for (std::size_t j = 0; j < t.Tuned.size(); ++j)
            EXPECT_NEAR(m.Ind.Constants[j], t.Tuned[j], 1e-7) << "constant " << j;
        // The error it reports is the model's own.
        Program prog;
        // Decoding the chromosome afresh shows that the tuned constants were written back to it
        // and not merely kept in the tuner.
        Decode(m.Shape, m.Symbols, m.Ind.Codes, m.Ind.Constants, 0, prog);
        EXPECT_DOUBLE_EQ(tuner.Error(prog, data, t.Error, eval), tuner.ErrorAfter());
        EXPECT_FALSE(m.Ind.Evaluated) << "the tuned chromosome must be scored again";
    }
}

TEST(ConstantTuning, TheFewStepsEveryOffspringGetsMakeANearModelExact)
{
    // Each new offspring is tuned with kOffspringTuningSteps steps: enough
    // for constants a mutation left near their values, or for constants
    // the outputs follow in a straight line from any start.
    const TuningCase cases[] = {
        {"line from far", {kPlus, kTimes, kQ, kQ, kX0}, {0, 1}, {-8.0, 9.0},
         [](double a, double) { return 2.5 * a + 0.7; }, TuningError::Plain, {0.7, 2.5}},
        {"sine, near", {kSin, kTimes, kQ, kX0}, {0}, {1.6},
         [](double a, double) { return std::sin(1.7 * a); }, TuningError::Plain, {1.7}},
        {"exponential, near", {kTimes, kQ, kExp, kTimes, kQ, kX0}, {0, 1}, {1.3, 0.35},
         [](double a, double) { return 1.5 * std::exp(0.3 * a); }, TuningError::Plain, {1.5, 0.3}},
        {"scaled sine, near", {kSin, kTimes, kQ, kX0}, {0}, {2.05},
         [](double a, double) { return 4 * std::sin(2.2 * a) + 1; }, TuningError::AfterLinearScaling, {2.2}},
    };
    for (const TuningCase& t : cases) {
        SCOPED_TRACE(t.Name);
        Model m(t.KExpression, t.Dc, t.Start);
        // Fewer records than the 60 above, yet tighter limits: 1e-20 for the error and 1e-9 for
        // the constants.
        const Dataset data = Records(t.Target, 20);
        ConstantTuner tuner;
        Evaluator eval;
        ASSERT_TRUE(tuner.Tune(m.Shape, m.Symbols, 0, data, t.Error, kOffspringTuningSteps, m.Ind, eval));
        EXPECT_LT(tuner.ErrorAfter(), 1e-20);
        for (std::size_t j = 0; j < t.Tuned.size(); ++j)
            EXPECT_NEAR(m.Ind.Constants[j], t.Tuned[j], 1e-9) << "constant " << j;
    }
}

TEST(ConstantTuning, NothingToGainLeavesTheChromosomeAsItIs)
{
    struct Case {
        std::string Name;
        std::vector<int> KExpression;
        std::vector<double> Start;
    } cases[] = {
        {"no constant", {kTimes, kX0, kX1}, {0.5}},
        {"already exact", {kPlus, kTimes, kQ, kQ, kX0}, {0.7, 2.5}},
        // exp(c0 exp(c0 x0)) overflows at the start: nothing to step from
        {"undefined", {kExp, kTimes, kQ, kExp, kTimes, kQ, kX0}, {800.0}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.Name);
        // With one start value, constant 1 is padded with 0. The last case therefore starts as
        // exp(800 * exp(0)) = exp(800), beyond the largest double, which is near exp(709.8).
        Model m(t.KExpression, {0, 1}, t.Start);
        const Individual before = m.Ind;
        const Dataset data = Records([](double a, double) { return 2.5 * a + 0.7; });
        ConstantTuner tuner;
        Evaluator eval;
        // The answer is false whether there is no constant to tune, no error left to lower or no
        // finite output to start from, and the chromosome must then come back unchanged.
        EXPECT_FALSE(tuner.Tune(m.Shape, m.Symbols, 0, data, TuningError::Plain, 15, m.Ind, eval));
        EXPECT_EQ(m.Ind.Codes, before.Codes);
        EXPECT_EQ(m.Ind.Constants, before.Constants);
    }
}

TEST(ConstantTuning, TheFitnessDecidesWhichErrorIsTuned)
{
    // The code alone does not decide: 6 is tuned in category 0 but not in categories 1 and 4.
    struct Case {
        long Id;
        int Category;
        bool Tuned;
        TuningError Error;
    } cases[] = {
        {6, 0, true, TuningError::Plain},               // RMSE
        {8, 0, true, TuningError::Plain},               // RSE
        {7, 0, true, TuningError::Plain},               // MAE: guided by squares, judged by the fitness
        {4, 0, true, TuningError::AfterLinearScaling},  // R-square
        {26, 0, true, TuningError::AfterLinearScaling}, // positive correlation
        {0, 0, false, TuningError::Plain},              // relative error with selection range (hits)
        {3, 0, false, TuningError::Plain},              // absolute error / hits
        {79, 0, false, TuningError::Plain},             // trends
        {13, 0, false, TuningError::Plain},             // custom
        {6, 1, false, TuningError::Plain},              // classification
        {6, 4, false, TuningError::Plain},              // logistic regression
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(testing::Message() << "fitness " << t.Id << " category " << t.Category);
        TuningError e = TuningError::Plain;
        ASSERT_EQ(TuningErrorFor(t.Id, t.Category, e), t.Tuned);
        // The error type counts only when the answer is true, so it is not checked for the refused
        // cases.
        if (t.Tuned) {
            EXPECT_EQ(e, t.Error);
        }
    }
}

// y = 2.345 x0 + x1 on 40 records.
Problem LineWithAConstant(int kind, int constantType, long fitness)
{
    Problem p = enginetest::MakeProblem(
        40, 2, [](const double* x) { return 2.345 * x[0] + x[1]; }, {kPlus, kMinus, kTimes}, 5);
    // Kind 2 with constant type 1 is the pair for which the tests below expect tuning. Type 0
    // means integer constants, and kind 0 a run without constants.
    p.Settings.EngineKind = kind;
    p.Settings.ConstantType = constantType;
    p.Settings.ConstantsPerGene = 4;
    p.Settings.Population = 40;
    // Two genes let the exact model split into c * x0 in one and x1 in the other.
    p.Settings.Genes = 2;
    p.Settings.Head = 5;
    p.Settings.Fitness.Id = fitness;
    return p;
}

TEST(ConstantTuning, TheEvolutionKeepsATunedModelOnlyWhenItsFitnessRises)
{
    // MAE with one wild record: the least-squares constant leans towards
    // it, the fitness (absolute errors) prefers the one that fits the rest.
    Problem p = LineWithAConstant(2, 1, 7);
    // The other 39 records still fit 2.345 x0 + x1 exactly, so at the right constant the mean
    // absolute error is 5 / 40 = 0.125, all of it from this record.
    p.Training.Target[0] += 5;
    Evolver evolver(p, nullptr, 1);
    ASSERT_EQ(evolver.Prepare(), 0);
    ASSERT_TRUE(evolver.TunesConstants());
    auto modelOf = [&](double constant) {
        // gene 0: c * x0, gene 1: x1, joined by +.
        Individual ind;
        const GenomeShape& s = evolver.Shape();
        // x0 fills the places the expressions do not reach, so the chromosome stays valid at full
        // length.
        ind.Codes.assign(s.Length(), kX0);
        ind.Codes[0] = kTimes;
        ind.Codes[1] = kQ;
        ind.Codes[2] = kX0;
        ind.Codes[s.GeneStart(1)] = kX1;
        // The Dc entries all point to constant 0 of their gene, and only gene 0 reads a constant,
        // so Constants[0] alone sets the model's output.
        for (int g = 0; g < s.Genes; ++g)
            for (int i = 0; i < s.Dc; ++i)
                ind.Codes[s.GeneStart(g) + s.Head + s.Tail + i] = c::ConstantCode(0);
        ind.Constants.assign(s.ConstantCount(), 0.0);
        ind.Constants[0] = constant;
        return ind;
    };
    // From 2.345 tuning can only move towards the wild record and make the absolute errors worse,
    // so the result is refused. The starts 1.2 and 4.0 are so far off that even the least-squares
    // constant is an improvement.
    struct Case {
        double Start;
        bool Kept;
    } cases[] = {{2.345, false}, {1.2, true}, {4.0, true}};
    for (const Case& t : cases) {
        SCOPED_TRACE(t.Start);
        Individual ind = modelOf(t.Start);
        // The start model is scored first, because a tuned one is kept only if its fitness lies
        // above this value.
        evolver.Score(ind);
        const Individual before = ind;
        EXPECT_EQ(evolver.TuneConstantsOf(ind), t.Kept);
        if (t.Kept) {
            EXPECT_GT(ind.Fitness, before.Fitness);
            Individual again = ind;
            evolver.Score(again);
            EXPECT_DOUBLE_EQ(again.Fitness, ind.Fitness) << "the fitness kept is the tuned model's";
        } else {
            // A refused tuning must restore constants and fitness exactly, hence no tolerance.
            EXPECT_EQ(ind.Constants, before.Constants);
            EXPECT_EQ(ind.Fitness, before.Fitness);
        }
    }
}

RunOutcome RunLine(const Problem& p, unsigned threads, long generations)
{
    // Each call has an Evolver of its own, so two runs share nothing but the problem, which is not
    // changed.
    Evolver evolver(p, nullptr, threads);
    RunRequest request;
    request.StopValue = static_cast<double>(generations);
    request.StopCondition = stop::kGenerationNumber;
    return evolver.Run(request, {});
}

TEST(ConstantTuning, AnEvolutionWithRandomConstantsFindsTheExactConstant)
{
    // RSE fitness: 1000 / (1 + RSE). By random mutation alone the constant
    // 2.345 is approached, seldom hit to ten digits.
    const Problem p = LineWithAConstant(2, 1, 8);
    const RunOutcome out = RunLine(p, 2, 60);
    ASSERT_EQ(out.Code, result::kOk);
    ASSERT_FALSE(out.Models.empty());
    // A fitness above 1000 * (1 - 1e-9) means an RSE below about 1e-9.
    EXPECT_GT(out.Models.back().TrainFitness, 1000.0 * (1 - 1e-9));
}

TEST(ConstantTuning, RunsRepeatForASeedWhateverTheWorkers)
{
    Problem p = LineWithAConstant(2, 1, 4);
    p.Training.Target[3] += 0.5; // no exact model: tuning goes on all run long
    // Comparing a with b sets one worker against four, and the third run repeats the second. The
    // models are compared exactly, so a result that depended on which worker finished first would
    // show up.
    const RunOutcome a = RunLine(p, 1, 40);
    const RunOutcome b = RunLine(p, 4, 40);
    const RunOutcome c2 = RunLine(p, 4, 40);
    ASSERT_FALSE(a.Models.empty());
    for (const RunOutcome* o : {&b, &c2}) {
        // Equal sizes are asserted first, because the loop uses the index of a on both lists.
        ASSERT_EQ(o->Models.size(), a.Models.size());
        for (std::size_t i = 0; i < a.Models.size(); ++i) {
            EXPECT_EQ(o->Models[i].Chromosome, a.Models[i].Chromosome);
            EXPECT_EQ(o->Models[i].Constants, a.Models[i].Constants);
            EXPECT_EQ(o->Models[i].TrainFitness, a.Models[i].TrainFitness);
        }
    }
}

TEST(ConstantTuning, IntegerConstantsAndPlainRunsAreNotTuned)
{
    struct Case {
        std::string Name;
        int Kind;
        int ConstantType;
    } cases[] = {{"integer constants", 2, 0}, {"no constants", 0, 1}};
    for (const Case& t : cases) {
        SCOPED_TRACE(t.Name);
        const Problem p = LineWithAConstant(t.Kind, t.ConstantType, 8);
        Evolver evolver(p, nullptr, 1);
        ASSERT_EQ(evolver.Prepare(), 0);
        EXPECT_FALSE(evolver.TunesConstants());
        // This run uses a separate evolver; the one prepared above only answers whether constants
        // are tuned.
        const RunOutcome out = RunLine(p, 1, 30);
        ASSERT_FALSE(out.Models.empty());
        for (const auto& m : out.Models) {
            // A model without constants leaves nothing to check here, while a tuned value such as
            // 2.345 in the integer case would fail.
            for (double v : m.Constants) {
                EXPECT_EQ(v, std::round(v)) << "an integer constant stays whole";
            }
        }
    }
}

} // namespace
