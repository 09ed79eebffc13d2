#pragma once
#include <vector>

#include "platform/core/runfile/RunFileData.h"
#include "platform/engine/Problem.h"
#include "platform/engine/Program.h"

namespace engine {

class IUserFunctions;

// A stored model decoded against its run: its own genes, head, linking
// function and constants per gene where the file records them, the run's
// settings otherwise. False when the chromosome does not fit the run.
bool DecodeStoredModel(const Problem& problem, const runfile::StoredModel& model, Program& program);

// The model's outputs on a data set (NaN where undefined); false when the
// model does not fit the run or its user functions fail.
bool EvaluateStoredModel(const Problem& problem, const runfile::StoredModel& model, const Dataset& data,
                         std::vector<double>& outputs, IUserFunctions* user = nullptr);

}  // namespace engine
