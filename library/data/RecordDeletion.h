#pragma once
#include "interfaces/IRun.h"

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

// Deletes records from the run and re-normalises the data sets with the
// run's stored normalisation settings, all in one transaction on the run's
// working copy: a stop, a refusal or a failure at any step leaves the file
// and the run's data exactly as they were. On success the run is marked
// changed and its data sets are reloaded.
DeletionOutcome DeleteRecordsAndRenormalize(IRun& run, const std::vector<long>& recordIds,
                                            const IRun::ProgressCallback& progress, const IRun::ContinueCallback& goOn);

// The message for a refused deletion, by the run's kind.
QString ConstantResponseMessage(long problemCategory);

} // namespace datapanel
