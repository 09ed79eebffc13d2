/*
 * Answers yes-or-no questions about a fitness function id by looking it up in fixed lists: one for
 * each parameter group, one for maxima that follow the records and one of all ids. The groups are
 * independent: an id may stand in several, as 86 takes both bounds and reward, or in none, as 13
 * does. An id outside the lists gets false from every question and raises no error. A new function
 * therefore needs an entry in the full list and in each group that applies to it.
 */
#include "platform/core/runfile/FitnessCatalogue.h"

#include <algorithm>
#include <array>

namespace runfile::fitness {

namespace {

// N is deduced from the argument, so lists of different lengths share this one linear search.
template <std::size_t N>
bool In(const std::array<long, N>& ids, long id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Every fitness function, whatever its category.
constexpr std::array<long, 133> kAll = {kRelativeErrorWithSR, kRelativeErrorHits, kAbsoluteErrorWithSR, kAbsoluteErrorHits, kRSquare, kMSE, kRMSE, kMAE, kRSE, kRRSE, kRAE, kPositiveCorrel, kEnhancedMSE, kBoundedRSquare, kEnhancedMAE, kEnhancedRSE, kBoundedPositiveCorrel, kEnhancedRAE, kTrendsWithPunishment, kWeightedMSE, kWeightedRMSE, kWeightedMAE, kWeightedRSE, kWeightedRRSE, kWeightedRAE, kBoundedTrends, kQuantileMSE, kQuantileRMSE, kQuantileMAE, kQuantileRSE, kQuantileRRSE, kQuantileRAE, kRSE2, kRRSE2, kRAE2, kWeightedRSE2, kWeightedRRSE2, kWeightedRAE2, kEnhancedRSE2, kEnhancedRAE2, kTrendsR2WithPunishment, kBoundedTrendsR2, kRelativeHitsWithRMSE, kRelativeHitsWithRRSE, kRelativeHitsWithRRSE2, kAbsoluteHitsWithRMSE, kAbsoluteHitsWithRRSE, kAbsoluteHitsWithRRSE2, kUnsupervisedFeatures, kClassHitsWithPunishment, kClassSensitivitySpecificity, kClassPpvNpv, kClassPositiveCorrel, kClassEnhancedMSE, kClassEntropy, kClassEnhancedMAE, kClassEnhancedRSE, kClassPurity, kClassEnhancedRAE, kClassSSPN, kClassCostGainMatrix, kClassDualMargin, kClassMarginWithPenalty, kClassBoundedPositiveCorrel, kClassTripleMargin, kClassBoundedTripleMargin, kClassEnhancedTripleMargin, kClassBoundedEnhancedTripleMargin, kClassMSE, kClassRMSE, kClassMAE, kClassRSE, kClassRRSE, kClassRAE, kClassEntropyWithMSE, kClassPurityWithMSE, kClassMatthewsCorrel, kClassMatthewsCorrelWithMSE, kClassRocMeasure, kClassBoundedRoc, kClassRocWithMSE, kClassRankMeasure, kClassBoundedRank, kClassRankWithMSE, kClassPositiveCorrelWithMSE, kClassJaccardSimilarity, kClassRSE2, kClassRRSE2, kClassRAE2, kClassEnhancedRSE2, kClassEnhancedRAE2, kClassMaximumLikelihood, kClassLogisticRMSE, kClassFMeasure, kClassHingeLoss, kClassVariation, kClassUnsupervisedFeatures, kClassFalseBalance, kClassEnhancedFalseBalance, kClassRelativeFalseBalance, kClassEnhancedRelativeFalseBalance, kLogRegRSquare, kLogRegBoundedRSquare, kLogRegQuantileSpread, kLogRegBoundedQuantileSpread, kLogRegQuantileSpreadWithMSE, kLogRegSymmetricRoc, kLogRegBoundedSymmetricRoc, kLogRegMaximumLikelihood, kLogRegLogisticRMSE, kLogRegHingeLoss, kLogicHitsWithPunishment, kLogicCostGainMatrix, kLogicEntropy, kLogicPurity, kLogicEntropyWithMSE, kLogicPurityWithMSE, kLogicSensitivitySpecificity, kLogicPpvNpv, kLogicSSPN, kLogicPositiveCorrel, kLogicMatthewsCorrel, kLogicEnhancedMSE, kLogicEnhancedMAE, kLogicEnhancedRSE, kLogicEnhancedRAE, kLogicMatthewsCorrelWithMSE, kLogicPositiveCorrelWithMSE, kLogicJaccardSimilarity, kLogicEnhancedRSE2, kLogicEnhancedRAE2, kLogicFMeasure, kCustom};

// The size in each array type must match its entries. One entry too many does not compile, but a
// missing one is filled with 0, which is the valid id kRelativeErrorWithSR and would join the
// group silently.
constexpr std::array<long, 2> kCostGain = {kClassCostGainMatrix, kLogicCostGainMatrix};

// The "Bounded" functions; the unsupervised features of function finding keep
// their outputs within bounds too.
constexpr std::array<long, 13> kBounds = {kClassBoundedPositiveCorrel,
                                          kBoundedRSquare,
                                          kBoundedPositiveCorrel,
                                          kClassBoundedTripleMargin,
                                          kClassBoundedEnhancedTripleMargin,
                                          kLogRegBoundedRSquare,
                                          kLogRegBoundedQuantileSpread,
                                          kLogRegBoundedSymmetricRoc,
                                          kClassBoundedRoc,
                                          kClassBoundedRank,
                                          kBoundedTrends,
                                          kBoundedTrendsR2,
                                          kUnsupervisedFeatures};

// Six of these, 83 to 85 and 98 to 100, are also in kRelative and so take both the increment and
// the reference model; 80 to 82 take the increment alone.
constexpr std::array<long, 9> kIncrement = {kWeightedMSE, kWeightedRMSE, kWeightedMAE,   kWeightedRSE, kWeightedRRSE,
                                            kWeightedRAE, kWeightedRSE2, kWeightedRRSE2, kWeightedRAE2};

// The functions whose formula compares the model with the reference model
// (RefSse, RefSae and their weighted forms). The quantile measures compare
// their bins with the target average and take none.
constexpr std::array<long, 36> kRelative = {
    // function finding and time series: RSE, RRSE, RAE and their variants
    kRSE, kRRSE, kRAE, kRSE2, kRRSE2, kRAE2, kWeightedRSE, kWeightedRRSE, kWeightedRAE, kWeightedRSE2, kWeightedRRSE2,
    kWeightedRAE2, kEnhancedRSE, kEnhancedRAE, kEnhancedRSE2, kEnhancedRAE2,
    // hits with RRSE
    kRelativeHitsWithRRSE, kRelativeHitsWithRRSE2, kAbsoluteHitsWithRRSE, kAbsoluteHitsWithRRSE2,
    // classification and logistic regression
    kClassRSE, kClassRRSE, kClassRAE, kClassRSE2, kClassRRSE2, kClassRAE2, kClassEnhancedRSE, kClassEnhancedRAE,
    kClassEnhancedRSE2, kClassEnhancedRAE2,
    // logic synthesis
    kLogicEnhancedRSE, kLogicEnhancedRAE, kLogicEnhancedRSE2, kLogicEnhancedRAE2,
    // relative false balance and its enhanced form
    kClassRelativeFalseBalance, kClassEnhancedRelativeFalseBalance};

// Taking a reward does not make the maximum grow with the records: 1, 3, 11 and 34 are also in
// kMaxOfRecords, while the trends functions and the combined hits 116 to 121 are not.
constexpr std::array<long, 14> kReward = {kRelativeErrorHits,       kAbsoluteErrorHits,     kClassHitsWithPunishment,
                                          kLogicHitsWithPunishment, kTrendsWithPunishment,  kBoundedTrends,
                                          kTrendsR2WithPunishment,  kBoundedTrendsR2,       kRelativeHitsWithRMSE,
                                          kRelativeHitsWithRRSE,    kRelativeHitsWithRRSE2, kAbsoluteHitsWithRMSE,
                                          kAbsoluteHitsWithRRSE,    kAbsoluteHitsWithRRSE2};

// N x selection range, N x reward: the maximum counts the records.
constexpr std::array<long, 6> kMaxOfRecords = {kRelativeErrorWithSR,     kRelativeErrorHits,      kAbsoluteErrorWithSR,
                                               kAbsoluteErrorHits,       kClassHitsWithPunishment, kLogicHitsWithPunishment};

} // namespace

// MaxFollowsRecords asks this too, so an id added to kCostGain changes both answers.
bool UsesCostGainMatrix(long id) { return In(kCostGain, id); }
// The two unsupervised features functions differ here: 128 gives true, its classification
// counterpart 127 gives false.
bool UsesBounds(long id) { return In(kBounds, id); }
bool UsesIncrement(long id) { return In(kIncrement, id); }
// Of the combined hits 116 to 121 only four give true: 116 and 119 pair the hits with RMSE, which
// needs no reference model.
bool UsesRelativeSimpleModel(long id) { return In(kRelative, id); }
bool UsesReward(long id) { return In(kReward, id); }
// For example, 0 gives true through its own list although UsesReward(0) is false, 23 gives true
// through the cost/gain list, and 116 gives false although it takes a reward.
bool MaxFollowsRecords(long id) { return In(kMaxOfRecords, id) || UsesCostGainMatrix(id); }

// The full list holds each id from 0 to 132 once, 133 in all, so -1 and 133 are the nearest ids
// that give false.
bool IsKnown(long id) { return In(kAll, id); }

} // namespace runfile::fitness
