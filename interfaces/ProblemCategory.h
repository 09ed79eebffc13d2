#pragma once

// The problem categories of a run (IRun::ProblemCategory, stored in the run
// parameter runfile::keys::kProblemCategory).
namespace categories {

enum ProblemCategory : long {
    kFunctionFinding = 0,
    kClassification = 1,
    kTimeSeries = 2,
    kLogicSynthesis = 3,
    kLogisticRegression = 4,
};

} // namespace categories
