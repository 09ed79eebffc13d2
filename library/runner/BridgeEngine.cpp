/*
 * Forwards the calls of the engine interface to the free functions in the engine namespace, and
 * holds the program-wide choice of which engine callers get. Most calls pass straight through; the
 * exceptions copy a tree node between two record types or build a script object for custom
 * fitness. The forwarding class has no data members, so whatever must last between calls is kept
 * behind the engine functions. A tree is therefore walked in order: CreateTreeFF_Init,
 * CreateTreeFF for a gene, get_NextPosition until it answers nonzero, and CreateTreeFF_End when
 * done.
 */
#include "BridgeEngine.h"

#include "ScriptCustomFitness.h"
#include "platform/engine/EngineEntry.h"
#include "platform/core/runfile/FitnessCatalogue.h"
#include "platform/engine/FitnessCalculation.h"
#include "platform/engine/TimeSeriesPrediction.h"
#include "platform/engine/TreeLayout.h"

#include <algorithm>
#include <iterator>
#include <memory>

namespace runner {

namespace {

// Also overrides the two calls that have a fallback body in the interface, so those fallbacks
// serve only engines that cannot tell rows or stop after the first records.
class EvolutionEngine final : public IBridgeEngine {
public:
    long TestingMainFF(const RecordCallback& onRecord, long dataSet, long reserved, long recordCount, long modelId,
                       const std::string& runPath, const std::string& runFilePath, long flag, long& out,
                       std::span<double> statistics, std::span<const int> chromosome,
                       std::span<const double> constants, const work::ContinueCallback& goOn) override
    {
        // The null ahead of goOn fills an engine parameter that the interface does not offer to
        // its callers.
        return engine::TestingMainFF(onRecord, dataSet, reserved, recordCount, modelId, runPath, runFilePath, flag, out,
                                     statistics, chromosome, constants, nullptr, goOn);
    }

    long TestingMainFFTellingRows(const RecordCallback& onRecord, long dataSet, long reserved, long recordCount,
                                  long modelId, const std::string& runPath, const std::string& runFilePath, long flag,
                                  long& out, std::span<double> statistics, std::span<const int> chromosome,
                                  std::span<const double> constants, const work::ContinueCallback& goOn,
                                  const RowsRead& rowsRead, const RowsRead& rowsTaken) override
    {
        return engine::TestingMainFF(onRecord, dataSet, reserved, recordCount, modelId, runPath, runFilePath, flag, out,
                                     statistics, chromosome, constants, nullptr, goOn, rowsRead, rowsTaken);
    }

    // The run file path stays unnamed because the engine function takes none; the interface's
    // fallback does pass it on.
    long TestFirstTrainingRecords(const RecordCallback& onRecord, long recordCount, long modelId,
                                  const std::string& runPath, const std::string&, std::span<double> statistics,
                                  std::span<const int> chromosome, std::span<const double> constants,
                                  const work::ContinueCallback& goOn) override
    {
        return engine::TestFirstTrainingRecordsFF(onRecord, recordCount, modelId, runPath, statistics, chromosome,
                                                  constants, nullptr, goOn);
    }

    long CreateTreeFF_Init(long reserved, const std::string& runPath, std::span<const int> chromosome,
                           std::span<const double> constants) override
    {
        return engine::CreateTreeFF_Init(reserved, runPath, chromosome, constants);
    }
    long CreateTreeFF(long gene) override { return engine::CreateTreeFF(gene); }
    long get_NextPosition(TreeNodeRecord& node) override
    {
        // The engine fills its own node type, so the answer lands in a local first. On a nonzero
        // answer the caller's node keeps its former contents.
        engine::TreeNode n;
        const long result = engine::get_NextPosition(n);
        if (result == 0) {
            // Stops the build when a field added to one type changes its size and the other was
            // not extended. Reordered fields of equal size pass, which does no harm because the
            // copy goes by name.
            static_assert(sizeof(n) == sizeof(node));
            node.Gene = n.Gene;
            node.NodeType = n.NodeType;
            node.FunctionIndex = n.FunctionIndex;
            node.SymbolIndex = n.SymbolIndex;
            node.X = n.X;
            node.Y = n.Y;
            // The length comes from the engine's array, so the array in TreeNodeRecord must be at
            // least as long.
            std::copy(std::begin(n.ChildX), std::end(n.ChildX), std::begin(node.ChildX));
            node.Extra = n.Extra;
        }
        return result;
    }
    void CreateTreeFF_End() override { engine::CreateTreeFF_End(); }

    double CalcularRSquare(long reserved, long count, long& errorFlag, std::span<const double> x,
                           std::span<const double> y) override
    {
        return engine::CalcularRSquare(reserved, count, errorFlag, x, y);
    }

    long CalculateFitness(const RecordCallback& onRecord, long count, long terminalCountLessOne, long fitnessData1,
                          long fitnessData2, std::span<const double> targets, std::span<const double> outputs,
                          std::span<const int> mask, std::span<const double> parameters, long fitnessId,
                          long withParsimony, long programSize, long genes, long maxProgramSize,
                          std::span<double> statistics, const std::string& customFitnessCode,
                          std::span<const double> modelInfo, std::span<const double> scaledTotals,
                          std::span<const double> predictorValues, const std::string& runFilePath,
                          long timeoutMs) override
    {
        // Stays null for every fitness id but the custom one, and the engine then receives a null
        // pointer.
        std::unique_ptr<ScriptCustomFitness> custom;
        if (fitnessId == runfile::fitness::kCustom) {
            custom = std::make_unique<ScriptCustomFitness>(customFitnessCode, runFilePath, timeoutMs);
            // Answers -1 before the engine is called, so no record is handed out and the
            // statistics stay as the caller passed them.
            if (!custom->IsReady())
                return -1;
        }
        // The script object is only lent and is destroyed on return, so it serves this one call.
        // The time limit reached it through its constructor; the engine call itself does not
        // receive timeoutMs.
        return engine::CalculateFitness(onRecord, count, terminalCountLessOne, fitnessData1, fitnessData2, targets,
                                        outputs, mask, parameters, fitnessId, withParsimony, programSize, genes,
                                        maxProgramSize, statistics, customFitnessCode, modelInfo, scaledTotals,
                                        predictorValues, runFilePath, custom.get());
    }
    void CalculateUpDownsTesting(std::span<const double> targets, std::span<const double> outputs, long count,
                                 double& accuracy, double& error, double& hits, double& errors) override
    {
        engine::CalculateUpDownsTesting(targets, outputs, count, accuracy, error, hits, errors);
    }

    long TimeSeriesPredictionInit(const std::string& runPath, long count, const std::string& runFilePath,
                                  std::span<const int> chromosome, std::span<const double> constants,
                                  const work::ContinueCallback& goOn) override
    {
        return engine::TimeSeriesPredictionInit(runPath, count, runFilePath, chromosome, constants, goOn);
    }
    // Takes neither run path nor chromosome, so it relies on an earlier TimeSeriesPredictionInit
    // having given them to the engine.
    long TimeSeriesPrediction(long embeddingDimension, long count, std::span<double> values, std::span<int> flags,
                              const work::ContinueCallback& goOn) override
    {
        return engine::TimeSeriesPrediction(embeddingDimension, count, values, flags, goOn);
    }
};

EvolutionEngine g_evolutionEngine;
// Null stands for the evolution engine. This is a plain pointer without a lock, so change it only
// while no other thread is asking for the engine.
IBridgeEngine* g_engine = nullptr;

} // namespace

// The choice is made anew at each call; a caller that keeps the reference stays with the old
// engine after a later SetDefault.
IBridgeEngine& BridgeEngine::Default() { return g_engine ? *g_engine : g_evolutionEngine; }

// The engine passed in must outlive its use here, so put null back before destroying it.
void BridgeEngine::SetDefault(IBridgeEngine* engine) { g_engine = engine; }

} // namespace runner
