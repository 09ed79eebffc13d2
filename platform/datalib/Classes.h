#pragma once

#include "platform/datalib/DataLib.h"

#include <string>
#include <vector>

// Turning a response of many classes into two: merging all classes but one,
// or splitting a numeric response at a threshold.
namespace datalib {

// Threshold kinds of a binary discretisation.
enum ThresholdKind : long {
    kUserDefined = 0,
    kAverage = 1,
    kMidrange = 2,
    kMedian = 3
};

// Statistics of a response (over the training set).
struct ResponseStatistics {
    double Minimum = 0.0;
    double Maximum = 0.0;
    double Average = 0.0;
    double Median = 0.0; // the mean of the two middle values for an even count
    double Midrange = 0.0;
};
// The statistics of values (not empty).
ResponseStatistics ComputeResponseStatistics(std::vector<double> values);

// The values that a merge gives the two classes: the singled-out class gets
// kMergedPositive, every other class kMergedNegative.
inline constexpr double kMergedPositive = 1.0;
inline constexpr double kMergedNegative = 0.0;

// Merges every class of the response but `singledOut` into one class, in
// both data sets (and their Backup twins) of the run file at `path`: the
// records of `singledOut` get the value `positive`, all others `negative`.
// `singledOut` is a category's representation, or for a response without
// categories the class's value as text ("3", "2.5"). The response's
// categories, its class count and the response encoding are rewritten.
//
// Returns kSuccess; kFailed (nothing changed) for an unknown class, when the
// training set would keep one class only, for positive = negative and when
// `goOn` stops it.
long MergeResponseClassesEx(const std::string& path, const std::string& singledOut, double positive, double negative,
                            const ProgressCallback& progress = {}, const ContinueCallback& goOn = {});

// Splits the response at a threshold: values above it become 1, the others
// 0, in both data sets and their Backup twins. The threshold is `threshold`
// for kUserDefined and the training response's average, midrange or median
// for the other kinds. The threshold is kept in DiscretizedByAverageColumn.
//
// Returns kSuccess; kFailed (nothing changed) when the training response
// would have one class only, for an unknown kind, and when `goOn` stops it.
long ChangeDiscretization(const std::string& path, long kind, double threshold, const ProgressCallback& progress = {},
                          const ContinueCallback& goOn = {});

} // namespace datalib
