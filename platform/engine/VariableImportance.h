#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/core/runfile/RunFileData.h"
#include "platform/engine/Problem.h"

namespace engine {

// Permutation importance of each input variable that a model uses: the
// variable's column is shuffled (a fixed seed, so the figures repeat) and
// the drop of the model's training R-square is the variable's raw
// importance (0 when shuffling does not hurt); the raw importances are then
// scaled to sum to 1. Variables the model does not use get no entry. Type 0
// marks an input variable.
std::vector<runfile::VariableImportance> ComputeVariableImportances(const Problem& problem,
                                                                    const runfile::StoredModel& model);

// Computes the importances of a stored model and writes them into the run
// file's ModelsVarImp, replacing the model's earlier rows in one
// transaction. The training R-square is the caller's figure and is not
// needed; the run-file path is accepted for the callers' sake. Answers 0;
// -1 when the file cannot be read or written, -2 when there is no such model
// or it does not fit its run. The two names serve both engine kinds.
long CalculateVariableImportanceFF(std::int64_t modelId, double trainingRSquare, const std::string& runPath,
                                   const std::string& runFilePath);
long CalculateVariableImportanceFFRand(std::int64_t modelId, double trainingRSquare, const std::string& runPath,
                                       const std::string& runFilePath);

} // namespace engine
