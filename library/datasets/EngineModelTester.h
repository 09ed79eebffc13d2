#pragma once
#include "IModelTestingEngine.h"

namespace datasets {

// The model tests of the evolution engine, over the run's working file. The
// engine reads the model's structure and the data from that file itself
// (once for the calls that share a held read), and writes models' variable
// importances into it.
class EngineModelTester final : public IModelTestingEngine {
public:
    long TestingMainFF(long engineKind, const RecordCallback& callback, long dataSetCode, long recordCount,
                       long modelId, const std::string& workingPath, const std::string& runFilePath,
                       std::span<double> statistics, std::span<const int> chromosome, std::span<const double> constants,
                       const ContinueCallback& goOn, HeldRead& read) override;
    long CalculateVariableImportance(long engineKind, long modelId, double trainingRSquare,
                                     const std::string& workingPath, const std::string& runFilePath,
                                     const ContinueCallback& goOn, HeldRead& read,
                                     std::vector<runfile::VariableImportance>& importances) override;
    long WriteVariableImportances(const std::string& workingPath, const Importances& importances) override;
};

} // namespace datasets
