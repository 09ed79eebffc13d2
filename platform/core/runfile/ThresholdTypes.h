/*
 * Names the codes 0 to 13 as compile-time constants.
 */
#pragma once

// Rounding-threshold types, the values of runfile::keys::kThresholdType.
namespace runfile::thresholdtype {
// These are stored values, so renumbering one changes how existing settings read.
inline constexpr long kUserDefined = 0, kRoc = 1, kAverage = 2, kMidrange = 3, kMidhinge = 4, kClassProportions = 5,
                      kActiveModel = 6, kRms = 7, kInterdecileMean = 8, kInterquartileMean = 9, kTrimean = 10,
                      kLogistic = 11, kGaussian = 12, kLargeMargin = 13;
} // namespace runfile::thresholdtype
