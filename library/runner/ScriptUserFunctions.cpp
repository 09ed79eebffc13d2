#include "library/runner/ScriptUserFunctions.h"

#include <chrono>
#include <cmath>
#include <limits>

#include "library/functions/ScriptStorage.h"
#include "library/runner/ScriptCustomFitness.h"
#include "platform/engine/CustomFitness.h"

namespace runner {
namespace {

// Registered when the control library is loaded.
const bool kRegistered = (ScriptUserFunctions::Register(), true);

}  // namespace

struct ScriptUserFunctions::Slot {
    script::ScriptEngine Engine{std::chrono::milliseconds(kUserFunctionTimeoutMs)};
    bool Tried = false;
    bool Ready = false;
    long LimitMs = kUserFunctionTimeoutMs;
    std::vector<double> Rows;  // a UDF's records, row after row

    void Limit(long ms)
    {
        if (LimitMs != ms) {
            Engine.SetTimeLimit(std::chrono::milliseconds(ms));
            LimitMs = ms;
        }
    }
};

ScriptUserFunctions::ScriptUserFunctions(engine::UserScripts scripts)
    : m_scripts(std::move(scripts))
{
    for (const engine::FunctionSetEntry& f : m_scripts.Functions) {
        const QString symbol = QString::fromStdString(f.Symbol);
        if (f.Kind == engine::FunctionKind::Ddf)
            m_ddfSymbols[f.Index] = symbol;
        else if (f.Kind == engine::FunctionKind::StaticUdf)
            m_udfSymbols[f.Index] = symbol;
    }
}

ScriptUserFunctions::~ScriptUserFunctions() = default;

ScriptUserFunctions::Slot* ScriptUserFunctions::ThisThreadSlot()
{
    Slot* slot = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        std::unique_ptr<Slot>& s = m_slots[std::this_thread::get_id()];
        if (!s) {
            s = std::make_unique<Slot>();
            if (m_interrupted)
                s->Engine.Interrupt();
        }
        slot = s.get();
    }
    return Prepare(*slot) ? slot : nullptr;
}

// Declares every function in the slot's engine, once.
bool ScriptUserFunctions::Prepare(Slot& slot)
{
    if (slot.Tried)
        return slot.Ready;
    slot.Tried = true;
    for (const engine::FunctionSetEntry& f : m_scripts.Functions) {
        const QString text = functions::ScriptStorage::Declaration(
            f.Kind == engine::FunctionKind::StaticUdf ? functions::ScriptStorage::kItemTypeUdf
                                                      : functions::ScriptStorage::kItemTypeDdf,
            QString::fromStdString(f.Symbol), QString::fromStdString(f.ParamList),
            QString::fromStdString(f.Definition));
        const script::ScriptResult r = slot.Engine.AddCode(text);
        if (!r.Ok) {
            NoteError(QString::fromStdString(f.Symbol) + QStringLiteral(": ") + r.Error);
            return false;
        }
    }
    if (m_scripts.WithCustomFitness) {
        slot.Limit(m_scripts.TimeoutMs);
        QString error;
        if (!ScriptCustomFitness::Declare(slot.Engine, m_scripts.CustomFitnessCode, m_scripts.RunPath, error)) {
            NoteError(error);
            return false;
        }
    }
    slot.Ready = true;
    return true;
}

void ScriptUserFunctions::NoteError(const QString& error)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_lastError.isEmpty())
        m_lastError = error;
}

QString ScriptUserFunctions::LastError() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_lastError;
}

std::size_t ScriptUserFunctions::EngineCount() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_slots.size();
}

bool ScriptUserFunctions::EvaluateDdf(int index, const double* const* args, int arity, double* out, std::size_t n)
{
    const auto symbol = m_ddfSymbols.find(index);
    if (symbol == m_ddfSymbols.end() || arity < 1 || arity > 4)
        return false;
    Slot* slot = ThisThreadSlot();
    if (!slot)
        return false;
    slot->Limit(kUserFunctionTimeoutMs);
    const script::ScriptResult r = slot->Engine.CallColumns(symbol->second, arity, args, out, n);
    if (!r.Ok)
        NoteError(symbol->second + QStringLiteral(": ") + r.Error);
    return r.Ok;
}

bool ScriptUserFunctions::EvaluateUdf(int index, const engine::Dataset& data, std::span<double> out)
{
    const auto symbol = m_udfSymbols.find(index);
    if (symbol == m_udfSymbols.end()) {
        NoteError(QStringLiteral("No static UDF has the index %1.").arg(index));
        return false;
    }
    const std::size_t rows = std::min(out.size(), data.Rows);
    if (rows == 0)
        return true;
    Slot* slot = ThisThreadSlot();
    if (!slot)
        return false;
    slot->Limit(kUserFunctionTimeoutMs);
    // The function reads the record's input variables from "terminals".
    const std::size_t width = data.Variables;
    if (width == 0) {
        NoteError(symbol->second + QStringLiteral(": the data set has no input variables."));
        return false;
    }
    slot->Rows.resize(rows * width);
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t v = 0; v < width; ++v)
            slot->Rows[r * width + v] = data.At(v, r);
    const std::vector<script::ScriptResult> results =
        slot->Engine.CallEach(symbol->second, QStringLiteral("terminals"), width, slot->Rows);
    if (results.size() != rows || !results.back().Ok) {
        NoteError(symbol->second + QStringLiteral(": ") +
                  (results.empty() ? QStringLiteral("no result") : results.back().Error));
        return false;
    }
    for (std::size_t r = 0; r < rows; ++r)
        out[r] = results[r].IsNumber ? results[r].Number : std::numeric_limits<double>::quiet_NaN();
    return true;
}

bool ScriptUserFunctions::CustomFitness(std::span<const double> targets, std::span<const double> outputs,
                                        double& fitness)
{
    const std::vector<double> parameters(engine::kCustomFitnessParameterCount,
                                         std::numeric_limits<double>::quiet_NaN());
    return CustomFitnessWithParameters(targets, outputs, parameters, engine::CustomFitnessModelInfo(), fitness);
}

bool ScriptUserFunctions::CustomFitnessWithParameters(std::span<const double> targets,
                                                      std::span<const double> outputs,
                                                      std::span<const double> parameters,
                                                      std::span<const double> modelInfo, double& fitness)
{
    if (!m_scripts.WithCustomFitness)
        return false;
    Slot* slot = ThisThreadSlot();
    if (!slot)
        return false;
    slot->Limit(m_scripts.TimeoutMs);
    QString error;
    const bool ok = ScriptCustomFitness::Call(slot->Engine, targets, outputs, parameters, modelInfo, fitness, error);
    if (!ok)
        NoteError(error);
    return ok;
}

void ScriptUserFunctions::Interrupt()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_interrupted = true;
    for (auto& [thread, slot] : m_slots)
        slot->Engine.Interrupt();
}

void ScriptUserFunctions::Register()
{
    engine::RegisterUserFunctionsProvider(
        [](const engine::UserScripts& scripts) -> std::unique_ptr<engine::IUserFunctions> {
            return std::make_unique<ScriptUserFunctions>(scripts);
        });
}

}  // namespace runner
