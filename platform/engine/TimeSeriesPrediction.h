#pragma once
#include <span>
#include <string>

#include "interfaces/WorkProgress.h"
#include "platform/engine/Problem.h"

namespace engine {

class IUserFunctions;

// Time-series prediction with a model of a run whose training records are
// windows of a series s with embedding dimension E and delay time d: record
// j has the inputs s[j], s[j + d], ..., s[j + (E - 1) d] (oldest first) and
// the target s[j + E d]; the windows slide by one step (the data set's own
// layout, and the record count S - T - E d of the time-series settings).
//
// Predict fills values and flags over N = training records + count: first
// the model's output on each training window, then `count` values predicted
// one step at a time: the value at step t from the window s[t - E d], ...,
// s[t - d], with the predictions standing in for the steps past the series.
// A flag is 1 where the value could be computed, 0 where it could not (a
// calculation error); a failed prediction makes the windows that contain it
// fail too. Answers 0, or -1 when the model does not fit the problem, the
// arrays are shorter than N, or the training data are not windows of a
// series (static UDFs, no records). `goOn` is asked before every block of
// training windows and every kBlock predictions: a no ends the prediction
// there, answering -1 (what was filled in so far is not to be used).
long PredictTimeSeries(const Problem& problem, std::span<const int> chromosome, std::span<const double> constants,
                       long count, std::span<double> values, std::span<int> flags, IUserFunctions* user = nullptr,
                       const work::ContinueCallback& goOn = {});

// The entry points as the time-series panels call them, on one thread:
// Init reads the run (the working file `runPath`) and keeps the model;
// Prediction predicts `count` values with it. The embedding dimension the
// caller passes is checked against the run's windows. Both answer 0 on
// success. Each asks `goOn` as it goes (Init while it reads the records,
// Prediction as PredictTimeSeries does): a no ends it, answering -1, and
// Init then keeps no model.
long TimeSeriesPredictionInit(const std::string& runPath, long count, const std::string& runFilePath,
                              std::span<const int> chromosome, std::span<const double> constants = {},
                              const work::ContinueCallback& goOn = {});
long TimeSeriesPrediction(long embeddingDimension, long count, std::span<double> values, std::span<int> flags,
                          const work::ContinueCallback& goOn = {});

} // namespace engine
