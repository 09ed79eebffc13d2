#pragma once

#include "interfaces/WorkProgress.h"

// What every operation of the data library shares: its result codes and the
// callbacks through which a caller follows its progress and stops it.
//
// Each operation works on a run's working file in one transaction: when it
// refuses or is stopped, the file is exactly as it was before the call.
namespace datalib {

// The operation did its work and committed it.
inline constexpr long kSuccess = 1;
// Nothing was changed: the operation failed or was stopped.
inline constexpr long kFailed = 0;
// Nothing was changed: the training data would be left with a constant
// response (or a single class).
inline constexpr long kConstantResponse = -125;

// Fraction done, 0 to 1.
using ProgressCallback = work::ProgressCallback;
// Asked between steps; false stops the operation and rolls it back.
using ContinueCallback = work::ContinueCallback;

// The message a caller shows for a result code.
const char* ResultText(long result);

// An operation drops the tables it replaced once its work is committed; a
// stop heard meanwhile ends it at once, and the drop goes on without it
// (holding the file's write lock while it runs). Waits until every such drop
// is done: whatever reads the data sets again, or writes the file, after an
// operation calls this first. The operations call it themselves.
void SettleWorkFiles();

} // namespace datalib
