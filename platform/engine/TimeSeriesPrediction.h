#pragma once
#include <span>
#include <string>

#include "platform/engine/Problem.h"

namespace engine {

class IUserFunctions;

// Time-series prediction with a model of a run whose training records are
// windows of a series (inputs d0..d(E-1) the last E values, oldest first,
// the target the value that follows).
//
// Predict fills values and flags over N = training records + count: first
// the model's output on each training window, then `count` values predicted
// one step at a time, each new window being the previous one shifted left
// with the latest value (the last target, then each prediction) appended.
// A flag is 1 where the value could be computed, 0 where it could not (a
// calculation error); a failed prediction makes the windows that contain it
// fail too. Answers 0, or -1 when the model does not fit the problem, the
// arrays are shorter than N, or the training data are not windows of a
// series (static UDFs, no records).
long PredictTimeSeries(const Problem& problem, std::span<const int> chromosome, std::span<const double> constants,
                       long count, std::span<double> values, std::span<int> flags, IUserFunctions* user = nullptr);

// The entry points as the time-series panels call them, on one thread:
// Init reads the run (the working file `runPath`) and keeps the model;
// Prediction predicts `count` values with it. The embedding dimension the
// caller passes is checked against the run's windows. Both answer 0 on
// success.
long TimeSeriesPredictionInit(const std::string& runPath, long count, const std::string& runFilePath,
                              std::span<const int> chromosome, std::span<const double> constants = {});
long TimeSeriesPrediction(long embeddingDimension, long count, std::span<double> values, std::span<int> flags);

}  // namespace engine
