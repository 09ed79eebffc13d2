#include "platform/engine/CustomFitnessProvider.h"

#include "platform/core/runfile/FitnessCatalogue.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <mutex>
#include <vector>

namespace engine {
namespace {

class TrackedEvaluator;

struct Registry {
    std::mutex Lock;
    CustomFitnessFactory Factory;
    UserFunctionsFactory UserFactory;
    bool Loaded = false;
    // The evaluators alive now, for InterruptCustomFitness.
    std::vector<TrackedEvaluator*> Live;
};

Registry& TheRegistry()
{
    static Registry r;
    return r;
}

std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Forwards to the provider's evaluator and is listed while it lives.
class TrackedEvaluator final : public IUserFunctions {
public:
    TrackedEvaluator(std::unique_ptr<IUserFunctions> inner, std::string runPath)
        : m_inner(std::move(inner))
        , m_runPath(std::move(runPath))
    {
        Registry& r = TheRegistry();
        std::lock_guard<std::mutex> guard(r.Lock);
        r.Live.push_back(this);
    }
    ~TrackedEvaluator() override
    {
        Registry& r = TheRegistry();
        std::lock_guard<std::mutex> guard(r.Lock);
        r.Live.erase(std::remove(r.Live.begin(), r.Live.end(), this), r.Live.end());
    }
    TrackedEvaluator(const TrackedEvaluator&) = delete;
    TrackedEvaluator& operator=(const TrackedEvaluator&) = delete;

    const std::string& RunPath() const { return m_runPath; }

    bool EvaluateDdf(int index, const double* const* args, int arity, double* out, std::size_t n) override
    {
        return m_inner->EvaluateDdf(index, args, arity, out, n);
    }
    void EvaluateDdfs(std::span<DdfCall> calls) override { m_inner->EvaluateDdfs(calls); }
    bool EvaluateUdf(int index, const Dataset& data, std::span<double> out) override
    {
        return m_inner->EvaluateUdf(index, data, out);
    }
    bool CustomFitness(std::span<const double> targets, std::span<const double> outputs, double& fitness) override
    {
        const bool answered = m_inner->CustomFitness(targets, outputs, fitness);
        return Finite(answered, fitness);
    }
    bool CustomFitnessWithParameters(std::span<const double> targets, std::span<const double> outputs,
                                     std::span<const double> parameters, std::span<const double> modelInfo,
                                     double& fitness) override
    {
        const bool answered = m_inner->CustomFitnessWithParameters(targets, outputs, parameters, modelInfo, fitness);
        return Finite(answered, fitness);
    }
    ScriptFailure CustomFitnessFailure() const override
    {
        ScriptFailure failure = m_inner->CustomFitnessFailure();
        if (failure.Message.empty()) {
            std::lock_guard<std::mutex> guard(m_lock);
            failure.Message = m_notANumber;
        }
        return failure;
    }
    void Prestart(unsigned threads) override { m_inner->Prestart(threads); }
    ScriptFailure UserFunctionTimeOut() const override { return m_inner->UserFunctionTimeOut(); }
    ScriptFailure DeclarationFailure() const override { return m_inner->DeclarationFailure(); }
    // The user's Stop (InterruptCustomFitness, from the window's thread) and
    // the engine's own interrupt after a time-out both come here; while the
    // engine holds interrupts, for a model it keeps, they wait.
    void Interrupt() override
    {
        std::lock_guard<std::mutex> guard(m_gate);
        m_interrupted = true;
        if (m_holds == 0)
            m_inner->Interrupt();
    }
    void Resume() override
    {
        std::lock_guard<std::mutex> guard(m_gate);
        m_interrupted = false;
        m_inner->Resume();
    }
    void HoldInterrupts(bool hold) override
    {
        std::lock_guard<std::mutex> guard(m_gate);
        if (hold) {
            if (m_holds++ == 0 && m_interrupted)
                m_inner->Resume();
        } else if (m_holds > 0 && --m_holds == 0 && m_interrupted) {
            m_inner->Interrupt();
        }
    }
    bool IsThreadSafe() const override { return m_inner->IsThreadSafe(); }

private:
    // A fitness is a finite number: a call that answers NaN or an infinity
    // fails, and the first such answer is kept to say why.
    bool Finite(bool answered, double fitness)
    {
        if (!answered || std::isfinite(fitness))
            return answered;
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_notANumber.empty())
            m_notANumber = std::string("The custom fitness function returned ")
                           + (std::isnan(fitness) ? "NaN (not a number)" : fitness > 0 ? "Infinity" : "-Infinity")
                           + ": it must return a finite number, the model's fitness.";
        return false;
    }

    std::unique_ptr<IUserFunctions> m_inner;
    std::string m_runPath;
    mutable std::mutex m_lock;
    std::string m_notANumber;
    std::mutex m_gate;
    bool m_interrupted = false;
    int m_holds = 0;
};

} // namespace

long BoundCustomFitnessTimeout(long timeoutMs)
{
    if (timeoutMs <= 0)
        return kDefaultCustomFitnessTimeoutMs;
    return std::min(timeoutMs, kMaxCustomFitnessTimeoutMs);
}

void InterruptCustomFitness(const std::string& runPath)
{
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.Lock);
    for (TrackedEvaluator* e : r.Live)
        if (e->RunPath() == runPath)
            e->Interrupt();
}

void RegisterCustomFitnessProvider(CustomFitnessFactory factory)
{
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.Lock);
    r.Factory = std::move(factory);
    if (!r.Factory)
        r.Loaded = false;
}

long LoadCustomFitnessFunctionProvider(const std::string& name)
{
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.Lock);
    const std::size_t slash = name.find_last_of("/\\");
    const std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
    if (!r.Factory || Lower(file) != Lower(kBuiltInCustomFitnessProvider))
        return -1;
    r.Loaded = true;
    return 0;
}

void UnloadCustomFitnessFunctionProvider()
{
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.Lock);
    r.Loaded = false;
}

std::unique_ptr<IUserFunctions> MakeCustomFitnessEvaluator(const std::string& code, const std::string& runPath,
                                                           long timeoutMs)
{
    CustomFitnessFactory factory;
    {
        Registry& r = TheRegistry();
        std::lock_guard<std::mutex> guard(r.Lock);
        if (!r.Loaded || !r.Factory)
            return nullptr;
        factory = r.Factory;
    }
    try {
        std::unique_ptr<IUserFunctions> evaluator = factory(code, runPath, BoundCustomFitnessTimeout(timeoutMs));
        if (!evaluator)
            return nullptr;
        return std::make_unique<TrackedEvaluator>(std::move(evaluator), runPath);
    } catch (...) {
        return nullptr;
    }
}

} // namespace engine

namespace engine {

void RegisterUserFunctionsProvider(UserFunctionsFactory factory)
{
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.Lock);
    r.UserFactory = std::move(factory);
}

std::unique_ptr<IUserFunctions> MakeScriptEvaluator(const Problem& problem, const std::string& runPath)
{
    const bool custom = problem.Settings.Fitness.Id == runfile::fitness::kCustom;
    UserScripts scripts;
    for (const FunctionSetEntry& f : problem.Functions)
        if (f.Kind != FunctionKind::BuiltIn)
            scripts.Functions.push_back(f);
    if (scripts.Functions.empty())
        return custom ? MakeCustomFitnessEvaluator(problem.Settings.Fitness.CustomCode, runPath,
                                                   problem.Settings.Fitness.CustomTimeoutMs)
                      : nullptr;
    UserFunctionsFactory factory;
    {
        Registry& r = TheRegistry();
        std::lock_guard<std::mutex> guard(r.Lock);
        if (!r.UserFactory)
            return nullptr;
        factory = r.UserFactory;
        scripts.WithCustomFitness = custom && r.Loaded && r.Factory;
    }
    scripts.CustomFitnessCode = problem.Settings.Fitness.CustomCode;
    scripts.RunPath = runPath;
    scripts.TimeoutMs = BoundCustomFitnessTimeout(problem.Settings.Fitness.CustomTimeoutMs);
    try {
        std::unique_ptr<IUserFunctions> evaluator = factory(scripts);
        if (!evaluator)
            return nullptr;
        return std::make_unique<TrackedEvaluator>(std::move(evaluator), runPath);
    } catch (...) {
        return nullptr;
    }
}

} // namespace engine
