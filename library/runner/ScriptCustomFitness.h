#pragma once
#include <QString>

#include <chrono>
#include <memory>
#include <string>

#include "platform/engine/UserFunctions.h"
#include "platform/script/ScriptEngine.h"

namespace runner {

// Runs a run's custom fitness code for the evolution engine: the code is
// wrapped into the function CustomFitness(...) and run in a bare script
// engine (no file, process or network access) under the run's time limit.
// The engine calls it from the thread that started the evolution only
// (IsThreadSafe is false), which is the thread that created it.
class ScriptCustomFitness final : public engine::IUserFunctions {
public:
    ScriptCustomFitness(const std::string& code, const std::string& runPath, long timeoutMs);

    // False, with the script's error, when the code does not compile.
    bool IsReady() const { return m_ready; }
    const QString& Error() const { return m_error; }

    bool EvaluateDdf(int, const double* const*, int, double*, std::size_t) override { return false; }
    bool EvaluateUdf(int, const engine::Dataset&, std::span<double>) override { return false; }
    bool CustomFitness(std::span<const double> targets, std::span<const double> outputs, double& fitness) override;
    bool CustomFitnessWithParameters(std::span<const double> targets, std::span<const double> outputs,
                                     std::span<const double> parameters, std::span<const double> modelInfo,
                                     double& fitness) override;

    // Stops a running script at once, from any thread; this and every later
    // call fail.
    void Interrupt() override { m_engine.Interrupt(); }
    // Lets calls run again after Interrupt.
    void Resume() override { m_engine.Resume(); }
    ScriptFailure CustomFitnessFailure() const override { return m_failure; }

    // Declares the wrapped custom fitness code in an engine; false with the
    // script's error when it does not compile.
    static bool Declare(script::ScriptEngine& engine, const std::string& code, const std::string& runPath,
                        QString& error);
    // Runs the declared CustomFitness on the arrays; NaN parameters and
    // model information reach the script as empty (undefined) values. A
    // failed call sets `error` to the script's error and `failure` (its
    // first failure is kept) unless the user's Stop interrupted it.
    static bool Call(script::ScriptEngine& engine, std::span<const double> targets, std::span<const double> outputs,
                     std::span<const double> parameters, std::span<const double> modelInfo, double& fitness,
                     QString& error, ScriptFailure& failure);
    // The failure of a call, as the user reads it: the script's error as the
    // custom fitness test words it, or the time-out that stopped it.
    static ScriptFailure Failure(const script::ScriptResult& result, std::chrono::milliseconds limit);

    // Registers this class as the engine's built-in custom fitness provider.
    static void Register();

private:
    script::ScriptEngine m_engine;
    bool m_ready = false;
    QString m_error;
    ScriptFailure m_failure;
};

} // namespace runner
