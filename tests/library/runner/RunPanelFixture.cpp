/*
 * Gives run-panel tests a private copy of a sample run and an engine that plays back scripted
 * fitnesses through the real callbacks. The script's settings are mostly read without the lock, so
 * they must be set before a run starts. What each call leaves behind is appended under `Lock`,
 * while the atomic counters can be polled from another thread.
 */
#include "RunPanelFixture.h"
#include "tests/support/FixedSeed.h"

#include "platform/core/RunFiles.h"

#include <chrono>
#include <random>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace runnertest {

SampleRun::SampleRun(const char* name)
{
    m_sample = fs::path(MRVN_BIN_DIR) / "samples" / name;
    m_folder = fs::temp_directory_path() / ("mrvn-runner-" + std::to_string(std::random_device{}()));
    fs::create_directories(m_folder / "work");
    m_user = m_folder / name;
    // A missing sample does not throw here; callers check Exists() before Open().
    if (Exists()) {
        fs::copy_file(m_sample, m_user);
        // What the real engine evolves from it is the same at every run.
        testsupport::FixSeed(m_user.string());
    }
}

SampleRun::~SampleRun()
{
    // Released before its folder is deleted; other holders of the run must have let go by then.
    // The error code keeps the removal from throwing in a destructor.
    Run.reset();
    std::error_code ec;
    fs::remove_all(m_folder, ec);
}

bool SampleRun::Exists() const { return fs::exists(m_sample); }

void SampleRun::Open()
{
    core::RunFiles::OpenOptions options;
    options.TempFolder = QString::fromStdString((m_folder / "work").string());
    Run = core::RunFiles::OpenRunFile(UserPath(), options);
}

QString SampleRun::UserPath() const { return QString::fromStdString(m_user.string()); }

long ScriptedEngine::EvolveMainFF(const engine::EvolveCallbacks& cb, const runner::EvolveArguments& arguments,
                                  long& resultCount)
{
    long limit = -1;
    {
        std::lock_guard<std::mutex> guard(Lock);
        // The size before the append is this call's index: with limits {5}, the first call gets 5
        // and the second stays at -1, unlimited.
        if (Calls.size() < GenerationLimits.size())
            limit = GenerationLimits[Calls.size()];
        Calls.push_back(arguments);
        Niceness.push_back(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())));
    }
    resultCount = 0;
    long keepGoing = 1;
    if (cb.SetTrainingTarget)
        cb.SetTrainingTarget();
    engine::PopulationReport r;
    r.MaxFitness = MaxFitness;
    r.BestFitness = Fitnesses.empty() ? 1 : Fitnesses.front();
    r.AverageFitness = r.BestFitness / 2;
    r.Correlation = 0.5;
    // The flag may be cleared here already; then no generation runs and 0 is recorded for the
    // call.
    cb.InitUpdateScreen(r, keepGoing);
    long generation = 0;
    long changes = 1, lastChange = 0;
    double previous = r.BestFitness;
    Generation = 0;
    for (std::size_t i = 0; keepGoing != 0; ++i) {
        // A limit overrides both the script's length and `Endless`: {10, 20, 30} with limit 5
        // plays 10, 20, 30, 30, 30.
        if (limit >= 0 ? static_cast<long>(i) >= limit : (i >= Fitnesses.size() && !Endless))
            break;
        const double f = Fitnesses.empty() ? 1 : Fitnesses[std::min(i, Fitnesses.size() - 1)];
        ++generation;
        // Fitnesses {10, 20, 20, 30} report 1, 2, 2, 3 changes, last at generations 0, 2, 2, 4.
        if (f != previous) {
            ++changes;
            lastChange = generation;
        }
        previous = f;
        r.Generation = generation;
        r.BestFitness = f;
        r.AverageFitness = f / 2;
        r.FitnessChanges = changes;
        r.GenerationOfLastChange = lastChange;
        Generation = generation;
        if (DelayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(DelayMs));
        if (PublishLive && cb.Live) {
            engine::LiveRunData live;
            live.AllFitnesses = {f};
            cb.Live->Publish(live);
        }
        cb.EvolUpdateScreen(r, keepGoing);
    }
    {
        std::lock_guard<std::mutex> guard(Lock);
        GenerationsPerCall.push_back(generation);
    }
    ValidatedRecords = 0;
    // A run stopped while evolving skips validation; one stopped during validation still reaches
    // TestEnd, then returns `StoppedCode`.
    if (keepGoing != 0 && ValidationRecords > 0 && cb.InitTest) {
        cb.InitTest();
        for (long record = 1; record <= ValidationRecords && keepGoing != 0; ++record) {
            if (ValidationDelayMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(ValidationDelayMs));
            cb.TestUpdateScreen(record, 1.0, 1.0, 0, keepGoing);
            ValidatedRecords = record;
        }
        double fitness = 500, correlation = 0.9, maxFitness = 1000;
        cb.TestEnd(fitness, correlation, maxFitness, 0);
    }
    return keepGoing == 0 ? StoppedCode : Code;
}

} // namespace runnertest
