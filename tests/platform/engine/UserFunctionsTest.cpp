#include "platform/engine/UserFunctions.h"
#include "interfaces/StopCondition.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "EngineFixtures.h"
#include "platform/core/runfile/FitnessCatalogue.h"
#include "platform/engine/CustomFitnessProvider.h"
#include "platform/engine/EngineEntry.h"
#include "platform/engine/Rng.h"
#include "platform/engine/Program.h"
#include "platform/engine/Genome.h"
#include "platform/engine/Evaluator.h"
#include "platform/engine/Statistics.h"

namespace {

using namespace engine;

// Stands in for the library's script host: DDF 1000 is x0 * x0 + x1, static
// UDF 2000 is the derived variable x0 + x1. Counts the threads that call it.
class FakeScripts : public IUserFunctions {
public:
    bool EvaluateDdf(int index, const double* const* args, int arity, double* out, std::size_t n) override
    {
        ++calls;
        Enter();
        if (index != 1000 || arity != 2 || failDdf)
            return Leave(false);
        for (std::size_t i = 0; i < n; ++i)
            out[i] = args[0][i] * args[0][i] + args[1][i];
        return Leave(true);
    }
    bool EvaluateUdf(int index, const Dataset& data, std::span<double> out) override
    {
        if (index != 2000 || failUdf)
            return false;
        for (std::size_t r = 0; r < data.Rows; ++r)
            out[r] = data.At(0, r) + data.At(1, r);
        ++udfCalls;
        return true;
    }
    bool IsThreadSafe() const override { return threadSafe; }

    bool failDdf = false, failUdf = false, threadSafe = false;
    int udfCalls = 0;
    std::atomic<int> calls{0};
    std::atomic<int> inside{0};
    std::atomic<int> mostInside{0};

private:
    void Enter()
    {
        const int now = ++inside;
        int seen = mostInside.load();
        while (now > seen && !mostInside.compare_exchange_weak(seen, now)) {
        }
        std::this_thread::yield();
    }
    bool Leave(bool ok)
    {
        --inside;
        return ok;
    }
};

FunctionSetEntry Ddf()
{
    FunctionSetEntry e;
    e.Index = 1000;
    e.Arity = 2;
    e.Kind = FunctionKind::Ddf;
    e.Symbol = "DDF0";
    return e;
}

FunctionSetEntry Udf()
{
    FunctionSetEntry e;
    e.Index = 2000;
    e.Arity = 0;
    e.Kind = FunctionKind::StaticUdf;
    e.Symbol = "UDF0";
    return e;
}

TEST(UserFunctions, ModelsCallDdfsAndReadUdfColumns)
{
    Problem p = enginetest::MakeProblem(6, 2, [](const double* x) { return x[0]; }, {0, 2});
    p.Functions.push_back(Ddf());
    p.Functions.push_back(Udf());
    p.Settings.Genes = 1;
    p.Settings.Head = 2;
    p.Settings.Fitness.Id = 6;
    FakeScripts scripts;
    // DDF0(UDF0, x1) = (x0 + x1)^2 + x1
    const std::vector<int> chromosome = {1000, 2000, codes::VariableCode(1), codes::VariableCode(0),
                                         codes::VariableCode(0)};
    std::vector<double> values;
    std::vector<double> stats(45);
    const TestRecordCallback cb = [&](long, double&, double& v, long isError, long&) {
        EXPECT_EQ(isError, 0);
        values.push_back(v);
    };
    ASSERT_EQ(TestProblem(p, cb, 1, 0, {}, stats, chromosome, {}, &scripts), 0);
    ASSERT_EQ(values.size(), 6u);
    for (std::size_t r = 0; r < 6; ++r) {
        const double a = p.Training.At(0, r), b = p.Training.At(1, r);
        EXPECT_NEAR(values[r], (a + b) * (a + b) + b, 1e-12);
    }
    EXPECT_EQ(scripts.udfCalls, 1) << "a derived variable is computed once per data set";

    // A failing DDF makes the records undefined; without a host as well.
    scripts.failDdf = true;
    ASSERT_EQ(TestProblem(p, nullptr, 1, 0, {}, stats, chromosome, {}, &scripts), 0);
    EXPECT_EQ(stats[stat::kCalcErrors], 6.0);
    scripts.failUdf = true;
    EXPECT_EQ(TestProblem(p, nullptr, 1, 0, {}, stats, chromosome, {}, &scripts), result::kUdfTraining);
}

TEST(UserFunctions, EvolutionUsesThemOnOneThreadUnlessTheHostIsThreadSafe)
{
    Problem p = enginetest::MakeProblem(300, 2, [](const double* x) { return x[0] * x[0] + x[1]; }, {0, 1});
    p.Functions.push_back(Ddf());
    p.Settings.Population = 200;
    p.Settings.Fitness.Id = 6;
    FakeScripts scripts;
    RunRequest request;
    request.StopCondition = stop::kGenerationOrMaximumFitness;
    request.StopValue = 30;
    const RunOutcome out = Evolver(p, &scripts, 4).Run(request, {});
    ASSERT_EQ(out.Code, result::kOk);
    EXPECT_EQ(scripts.mostInside.load(), 1);
    EXPECT_NEAR(out.Models.back().TrainFitness, 1000.0, 1e-6) << "the DDF is the answer";

    scripts.threadSafe = true;
    EXPECT_EQ(Evolver(p, &scripts, 4).Run(request, {}).Code, result::kOk);

    // A static UDF that fails on the training data stops the run at once.
    Problem withUdf = p;
    withUdf.Functions.push_back(Udf());
    scripts.failUdf = true;
    EXPECT_EQ(Evolver(withUdf, &scripts, 1).Run(request, {}).Code, result::kUdfTraining);
}

// A thread-safe host that writes down every call a thread makes while a
// batch it started is still out (its script process serves one call at a
// time), and scores a custom fitness by the squared error.
class OneCallAtATimeScripts final : public FakeScripts {
public:
    OneCallAtATimeScripts() { threadSafe = true; }
    void StartDdfs(std::span<DdfCall> calls) override
    {
        Check();
        ++starts;
        std::lock_guard lock(m_lock);
        m_out.insert(std::this_thread::get_id());
        (void)calls;
    }
    void FinishDdfs(std::span<DdfCall> calls) override
    {
        {
            std::lock_guard lock(m_lock);
            m_out.erase(std::this_thread::get_id());
        }
        FakeScripts::EvaluateDdfs(calls);
    }
    bool KnownDdf(DdfCall& call) override
    {
        Check();
        return FakeScripts::KnownDdf(call);
    }
    bool EvaluateDdf(int index, const double* const* args, int arity, double* out, std::size_t n) override
    {
        Check();
        return FakeScripts::EvaluateDdf(index, args, arity, out, n);
    }
    bool CustomFitnessWithParameters(std::span<const double> targets, std::span<const double> outputs,
                                     std::span<const double>, std::span<const double>, double& fitness) override
    {
        Check();
        double sse = 0;
        for (std::size_t i = 0; i < targets.size(); ++i)
            sse += (outputs[i] - targets[i]) * (outputs[i] - targets[i]);
        fitness = 1000 / (1 + sse);
        return true;
    }
    std::atomic<int> starts{0}, callsWhileOut{0};

private:
    void Check()
    {
        std::lock_guard lock(m_lock);
        if (m_out.count(std::this_thread::get_id()) > 0)
            ++callsWhileOut;
    }
    std::mutex m_lock;
    std::set<std::thread::id> m_out;
};

// While a worker's batch of DDF steps is with the host, the worker scores
// other programs, but makes no call of the host: with a custom fitness
// function, which runs in the host too, it scores them before.
TEST(UserFunctions, AWorkerMakesNoOtherCallOfTheHostWhileItsBatchIsOut)
{
    for (long fitness : {runfile::fitness::kRMSE, runfile::fitness::kCustom}) {
        SCOPED_TRACE(fitness == runfile::fitness::kCustom ? "custom fitness" : "built-in fitness");
        Problem p = enginetest::MakeProblem(300, 2, [](const double* x) { return x[0] * x[0] + x[1]; }, {0, 1});
        p.Functions.push_back(Ddf());
        p.Settings.Population = 200;
        p.Settings.Fitness.Id = fitness;
        OneCallAtATimeScripts scripts;
        RunRequest request;
        request.StopCondition = stop::kGenerationNumber;
        request.StopValue = 10;
        const RunOutcome out = Evolver(p, &scripts, 4).Run(request, {});
        ASSERT_EQ(out.Code, result::kOk);
        EXPECT_GT(scripts.starts.load(), 0);
        EXPECT_EQ(scripts.callsWhileOut.load(), 0);
    }
}

// Answers DDF steps as FakeScripts does and keeps the size of each batch.
class BatchingScripts final : public FakeScripts {
public:
    void EvaluateDdfs(std::span<DdfCall> calls) override
    {
        batches.push_back(calls.size());
        FakeScripts::EvaluateDdfs(calls);
    }
    std::vector<std::size_t> batches;
};

// Programs scored together give, record for record, what each gives alone;
// their DDF steps reach the host several at a time.
TEST(UserFunctions, ProgramsEvaluatedTogetherBatchTheirDdfStepsAndGiveTheSameValues)
{
    std::vector<FunctionSetEntry> functions;
    for (int i : {0, 1, 2, 3}) {
        FunctionSetEntry e;
        e.Index = i;
        e.Arity = 2;
        functions.push_back(e);
    }
    functions.push_back(Ddf());
    const SymbolSet symbols(functions, 2, true);
    // Three blocks of records, the last one short.
    Dataset data;
    data.Rows = 2 * Evaluator::kBlock + 77;
    data.Variables = 2;
    Rng rng(5);
    for (std::size_t i = 0; i < 2 * data.Rows; ++i)
        data.Inputs.push_back(rng.Uniform(-3.0, 3.0));
    data.Target.assign(data.Rows, 0.0);
    EvolutionSettings settings;
    settings.Genes = 3;
    settings.Head = 6;
    const GenomeShape shape = GenomeShape::Make(3, 6, symbols.MaxArity(), true, 2);
    std::vector<Program> programs(40);
    for (Program& p : programs) {
        Individual ind;
        RandomizeIndividual(shape, symbols, settings, ind, rng);
        Decode(shape, symbols, ind.Codes, ind.Constants, 0, p);
    }
    std::vector<const Program*> pointers;
    for (const Program& p : programs)
        pointers.push_back(&p);
    ASSERT_GT(std::count_if(programs.begin(), programs.end(), [](const Program& p) { return Evaluator::HasDdfs(p); }),
              5);

    for (bool failing : {false, true}) {
        SCOPED_TRACE(failing ? "failing host" : "working host");
        FakeScripts alone;
        BatchingScripts together;
        alone.failDdf = together.failDdf = failing;
        Evaluator one, many;
        std::vector<std::vector<double>> outs(programs.size(), std::vector<double>(data.Rows));
        std::vector<double*> outPointers;
        for (auto& o : outs)
            outPointers.push_back(o.data());
        std::vector<std::size_t> errors(programs.size());
        many.EvaluateMany(pointers, data, outPointers, &together, errors);
        for (std::size_t i = 0; i < programs.size(); ++i) {
            std::vector<double> expected(data.Rows);
            EXPECT_EQ(one.Evaluate(programs[i], data, expected, &alone), errors[i]) << i;
            for (std::size_t r = 0; r < data.Rows; ++r) {
                if (!(std::isnan(expected[r]) && std::isnan(outs[i][r]))) {
                    ASSERT_EQ(expected[r], outs[i][r]) << "program " << i << ", record " << r;
                }
            }
        }
        ASSERT_FALSE(together.batches.empty());
        EXPECT_GT(*std::max_element(together.batches.begin(), together.batches.end()), 1u);
        EXPECT_LT(together.batches.size(), static_cast<std::size_t>(alone.calls.load()));
    }
}

} // namespace

namespace {

// A program written in postfix: "x0" a variable, "c1.5" a constant, "D" the
// DDF of two arguments, "F" the catalogue's function 0 of two arguments.
// Two inputs over five records, no target.
Dataset FiveRowsOfTwo()
{
    Dataset data;
    data.Rows = 5;
    data.Variables = 2;
    data.Inputs = {1, 2, 3, 4, 5, -1, 0.5, 2, -3, 7};
    data.Target.assign(data.Rows, 0.0);
    return data;
}

// The outputs of a program evaluated alone, each DDF step a call of its own.
std::vector<double> OneByOne(const Program& program, const Dataset& data)
{
    FakeScripts alone;
    Evaluator one;
    std::vector<double> out(data.Rows);
    one.Evaluate(program, data, out, &alone);
    return out;
}

Program Postfix(std::initializer_list<const char*> steps)
{
    Program p;
    int depth = 0;
    for (const char* s : steps) {
        Op op;
        const std::string text(s);
        if (text[0] == 'x') {
            op.Type = OpType::Variable;
            op.Arg = std::stoi(text.substr(1));
            ++depth;
        } else if (text[0] == 'c') {
            op.Type = OpType::Constant;
            op.Value = std::stod(text.substr(1));
            ++depth;
        } else {
            op.Type = text == "D" ? OpType::Ddf : OpType::Function;
            op.Arg = text == "D" ? 1000 : 0;
            op.Arity = 2;
            --depth;
        }
        p.MaxDepth = std::max(p.MaxDepth, depth);
        p.Ops.push_back(op);
    }
    p.Size = static_cast<int>(p.Ops.size());
    return p;
}

} // namespace

// A program goes on past a DDF step until a step needs its result: DDF steps
// that do not depend on each other share a batch, and the steps after a call
// may reuse its arguments' storage without changing what the call gets.
TEST(UserFunctions, IndependentDdfStepsOfAProgramShareABatch)
{
    const Dataset data = FiveRowsOfTwo();
    const struct {
        const char* name;
        Program program;
        std::size_t batches;
    } cases[] = {
        {"two side by side", Postfix({"x0", "x1", "D", "x1", "x0", "D", "F"}), 1},
        {"one inside the other", Postfix({"x0", "x1", "D", "x1", "D"}), 2},
        {"arguments' storage reused", Postfix({"x0", "c1.5", "D", "c7", "x1", "F", "F"}), 1},
        {"the value itself", Postfix({"x0", "x1", "D"}), 1},
        {"through a function", Postfix({"x0", "x1", "D", "x0", "F", "x1", "D", "c2", "x1", "D", "F"}), 2},
    };
    std::vector<const Program*> all;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        all.push_back(&c.program);
        BatchingScripts together;
        Evaluator many;
        std::vector<double> got(data.Rows);
        std::vector<double*> outs{got.data()};
        std::vector<std::size_t> errors(1);
        const Program* p = &c.program;
        many.EvaluateMany(std::span<const Program* const>(&p, 1), data, outs, &together, errors);
        EXPECT_EQ(together.batches.size(), c.batches);
        EXPECT_EQ(got, OneByOne(c.program, data));
        EXPECT_EQ(errors[0], 0u);
    }
    // Together, the programs need as many batches as the deepest chain.
    BatchingScripts together;
    Evaluator many;
    std::vector<std::vector<double>> outs(all.size(), std::vector<double>(data.Rows));
    std::vector<double*> pointers;
    for (auto& o : outs)
        pointers.push_back(o.data());
    std::vector<std::size_t> errors(all.size());
    many.EvaluateMany(all, data, pointers, &together, errors);
    EXPECT_EQ(together.batches, (std::vector<std::size_t>{6, 3}));
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(outs[i], OneByOne(*all[i], data)) << cases[i].name;
    }
}

namespace {

// Batches as BatchingScripts does and remembers the values of every step it
// answered, by its arguments: a step seen before is answered at once.
class RememberingScripts final : public FakeScripts {
public:
    void EvaluateDdfs(std::span<DdfCall> calls) override
    {
        batches.push_back(calls.size());
        FakeScripts::EvaluateDdfs(calls);
        for (const DdfCall& c : calls)
            if (c.Ok)
                m_known[Key(c)] = std::vector<double>(c.Out, c.Out + c.Rows);
    }
    bool KnownDdf(DdfCall& c) override
    {
        const auto it = m_known.find(Key(c));
        if (it == m_known.end())
            return false;
        std::copy(it->second.begin(), it->second.end(), c.Out);
        c.Ok = true;
        return true;
    }
    std::vector<std::size_t> batches;

private:
    static std::vector<double> Key(const DdfCall& c)
    {
        std::vector<double> key{static_cast<double>(c.Index)};
        for (int j = 0; j < c.Arity; ++j)
            key.insert(key.end(), c.Args[j], c.Args[j] + c.Rows);
        return key;
    }
    std::map<std::vector<double>, std::vector<double>> m_known;
};

} // namespace

// A step whose values the host already holds is answered on the way: the
// program goes on without waiting for a batch, and a chain of DDF steps
// needs a batch only for the steps the host has not seen.
TEST(UserFunctions, DdfStepsTheHostKnowsNeedNoBatch)
{
    const Dataset data = FiveRowsOfTwo();
    const struct {
        const char* name;
        std::vector<Program> seen; // evaluated first, with the same host
        Program program;
        std::vector<std::size_t> batches;
    } cases[] = {
        {"nothing known", {}, Postfix({"x0", "x1", "D", "x1", "D"}), {1, 1}},
        {"the inner step known", {Postfix({"x0", "x1", "D"})}, Postfix({"x0", "x1", "D", "x1", "D"}), {1}},
        {"every step known", {Postfix({"x0", "x1", "D", "x1", "D"})}, Postfix({"x0", "x1", "D", "x1", "D"}), {}},
        {"known over its own argument's storage",
         {Postfix({"x0", "x1", "F", "x1", "D"})},
         Postfix({"x0", "x1", "F", "x1", "D", "x0", "D"}),
         {1}},
        {"known beside one to come",
         {Postfix({"x1", "x0", "D"})},
         Postfix({"x0", "x1", "D", "x1", "x0", "D", "F", "x0", "D"}),
         {1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RememberingScripts host;
        Evaluator many;
        std::vector<std::size_t> errors(1);
        std::vector<double> got(data.Rows);
        std::vector<double*> outs{got.data()};
        for (const Program& p : c.seen) {
            const Program* pp = &p;
            many.EvaluateMany(std::span<const Program* const>(&pp, 1), data, outs, &host, errors);
        }
        host.batches.clear();
        const Program* p = &c.program;
        many.EvaluateMany(std::span<const Program* const>(&p, 1), data, outs, &host, errors);
        EXPECT_EQ(host.batches, c.batches);
        EXPECT_EQ(got, OneByOne(c.program, data));
        EXPECT_EQ(errors[0], 0u);
    }
}

namespace {

// Answers DDF steps as FakeScripts does, in two halves, and writes down the
// order of what happens: "start", "finish" and what the caller does between.
class HalvesScripts final : public FakeScripts {
public:
    void StartDdfs(std::span<DdfCall> calls) override
    {
        events.push_back("start");
        m_started = calls.data();
    }
    void FinishDdfs(std::span<DdfCall> calls) override
    {
        events.push_back(calls.data() == m_started ? "finish" : "finish other calls");
        FakeScripts::EvaluateDdfs(calls);
    }
    std::vector<std::string> events;

private:
    const DdfCall* m_started = nullptr;
};

} // namespace

// Work given to EvaluateMany is done once, while the first batch is with the
// host; with no batch at all, at the end. The values are those of Evaluate.
TEST(UserFunctions, WorkGivenToEvaluateManyRunsWhileTheFirstBatchIsOut)
{
    const Dataset data = FiveRowsOfTwo();
    const struct {
        const char* name;
        Program program;
        std::vector<std::string> events;
    } cases[] = {
        {"one batch", Postfix({"x0", "x1", "D"}), {"start", "meanwhile", "finish"}},
        {"two batches", Postfix({"x0", "x1", "D", "x1", "D"}), {"start", "meanwhile", "finish", "start", "finish"}},
        {"no DDF step", Postfix({"x0", "x1", "F"}), {"meanwhile"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HalvesScripts host;
        Evaluator many;
        std::vector<double> got(data.Rows);
        std::vector<double*> outs{got.data()};
        std::vector<std::size_t> errors(1);
        const Program* p = &c.program;
        many.EvaluateMany(std::span<const Program* const>(&p, 1), data, outs, &host, errors,
                          [&] { host.events.push_back("meanwhile"); });
        EXPECT_EQ(host.events, c.events);
        EXPECT_EQ(got, OneByOne(c.program, data));
    }
}

namespace {

// Answers DDF steps as FakeScripts does, but holds a batch until a batch of
// another thread is in hand too, so that batches the workers send at the same
// time are seen together. When none comes (a few seconds), it stops holding.
// Keeps the most batches seen in hand at once and the threads that sent them.
class MeetingScripts final : public FakeScripts {
public:
    void EvaluateDdfs(std::span<DdfCall> calls) override
    {
        {
            std::unique_lock lock(m_lock);
            senders.insert(std::this_thread::get_id());
            mostTogether = std::max(mostTogether, ++m_inHand);
            m_change.notify_all();
            if (!m_gaveUp && !m_change.wait_for(lock, std::chrono::seconds(5), [&] { return mostTogether > 1; }))
                m_gaveUp = true;
        }
        FakeScripts::EvaluateDdfs(calls);
        std::lock_guard lock(m_lock);
        --m_inHand;
    }

    int mostTogether = 0;
    std::set<std::thread::id> senders;

private:
    std::mutex m_lock;
    std::condition_variable m_change;
    int m_inHand = 0;
    bool m_gaveUp = false;
};

} // namespace

// With a host that takes calls from several threads, the workers score their
// groups of programs side by side: their batches of DDF steps (each a round
// trip to a script process of its own) are in hand at the same time, not one
// worker's after another's. The outcome does not depend on the workers.
TEST(UserFunctions, WorkersSendTheirBatchesOfDdfStepsSideBySide)
{
    Problem p = enginetest::MakeProblem(300, 2, [](const double* x) { return x[0] * x[0] + x[1]; }, {0, 1, 3});
    p.Functions.push_back(Ddf());
    p.Settings.Population = 200;
    p.Settings.Fitness.Id = 6;
    RunRequest request;
    request.StopCondition = stop::kGenerationNumber;
    request.StopValue = 4;

    MeetingScripts together;
    together.threadSafe = true;
    const RunOutcome four = Evolver(p, &together, 4).Run(request, {});
    ASSERT_EQ(four.Code, result::kOk);
    EXPECT_GE(together.mostTogether, 2) << "the workers' batches were sent one after another";
    EXPECT_GE(together.senders.size(), 2u);

    FakeScripts alone;
    const RunOutcome one = Evolver(p, &alone, 1).Run(request, {});
    ASSERT_EQ(one.Code, result::kOk);
    ASSERT_FALSE(one.Models.empty());
    ASSERT_FALSE(four.Models.empty());
    EXPECT_EQ(four.Models.back().TrainFitness, one.Models.back().TrainFitness);
    EXPECT_EQ(four.Models.back().Chromosome, one.Models.back().Chromosome);
}
