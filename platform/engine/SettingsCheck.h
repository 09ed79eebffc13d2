#pragma once
#include <string>

#include "platform/core/runfile/keys/General.h"
#include "platform/core/runfile/keys/Operators.h"
#include "platform/engine/Problem.h"

namespace engine {

// A setting whose value sizes the engine's memory, with the limits the
// settings panel keeps it within.
struct SettingLimit {
    const char* Key;   // section#key of the run parameters (runfile::keys)
    const char* Label; // the name the settings panel shows
    long Min;
    long Max;
};

inline constexpr SettingLimit kGenesLimit{runfile::keys::kGenes, "Number of Genes", 1, 65};
inline constexpr SettingLimit kHeadLimit{runfile::keys::kHead, "Head Size", 1, 257};
inline constexpr SettingLimit kPopulationLimit{runfile::keys::kChromosomes, "Number of Chromosomes", 1, 4097};
inline constexpr SettingLimit kConstantsLimit{runfile::keys::kNCnumconsts, "Constants per Gene", 1, 101};
// The largest weight of one function.
inline constexpr long kMaxFunctionWeight = 1024;
// Index ranges of user functions: dynamic UDFs from 1000, static UDFs from 2000.
inline constexpr int kFirstDdfIndex = 1000;
inline constexpr int kFirstUdfIndex = 2000;
inline constexpr int kLastUdfIndex = 2999;

// The message for a value outside its limit, naming the setting.
std::string OutOfLimitMessage(const SettingLimit& limit, double value);

// Why the engine cannot run the problem: a setting outside its limit, a
// function it does not know, data sets of different shapes, more than two
// classes in a class problem. Empty when it can; the engine then answers
// result::kBadSettings.
std::string CheckProblem(const Problem& problem);

// The reason for the last refused start on this thread (a bad setting or a
// run file that cannot be read); empty after a start that was not refused.
const std::string& LastResultMessage();
void SetLastResultMessage(std::string message);

} // namespace engine
