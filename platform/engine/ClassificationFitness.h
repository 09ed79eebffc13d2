#pragma once
#include <span>

#include "platform/engine/FitnessFunctions.h"

namespace engine {

// Fitness functions of classification (1), logic synthesis (3) and logistic
// regression (4). A record is positive when its target is the data set's
// largest target; a model's output becomes a class at the run's rounding
// threshold (RoundingThresholdFor). Higher is better; every function is 0 at
// worst and reaches its Max for a perfect model. The ids are distinct from
// those of function finding, so one lookup (FindFitnessFunction) serves all
// categories; "Custom" (13) is shared and lives with the regression table.
std::span<const FitnessFunction> ClassificationFitnessFunctions();

// True for the categories whose models are judged by classes.
inline bool IsClassCategory(int category) { return category == 1 || category == 3 || category == 4; }

} // namespace engine
