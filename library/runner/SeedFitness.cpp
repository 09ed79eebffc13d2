// The fitness of a seed as the seed editors test it: the core's models ask
// the engine through the testing bridge's engine.
#include "BridgeEngine.h"
#include "StatsCalculations.h"

#include "interfaces/IModel.h"
#include "platform/core/Model.h"

#include <cmath>

namespace runner {

namespace {

// Works out a model's fitness on the training data for the core, which gets this function from a
// static initializer below. A run path and an engine kind that can be tested are required before
// the engine is asked. The engine fills an array indexed by the statid ids, from which the fitness
// is read. Each refusal or failure sets error, returns false and leaves fitness untouched, and a
// std::exception from the engine call ends the same way.
bool SeedFitness(const QString& runPath, const IModel& model, const std::function<bool()>& goOn, double& fitness,
                 QString& error)
{
    if (runPath.isEmpty()) {
        error = QStringLiteral("The model belongs to no run.");
        return false;
    }
    const long kind = model.EngineKind();
    if (!enginekind::CanTest(kind)) {
        error = QStringLiteral("No engine serves engine kind %1.").arg(kind);
        return false;
    }
    std::vector<int> chromosome;
    std::vector<double> constants;
    model.GetExpressionTree(chromosome, constants);
    std::vector<double> statistics(statid::kCount, 0.0);
    long out = 0;
    const std::string path = runPath.toStdString();
    try {
        const long result = BridgeEngine::Default().TestingMainFF(
            {}, dataset::kTraining, 0, 0, model.ModelId(), path, path, 0, out, statistics, chromosome,
            enginekind::HasConstants(kind) ? std::span<const double>(constants) : std::span<const double>(), goOn);
        // Asked before the result is judged, so that a stopped test is reported as stopped and not
        // as an engine failure. An empty goOn means the test cannot be stopped.
        if (goOn && !goOn()) {
            error = QStringLiteral("The test of the seed was stopped.");
            return false;
        }
        if (result != 0 || !std::isfinite(statistics[statid::kFitness])) {
            error = QStringLiteral("The engine could not compute the seed's fitness (%1).").arg(result);
            return false;
        }
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
        return false;
    }
    fitness = statistics[statid::kFitness];
    return true;
}

// Initialized with the program's static objects; the constant is there only to make the call run.
const bool g_registered = [] {
    core::Model::SetStoppableSeedEvaluator(&SeedFitness);
    return true;
}();

} // namespace

} // namespace runner
