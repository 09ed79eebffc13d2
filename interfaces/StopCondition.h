#pragma once

// When an evolution stops (the run parameter runfile::keys::kEvolveUntil; the
// limit is runfile::keys::kStopValue). The random forms stop at the same
// limit; the run panel draws that limit.
namespace stop {

enum StopCondition : long {
    kGenerationNumber = 0,
    kFitnessThreshold = 1,
    kRSquareThreshold = 2,
    kMaximumFitness = 3,
    kAccuracyThreshold = 4, // for regression the R-square in percent
    kRandomGenerationNumber = 5,
    kRandomFitnessThreshold = 6,
    kRandomRSquareThreshold = 7,
    kRandomAccuracyThreshold = 8,
    kGenerationOrMaximumFitness = 9,
};

} // namespace stop
