#pragma once
#include "interfaces/IRun.h"

#include <functional>
#include <vector>

namespace datapanel {

// What a deletion request ended with.
struct DeletionOutcome {
    // datalib::kSuccess, kFailed (nothing changed: stopped, nothing to delete,
    // a failure) or kConstantResponse (refused: the training response would
    // be left constant or single-class).
    long Result = 0;
    long Deleted = 0;
};

// How the long part of a deletion runs: given the work (which reports its
// share done and asks whether to go on) it answers the work's result. The
// window runs it off its thread behind a wait form.
using DeletionWork = std::function<long(const std::function<void(double)>&, const std::function<bool()>&)>;
using DeletionRunner = std::function<long(const DeletionWork&)>;

// Deletes records from the run (an ID given more than once deletes its
// record once) and re-normalises the data sets with the run's stored
// normalisation settings, all in one transaction on the run's working file:
// a stop, a refusal or a failure at any step leaves the file
// and the run's data exactly as they were. The work touches only the file,
// through a connection of its own, and runs through `runner`; afterwards, on
// the caller's thread, a successful deletion has the run read its data sets
// again, take their new sizes and be marked changed.
DeletionOutcome DeleteRecordsAndRenormalize(IRun& run, const std::vector<long>& recordIds,
                                            const DeletionRunner& runner);
// The same, the work run here and now with these callbacks.
DeletionOutcome DeleteRecordsAndRenormalize(IRun& run, const std::vector<long>& recordIds,
                                            const IRun::ProgressCallback& progress, const IRun::ContinueCallback& goOn);

// The message for a refused deletion, by the run's kind.
QString ConstantResponseMessage(long problemCategory);

} // namespace datapanel
