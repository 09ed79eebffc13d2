// Whole evolution runs on the diabetes sample with one dynamic user function
// (a DDF written in script) against the same run without it, on 1 and on 8
// threads. Each thread that evaluates models runs the DDF in a script engine
// of its own.
//
//   bench_userfunctions [generations] [population] [repeats] [threads]
//
// threads: 0 (the default) measures 1 and 8 threads; any other number
// measures that many threads alone (for profiling one configuration).
//
// Prints the median seconds of each configuration and the ratios.
//
// The script engines a run leaves are kept and reset in the background (a
// new script engine in each process) while no run needs them; runs pause
// between them, as runs started by hand do, so that this clean-up is not
// timed as part of the run that follows.
#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "interfaces/StopCondition.h"
#include "library/runner/ScriptUserFunctions.h"
#include "platform/engine/Evolver.h"
#include "platform/engine/RunFileProblem.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Figures {
    double Seconds = 0;
    double Processor = 0; // seconds of processor time, the script processes included
    double Fitness = 0;
    std::size_t Engines = 0;
    std::size_t DdfCalls = 0, DdfCacheHits = 0;
};

// Processor seconds of this process, of its ended children and of the
// children still running: the script processes are kept between runs, so
// most of them are still running when a run ends.
double ProcessorSeconds()
{
    auto seconds = [](const rusage& u) {
        return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    };
    rusage self{}, children{};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    double total = seconds(self) + seconds(children);
    const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream list(task.path() / "children");
        long pid = 0;
        while (list >> pid) {
            std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
            std::string line;
            std::getline(stat, line);
            // The fields after the command name, which ends at the last ')'.
            const std::size_t end = line.rfind(')');
            if (end == std::string::npos)
                continue;
            std::istringstream fields(line.substr(end + 2));
            std::string field;
            double user = 0, system = 0;
            for (int k = 3; k <= 15 && fields >> field; ++k) {
                if (k == 14)
                    user = std::atof(field.c_str());
                else if (k == 15)
                    system = std::atof(field.c_str());
            }
            total += (user + system) / tick;
        }
    }
    return total;
}

Figures Run(const engine::Problem& p, bool withDdf, unsigned threads, long generations)
{
    engine::UserScripts scripts;
    for (const auto& f : p.Functions)
        if (f.Kind != engine::FunctionKind::BuiltIn)
            scripts.Functions.push_back(f);
    Figures f;
    const double cpu = ProcessorSeconds();
    const auto t0 = Clock::now();
    {
        runner::ScriptUserFunctions user(scripts);
        engine::Evolver evolver(p, withDdf ? &user : nullptr, threads);
        engine::RunRequest request;
        request.StopValue = static_cast<double>(generations);
        request.StopCondition = stop::kGenerationNumber;
        const engine::RunOutcome out = evolver.Run(request, {});
        f.Seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        f.Fitness = out.Models.empty() ? 0 : out.Models.back().TrainFitness;
        f.Engines = user.EngineCount();
        f.DdfCalls = user.DdfCalls();
        f.DdfCacheHits = user.DdfCacheHits();
        if (out.Code != 0)
            std::fprintf(stderr, "run ended with code %ld (%s)\n", out.Code, user.LastError().toStdString().c_str());
    }
    f.Processor = ProcessorSeconds() - cpu;
    return f;
}

// The pause between runs.
void Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(500)); }

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const long generations = argc > 1 ? std::atol(argv[1]) : 100;
    const int population = argc > 2 ? std::atoi(argv[2]) : 1000;
    const int repeats = argc > 3 ? std::atoi(argv[3]) : 3;
    const unsigned only = argc > 4 ? static_cast<unsigned>(std::atoi(argv[4])) : 0;
    const std::filesystem::path sample = std::filesystem::path(MRVN_BIN_DIR) / "samples" / "Diabetes.gep";
    engine::Problem plain = engine::LoadProblem(sample.string());
    plain.Settings.Population = population;
    plain.Settings.Seed = 11;

    engine::Problem withDdf = plain;
    engine::FunctionSetEntry ddf;
    ddf.Index = 1001;
    ddf.Arity = 2;
    ddf.Weight = 1;
    ddf.Kind = engine::FunctionKind::Ddf;
    ddf.Symbol = "DDF01";
    ddf.ParamList = "(x0, x1)";
    ddf.Definition = "{ return x0 > x1 ? x0 - x1 : (x0 + x1) / 2; }";
    withDdf.Functions.push_back(ddf);

    std::printf("diabetes sample: %zu records, %zu functions (+1 DDF), population %d, %ld generations, "
                "median of %d\n",
                plain.Training.Rows, plain.Functions.size(), population, generations, repeats);
    double base[2] = {0, 0}, user[2] = {0, 0};
    unsigned threads[2] = {1, 8};
    if (only != 0 && only != 1)
        threads[1] = only;
    for (int t = 0; t < 2; ++t) {
        if (only != 0 && only != threads[t])
            continue;
        std::vector<double> a, b, ca, cb;
        Figures last;
        for (int r = 0; r < repeats; ++r) {
            Settle();
            const Figures plainRun = Run(plain, false, threads[t], generations);
            a.push_back(plainRun.Seconds);
            ca.push_back(plainRun.Processor);
            Settle();
            last = Run(withDdf, true, threads[t], generations);
            b.push_back(last.Seconds);
            cb.push_back(last.Processor);
        }
        base[t] = Median(a);
        user[t] = Median(b);
        // The first DDF run starts the script processes; later ones take
        // those it left.
        std::printf("%u thread(s): DDF runs", threads[t]);
        for (double s : b)
            std::printf(" %.2f s", s);
        std::printf("; best fitness with DDF %.12g\n", last.Fitness);
        std::printf("%u thread(s): without DDF %.2f s (processor %.2f s), with DDF %.2f s (processor %.2f s; %zu "
                    "script engines, %zu DDF calls, %zu answered from the cache), ratio %.2f\n",
                    threads[t], base[t], Median(ca), user[t], Median(cb), last.Engines, last.DdfCalls,
                    last.DdfCacheHits, base[t] > 0 ? user[t] / base[t] : 0.0);
    }
    if (only != 0)
        return 0;
    std::printf("DDF run: 8 threads vs 1 thread speed-up %.2f; DDF on 8 threads vs no DDF on 8 threads: %.2fx "
                "(target at most 3x)\n",
                user[1] > 0 ? user[0] / user[1] : 0.0, base[1] > 0 ? user[1] / base[1] : 0.0);
    return 0;
}
