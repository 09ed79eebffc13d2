#pragma once
#include "library/runner/EvolutionEngine.h"
#include "platform/core/Run.h"

#include <QString>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace runnertest {

// A copy of a sample run in a folder of its own, opened as the workbench
// opens it.
class SampleRun {
public:
    explicit SampleRun(const char* name);
    ~SampleRun();
    bool Exists() const;
    void Open();
    QString UserPath() const;

    std::shared_ptr<core::Run> Run;

private:
    std::filesystem::path m_sample, m_folder, m_user;
};

// An engine that plays a script: one accepted try, then one generation per
// fitness of `Fitnesses` (the last repeats while `Endless`), answering the
// keep-going flag like the engine; it records what it was called with.
class ScriptedEngine final : public runner::IEvolutionEngine {
public:
    long EvolveMainFF(const engine::EvolveCallbacks& callbacks, const runner::EvolveArguments& arguments,
                      long& resultCount) override;
    std::string LastResultMessage() override { return Message; }
    void InterruptCustomFitness(const std::string& runPath) override
    {
        std::lock_guard<std::mutex> guard(Lock);
        Interrupted.push_back(runPath);
    }

    std::vector<double> Fitnesses{10, 20, 30};
    bool Endless = false;
    long Code = 1; // the result code when the script ends
    long StoppedCode = 1;
    std::string Message;
    double MaxFitness = 1000;
    int DelayMs = 0; // per generation
    // Records of a validation after the generations (none when 0), each
    // after ValidationDelayMs; the last answer of the record callback.
    long ValidationRecords = 0;
    int ValidationDelayMs = 0;
    std::atomic<long> ValidatedRecords{0};
    // Publishes each generation's fitness as the first of the population's
    // into the live data, as the engine does before its callback.
    bool PublishLive = false;
    // Calls whose generations are limited whatever Endless says, by call.
    std::vector<long> GenerationLimits;

    std::mutex Lock;
    std::vector<runner::EvolveArguments> Calls;
    std::vector<int> Niceness; // of the thread each call came on
    std::vector<long> GenerationsPerCall;
    std::vector<std::string> Interrupted;
    std::atomic<long> Generation{0};
};

} // namespace runnertest
