// Timed harness: the cost that classification adds to an evolution (the
// rounding threshold and the confusion matrix of every model), on a
// synthetic two-class data set of 10,000 records and 10 inputs.
//
//   bench_classification [evolve] [test [records=1000000]] [fit] [logistic [run file]] [evolve-logistic]
//
// `test`: a model's test on a large two-class set, as History's Test All
// runs it: for each threshold type and fitness, the test's time, the
// longest stretch between two of its stop questions (how long a Stop may
// wait) and, alone, the sorts it makes of the records' outputs against the
// standard sorts. `fit`: the logistic line of a model's outputs alone, on
// sets of outputs as models give them (processor microseconds a fit).
// `logistic`: 1,000 generations of a logistic-regression run on one thread
// (the sample BreastCancerLogistic.gep beside the program unless a run file
// is named), processor time a generation. `evolve-logistic`: `evolve` with
// the logistic threshold on one thread only. Without arguments: `evolve` and
// `test`.
#include <chrono>
#include <ctime>
#include <random>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "platform/engine/EngineEntry.h"
#include "platform/engine/FitnessFunctions.h"
#include "platform/engine/Rng.h"
#include "platform/engine/RoundingThresholds.h"
#include "platform/engine/RunFileProblem.h"
#include "platform/core/runfile/FitnessCatalogue.h"
#include "platform/engine/ClassificationStatistics.h"
#include "platform/core/runfile/ModelCodes.h"
#include "platform/engine/SortHelpers.h"
#include "platform/engine/Statistics.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace engine;

Problem TwoClasses(std::size_t rows)
{
    Problem p;
    Rng rng(17);
    p.Training.Rows = rows;
    p.Training.Variables = 10;
    p.Training.Inputs.resize(rows * 10);
    for (std::size_t r = 0; r < rows; ++r) {
        double s = 0;
        for (std::size_t v = 0; v < 10; ++v) {
            const double x = rng.Uniform(0, 1);
            p.Training.Inputs[v * rows + r] = x;
            s += v < 3 ? x : 0;
        }
        p.Training.Target.push_back(s + 0.3 * rng.Uniform(-1, 1) > 1.5 ? 1 : 0);
    }
    for (int f : {0, 1, 2, 3, 4, 12}) { // + - * / sqrt exp
        FunctionSetEntry e;
        e.Index = f;
        e.Arity = f <= 3 ? 2 : 1;
        p.Functions.push_back(e);
    }
    p.Settings.ProblemCategory = 1;
    p.Settings.Population = 1000;
    p.Settings.Genes = 3;
    p.Settings.Head = 8;
    p.Settings.Seed = 5;
    p.Settings.Fitness.ProblemCategory = 1;
    p.Settings.Fitness.Id = 12; // sensitivity x specificity
    // As a run file names one: each model made carries its figure of it.
    p.Settings.WorkingStatistic = 7; // sensitivity
    return p;
}

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double ProcessorSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

struct Evolution {
    long Code = 0;
    double Seconds = 0, ProcessorSeconds = 0;
    PopulationReport Last;
};

Evolution Evolve(const Problem& p, long generations, long tries, unsigned threads)
{
    RunRequest rq;
    rq.StopValue = static_cast<double>(generations);
    rq.StopCondition = 0;
    rq.StartupTries = tries;
    Evolution e;
    EvolveCallbacks cb;
    cb.EvolUpdateScreen = [&](PopulationReport& r, long&) { e.Last = r; };
    long count = 0;
    const std::string file = (std::filesystem::temp_directory_path() / "mrvn-bench-class.txt").string();
    const auto t0 = std::chrono::steady_clock::now();
    const double p0 = ProcessorSeconds();
    e.Code = EvolveProblem(p, cb, rq, file, count, nullptr, threads);
    e.Seconds = Seconds(t0);
    e.ProcessorSeconds = ProcessorSeconds() - p0;
    std::filesystem::remove(file);
    return e;
}

void RunWith(const char* label, long thresholdType, unsigned threads)
{
    Problem p = TwoClasses(10000);
    p.Settings.Fitness.ThresholdType = thresholdType;
    const Evolution e = Evolve(p, 20, 10, threads);
    std::printf("%-28s threads %2u: code %ld, 20 generations in %.3f s (%.1f gen/s), best %.1f, accuracy %.2f %%\n",
                label, threads, e.Code, e.Seconds, 20 / e.Seconds, e.Last.BestFitness, e.Last.Accuracy);
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

constexpr int kRepeats = 5;

// The medians of kRepeats timings of `work` on fresh copies of `input`.
template <typename T, typename Work>
double TimeOn(const std::vector<T>& input, Work work)
{
    std::vector<double> ms;
    for (int r = 0; r < kRepeats; ++r) {
        std::vector<T> copy = input;
        const auto t0 = std::chrono::steady_clock::now();
        work(copy);
        ms.push_back(1000 * Seconds(t0));
    }
    return Median(ms);
}

void Sorts(std::size_t rows)
{
    Rng rng(3);
    std::vector<std::pair<double, bool>> pairs(rows);
    std::vector<double> values(rows);
    for (std::size_t i = 0; i < rows; ++i) {
        values[i] = rng.Uniform(-1, 1) * rng.Uniform(0, 5);
        pairs[i] = {values[i], rng.Uniform(0, 1) < 0.4};
    }
    using Pairs = std::vector<std::pair<double, bool>>;
    const auto asc = [](const auto& a, const auto& b) { return a.first < b.first; };
    std::printf("Sorts of %zu outputs (median of %d, ms):\n", rows, kRepeats);
    std::printf("  (output, class) pairs   std::sort %7.1f   std::stable_sort %7.1f   radix %7.1f\n",
                TimeOn(pairs, [&](Pairs& v) { std::sort(v.begin(), v.end(), asc); }),
                TimeOn(pairs, [&](Pairs& v) { std::stable_sort(v.begin(), v.end(), asc); }),
                TimeOn(pairs, [](Pairs& v) { SortPairsWhile(v, SortOrder::Ascending, Ties::InOrder); }));
    std::printf("  outputs                 std::sort %7.1f                            radix %7.1f\n",
                TimeOn(values, [](std::vector<double>& v) { std::sort(v.begin(), v.end()); }),
                TimeOn(values, [](std::vector<double>& v) { SortValuesWhile(v); }));
}

// A model's test of the training and validation sets of a large two-class
// problem: the time, and the longest stretch between two stop questions.
void ModelTest(const char* label, Problem& p, long dataSet, long fitness, long thresholdType)
{
    p.Settings.Fitness.Id = fitness;
    p.Settings.Fitness.ThresholdType = thresholdType;
    // (x0 + x1) * x2: plus, times
    const std::vector<int> chromosome = {2, 0, runfile::codes::VariableCode(2), runfile::codes::VariableCode(0),
                                          runfile::codes::VariableCode(1)};
    std::vector<double> stats(stat::kCount), total, longest;
    for (int r = 0; r < kRepeats; ++r) {
        auto last = std::chrono::steady_clock::now();
        const auto t0 = last;
        double gap = 0;
        const long code = TestProblem(p, nullptr, dataSet, 0, {}, stats, chromosome, {}, nullptr, [&] {
            const auto now = std::chrono::steady_clock::now();
            gap = std::max(gap, std::chrono::duration<double>(now - last).count());
            last = now;
            return true;
        });
        const auto now = std::chrono::steady_clock::now();
        gap = std::max(gap, std::chrono::duration<double>(now - last).count());
        total.push_back(1000 * Seconds(t0));
        longest.push_back(1000 * gap);
        if (code != 0) {
            std::printf("  %-40s code %ld\n", label, code);
            return;
        }
    }
    std::printf("  %-40s %-10s test %7.1f ms, longest stretch without a question %6.1f ms (AUC %.4f)\n", label,
                dataSet == 2 ? "validation" : "both sets", Median(total), Median(longest), stats[stat::kAuc]);
}

void ModelTests(std::size_t rows)
{
    Problem p = TwoClasses(rows);
    // The last fifth as the validation set.
    const std::size_t test = rows / 5, train = rows - test;
    p.Testing.Rows = test;
    p.Testing.Variables = p.Training.Variables;
    for (std::size_t v = 0; v < p.Training.Variables; ++v)
        p.Testing.Inputs.insert(p.Testing.Inputs.end(), p.Training.Inputs.begin() + v * rows + train,
                                p.Training.Inputs.begin() + (v + 1) * rows);
    p.Testing.Target.assign(p.Training.Target.begin() + train, p.Training.Target.end());
    std::vector<double> inputs;
    for (std::size_t v = 0; v < p.Training.Variables; ++v)
        inputs.insert(inputs.end(), p.Training.Inputs.begin() + v * rows, p.Training.Inputs.begin() + v * rows + train);
    p.Training.Inputs = std::move(inputs);
    p.Training.Target.resize(train);
    p.Training.Rows = train;
    p.Settings.Genes = 1;
    p.Settings.Head = 2;
    namespace fid = runfile::fitness;
    std::printf("Model tests of both sets, %zu records (median of %d):\n", rows, kRepeats);
    for (const long dataSet : {2L, 100L}) {
        p.Settings.ProblemCategory = 1;
        p.Settings.Fitness.ProblemCategory = 1;
        ModelTest("ROC threshold, sensitivity x specificity", p, dataSet, fid::kClassSensitivitySpecificity,
                  threshold::kRoc);
        ModelTest("trimean threshold, ROC measure", p, dataSet, fid::kClassRocMeasure, threshold::kTrimean);
        ModelTest("user threshold, ROC measure", p, dataSet, fid::kClassRocMeasure, threshold::kUserDefined);
        p.Settings.ProblemCategory = 4;
        p.Settings.Fitness.ProblemCategory = 4;
        ModelTest("logistic regression, quantile spread", p, dataSet, fid::kLogRegQuantileSpread,
                  threshold::kLogistic);
    }
}

// The logistic line of outputs as models give them: two classes that overlap
// (normal outputs, skewed ones, outputs constant on two records in three,
// outputs of which one in fifty blew up to 1e80 on the side of its class).
void Fits()
{
    std::printf("Logistic line of a model's outputs (processor microseconds a fit, median of %d rounds of 200 "
                "output sets):\n",
                kRepeats);
    const char* kinds[] = {"normal", "skewed", "mostly constant", "one in fifty at 1e80"};
    for (const std::size_t n : {455ul, 10000ul}) {
        for (int kind = 0; kind < 4; ++kind) {
            std::mt19937 g(3);
            std::normal_distribution<double> normal;
            std::vector<std::vector<double>> targets, outputs;
            for (int m = 0; m < 200; ++m) {
                std::vector<double> t(n), o(n);
                const double apart = 0.2 + 0.01 * m;
                for (std::size_t i = 0; i < n; ++i) {
                    t[i] = static_cast<double>(g() % 2);
                    double x = normal(g) + apart * (t[i] != 0 ? 1 : -1);
                    if (kind == 1)
                        x = std::exp(2 * x);
                    if (kind == 2 && i % 3 != 0)
                        x = 1;
                    if (kind == 3 && i % 50 == 0)
                        x = t[i] != 0 ? 1e80 : -1e80;
                    o[i] = x;
                }
                targets.push_back(std::move(t));
                outputs.push_back(std::move(o));
            }
            std::vector<double> us;
            volatile double sink = 0;
            for (int r = 0; r < kRepeats; ++r) {
                const double t0 = ProcessorSeconds();
                for (int m = 0; m < 200; ++m)
                    sink = sink + FitLogistic(targets[m], outputs[m], 1).Slope;
                us.push_back(1e6 * (ProcessorSeconds() - t0) / 200);
            }
            std::printf("  %6zu records, %-22s %9.1f us\n", n, kinds[kind], Median(us));
        }
    }
}

// A logistic-regression run's evolution on one thread: its fitness and the
// report of its best model fit the logistic line of the models' outputs.
void LogisticRun(const std::string& path)
{
    if (!std::filesystem::exists(path)) {
        std::printf("logistic: %s not found\n", path.c_str());
        return;
    }
    Problem p = LoadProblem(path);
    p.Settings.Seed = 21;
    const Evolution e = Evolve(p, 1000, 50, 1);
    std::printf("Logistic regression %s, one thread: code %ld, 1000 generations in %.3f s of processor time "
                "(%.3f ms a generation), best fitness %.2f, accuracy %.2f %%\n",
                std::filesystem::path(path).filename().c_str(), e.Code, e.ProcessorSeconds, e.ProcessorSeconds,
                e.Last.BestFitness, e.Last.Accuracy);
}

} // namespace

int main(int argc, char** argv)
{
    const auto named = [&](const char* step) {
        return std::any_of(argv + 1, argv + argc, [&](const char* a) { return std::strcmp(a, step) == 0; });
    };
    const auto wants = [&](const char* step) { return argc < 2 || named(step); };
    if (named("fit"))
        Fits();
    if (named("logistic")) {
        std::string path = (std::filesystem::path(argv[0]).parent_path().parent_path() / "bin" / "samples" /
                            "BreastCancerLogistic.gep")
                               .string();
        for (int i = 1; i + 1 < argc; ++i)
            if (std::strcmp(argv[i], "logistic") == 0 && std::filesystem::exists(argv[i + 1]))
                path = argv[i + 1];
        LogisticRun(path);
    }
    if (wants("test")) {
        std::size_t rows = 1000000;
        for (int i = 1; i + 1 < argc; ++i)
            if (std::strcmp(argv[i], "test") == 0 && std::atol(argv[i + 1]) > 0)
                rows = static_cast<std::size_t>(std::atol(argv[i + 1]));
        Sorts(rows);
        ModelTests(rows);
    }
    if (named("evolve-logistic")) {
        // The logistic threshold alone, one thread: what its fit costs an evolution.
        RunWith("logistic threshold", threshold::kLogistic, 1);
        return 0;
    }
    if (!wants("evolve"))
        return 0;
    const unsigned all = std::max(1u, std::thread::hardware_concurrency());
    std::printf("Classification: population 1000, 3 genes of head 8, 10,000 records, 10 inputs\n");
    for (unsigned threads : {1u, all}) {
        RunWith("user-defined threshold", threshold::kUserDefined, threads);
        RunWith("ROC threshold", threshold::kRoc, threads);
        RunWith("logistic threshold", threshold::kLogistic, threads);
    }
    return 0;
}
