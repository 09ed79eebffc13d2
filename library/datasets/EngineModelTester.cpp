#include "EngineModelTester.h"

#include "platform/engine/EngineEntry.h"
#include "platform/engine/VariableImportance.h"

namespace datasets {

namespace {

// What the engine read of a working file: the problem of its tests and
// importances, with all its records.
class EngineRead final : public IModelTestingEngine::RunRead {
public:
    std::string Path;
    engine::Problem Problem;
};

// The problem of the working file, from `read` when it holds that file's,
// else read now and kept there: 0, or the engine's answer to the read
// (result::kStopped when `goOn` stopped it), `read` then left empty.
long ProblemOf(const std::string& workingPath, const IModelTestingEngine::ContinueCallback& goOn,
               IModelTestingEngine::HeldRead& read, const engine::Problem*& problem)
{
    if (auto* held = dynamic_cast<EngineRead*>(read.get()); held && held->Path == workingPath) {
        problem = &held->Problem;
        return 0;
    }
    // The file read before is let go before the next is read: a million
    // records are not held twice.
    read.reset();
    auto fresh = std::make_shared<EngineRead>();
    fresh->Path = workingPath;
    if (const long refused = engine::LoadTestProblem(workingPath, fresh->Problem, goOn); refused != 0)
        return refused;
    problem = &fresh->Problem;
    read = std::move(fresh);
    return 0;
}

} // namespace

long EngineModelTester::TestingMainFF(long engineKind, const RecordCallback& callback, long dataSetCode,
                                      long recordCount, long modelId, const std::string& workingPath,
                                      const std::string&, std::span<double> statistics, std::span<const int> chromosome,
                                      std::span<const double> constants, const ContinueCallback& goOn, HeldRead& read)
{
    // Kinds 0 and 1 have no random constants, whatever the model holds.
    if (engineKind != 2 && engineKind != 3)
        constants = {};
    const engine::Problem* problem = nullptr;
    if (const long refused = ProblemOf(workingPath, goOn, read, problem); refused != 0)
        return refused;
    // The engine counts records from 0; the progress shows them from 1.
    const engine::TestRecordCallback onRecord = [&callback](long record, double&, double& model, long,
                                                            long& keepGoing) {
        std::int32_t goOn = keepGoing != 0 ? 1 : 0;
        callback(static_cast<std::int32_t>(record + 1), 0, model, 0, &goOn);
        keepGoing = goOn;
    };
    return engine::TestStoredModel(*problem, onRecord, dataSetCode, recordCount, modelId, workingPath, statistics,
                                   chromosome, constants, nullptr, goOn);
}

long EngineModelTester::CalculateVariableImportance(long, long modelId, double, const std::string& workingPath,
                                                    const std::string&, const ContinueCallback& goOn, HeldRead& read,
                                                    std::vector<runfile::VariableImportance>& importances)
{
    // Both engine kinds rank the variables alike.
    importances.clear();
    const engine::Problem* problem = nullptr;
    if (const long refused = ProblemOf(workingPath, goOn, read, problem); refused != 0)
        return refused == engine::result::kStopped ? engine::kImportanceStopped : -1;
    return engine::ComputeVariableImportances(*problem, modelId, workingPath, goOn, importances);
}

long EngineModelTester::WriteVariableImportances(const std::string& workingPath, const Importances& importances)
{
    std::vector<engine::ModelImportances> rows;
    rows.reserve(importances.size());
    for (const auto& [modelId, ranked] : importances)
        rows.emplace_back(modelId, ranked);
    return engine::WriteVariableImportances(workingPath, rows);
}

} // namespace datasets
