#pragma once
#include "library/runner/EvolutionEngine.h"
#include "platform/core/runfile/RunFileData.h"
#include "platform/engine/LiveRunData.h"

#include <QObject>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace runner {

// The counters of the adaptive complexity increase that the generation
// callback keeps. They decide the engine's keep-going answer, so they are
// kept on the engine's thread during a run and handed back at its end.
struct NoChangeCounter {
    static constexpr double kTolerance = 2.22044604925031E-16;

    bool Enabled = false;           // the adaptive complexity increase is on
    long Generations = 0;           // generations without change of the best fitness
    long GenerationLimit = 0;       // ... at which the run stops for a step
    long Cycles = 0;                // steps without change (mass extinctions)
    double PreviousBestFitness = 0; // of the previous generation, kept between runs
    bool ComplexityStop = false;    // the run was stopped for a step

    // One generation: answers the keep-going value given `keepGoing` (the
    // panel's answer).
    long Generation(double bestFitness, long keepGoing);
};

// One event of a running evolution, in the order the engine raised it.
struct EvolutionEvent {
    enum Kind {
        Targets,
        Try,
        Generation,
        InitTest,
        TestRecord,
        TestEnd,
        Finished
    };
    Kind Type = Generation;
    engine::PopulationReport Report;                     // Try, Generation
    long Record = 0;                                     // TestRecord
    double Fitness = 0, Correlation = 0, MaxFitness = 0; // TestEnd
    long TotalCorrect = 0;                               // TestEnd
    long Code = 0, ResultCount = 0;                      // Finished
    std::string Message;                                 // Finished: the engine's reason
    NoChangeCounter Counter;                             // Finished
    // Finished: the new models when the engine handed them over in memory
    // (else they are in the result file).
    std::optional<std::vector<runfile::StoredModel>> Models;
    // Finished, with Models: a copy of each model's outputs, made on the
    // evolution's thread for the run's save.
    std::vector<std::vector<double>> OutputCopies;
};

// Runs one evolution on a thread of its own. The engine's callbacks are
// answered at once on that thread from state the user-interface thread sets
// (Stop, the keep-going flag of the validation) and never wait for that
// thread; what they report is queued and handed to `Deliver` on the thread
// that owns this object, a batch per turn of its event loop, ending with the
// Finished event. The live chart data belong to this evolution (Live()).
class EvolutionWorker final : public QObject {
    Q_OBJECT
public:
    using Sink = std::function<void(std::vector<EvolutionEvent>& batch)>;

    EvolutionWorker(std::shared_ptr<IEvolutionEngine> engine, Sink deliver, QObject* parent = nullptr);
    // Waits for a running evolution after telling it to stop.
    ~EvolutionWorker() override;

    // False while an evolution runs.
    bool Start(EvolveArguments arguments, NoChangeCounter counter);
    bool Running() const { return m_thread.joinable(); }
    // The engine stops at its next callback; a running custom fitness script
    // is interrupted.
    void Stop();
    bool StopRequested() const { return m_continue.load() == 0; }
    const std::shared_ptr<engine::LiveRun>& Live() const { return m_live; }
    // Blocks until the evolution has ended and its events were delivered
    // (for tests and for closing a window during a run).
    void Wait();

private:
    void Post(EvolutionEvent event);
    void Drain();
    void Body(EvolveArguments arguments);

    std::shared_ptr<IEvolutionEngine> m_engine;
    Sink m_deliver;
    std::shared_ptr<engine::LiveRun> m_live;
    std::thread m_thread;
    std::atomic<long> m_continue{1};
    std::string m_runPath;
    NoChangeCounter m_counter; // the engine thread's while it runs

    std::mutex m_lock;
    std::vector<EvolutionEvent> m_pending;
    bool m_wakePosted = false;
    bool m_finished = false;
};

} // namespace runner
