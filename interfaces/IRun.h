#pragma once
#include "interfaces/WorkProgress.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class IDataSet;
class IFunctionSet;
class IModelHistory;
class IRunParameters;
class ISqliteConnection;

// Reading a run's data sets again in two halves, the slow one away from the
// thread that owns the run. See IRun::BeginReloadDataSets.
class IDataSetsRead {
public:
    virtual ~IDataSetsRead() = default;
    // Reads the data sets from the run's working file, once, on any thread,
    // through a connection of its own; touches nothing of the run. Never
    // raises: a failure is kept for Adopt.
    virtual void Read() = 0;
    // Read, asking goOn (on the reading's threads) as it goes: a no ends the
    // read, and Adopt then raises MrvnError 18 (a stop) with the run's data
    // sets as they were. A read that cannot stop just reads.
    virtual void ReadUnlessStopped(const work::ContinueCallback& goOn)
    {
        (void)goOn;
        Read();
    }
    // ReadUnlessStopped telling the share of the reading done (0 to 1) as it
    // goes, from the reading's threads, one call at a time. A read that
    // cannot tell it tells only its end.
    virtual void ReadTellingShare(const work::ProgressCallback& progress, const work::ContinueCallback& goOn)
    {
        ReadUnlessStopped(goOn);
        work::Report(progress, 1.0, 1.0);
    }
    // On the run's own thread once Read has returned: the run takes the data
    // sets read, as ReloadDataSets does. Raises what the reading failed
    // with; the run then keeps the data sets it had.
    virtual void Adopt() = 0;
};

// A run: one modelling problem held in one run file. The run works on a
// working copy (Path) of the user's file (OriginalPath), which it keeps open.
// Failures raise MrvnError.
class IRun {
public:
    // Data-set codes of GetDataset.
    enum DataSetCode {
        kTraining = 1,
        kValidation = 2,
        kTestingSeries = 5
    };
    // Callbacks of long data edits, as all long work reports: the share
    // done and "go on?".
    using ProgressCallback = work::ProgressCallback;
    using ContinueCallback = work::ContinueCallback;
    // DeleteRecords answer when the response would become constant.
    static constexpr long kDeleteRefused = -125;

    virtual ~IRun() = default;

    // Identity ---------------------------------------------------------
    virtual QString Name() const = 0;
    virtual QString Path() const = 0;
    virtual void SetPath(const QString& path) = 0;
    virtual QString OriginalPath() const = 0;
    virtual void SetOriginalPath(const QString& path) = 0;
    virtual QString HashCode() const = 0;
    virtual void SetHashCode(const QString& hashCode) = 0;
    // File-format version, "5.0".
    virtual QString Version() const = 0;
    virtual bool Changed() const = 0;
    virtual void SetChanged(bool changed) = 0;
    virtual bool Converted() const = 0;
    virtual void SetConverted(bool converted) = 0;
    virtual QString Author() const = 0;
    virtual void SetAuthor(const QString& author) = 0;
    virtual QString Comments() const = 0;
    virtual void SetComments(const QString& comments) = 0;
    virtual bool IsBusy() const = 0;
    virtual void SetIsBusy(bool busy) = 0;

    // Settings ---------------------------------------------------------
    virtual IRunParameters* Parameters() = 0;
    virtual long ProblemCategory() const = 0;
    // 0-3; 2 and 3 use random numerical constants (run parameter set_ncs#NCuse).
    virtual long EngineKind() const = 0;
    virtual long FitnessFunction() const = 0;
    virtual void SetFitnessFunction(long id) = 0;
    virtual long ThresholdType() const = 0;
    virtual long GeneSize() const = 0;
    virtual double MaxFitness(int dataSet) const = 0;
    virtual bool AppendToHistory() const = 0;
    virtual void SetAppendToHistory(bool value) = 0;
    virtual bool AppendOptimizations() const = 0;
    virtual void SetAppendOptimizations(bool value) = 0;
    // Switch the run to logistic regression / classification settings.
    virtual void SetLogisticSetting(long value) = 0;
    virtual void SetClassificationSetting(long value) = 0;
    // Which fitness functions take which parameter groups.
    virtual bool UsesCostGainMatrix(long fitnessId) const = 0;
    virtual bool UsesBounds(long fitnessId) const = 0;
    virtual bool UsesIncrement(long fitnessId) const = 0;
    virtual bool UsesRelativeSimpleModel(long fitnessId) const = 0;
    virtual bool UsesReward(long fitnessId) const = 0;
    virtual bool ValidateSettings(QString& reason) const = 0;
    virtual IFunctionSet* FunctionSet() = 0;
    virtual bool UsesUdfs() const = 0;
    virtual bool UsesDdfs() const = 0;

    // Models -----------------------------------------------------------
    virtual IModelHistory* Models() = 0;
    virtual bool HasModels() const = 0;

    // Data -------------------------------------------------------------
    // 1 training, 2 validation, 5 the testing series; null when absent.
    virtual std::shared_ptr<IDataSet> GetDataset(int code) = 0;
    virtual bool HasDataSet(int code) const = 0;
    virtual bool HasTestingSet() const = 0;
    // Highest record id (training plus validation records).
    virtual long RecordCount() const = 0;
    virtual long OriginalDataSetCount() const = 0;
    virtual long OriginalTrainingRecords() const = 0;
    virtual long OriginalTestingRecords() const = 0;
    virtual void SaveDataSets() = 0;
    virtual bool SaveStatistics() = 0;
    virtual void ReloadDataSets() = 0;
    // ReloadDataSets in two halves (IDataSetsRead), for a caller that reads
    // off the window's thread; null when the run reads them in one go only
    // (its file holds changes other connections do not see yet).
    virtual std::unique_ptr<IDataSetsRead> BeginReloadDataSets() { return nullptr; }
    virtual void NotifyDataSetsChanged() = 0;
    virtual void DeleteValidationSet(const ProgressCallback& progress, const ContinueCallback& goOn) = 0;
    // Record ids from 1; duplicates are ignored. Returns the number of
    // records deleted, or kDeleteRefused.
    virtual long DeleteRecords(const std::vector<long>& recordIds, const ProgressCallback& progress,
                               const ContinueCallback& goOn) = 0;
    // Data edits run in one transaction on the working file.
    virtual void BeginDataEdit() = 0;
    virtual void CommitDataEdit() = 0;
    virtual void CancelDataEdit() = 0;
    // The ends of a data edit that wrote the file alone, never the data sets
    // the run holds (the mapping dialogs' edits). KeepDataEditInFile commits
    // without reading the data sets again: the caller has them read (off the
    // window's thread: WaitHelpers::ReloadDataSetsOffWindow).
    // UndoDataEditInFile rolls back, and the run keeps the data sets it
    // holds (unless the edit had them read meanwhile) and its changed mark
    // as it was when the edit began. By default they are the ends above.
    virtual void KeepDataEditInFile() { CommitDataEdit(); }
    virtual void UndoDataEditInFile() { CancelDataEdit(); }

    // File -------------------------------------------------------------
    // Reads the run again from its working file.
    virtual void Reload() = 0;
    virtual void ReloadModel(long modelId) = 0;
    virtual void AfterSave() = 0;
    // Opens another run file read-only into this (new) run object, for
    // imports. Raises 42000 for a file of an older version and -2147221248
    // for an old database of version 3.0 or earlier.
    virtual void OpenFile(const QString& path) = 0;

    // Data preparation ------------------------------------------------
    // Reads one data set again from the working file (1 training, 2
    // validation; a validation table that is gone leaves the run without
    // one); RemoveDataSet drops the validation set from the run and its file.
    virtual void LoadDataSet(int code)
    {
        (void)code;
        ReloadDataSets();
    }
    virtual void RemoveDataSet(int code) { (void)code; }
    // The representation of the response's positive class for the response
    // column; empty for other columns.
    virtual QString GetColumnCategories(int column)
    {
        (void)column;
        return {};
    }
    // Minimum, maximum, average, median and midrange of a column of a data
    // set (1 training, 2 validation).
    virtual void GetClassCounts(int column, int dataSet, double& minimum, double& maximum, double& average,
                                double& median, double& midrange)
    {
        (void)column;
        (void)dataSet;
        minimum = maximum = average = median = midrange = 0.0;
    }
    // "Average", "Median", "MidRange", "Minimum" or "Maximum" of a column's
    // values as they were brought in, without the missing ones.
    virtual double GetColumnStatistic(int column, const QString& name)
    {
        (void)column;
        (void)name;
        return 0.0;
    }
    // "Centroid", "Medoid", "Minimum", "Maximum" or "StandardDeviation" of a
    // column of a data set, as stored with the run's statistics.
    virtual double GetDataSetStatistic(int dataSet, int column, const QString& name)
    {
        (void)dataSet;
        (void)column;
        (void)name;
        return 0.0;
    }
    // Data panel: the connection to the working file --------------------
    // The open connection to the working file (the store the raw data
    // tables and the data library read and write); null when none is open.
    virtual ISqliteConnection* DataStore() { return nullptr; }
};
