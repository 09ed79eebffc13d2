#pragma once
#include "interfaces/WorkProgress.h"

#include <memory>
#include <vector>

// The figures of a column's values the data-preparation dialogs show.
struct ColumnFigures {
    double Minimum = 0.0;
    double Maximum = 0.0;
    double Average = 0.0;
    double Median = 0.0;
    double Midrange = 0.0;
};

// Working out the column figures of some columns
// (IRunStatistics::GetColumnFigures) in two halves, the slow one away from
// the thread that owns the run. See IRunStatistics::BeginColumnFigures.
class IColumnFiguresRead {
public:
    virtual ~IColumnFiguresRead() = default;
    // Reads the columns' values and works their figures out, once, on any
    // thread: the file through a connection of its own, the training set as
    // it was when the reading was begun; touches nothing of the run. Tells
    // the share done; false when goOn answered false (nothing is kept then).
    // Never raises: a failure is kept for Figures.
    virtual bool Read(const work::ProgressCallback& progress, const work::ContinueCallback& goOn) = 0;
    // Once Read has returned true: the figures of the columns asked for, in
    // their order. Raises what the reading failed with.
    virtual std::vector<ColumnFigures> Figures() = 0;
};

// The statistics of a run's data beyond IRun's: a column's figures at once
// and off the run's thread, and the statistics stored with the run. The
// run implements it beside IRun (reached by dynamic_cast, as IDataSetEdit).
class IRunStatistics {
public:
    virtual ~IRunStatistics() = default;
    // The five figures of IRun::GetColumnStatistic of a column, from one
    // reading of its values.
    virtual ColumnFigures GetColumnFigures(int column) = 0;
    // GetColumnFigures of some columns in two halves (IColumnFiguresRead),
    // for a caller that works them out off the window's thread; null when
    // the run works them out in one go only (its file holds changes other
    // connections do not see yet).
    virtual std::unique_ptr<IColumnFiguresRead> BeginColumnFigures(std::vector<int> columns) = 0;
    // The statistics stored with the run (IRun::SaveStatistics) no longer
    // describe its data sets: they are dropped, and worked out from the data
    // sets when asked for.
    virtual void ForgetStatistics() = 0;
};
