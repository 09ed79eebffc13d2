/*
 * Turns custom fitness code into a callable fitness measure by declaring it once in a script
 * engine and then evaluating a fixed call expression for each request. The four input arrays
 * travel as script globals, which that expression reads, so they must be set before it is
 * evaluated. Declaring, calling and wording failures are static steps that take the engine as an
 * argument, and ScriptUserFunctions runs them on its own engines too. An instance adds a ready
 * flag and a stored failure, which decide whether a later call reaches the script at all.
 */
#include "library/runner/ScriptCustomFitness.h"

#include <chrono>
#include <limits>
#include <vector>

#include "library/runner/CustomFitnessScript.h"
#include "platform/engine/CustomFitness.h"
#include "platform/engine/CustomFitnessProvider.h"

namespace runner {
namespace {

// Empty parameters reach the script as undefined, not as NaN.
const char* const kCall =
    "(function () { for (var i = 0; i < mrvnParams.length; i++) if (mrvnParams[i] !== mrvnParams[i]) "
    "mrvnParams[i] = undefined; for (var j = 0; j < mrvnModelInfo.length; j++) if (mrvnModelInfo[j] !== "
    "mrvnModelInfo[j]) mrvnModelInfo[j] = undefined; return CustomFitness(mrvnTarget, mrvnOutput, mrvnParams, "
    "mrvnModelInfo); })()";

std::chrono::milliseconds Limit(long timeoutMs)
{
    return std::chrono::milliseconds(engine::BoundCustomFitnessTimeout(timeoutMs));
}

// Registered when the control library is loaded.
const bool kRegistered = (ScriptCustomFitness::Register(), true);

} // namespace

ScriptCustomFitness::ScriptCustomFitness(const std::string& code, const std::string& runPath, long timeoutMs)
    : m_engine(Limit(timeoutMs))
{
    // A failed declaration does not throw: the object exists with m_ready false, and its calls
    // then return false without touching the engine.
    m_ready = Declare(m_engine, code, runPath, m_error);
}

bool ScriptCustomFitness::Declare(script::ScriptEngine& engine, const std::string& code, const std::string& runPath,
                                  QString& error)
{
    // The script host gives arrays toArray(), as the wrapper expects.
    const script::ScriptResult r = engine.AddCode(QString::fromStdString(engine::WrapCustomFitnessCode(code, runPath)));
    // The error is written only on failure, so a caller's earlier text survives a success.
    if (!r.Ok)
        error = r.Error;
    return r.Ok;
}

engine::IUserFunctions::ScriptFailure ScriptCustomFitness::Failure(const script::ScriptResult& r,
                                                                   std::chrono::milliseconds limit)
{
    ScriptFailure f;
    // A time-out can show as the flag or as the error number; either one counts.
    f.TimedOut = r.TimedOut || r.ErrorNumber == script::errors::kTimedOut;
    // Tested before r.Ok so that a time-out is worded as one whatever else the result holds. With
    // a limit of 5000 the text ends in "5000 ms".
    if (f.TimedOut)
        f.Message = QStringLiteral("The custom fitness function did not finish within its time-out of %1 ms.")
                        .arg(limit.count())
                        .toStdString();
    else if (r.Ok)
        f.Message = "The custom fitness function gave no number.";
    else
        f.Message = ("The custom fitness function failed: "
                     + CustomFitnessScript::ErrorText(r.ErrorNumber, r.Line,
                                                      r.Description.isEmpty() ? r.Error : r.Description))
                        .toStdString();
    return f;
}

bool ScriptCustomFitness::Call(script::ScriptEngine& engine, std::span<const double> targets,
                               std::span<const double> outputs, std::span<const double> parameters,
                               std::span<const double> modelInfo, double& fitness, QString& error,
                               ScriptFailure& failure)
{
    // All four globals are set anew for each call, because the call expression overwrites NaN
    // entries of the last two with undefined.
    engine.SetGlobalArray(QStringLiteral("mrvnTarget"), targets);
    engine.SetGlobalArray(QStringLiteral("mrvnOutput"), outputs);
    engine.SetGlobalArray(QStringLiteral("mrvnParams"), parameters);
    engine.SetGlobalArray(QStringLiteral("mrvnModelInfo"), modelInfo);
    const script::ScriptResult r = engine.Evaluate(QString::fromLatin1(kCall));
    // A script can succeed without giving a number, for example when it returns nothing; that
    // counts as a failure and leaves fitness unchanged.
    if (r.Ok && r.IsNumber) {
        fitness = r.Number;
        return true;
    }
    error = r.Ok ? QStringLiteral("The custom fitness function gave no number.") : r.Error;
    // The user's Stop is no fault of the script.
    if (failure.Message.empty() && !engine.Interrupted())
        failure = Failure(r, engine.TimeLimit());
    return false;
}

bool ScriptCustomFitness::CustomFitness(std::span<const double> targets, std::span<const double> outputs,
                                        double& fitness)
{
    // All-NaN parameters stand for "none given": the script sees an array of the usual length
    // whose entries are undefined.
    const std::vector<double> parameters(engine::kCustomFitnessParameterCount,
                                         std::numeric_limits<double>::quiet_NaN());
    return CustomFitnessWithParameters(targets, outputs, parameters, engine::CustomFitnessModelInfo(), fitness);
}

bool ScriptCustomFitness::CustomFitnessWithParameters(std::span<const double> targets, std::span<const double> outputs,
                                                      std::span<const double> parameters,
                                                      std::span<const double> modelInfo, double& fitness)
{
    // After a time-out every call fails at once: the run is ending.
    if (!m_ready || m_failure.TimedOut)
        return false;
    // m_failure is passed by reference, so a time-out recorded here is what the check above finds
    // on the next call.
    return Call(m_engine, targets, outputs, parameters, modelInfo, fitness, m_error, m_failure);
}

void ScriptCustomFitness::Register()
{
    engine::RegisterCustomFitnessProvider([](const std::string& code, const std::string& runPath,
                                             long timeoutMs) -> std::unique_ptr<engine::IUserFunctions> {
        auto fitness = std::make_unique<ScriptCustomFitness>(code, runPath, timeoutMs);
        // Code that did not declare yields a null provider result, and its error text goes with
        // the discarded object.
        if (!fitness->IsReady())
            return nullptr;
        return fitness;
    });
}

} // namespace runner
