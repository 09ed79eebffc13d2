#pragma once
#include "platform/core/runfile/RunFileData.h"

#include <vector>

// The working statistics a run file keeps for sensitivity, specificity and
// the positive and negative predictive values (working-statistic codes 7 to
// 10) are percentages (96.84), as every reader of run files takes them; the
// engine computes these four as fractions of one. Files written by earlier
// versions of this program kept the fractions: they carry no
// runfile::keys::kRatesInPercent, which files written now always carry.
namespace runfile {

inline constexpr long kFirstRateStatistic = 7, kLastRateStatistic = 10;

bool IsRateStatistic(long code);

// The stored value of a rate the engine gave as a fraction: a percentage;
// negative values (the marks of rates that are not defined) as they are.
double RateAsStored(double fraction);

// Brings what a run file held to percentages, when it was written without
// the mark: when the working statistic is a rate and no model's value of it
// exceeds 1 (a file that holds percentages, written elsewhere, keeps them),
// every model's values that are not marks are multiplied by 100. The mark
// is added in either case, so the file says so once it is saved. Answers
// whether values were changed.
bool SettleRateWorkStats(std::vector<ParamEntry>& parameters, std::vector<StoredModel>& models);

} // namespace runfile
