#pragma once
#include "platform/core/runfile/RunFileData.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace datasets {

// The evolution engine as the model-output calculator calls it: test one
// model record by record on a data set of the run, compute a model's
// variable importances, and write the importances of models into the run
// file. Engine kinds 0 and 1 use the plain engine, kinds 2 and 3 the engine
// with random numerical constants (which also receives the model's
// constants).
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

    // What a test or an importance calculation read of the working file
    // (its settings and records), handed by the caller from one call to the
    // next of one command so that the records of a run are read once for
    // all its models. Opaque to the caller: left empty, the next call reads
    // the file and keeps what it read there; a read that failed or was
    // stopped leaves it empty. The file's settings and records must not
    // change while it is held.
    class RunRead {
    public:
        virtual ~RunRead() = default;
    };
    using HeldRead = std::shared_ptr<RunRead>;

    // A model's variable importances, by model id.
    using Importances = std::map<long, std::vector<runfile::VariableImportance>>;

    virtual ~IModelTestingEngine() = default;

    // dataSetCode 1 training, 2 validation, 100 both. statistics has 45
    // elements (element 4 above 0: calculation errors). 0 means success: every
    // record was reported and the statistics are filled.
    virtual long TestingMainFF(long engineKind, const RecordCallback& callback, long dataSetCode, long recordCount,
                               long modelId, const std::string& workingPath, const std::string& runFilePath,
                               std::span<double> statistics, std::span<const int> chromosome,
                               std::span<const double> constants, const ContinueCallback& goOn, HeldRead& read) = 0;

    // 0 means the model's importances are in `importances` (nothing is
    // written); stopped by `goOn`, they are empty and the answer is not 0.
    virtual long CalculateVariableImportance(long engineKind, long modelId, double trainingRSquare,
                                             const std::string& workingPath, const std::string& runFilePath,
                                             const ContinueCallback& goOn, HeldRead& read,
                                             std::vector<runfile::VariableImportance>& importances) = 0;

    // Writes the models' importances into the run file, each replacing its
    // model's earlier ones, in one transaction: 0, or not 0 when the file
    // could not be written (then it is as it was).
    virtual long WriteVariableImportances(const std::string& workingPath, const Importances& importances) = 0;
};

} // namespace datasets
