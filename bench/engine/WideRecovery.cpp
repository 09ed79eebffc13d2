// The wider recovery benchmark: noiseless problems of the symbolic-regression
// literature with the point counts and ranges their authors give, each run
// with several seeds. A run recovers its problem when the best model's
// normalised mean squared error on 1,000 held-out points drawn uniformly from
// the training box is below 1e-8. Beside the runs recovered it prints the
// held-out R-square distribution, the runs whose model is undefined on a
// held-out point, and the runs that fit the training points (R-square at
// least 0.99) but do worse than the mean on the held-out ones (R-square
// below 0).
//
// Two sets: "wide", the benchmark's own, and "outside", problems of the same
// families that no engine setting was chosen on. Runs are spread over worker
// threads, one single-threaded evolution each (a run's result does not
// depend on the number of threads).
#include "WideRecovery.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>

#include "platform/engine/Evaluator.h"
#include "platform/engine/Evolver.h"
#include "platform/engine/FunctionCatalogue.h"
#include "platform/engine/Rng.h"
#include "interfaces/StopCondition.h"

namespace {

using namespace engine;

// How the training inputs are drawn: n points uniform in the box, or every
// point of an even grid (a step per variable; several variables make a
// mesh).
struct Axis {
    double Lo, Hi, Step; // Step 0: uniform
};

// One benchmark problem. The number of axes fixes how many inputs the engine sees, even those F
// ignores: Korns-1 has five axes and reads just x[3]. Name and Family are both matched against the
// Only option in Table, so their spelling is part of the command's interface.
struct Target {
    const char* Name;
    const char* Family;
    std::vector<Axis> Axes; // one per variable
    std::size_t Points;     // uniform draws (grids: ignored)
    // The worker threads of Table share one Target and call F at the same time, so a new formula
    // must not keep state between calls. It must also read no further than x[Axes.size() - 1].
    std::function<double(const double*)> F;
};

// Nested as Sq(Sq(v)) this gives the fourth power used by many formulas below.
double Sq(double v) { return v * v; }

std::vector<Axis> U(int variables, double lo, double hi)
{
    // The same range for every variable, with Step 0 so that TrainingPoints draws at random.
    // Problems whose variables differ in range spell out their axes instead, as Vladislavleva-5
    // does.
    return std::vector<Axis>(static_cast<std::size_t>(variables), Axis{lo, hi, 0});
}

// The benchmark's own set: at most a third from one family.
std::vector<Target> WideSet()
{
    using std::cos;
    using std::exp;
    using std::log;
    using std::sin;
    // The Keijzer-1 lambda captures this by value, because the closure lives on in the returned
    // vector after this function has ended.
    const double pi = std::numbers::pi;
    // The position in this list seeds the problem's data (1000 + position for training, 2000 +
    // position for held-out points). Inserting or reordering entries therefore gives the uniform
    // problems after that place different points and makes their results incomparable with earlier
    // ones; adding at the end leaves the others as they are.
    return {
        // Uy et al. (2011)
        {"Nguyen-1", "Nguyen", U(1, -1, 1), 20, [](const double* x) { return x[0] * x[0] * x[0] + x[0] * x[0] + x[0]; }},
        {"Nguyen-4", "Nguyen", U(1, -1, 1), 20,
         [](const double* x) {
             double s = 0, t = 1;
             // t is multiplied before it is added, so the sum starts at x and ends at x to the
             // sixth, with no constant term: x = 1 gives 6.
             for (int k = 0; k < 6; ++k)
                 s += (t *= x[0]);
             return s;
         }},
        {"Nguyen-5", "Nguyen", U(1, -1, 1), 20, [](const double* x) { return sin(x[0] * x[0]) * cos(x[0]) - 1; }},
        {"Nguyen-6", "Nguyen", U(1, -1, 1), 20, [](const double* x) { return sin(x[0]) + sin(x[0] + x[0] * x[0]); }},
        {"Nguyen-7", "Nguyen", U(1, 0, 2), 20, [](const double* x) { return log(x[0] + 1) + log(x[0] * x[0] + 1); }},
        {"Nguyen-9", "Nguyen", U(2, -1, 1), 100, [](const double* x) { return sin(x[0]) + sin(x[1] * x[1]); }},
        {"Nguyen-10", "Nguyen", U(2, -1, 1), 100, [](const double* x) { return 2 * sin(x[0]) * cos(x[1]); }},
        {"Nguyen-12", "Nguyen", U(2, -1, 1), 100,
         [](const double* x) { return Sq(Sq(x[0])) - x[0] * x[0] * x[0] + x[1] * x[1] / 2 - x[1]; }},
        // Keijzer (2003)
        {"Keijzer-1", "Keijzer", {{-1, 1, 0.1}}, 0, [pi](const double* x) { return 0.3 * x[0] * sin(2 * pi * x[0]); }},
        {"Keijzer-4", "Keijzer", {{0, 10, 0.05}}, 0,
         [](const double* x) {
             // The same function as Vladislavleva-2 with its factors in another order. Only the
             // grids differ: 201 points from 0 to 10 here, 100 points from 0.05 to 9.95 there.
             const double v = x[0];
             return v * v * v * exp(-v) * cos(v) * sin(v) * (sin(v) * sin(v) * cos(v) - 1);
         }},
        {"Keijzer-7", "Keijzer", {{1, 100, 1}}, 0, [](const double* x) { return log(x[0]); }},
        {"Keijzer-11", "Keijzer", U(2, -3, 3), 20, [](const double* x) { return x[0] * x[1] + sin((x[0] - 1) * (x[1] - 1)); }},
        {"Keijzer-12", "Keijzer", U(2, -3, 3), 20,
         [](const double* x) { return Sq(Sq(x[0])) - x[0] * x[0] * x[0] + x[1] * x[1] / 2 - x[1]; }},
        {"Keijzer-13", "Keijzer", U(2, -3, 3), 20, [](const double* x) { return 6 * sin(x[0]) * cos(x[1]); }},
        {"Keijzer-14", "Keijzer", U(2, -3, 3), 20, [](const double* x) { return 8 / (2 + x[0] * x[0] + x[1] * x[1]); }},
        {"Keijzer-15", "Keijzer", U(2, -3, 3), 20,
         [](const double* x) { return x[0] * x[0] * x[0] / 5 + x[1] * x[1] * x[1] / 2 - x[1] - x[0]; }},
        // Vladislavleva et al. (2009)
        {"Vladislavleva-1", "Vladislavleva", U(2, 0.3, 4), 100,
         [](const double* x) { return exp(-Sq(x[0] - 1)) / (1.2 + Sq(x[1] - 2.5)); }},
        {"Vladislavleva-2", "Vladislavleva", {{0.05, 10, 0.1}}, 0,
         [](const double* x) {
             const double v = x[0];
             return exp(-v) * v * v * v * cos(v) * sin(v) * (cos(v) * sin(v) * sin(v) - 1);
         }},
        {"Vladislavleva-6", "Vladislavleva", U(2, 0.1, 5.9), 30, [](const double* x) { return 6 * sin(x[0]) * cos(x[1]); }},
        {"Vladislavleva-7", "Vladislavleva", U(2, 0.05, 6.05), 300,
         [](const double* x) { return (x[0] - 3) * (x[1] - 3) + 2 * sin((x[0] - 4) * (x[1] - 4)); }},
        {"Vladislavleva-8", "Vladislavleva", U(2, 0.05, 6.05), 50,
         [](const double* x) {
             // The denominator is a fourth power plus 10, so it is at least 10 and the quotient is
             // defined over the whole box.
             return (Sq(Sq(x[0] - 3)) + (x[1] - 3) * (x[1] - 3) * (x[1] - 3) - (x[1] - 3)) / (Sq(Sq(x[1] - 2)) + 10);
         }},
        // Korns (2011)
        {"Korns-1", "Korns", U(5, -50, 50), 10000, [](const double* x) { return 1.57 + 24.3 * x[3]; }},
        {"Korns-2", "Korns", U(5, -50, 50), 10000,
         [](const double* x) { return 0.23 + 14.2 * (x[3] + x[1]) / (3 * x[4]); }},
        {"Korns-4", "Korns", U(5, -50, 50), 10000, [](const double* x) { return -2.3 + 0.13 * sin(x[2]); }},
        // Mundhenk et al. (2021)
        {"Livermore-5", "Livermore", U(2, 0, 1), 20,
         [](const double* x) { return Sq(Sq(x[0])) - x[0] * x[0] * x[0] + x[0] * x[0] - x[1]; }},
        {"Livermore-6", "Livermore", U(1, -1, 1), 20,
         [](const double* x) { return 4 * Sq(Sq(x[0])) + 3 * x[0] * x[0] * x[0] + 2 * x[0] * x[0] + x[0]; }},
        {"Livermore-10", "Livermore", U(2, 0, 1), 20, [](const double* x) { return 6 * sin(x[0]) * cos(x[1]); }},
        {"Livermore-11", "Livermore", U(2, -1, 1), 50,
         [](const double* x) { return x[0] * x[0] * x[1] * x[1] / (x[0] + x[1]); }},
        {"Livermore-20", "Livermore", U(1, -1, 1), 20, [](const double* x) { return exp(-x[0] * x[0]); }},
        // Jin et al. (2019)
        {"Jin-1", "Jin", U(2, -3, 3), 100,
         [](const double* x) { return 2.5 * Sq(Sq(x[0])) - 1.3 * x[0] * x[0] * x[0] + 0.5 * x[1] * x[1] - 1.7 * x[1]; }},
        {"Jin-2", "Jin", U(2, -3, 3), 100, [](const double* x) { return 8 * x[0] * x[0] + 8 * x[1] * x[1] * x[1] - 15; }},
        {"Jin-4", "Jin", U(2, -3, 3), 100, [](const double* x) { return 1.5 * exp(x[0]) + 5 * cos(x[1]); }},
        {"Jin-6", "Jin", U(2, -3, 3), 100,
         [](const double* x) { return 1.35 * x[0] * x[1] + 5.5 * sin((x[0] - 1) * (x[1] - 1)); }},
    };
}

// Problems of the same families that no setting was chosen on.
std::vector<Target> OutsideSet()
{
    using std::cos;
    using std::exp;
    using std::log;
    using std::sin;
    using std::sqrt;
    // Positions start again at 0 here, so a problem draws from the same seeds as the one at its
    // position in WideSet. Nguyen-2 and Nguyen-1, both first with one variable, the same range and
    // 20 points, get identical training inputs.
    return {
        {"Nguyen-2", "Nguyen", U(1, -1, 1), 20,
         [](const double* x) { return Sq(Sq(x[0])) + x[0] * x[0] * x[0] + x[0] * x[0] + x[0]; }},
        {"Nguyen-3", "Nguyen", U(1, -1, 1), 20,
         [](const double* x) {
             double s = 0, t = 1;
             // Five passes give x up to x to the fifth, so x = 1 gives 5.
             for (int k = 0; k < 5; ++k)
                 s += (t *= x[0]);
             return s;
         }},
        {"Nguyen-8", "Nguyen", U(1, 0, 4), 20, [](const double* x) { return sqrt(x[0]); }},
        {"Nguyen-11", "Nguyen", U(2, 0, 1), 100, [](const double* x) { return std::pow(x[0], x[1]); }},
        {"Keijzer-8", "Keijzer", {{0, 100, 1}}, 0, [](const double* x) { return sqrt(x[0]); }},
        {"Keijzer-9", "Keijzer", {{0, 100, 1}}, 0, [](const double* x) { return std::asinh(x[0]); }},
        {"Livermore-2", "Livermore", U(1, -1, 1), 20, [](const double* x) { return sin(x[0] * x[0]) * cos(x[0]) - 2; }},
        {"Livermore-17", "Livermore", U(2, 0, 1), 20, [](const double* x) { return 4 * sin(x[0]) * cos(x[1]); }},
        {"Livermore-19", "Livermore", U(1, -1, 1), 20,
         [](const double* x) { return Sq(Sq(x[0])) * x[0] + Sq(Sq(x[0])) + x[0] * x[0] + x[0]; }},
        {"Livermore-22", "Livermore", U(1, -1, 1), 20, [](const double* x) { return exp(-0.5 * x[0] * x[0]); }},
        {"Jin-3", "Jin", U(2, -3, 3), 100,
         [](const double* x) { return 0.2 * x[0] * x[0] * x[0] + 0.5 * x[1] * x[1] * x[1] - 1.2 * x[1] - 0.5 * x[0]; }},
        {"Jin-5", "Jin", U(2, -3, 3), 100, [](const double* x) { return 6 * sin(x[0]) * cos(x[1]); }},
        {"Vladislavleva-5", "Vladislavleva", {{0.05, 2, 0}, {1, 2, 0}, {0.05, 2, 0}}, 300,
         [](const double* x) { return 30 * (x[0] - 1) * (x[2] - 1) / (x[1] * x[1] * (x[0] - 10)); }},
        {"Korns-7", "Korns", U(5, -50, 50), 10000,
         [](const double* x) { return 213.80940889 * (1 - exp(-0.54723748542 * x[0])); }},
    };
}

// Turns points stored row by row into the engine's layout and computes the exact target of each.
// Both training and held-out sets pass through here, so they cannot differ in layout or formula.
Dataset Fill(const Target& t, const std::vector<std::vector<double>>& points)
{
    Dataset d;
    d.Rows = points.size();
    d.Variables = t.Axes.size();
    d.Inputs.resize(d.Rows * d.Variables);
    d.Target.resize(d.Rows);
    // Inputs are stored one variable after the other: variable v of row r sits at v * Rows + r, so
    // with 100 rows variable 1 of row 5 is element 105. HeldOutPoints relies on this when it scans
    // a column.
    for (std::size_t r = 0; r < d.Rows; ++r) {
        for (std::size_t v = 0; v < d.Variables; ++v)
            d.Inputs[v * d.Rows + r] = points[r][v];
        d.Target[r] = t.F(points[r].data());
    }
    return d;
}

// The seed matters only for uniform problems; a grid comes out the same for any seed. The number
// of rows never depends on it, which lets Table ask for the size with seed 0.
Dataset TrainingPoints(const Target& t, std::uint64_t seed)
{
    std::vector<std::vector<double>> points;
    // Every axis needs a step for a mesh. A single axis with Step 0 makes the whole problem
    // uniform, with Points draws.
    const bool grid = std::all_of(t.Axes.begin(), t.Axes.end(), [](const Axis& a) { return a.Step > 0; });
    if (grid) {
        // Every point of the mesh, the first variable fastest.
        std::vector<std::vector<double>> values;
        for (const Axis& a : t.Axes) {
            values.emplace_back();
            // The small addition keeps the last grid point when the division lands just under a
            // whole number. Keijzer-1 gives 2 / 0.1 = 20, hence k = 0 to 20 and 21 points. Where
            // the step does not reach Hi, the grid stops short: 9.95 / 0.1 = 99.5 gives 100
            // points.
            const auto n = static_cast<long>(std::floor((a.Hi - a.Lo) / a.Step + 1e-9));
            // Each value is computed from Lo rather than by adding Step repeatedly, so rounding
            // errors do not build up along the axis.
            for (long k = 0; k <= n; ++k)
                values.back().push_back(a.Lo + static_cast<double>(k) * a.Step);
        }
        // One index per variable, counted up like an odometer.
        std::vector<std::size_t> at(t.Axes.size(), 0);
        for (;;) {
            std::vector<double> x(t.Axes.size());
            for (std::size_t v = 0; v < x.size(); ++v)
                x[v] = values[v][at[v]];
            points.push_back(x);
            std::size_t v = 0;
            // An index that reaches the end of its axis goes back to 0 and carries into the next
            // variable. With axes of 2 and 3 values the order is (0,0), (1,0), (0,1), (1,1),
            // (0,2), (1,2); the carry then runs past the last variable and ends the loop.
            while (v < at.size() && ++at[v] == values[v].size())
                at[v++] = 0;
            if (v == at.size())
                break;
        }
    } else {
        Rng rng(seed);
        // The draws are taken row by row, variable by variable. Swapping the loops would give
        // other points for the same seed.
        for (std::size_t r = 0; r < t.Points; ++r) {
            std::vector<double> x(t.Axes.size());
            for (std::size_t v = 0; v < x.size(); ++v)
                x[v] = rng.Uniform(t.Axes[v].Lo, t.Axes[v].Hi);
            points.push_back(x);
        }
    }
    return Fill(t, points);
}

// 1,000 points uniform over the box the training points span.
Dataset HeldOutPoints(const Target& t, const Dataset& train, std::uint64_t seed)
{
    Rng rng(seed);
    std::vector<std::vector<double>> points(1000, std::vector<double>(t.Axes.size()));
    for (std::size_t v = 0; v < t.Axes.size(); ++v) {
        const double* col = train.Inputs.data() + v * train.Rows;
        // The range comes from the training values actually drawn, not from the declared axis, so
        // a held-out point never lies outside what the model saw in any one variable. The training
        // set must have at least one row, as both iterators are dereferenced.
        const auto [lo, hi] = std::minmax_element(col, col + train.Rows);
        for (auto& x : points)
            x[v] = rng.Uniform(*lo, *hi);
    }
    return Fill(t, points);
}

struct RunResult {
    double TrainR2 = 0;
    double HeldR2 = 0; // -inf when undefined somewhere
    // Concerns the held-out points alone; a model undefined on a training point shows up as a
    // TrainR2 of minus infinity.
    bool Undefined = false;
    bool Recovered = false;
    double Seconds = 0; // thread time of the run
    std::string Model;  // the best model as a formula
};

// A decoded program as an infix formula (x0, x1, ... for the inputs).
std::string Formula(const Program& prog)
{
    // The operations are in postfix order: operands push their text, and a function replaces its
    // operands with one combined text. The sequence x0, x1, - becomes "(x0 - x1)".
    std::vector<std::string> stack;
    char buf[64];
    for (const Op& op : prog.Ops) {
        switch (op.Type) {
        case OpType::Variable:
            std::snprintf(buf, sizeof buf, "x%d", op.Arg);
            stack.emplace_back(buf);
            break;
        case OpType::Constant:
            // Six significant digits are for reading. Evaluating the printed formula by hand can
            // therefore miss the accuracy that the run itself was judged on.
            std::snprintf(buf, sizeof buf, "%.6g", op.Value);
            stack.emplace_back(buf);
            break;
        default: {
            const CatalogueFunction* f = FindCatalogueFunction(op.Arg);
            const std::string name = f ? f->Symbol : "?";
            // The last Arity entries are the arguments in the order they were pushed, so the left
            // operand comes first. The stack must hold at least that many entries.
            std::vector<std::string> args(stack.end() - op.Arity, stack.end());
            stack.resize(stack.size() - op.Arity);
            // A two-argument function with a one-character symbol is written between its operands,
            // in brackets so that no precedence rules are needed; the others are written as calls.
            // An index not in the catalogue shows as "?".
            if (op.Arity == 2 && name.size() == 1)
                stack.push_back("(" + args[0] + " " + name + " " + args[1] + ")");
            else {
                std::string call = name + "(";
                for (std::size_t k = 0; k < args.size(); ++k)
                    call += (k ? ", " : "") + args[k];
                stack.push_back(call + ")");
            }
        }
        }
    }
    // A program without operations gives "?" too.
    return stack.empty() ? std::string("?") : stack.back();
}

double ThreadSeconds()
{
    // User CPU time of the calling thread alone: waiting, kernel time and the other workers are
    // left out, so s/run stays meaningful when many jobs compete for the cores.
    struct rusage u;
    getrusage(RUSAGE_THREAD, &u);
    return static_cast<double>(u.ru_utime.tv_sec) + u.ru_utime.tv_usec * 1e-6;
}

// 1 - SSE / SST of a model on a data set; the count of undefined outputs.
double RSquareOn(const Program& prog, const Dataset& d, std::size_t& undefined)
{
    // A fresh evaluator per call, so that runs on different threads share none.
    Evaluator eval;
    std::vector<double> y(d.Rows);
    undefined = eval.Evaluate(prog, d, y);
    double mean = 0;
    for (double v : d.Target)
        mean += v / static_cast<double>(d.Rows);
    double sse = 0, sst = 0;
    for (std::size_t r = 0; r < d.Rows; ++r) {
        sse += Sq(y[r] - d.Target[r]);
        sst += Sq(d.Target[r] - mean);
    }
    // Minus infinity rather than NaN, so that the value fails every threshold and still sorts
    // properly in Quantile.
    if (undefined > 0 || !std::isfinite(sse))
        return -HUGE_VAL;
    // A constant target has no variance to divide by: an exact fit then counts as 1, and anything
    // else as minus infinity.
    return sst > 0 ? 1 - sse / sst : (sse == 0 ? 1.0 : -HUGE_VAL);
}

// One evolution from data to verdict. The index picks the data and the seed drives only the
// evolution, so all seeds of a problem face the same training and held-out points and their spread
// comes from the search alone.
RunResult OneRun(const Target& t, std::size_t index, int seed, long generations)
{
    Problem p;
    p.Training = TrainingPoints(t, 1000 + index);
    const Dataset held = HeldOutPoints(t, p.Training, 2000 + index);
    for (int f : {0, 1, 2, 3, 10, 11, 5, 6}) {
        FunctionSetEntry e;
        e.Index = f;
        // Indices up to 3 are declared with two arguments and the rest with one. An index added to
        // the list has to fit this rule or be given its own arity.
        e.Arity = f <= 3 ? 2 : 1;
        p.Functions.push_back(e);
    }
    // The same settings serve every problem; nothing here looks at t, so no problem gets special
    // tuning.
    p.Settings.Population = 200;
    p.Settings.Genes = 3;
    p.Settings.Head = 8;
    p.Settings.Fitness.Id = 8; // RSE
    p.Settings.EngineKind = 2;
    p.Settings.ConstantsPerGene = 10;
    p.Settings.ConstantType = 1;
    p.Settings.Seed = static_cast<std::uint64_t>(seed);
    RunResult result;
    // The clock starts after the data has been made and stops before the model is decoded and
    // scored, so the time covers building the evolver and running it.
    const double t0 = ThreadSeconds();
    Evolver evolver(p, nullptr, 1);
    RunRequest request;
    request.StopValue = static_cast<double>(generations);
    request.StopCondition = stop::kGenerationOrMaximumFitness;
    request.SaveHistory = false;
    const RunOutcome out = evolver.Run(request, {});
    result.Seconds = ThreadSeconds() - t0;
    // Without a model the run stays unrecovered and not undefined, but its minus infinity still
    // enters the quantiles and the "< 0" band.
    if (out.Models.empty()) {
        result.HeldR2 = result.TrainR2 = -HUGE_VAL;
        return result;
    }
    Program prog;
    Decode(evolver.Shape(), evolver.Symbols(), out.Models.back().Chromosome, out.Models.back().Constants,
           p.Settings.LinkingFunction, prog);
    std::size_t undefined = 0;
    // Both calls write the same counter, so the training call must come first: Undefined is read
    // from what the held-out call leaves behind.
    result.TrainR2 = RSquareOn(prog, p.Training, undefined);
    result.HeldR2 = RSquareOn(prog, held, undefined);
    result.Undefined = undefined > 0;
    // 1 - R2 is SSE / SST, the normalised error. Minus infinity turns into plus infinity here and
    // fails the test.
    result.Recovered = !result.Undefined && 1 - result.HeldR2 < 1e-8;
    result.Model = Formula(prog);
    return result;
}

// Picks the nearest element without interpolating, so infinite values cause no arithmetic trouble.
// With 10 values the median position is 4.5, which rounds to 5, the sixth smallest. The vector is
// taken by value so the caller's order survives the sort, and it must not be empty.
double Quantile(std::vector<double> v, double q)
{
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(std::llround(q * static_cast<double>(v.size() - 1)))];
}

// Runs the chosen problems of one set and prints a line per problem, then totals. Run number j *
// Seeds + s stands for seed s + 1 of the j-th picked problem, and scheduling, storing and printing
// all use this numbering. Seeds must be at least 1, since it is used as a divisor.
void Table(const char* title, const std::vector<Target>& all, const WideOptions& o)
{
    std::vector<std::size_t> picked;
    for (std::size_t k = 0; k < all.size(); ++k) {
        bool take = o.Only.empty();
        // An entry must equal a full name or a family: "Korns" takes all Korns problems of the
        // set, "Korns-1" just that one. If nothing matches, the table is left out, title included.
        for (const std::string& s : o.Only)
            take = take || s == all[k].Name || s == all[k].Family;
        if (take)
            picked.push_back(k);
    }
    if (picked.empty())
        return;
    const std::size_t runs = picked.size() * static_cast<std::size_t>(o.Seeds);
    std::vector<RunResult> results(runs);
    std::atomic<std::size_t> nextRun{0};
    // Longest first: the problems of many points go out before the small ones.
    std::vector<std::size_t> order(runs);
    for (std::size_t i = 0; i < runs; ++i)
        order[i] = i;
    // Starting a long run last would leave the other workers idle while it finishes. The sort
    // changes only the starting order, and being stable it keeps the seeds of a problem in
    // sequence.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return TrainingPoints(all[picked[a / o.Seeds]], 0).Rows > TrainingPoints(all[picked[b / o.Seeds]], 0).Rows;
    });
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (unsigned j = 0; j < std::max(1u, o.Jobs); ++j)
        threads.emplace_back([&] {
            // The atomic counter hands out each position once, and each run writes only its own
            // slot of results, so no lock is needed. A worker stops when it draws a number past
            // the end.
            for (std::size_t i; (i = nextRun.fetch_add(1)) < runs;) {
                const std::size_t run = order[i];
                // With 5 seeds, run 13 is picked problem 2 with seed 4, as 13 / 5 = 2 and 13 % 5 +
                // 1 = 4.
                const std::size_t k = picked[run / o.Seeds];
                results[run] = OneRun(all[k], k, static_cast<int>(run % o.Seeds) + 1, o.Generations);
            }
        });
    // All threads must be joined before results is read, and before the locals they hold by
    // reference go away.
    for (auto& th : threads)
        th.join();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::printf("%s (%d seeds, %ld generations, held-out NMSE < 1e-8; %u jobs, %.0f s wall):\n", title, o.Seeds,
                o.Generations, o.Jobs, wall);
    std::printf("  %-16s %6s %9s %9s %7s %7s %7s\n", "problem", "points", "recovered", "median R2", "undef", "overfit",
                "s/run");
    int recovered = 0, undefined = 0, overfit = 0, smallOverfitWorst = 0;
    std::vector<double> r2;
    for (std::size_t j = 0; j < picked.size(); ++j) {
        const Target& t = all[picked[j]];
        int rec = 0, und = 0, over = 0;
        double seconds = 0;
        std::vector<double> mine;
        for (int s = 0; s < o.Seeds; ++s) {
            const RunResult& r = results[j * o.Seeds + s];
            rec += r.Recovered;
            und += r.Undefined;
            // A held-out R2 of minus infinity is below 0 as well, so a run that fits the training
            // points but is undefined on a held-out one counts under both undef and overfit.
            const bool o2 = r.TrainR2 >= 0.99 && r.HeldR2 < 0;
            over += o2;
            seconds += r.Seconds;
            mine.push_back(r.HeldR2);
            r2.push_back(r.HeldR2);
        }
        const std::size_t points = TrainingPoints(t, 0).Rows;
        // Keeps the highest overfit count of any single problem with at most 20 points; the
        // 21-point grid of Keijzer-1 is already too large to count.
        if (points <= 20)
            smallOverfitWorst = std::max(smallOverfitWorst, over);
        recovered += rec;
        undefined += und;
        overfit += over;
        std::printf("  %-16s %6zu %5d/%-3d %9.4g %7d %7d %7.2f\n", t.Name, points, rec, o.Seeds,
                    Quantile(mine, 0.5), und, over, seconds / o.Seeds);
        if (o.Models)
            for (int s = 0; s < o.Seeds; ++s) {
                const RunResult& r = results[j * o.Seeds + s];
                std::printf("    seed %d: training R2 %.6g, held-out R2 %.6g%s: %s\n", s + 1, r.TrainR2, r.HeldR2,
                            r.Recovered ? " (exact)" : "", r.Model.c_str());
            }
    }
    const double n = static_cast<double>(runs);
    std::printf("  Recovered: %d of %zu runs (%.1f %%)\n", recovered, runs, 100.0 * recovered / n);
    std::printf("  Held-out R2 quantiles: min %.3g, 10%% %.4g, 25%% %.6g, median %.8g, 75%% %.8g, max %.8g\n",
                Quantile(r2, 0), Quantile(r2, 0.1), Quantile(r2, 0.25), Quantile(r2, 0.5), Quantile(r2, 0.75),
                Quantile(r2, 1));
    // The bands with a lower limit are cumulative: a run at 0.9995 counts in all four of them.
    // Only ">= 0" and "< 0" together make up 100 %.
    auto share = [&](auto pred) {
        return 100.0 * static_cast<double>(std::count_if(r2.begin(), r2.end(), pred)) / n;
    };
    std::printf("  Held-out R2 bands: >= 0.999 %.1f %%, >= 0.99 %.1f %%, >= 0.9 %.1f %%, >= 0 %.1f %%, < 0 %.1f %%\n",
                share([](double v) { return v >= 0.999; }), share([](double v) { return v >= 0.99; }),
                share([](double v) { return v >= 0.9; }), share([](double v) { return v >= 0; }),
                share([](double v) { return v < 0; }));
    std::printf("  Undefined on a held-out point: %d runs (%.1f %%); training R2 >= 0.99 with held-out R2 < 0: %d runs "
                "(%.1f %%; worst 20-point problem %d of %d)\n",
                undefined, 100.0 * undefined / n, overfit, 100.0 * overfit / n, smallOverfitWorst, o.Seeds);
}

} // namespace

void WideRecovery(const WideOptions& options)
{
    // Each test excludes only the other set's name, so any value besides "wide" and "outside"
    // prints both tables, one after the other.
    if (options.Set != "outside")
        Table("Wider recovery benchmark", WideSet(), options);
    if (options.Set != "wide")
        Table("Problems outside the benchmark", OutsideSet(), options);
}
