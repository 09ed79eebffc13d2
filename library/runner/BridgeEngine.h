#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "interfaces/ITestingSink.h"
#include "interfaces/WorkProgress.h"

namespace runner {

// Engine kinds as the run keeps them (IRun::EngineKind): 0 and 1 without,
// 2 and 3 with random numerical constants. Any other value has no engine.
namespace enginekind {
inline constexpr long kPlain = 0, kPlainAlt = 1, kConstants = 2, kConstantsAlt = 3;
// The test operations serve kinds 0 to 3; other kinds are refused.
inline bool CanTest(long kind) { return kind >= kPlain && kind <= kConstantsAlt; }
inline bool HasConstants(long kind) { return kind == kConstants || kind == kConstantsAlt; }
} // namespace enginekind

// Data set numbers of every engine and statistics call.
namespace dataset {
inline constexpr long kTraining = 1, kTesting = 2;
} // namespace dataset

// The entry points of the evolution engine that the testing bridge, the
// model tests, the fitness calculation and the time-series prediction call,
// gathered behind one interface so tests can put a scripted engine in its
// place. Arguments and answers as the engine's own entry points; `constants`
// is empty for the engine without random numerical constants. A test's
// `goOn` (may be empty) is asked while the engine reads the records.
class IBridgeEngine {
public:
    using RecordCallback =
        std::function<void(long record, double& target, double& model, long isError, long& keepGoing)>;

    virtual ~IBridgeEngine() = default;

    virtual long TestingMainFF(const RecordCallback& onRecord, long dataSet, long reserved, long recordCount,
                               long modelId, const std::string& runPath, const std::string& runFilePath, long flag,
                               long& out, std::span<double> statistics, std::span<const int> chromosome,
                               std::span<const double> constants, const work::ContinueCallback& goOn) = 0;

    // TestingMainFF telling the records read as the reading goes: `rowsRead`
    // hears of the records read since it last heard (of every set the test
    // reads), from any thread that reads; `rowsTaken` of the records whose
    // memory was taken before they are read, on the thread that reads. An
    // engine that cannot tell tests as TestingMainFF does.
    using RowsRead = std::function<void(std::int64_t rows)>;
    virtual long TestingMainFFTellingRows(const RecordCallback& onRecord, long dataSet, long reserved,
                                          long recordCount, long modelId, const std::string& runPath,
                                          const std::string& runFilePath, long flag, long& out,
                                          std::span<double> statistics, std::span<const int> chromosome,
                                          std::span<const double> constants, const work::ContinueCallback& goOn,
                                          const RowsRead& rowsRead, const RowsRead& rowsTaken)
    {
        (void)rowsRead, (void)rowsTaken;
        return TestingMainFF(onRecord, dataSet, reserved, recordCount, modelId, runPath, runFilePath, flag, out,
                             statistics, chromosome, constants, goOn);
    }

    // The outputs of the first `recordCount` training records, the others
    // neither read nor tested; the statistics cover these records. An engine
    // without it tests the whole training set and hands out the first ones.
    virtual long TestFirstTrainingRecords(const RecordCallback& onRecord, long recordCount, long modelId,
                                          const std::string& runPath, const std::string& runFilePath,
                                          std::span<double> statistics, std::span<const int> chromosome,
                                          std::span<const double> constants, const work::ContinueCallback& goOn)
    {
        long out = 0;
        return TestingMainFF(onRecord, dataset::kTraining, 0, recordCount, modelId, runPath, runFilePath, 0, out,
                             statistics, chromosome, constants, goOn);
    }

    virtual long CreateTreeFF_Init(long reserved, const std::string& runPath, std::span<const int> chromosome,
                                   std::span<const double> constants) = 0;
    virtual long CreateTreeFF(long gene) = 0;
    // 0: a node was written; nonzero: the gene has no further node.
    virtual long get_NextPosition(TreeNodeRecord& node) = 0;
    virtual void CreateTreeFF_End() = 0;

    virtual double CalcularRSquare(long reserved, long count, long& errorFlag, std::span<const double> x,
                                   std::span<const double> y) = 0;

    // The custom fitness code (id 13) runs in the engine under `timeoutMs`.
    virtual long CalculateFitness(const RecordCallback& onRecord, long count, long terminalCountLessOne,
                                  long fitnessData1, long fitnessData2, std::span<const double> targets,
                                  std::span<const double> outputs, std::span<const int> mask,
                                  std::span<const double> parameters, long fitnessId, long withParsimony,
                                  long programSize, long genes, long maxProgramSize, std::span<double> statistics,
                                  const std::string& customFitnessCode, std::span<const double> modelInfo,
                                  std::span<const double> scaledTotals, std::span<const double> predictorValues,
                                  const std::string& runFilePath, long timeoutMs) = 0;
    virtual void CalculateUpDownsTesting(std::span<const double> targets, std::span<const double> outputs, long count,
                                         double& accuracy, double& error, double& hits, double& errors) = 0;

    // The prediction asks `goOn` (may be empty) while Init reads the records
    // and while Prediction evaluates; a no ends either, answering non-zero.
    virtual long TimeSeriesPredictionInit(const std::string& runPath, long count, const std::string& runFilePath,
                                          std::span<const int> chromosome, std::span<const double> constants,
                                          const work::ContinueCallback& goOn) = 0;
    virtual long TimeSeriesPrediction(long embeddingDimension, long count, std::span<double> values,
                                      std::span<int> flags, const work::ContinueCallback& goOn) = 0;
};

// The engine the bridge modules call: the evolution engine unless a test has
// put another in its place.
class BridgeEngine final {
public:
    BridgeEngine() = delete;
    static IBridgeEngine& Default();
    // Not owned; null puts the evolution engine back.
    static void SetDefault(IBridgeEngine* engine);
};

} // namespace runner
