#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace datasets {

// The evolution engine as the model-output calculator calls it: test one
// model record by record on a data set of the run, and compute a model's
// variable importances into the run file. Engine kinds 0 and 1 use the plain
// engine, kinds 2 and 3 the engine with random numerical constants (which
// also receives the model's constants).
class IModelTestingEngine {
public:
    // Called once per record, in record order: record number, the record's
    // output, and the go-on flag (set to 0 to stop the test).
    using RecordCallback =
        std::function<void(std::int32_t record, std::int32_t, double result, std::int32_t, std::int32_t* goOn)>;
    // Asked while the records are read and before every block of records
    // computed, long before the first record is handed out: false stops the
    // work there. Empty: never stopped.
    using ContinueCallback = std::function<bool()>;

    virtual ~IModelTestingEngine() = default;

    // dataSetCode 1 training, 2 validation, 100 both. statistics has 45
    // elements (element 4 above 0: calculation errors). 0 means success: every
    // record was reported and the statistics are filled.
    virtual long TestingMainFF(long engineKind, const RecordCallback& callback, long dataSetCode, long recordCount,
                               long modelId, const std::string& workingPath, const std::string& runFilePath,
                               std::span<double> statistics, std::span<const int> chromosome,
                               std::span<const double> constants, const ContinueCallback& goOn) = 0;

    // 0 means the importances were written into the run file; stopped by
    // `goOn`, nothing is written.
    virtual long CalculateVariableImportance(long engineKind, long modelId, double trainingRSquare,
                                             const std::string& workingPath, const std::string& runFilePath,
                                             const ContinueCallback& goOn) = 0;
};

} // namespace datasets
