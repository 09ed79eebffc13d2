#pragma once
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/engine/CustomFitnessProvider.h"
#include "platform/engine/UserFunctions.h"
#include "platform/script/ScriptEngine.h"

namespace runner {

// Runs a run's user functions (static UDFs and DDFs) and, when asked, its
// custom fitness function for the evolution engine. Each thread that calls it
// gets a script engine of its own (its own helper process, with the time and
// memory limits of every script), holding the declarations of all the
// functions, so the engine evaluates models that use them on every core.
class ScriptUserFunctions final : public engine::IUserFunctions {
public:
    // The time limit of one call of a user function over a block of records
    // (unless the scripts set one of their own).
    static constexpr long kUserFunctionTimeoutMs = 10000;

    explicit ScriptUserFunctions(engine::UserScripts scripts);
    ~ScriptUserFunctions() override;

    bool EvaluateDdf(int index, const double* const* args, int arity, double* out, std::size_t n) override;
    // The cache answers what it can; the rest goes to the thread's script
    // engine in one round trip.
    void EvaluateDdfs(std::span<engine::DdfCall> calls) override;
    // The steps the cache cannot answer are sent to the thread's script
    // engine; Finish waits for their values.
    void StartDdfs(std::span<engine::DdfCall> calls) override;
    void FinishDdfs(std::span<engine::DdfCall> calls) override;
    // Answers from the cache.
    bool KnownDdf(engine::DdfCall& call) override;
    bool EvaluateUdf(int index, const engine::Dataset& data, std::span<double> out) override;
    bool CustomFitness(std::span<const double> targets, std::span<const double> outputs, double& fitness) override;
    bool CustomFitnessWithParameters(std::span<const double> targets, std::span<const double> outputs,
                                     std::span<const double> parameters, std::span<const double> modelInfo,
                                     double& fitness) override;
    // Starts the script engines of that many threads side by side (each
    // one is a process that takes a while to start) and keeps them for the
    // threads' first calls.
    void Prestart(unsigned threads) override;
    // Interrupt stops every running script at once (each engine's process
    // ends) and fails every later call; Resume lets calls run again (an
    // engine whose process ended starts a new one with the functions),
    // unless a DDF ran out of its time: then they stay failed.
    void Interrupt() override;
    void Resume() override;
    // A DDF call stopped at its time limit fails every later DDF call at
    // once, as Interrupt does, and is reported here: the run ends.
    ScriptFailure UserFunctionTimeOut() const override;
    // The message of a DDF stopped at its time limit.
    static QString TimeOutMessage(const QString& symbol, long limitMs);
    // The first DDF whose declaration the script engine refused (a syntax
    // error): the run does not start.
    ScriptFailure DeclarationFailure() const override;
    // The message of a DDF that does not compile, with the engine's error.
    static QString DeclarationMessage(const QString& symbol, const QString& error);
    bool IsThreadSafe() const override { return true; }
    ScriptFailure CustomFitnessFailure() const override;

    // The DDF blocks answered from the cache and those the scripts ran.
    std::size_t DdfCacheHits() const;
    std::size_t DdfCalls() const;

    // The first error a script gave (for messages after a failed run).
    QString LastError() const;
    // How many script engines were made (one per calling thread, and those
    // started ahead for threads that did not call).
    std::size_t EngineCount() const;

    // Script engines are kept between runs (at most kPooledEngines, each for
    // kPooledEngineLifeMs after its run): a run after another takes the
    // engines the last one left, reset, instead of starting processes.
    static constexpr std::size_t kPooledEngines = 16;
    static constexpr long kPooledEngineLifeMs = 120000;
    // Engines waiting in the pool now (tests).
    static std::size_t PooledEngines();
    // Storage of the DDF cache kept for the next run (tests).
    static std::size_t PooledCacheStores();

    // Registers this class as the engine's provider of user functions.
    static void Register();

    // Bytes of DDF results kept for arguments seen again.
    static constexpr std::size_t kDdfCacheBytes = std::size_t{32} << 20;

private:
    struct Slot;
    struct DdfCache;
    class Pool;
    Slot* ThisThreadSlot();
    bool Prepare(Slot& slot);
    void NoteError(const QString& error);
    long FunctionLimitMs() const;
    // A failed DDF call: its error, and a time-out ends every later call.
    void NoteDdfFailure(const QString& symbol, const script::ScriptResult& result);
    void InterruptLocked();

    engine::UserScripts m_scripts;
    std::unordered_map<int, QString> m_ddfSymbols;
    std::unordered_map<int, QString> m_udfSymbols;
    mutable std::mutex m_lock;
    std::unordered_map<std::thread::id, std::unique_ptr<Slot>> m_slots;
    std::vector<std::unique_ptr<Slot>> m_spare; // started, not yet given to a thread
    std::atomic<bool> m_interrupted{false};
    QString m_lastError;
    ScriptFailure m_fitnessFailure; // of the custom fitness function
    ScriptFailure m_userTimeOut;    // the first DDF stopped at its time limit
    ScriptFailure m_declaration;    // the first DDF that did not compile
    std::unique_ptr<DdfCache> m_ddfCache;
};

} // namespace runner
