#include "platform/core/runfile/FitnessCatalogue.h"

#include <algorithm>
#include <array>

namespace runfile::fitness {

namespace {

template <std::size_t N>
bool In(const std::array<long, N>& ids, long id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

constexpr std::array<long, 2> kCostGain = {23, 35};

// Bounded R-square, Bounded Positive Correl, Bounded Triple Margin, Bounded
// Enhanced Triple Margin, Bounded Quantile Spread, Bounded Symmetric ROC,
// Bounded ROC, Bounded Rank, Bounded Trends, Bounded Trends R2; the
// unsupervised features of function finding keep their outputs within bounds.
constexpr std::array<long, 13> kBounds = {27, 29, 32, 50, 52, 60, 62, 70, 72, 75, 86, 104, 128};

constexpr std::array<long, 9> kIncrement = {80, 81, 82, 83, 84, 85, 98, 99, 100};

// The functions whose formula compares the model with the reference model
// (RefSse, RefSae and their weighted forms). The quantile measures compare
// their bins with the target average and take none.
constexpr std::array<long, 36> kRelative = {
    // function finding and time series: RSE, RRSE, RAE and their variants
    8, 9, 10, 95, 96, 97, 83, 84, 85, 98, 99, 100, 31, 33, 101, 102,
    // hits with RRSE
    117, 118, 120, 121,
    // classification and logistic regression
    56, 57, 58, 105, 106, 107, 19, 21, 108, 109,
    // logic synthesis
    47, 48, 110, 111,
    // relative false balance and its enhanced form
    131, 132};

constexpr std::array<long, 14> kReward = {1, 3, 11, 34, 79, 86, 103, 104, 116, 117, 118, 119, 120, 121};

} // namespace

bool UsesCostGainMatrix(long id) { return In(kCostGain, id); }
bool UsesBounds(long id) { return In(kBounds, id); }
bool UsesIncrement(long id) { return In(kIncrement, id); }
bool UsesRelativeSimpleModel(long id) { return In(kRelative, id); }
bool UsesReward(long id) { return In(kReward, id); }

} // namespace runfile::fitness
