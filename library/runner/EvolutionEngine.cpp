/*
 * Adapts the engine's free functions to the IEvolutionEngine interface, so that callers depend on
 * the interface alone. The adapter holds no state of its own and hands back the engine's result
 * code and message unchanged.
 */
#include "library/runner/EvolutionEngine.h"

#include "platform/engine/CustomFitnessProvider.h"
#include "platform/engine/EngineEntry.h"
#include "platform/engine/SettingsCheck.h"

namespace runner {
namespace {

class Engine final : public IEvolutionEngine {
public:
    long EvolveMainFF(const engine::EvolveCallbacks& callbacks, const EvolveArguments& a, long& resultCount) override
    {
        // The plain engine takes no constants; the one engine serves both.
        const std::span<const double> constants =
            a.RandomConstants ? std::span<const double>(a.Constants) : std::span<const double>();
        // Threads, Training and Testing are not passed here: EvolutionWorker puts them into the
        // callbacks, so another caller has to do the same.
        return engine::EvolveMainFF(callbacks, a.StopValue, a.StopCondition, a.StartupTries, a.Continue,
                                    a.HasTestingSet, a.Reserved, a.RunPath, a.RunFilePath, a.ResultFile, a.Program,
                                    constants, resultCount);
    }
    std::string LastResultMessage() override { return engine::LastResultMessage(); }
    void InterruptCustomFitness(const std::string& runPath) override { engine::InterruptCustomFitness(runPath); }
};

} // namespace

std::shared_ptr<IEvolutionEngine> RealEngine()
{
    // Built on the first call and shared by every later caller.
    static const auto engine = std::make_shared<Engine>();
    return engine;
}

} // namespace runner
