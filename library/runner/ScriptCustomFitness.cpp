#include "library/runner/ScriptCustomFitness.h"

#include <chrono>
#include <limits>
#include <vector>

#include "platform/engine/CustomFitness.h"
#include "platform/engine/CustomFitnessProvider.h"

namespace runner {
namespace {

// The wrapper reads its arguments with toArray(), as host arrays offered it;
// plain script arrays answer themselves.
const char* const kPrelude =
    "if (!Array.prototype.toArray) Object.defineProperty(Array.prototype, 'toArray', "
    "{ value: function () { return this; }, enumerable: false });\n";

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

}  // namespace

ScriptCustomFitness::ScriptCustomFitness(const std::string& code, const std::string& runPath, long timeoutMs)
    : m_engine(Limit(timeoutMs))
{
    const std::string text = kPrelude + engine::WrapCustomFitnessCode(code, runPath);
    const script::ScriptResult r = m_engine.AddCode(QString::fromStdString(text));
    m_ready = r.Ok;
    if (!r.Ok)
        m_error = r.Error;
}

bool ScriptCustomFitness::CustomFitness(std::span<const double> targets, std::span<const double> outputs,
                                        double& fitness)
{
    const std::vector<double> parameters(engine::kCustomFitnessParameterCount,
                                         std::numeric_limits<double>::quiet_NaN());
    return CustomFitnessWithParameters(targets, outputs, parameters, engine::CustomFitnessModelInfo(), fitness);
}

bool ScriptCustomFitness::CustomFitnessWithParameters(std::span<const double> targets, std::span<const double> outputs,
                                                      std::span<const double> parameters,
                                                      std::span<const double> modelInfo, double& fitness)
{
    if (!m_ready)
        return false;
    m_engine.SetGlobalArray(QStringLiteral("mrvnTarget"), targets);
    m_engine.SetGlobalArray(QStringLiteral("mrvnOutput"), outputs);
    m_engine.SetGlobalArray(QStringLiteral("mrvnParams"), parameters);
    m_engine.SetGlobalArray(QStringLiteral("mrvnModelInfo"), modelInfo);
    const script::ScriptResult r = m_engine.Evaluate(QString::fromLatin1(kCall));
    if (!r.Ok || !r.IsNumber) {
        m_error = r.Error;
        return false;
    }
    fitness = r.Number;
    return true;
}

void ScriptCustomFitness::Register()
{
    engine::RegisterCustomFitnessProvider([](const std::string& code, const std::string& runPath, long timeoutMs)
                                              -> std::unique_ptr<engine::IUserFunctions> {
        auto fitness = std::make_unique<ScriptCustomFitness>(code, runPath, timeoutMs);
        if (!fitness->IsReady())
            return nullptr;
        return fitness;
    });
}

}  // namespace runner
