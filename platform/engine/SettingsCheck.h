#pragma once
#include <string>
#include <vector>

#include "platform/core/runfile/RunFileData.h"
#include "platform/core/runfile/SettingLimits.h"
#include "platform/engine/Problem.h"

namespace engine {

// The settings that size the engine's memory, with the limits the settings
// panel keeps them within: the table the check before a run uses too.
using runfile::limits::kConstantsLimit;
using runfile::limits::kGenesLimit;
using runfile::limits::kHeadLimit;
using runfile::limits::kPopulationLimit;
using runfile::limits::SettingLimit;
// The largest weight of one function.
inline constexpr long kMaxFunctionWeight = 1024;
// Index ranges of user functions: dynamic UDFs from 1000, static UDFs from 2000.
inline constexpr int kFirstDdfIndex = 1000;
inline constexpr int kFirstUdfIndex = 2000;
inline constexpr int kLastUdfIndex = 2999;

// The message for a value outside its limit, naming the setting.
using runfile::limits::OutOfLimitMessage;

// Why the engine cannot run the problem: a setting outside its limit (the
// check before a run applies the same, runfile::limits), a function it does
// not know, data sets of different shapes, more than two
// classes in a class problem. Empty when it can; the engine then answers
// result::kBadSettings.
std::string CheckProblem(const Problem& problem);

// Why the engine refuses the selected rows of a run's function set: an
// index, weight or arity outside its range, a function it does not know or
// of another arity, an index selected twice. Empty when it takes them. The
// engine applies it to the rows it reads from the run file, the check before
// a run to the run's function set: one check, one message.
std::string CheckFunctionRows(const std::vector<runfile::FunctionRow>& rows);
// The entry the engine makes of a selected row the check took.
FunctionSetEntry EntryOfRow(const runfile::FunctionRow& row);

// The reason for the last refused start on this thread (a bad setting or a
// run file that cannot be read); empty after a start that was not refused.
const std::string& LastResultMessage();
void SetLastResultMessage(std::string message);

} // namespace engine
