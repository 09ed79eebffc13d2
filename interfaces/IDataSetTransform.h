#pragma once
#include "interfaces/ISeriesWindows.h"

#include <QString>
#include <memory>
#include <vector>

// The missing values of a run's data: which text stood for a missing value
// in each variable, how many records had it, and the number that replaces
// it. Changes go to the run's working file as IDataSetEdit's do.
class IDataSetTransform {
public:
    // Replacement kinds.
    enum MappingType : long {
        kUserDefined = 0,
        kAverage = 1,
        kMedian = 2,
        kMidrange = 3,
        kMinimum = 4,
        kMaximum = 5,
        kMajorityClass = 6
    };
    // One representation of a missing value of a column.
    struct MissingEntry {
        long Count = 0;
        QString Representation;
        double Value = 0.0;
        long Type = kUserDefined;
    };

    virtual ~IDataSetTransform() = default;

    // Column numbers of the variables with missing values, in column order.
    virtual std::vector<int> MissingMappings() = 0;
    virtual std::vector<MissingEntry> MissingValues(int column) = 0;
    // The number of missing values of a column.
    virtual long MissingInfo(int column) = 0;
    // Records what replaces one representation; ApplyMissingMapping writes it
    // into the data. Raises for an unknown column or representation.
    virtual void SetMissingMapping(int column, const QString& representation, double value, long type) = 0;
    // Writes the replacements of a column into the records that miss it.
    virtual void ApplyMissingMapping(int column) = 0;

    // What replaces one representation of a column's missing values.
    struct MissingChange {
        int Column = 0;
        QString Representation;
        double Value = 0.0;
        long Type = kUserDefined;
    };
    // SetMissingMapping of each change, then ApplyMissingMapping of each
    // column changed, in two halves (IDataSetsWrite): the writing, in one
    // transaction with the data sets read back, kept whole or not at all,
    // away from the thread that owns the run; the run takes the data sets
    // on its own thread. Null when the run cannot split it (a data edit
    // open, or a file that holds changes other connections do not see yet).
    virtual std::unique_ptr<IDataSetsWrite> BeginMissingMappings(std::vector<MissingChange> changes)
    {
        (void)changes;
        return nullptr;
    }
};
