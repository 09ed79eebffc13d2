#pragma once
#include <vector>

#include "interfaces/WorkProgress.h"
#include "platform/core/runfile/RunFileData.h"
#include "platform/engine/Problem.h"
#include "platform/engine/Program.h"

namespace engine {

class IUserFunctions;

// True when genes can be joined by the linking function: a two-argument
// function of the catalogue (or a single gene, which needs none). A code
// from a run file that is anything else would read past the evaluation stack.
bool CanLink(int linkingFunction, int genes);

// A stored model decoded against its run: its own genes, head, linking
// function and constants per gene where the file records them, the run's
// settings otherwise. False when the chromosome does not fit the run.
bool DecodeStoredModel(const Problem& problem, const runfile::StoredModel& model, Program& program);

// The model's outputs on a data set (NaN where undefined); false when the
// model does not fit the run or its user functions fail, or when `goOn`,
// asked before every block of records, said no.
bool EvaluateStoredModel(const Problem& problem, const runfile::StoredModel& model, const Dataset& data,
                         std::vector<double>& outputs, IUserFunctions* user = nullptr,
                         const work::ContinueCallback& goOn = {});

} // namespace engine
