#pragma once
#include "interfaces/WorkProgress.h"

#include <memory>

// Writing a run's data sets anew in two halves, the slow one away from the
// thread that owns the run. See ISeriesWindows::BeginSeriesWindows.
class IDataSetsWrite {
public:
    virtual ~IDataSetsWrite() = default;
    // Writes the new data sets into the run's working file in one
    // transaction and reads them back, once, on any thread, through a
    // connection of its own; touches nothing of the run. `progress` is told
    // the share done; a "no" from `goOn` undoes the writing (the file as it
    // was) and answers false. Never raises: a failure answers false and is
    // kept for Adopt.
    virtual bool Write(const work::ProgressCallback& progress, const work::ContinueCallback& goOn) = 0;
    // On the run's own thread once Write answered true: the run takes the
    // data sets written. Raises what the writing failed with; the run then
    // keeps the data sets it had.
    virtual void Adopt() = 0;
};

// A run that can form the records of its time series anew away from the
// window's thread (the run object of the core; found by dynamic_cast).
class ISeriesWindows {
public:
    virtual ~ISeriesWindows() = default;
    // The training records formed anew from the series with windows of
    // `embedding` values `delay` apart, the last `held` values held back for
    // testing predictions, as the training set's FormatDataAs and the run's
    // SaveDataSets form and write them, in two halves; null when the run
    // cannot split it (no series, a window that leaves no record, a data
    // edit open, or a file that holds changes other connections do not see
    // yet).
    virtual std::unique_ptr<IDataSetsWrite> BeginSeriesWindows(int embedding, int delay, int held) = 0;
};
