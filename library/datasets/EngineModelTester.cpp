#include "EngineModelTester.h"

#include "platform/engine/EngineEntry.h"
#include "platform/engine/VariableImportance.h"

namespace datasets {

long EngineModelTester::TestingMainFF(long engineKind, const RecordCallback& callback, long dataSetCode,
                                      long recordCount, long modelId, const std::string& workingPath,
                                      const std::string& runFilePath, std::span<double> statistics,
                                      std::span<const int> chromosome, std::span<const double> constants,
                                      const ContinueCallback& goOn)
{
    // Kinds 0 and 1 have no random constants, whatever the model holds.
    if (engineKind != 2 && engineKind != 3)
        constants = {};
    // The engine counts records from 0; the progress shows them from 1.
    const engine::TestRecordCallback onRecord = [&callback](long record, double&, double& model, long,
                                                            long& keepGoing) {
        std::int32_t goOn = keepGoing != 0 ? 1 : 0;
        callback(static_cast<std::int32_t>(record + 1), 0, model, 0, &goOn);
        keepGoing = goOn;
    };
    long out = 0;
    return engine::TestingMainFF(onRecord, dataSetCode, 0, recordCount, modelId, workingPath, runFilePath, 1, out,
                                 statistics, chromosome, constants, nullptr, goOn);
}

long EngineModelTester::CalculateVariableImportance(long engineKind, long modelId, double trainingRSquare,
                                                    const std::string& workingPath, const std::string& runFilePath,
                                                    const ContinueCallback& goOn)
{
    // Kinds 0 and 1 are served by the plain engine, the others by the one
    // with random constants; 0 means the importances are in the run file.
    if (engineKind == 0 || engineKind == 1)
        return engine::CalculateVariableImportanceFF(modelId, trainingRSquare, workingPath, runFilePath, goOn);
    return engine::CalculateVariableImportanceFFRand(modelId, trainingRSquare, workingPath, runFilePath, goOn);
}

} // namespace datasets
