#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "platform/core/runfile/FitnessCatalogue.h"

class IRun;

namespace runner {

// Modes of the fitness calculation: the training settings and arrays, or
// (any other value) the testing ones.
namespace fitnessmode {
inline constexpr long kTraining = 1, kTesting = 2;
} // namespace fitnessmode

// The fitness calculation of a model whose outputs the caller holds, the
// fitness parameter block it hands the engine, and the checks of a run's
// fitness settings before a run or a model's results are computed.
class FitnessFunctionHelpers final {
public:
    FitnessFunctionHelpers() = delete;

    static constexpr int kBlockSize = 21;
    static constexpr int kModelInfoSize = 3;
    using Block = std::array<double, kBlockSize>;
    using ModelInfo = std::array<double, kModelInfoSize>;
    // Rows of windows, each with the training set's input count of values.
    using WindowsTable = std::vector<std::vector<double>>;

    // Fitness of the current model from targets and outputs on `count`
    // records (mask 0 leaves a record out); true when the engine computed
    // it: the statistics are then complete, R-square included. Errors of the
    // settings and data are raised (MrvnError).
    static bool CalculateModelFitness(IRun* run, long mode, long count, std::span<const double> targets,
                                      std::span<const double> outputs, std::span<const int> mask,
                                      std::span<double> statistics);
    // The same in two steps: PrepareModelFitness reads what the engine needs
    // of the run (on the run's thread; raises as the above); the calculation
    // then touches nothing of the run and may run on another thread.
    struct PreparedFitness;
    static std::shared_ptr<const PreparedFitness> PrepareModelFitness(IRun* run, long mode);
    static bool CalculateModelFitness(const PreparedFitness& prepared, long count, std::span<const double> targets,
                                      std::span<const double> outputs, std::span<const int> mask,
                                      std::span<double> statistics);
    // The same for the testing points of a time-series run, with the up/down
    // statistics; each point goes to the panel bound to the testing bridge.
    // `previousOutput` is the model's output at the last training point.
    static bool CalculateTimeSeriesFitness(IRun* run, long count, double previousOutput,
                                           std::span<const double> targets, std::span<const double> outputs,
                                           std::span<const int> mask, std::span<double> statistics);

    static Block GetFitnessParameters(IRun* run, long mode);
    static ModelInfo GetModelInfo(IRun* run);
    static long CountDistinctItems(const QStringList& items);
    static bool CollectionContains(const QStringList& items, const QString& text);
    static WindowsTable BuildTestingWindows(IRun* run);
    static std::vector<double> GetTrainingScaledTotals(IRun* run);
    static std::vector<double> GetTestingScaledTotals(const WindowsTable& table);
    static std::vector<double> GetTrainingPredictorValues(IRun* run, long predictor);
    static std::vector<double> GetTestingPredictorValues(const WindowsTable& table, long predictor);
    // Up/down statistics (elements 40 to 43) of `count` points that follow
    // the last training record.
    static void CalculateUpDowns(IRun* run, std::span<const double> targets, std::span<const double> outputs,
                                 long trainingRecords, std::span<double> statistics, long count, double previousOutput);
    static long GetFitnessFunctionId(IRun* run);

    // The checks. True: the settings pass (or the check does not apply);
    // false: the user has been told what is wrong.
    static bool ValidateCustomFitness(IRun* run, QVariant& result);
    static bool ValidateOutOfRangeBounds(IRun* run);
    static bool ValidateReward(IRun* run);
    static bool ValidateBins(IRun* run);
    static bool ValidateFunctionCount(IRun* run);

    static bool IsRelativeErrorFitness(long id);
    static bool IsAbsoluteErrorFitness(long id);

    // The test run of a custom fitness function on the training data: true
    // with the function's value in `result`, false with the script's error.
    using CustomFitnessTest = std::function<bool(IRun* run, QVariant& result, QString* error)>;
    static bool TestCustomFitnessTraining(IRun* run, QVariant& result, QString* error = nullptr);
    // Puts a test in place of the built-in one; an empty function restores it.
    static void SetCustomFitnessTest(CustomFitnessTest test);

    static constexpr long kMaxSelectedFunctions = 1024;
};

} // namespace runner
