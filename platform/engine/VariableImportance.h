#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "interfaces/WorkProgress.h"
#include "platform/core/runfile/RunFileData.h"
#include "platform/engine/Problem.h"

namespace engine {

// What CalculateVariableImportanceFF answers when its `goOn` said no.
inline constexpr long kImportanceStopped = -3;

// Permutation importance of each input variable that a model uses: the
// variable's column is shuffled (a fixed seed, so the figures repeat) and
// the drop of the model's training R-square is the variable's raw
// importance (0 when shuffling does not hurt); the raw importances are then
// scaled to sum to 1. Variables the model does not use get no entry. Type 0
// marks an input variable. `goOn` is asked before every block of records
// evaluated: a no ends it with `stopped` set and nothing computed.
std::vector<runfile::VariableImportance> ComputeVariableImportances(const Problem& problem,
                                                                    const runfile::StoredModel& model);
std::vector<runfile::VariableImportance> ComputeVariableImportances(const Problem& problem,
                                                                    const runfile::StoredModel& model,
                                                                    const work::ContinueCallback& goOn, bool& stopped);

// The importances of the stored model `modelId` of the run file at
// `runPath`, computed on `problem` (that file's, read with its records) and
// handed back in `importances`, not written: the answers of
// CalculateVariableImportanceFF (0, -1, -2 or kImportanceStopped, asking
// `goOn` before every block of records evaluated). Many models' importances
// may be computed on one problem read once.
long ComputeVariableImportances(const Problem& problem, std::int64_t modelId, const std::string& runPath,
                                const work::ContinueCallback& goOn,
                                std::vector<runfile::VariableImportance>& importances);

// A model's id and its importances.
using ModelImportances = std::pair<std::int64_t, std::vector<runfile::VariableImportance>>;
// Writes the importances of the models into the run file's ModelsVarImp, each
// replacing its model's earlier rows, all in one transaction: 0, or -1 when
// the file cannot be written (then it is left as it was).
long WriteVariableImportances(const std::string& runPath, const std::vector<ModelImportances>& importances);

// Computes the importances of a stored model and writes them into the run
// file's ModelsVarImp, replacing the model's earlier rows in one
// transaction. The training R-square is the caller's figure and is not
// needed; the run-file path is accepted for the callers' sake. Answers 0;
// -1 when the file cannot be read or written, -2 when there is no such model
// or it does not fit its run, kImportanceStopped when `goOn` (asked while
// the records are read and before every block of records evaluated) said
// no: then the file is left as it was. The two names serve both engine kinds.
long CalculateVariableImportanceFF(std::int64_t modelId, double trainingRSquare, const std::string& runPath,
                                   const std::string& runFilePath, const work::ContinueCallback& goOn = {});
long CalculateVariableImportanceFFRand(std::int64_t modelId, double trainingRSquare, const std::string& runPath,
                                       const std::string& runFilePath, const work::ContinueCallback& goOn = {});

} // namespace engine
