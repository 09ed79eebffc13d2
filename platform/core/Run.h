#pragma once
#include "interfaces/IDataSetEdit.h"
#include "interfaces/IDataSetTransform.h"
#include "interfaces/IRun.h"
#include "interfaces/IRunDatabase.h"
#include "interfaces/IRunPersist.h"
#include "interfaces/ISeriesWindows.h"
#include "platform/core/runfile/RunFileData.h"
#include "interfaces/IRunStatistics.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <cstdint>
#include <map>
#include <optional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace runfile {
class RunFileReader;
class SqliteDb;
struct StoredModel;
} // namespace runfile

namespace core {

class CoreDataSet;
class FunctionSet;
class ModelHistory;
class RunParameters;
class SqliteConnection;

// The run object: parameters, function set, model history and data sets read
// from a working run file of the current version, which the run keeps open
// while it lives. Created by class name "MRVN5Core.Run".
//
// Load reads everything or nothing: a failing load raises and leaves the run
// as it was. Save writes the whole run into the working file in one
// transaction; saving to another path also copies the written working file
// there atomically, and the run stays on its working file.
//
// A working copy made for the run (SetOwnedWorkingCopy) is deleted when the
// run is closed or destroyed; no other file ever is.
class Run final : public QObject,
                  public IRun,
                  public IRunPersist,
                  public IRunDatabase,
                  public IDataSetEdit,
                  public IDataSetTransform,
                  public ISeriesWindows,
                  public IRunStatistics {
    Q_OBJECT
    Q_PROPERTY(bool IsBusy READ IsBusy WRITE SetIsBusy)
    Q_PROPERTY(QString Path READ Path)
public:
    explicit Run(QObject* parent = nullptr);
    ~Run() override;

signals:
    // Its name or its unsaved-changes flag changed: what a window shows of
    // the run (its caption and mark) is to be shown again.
    void Retitled();

public:

    // IRun: identity
    QString Name() const override;
    QString Path() const override { return m_path; }
    // The run's working file and its open connection move together: when the
    // run is open, the connection is reopened on path first, and a path that
    // cannot be opened raises and leaves the run where it was.
    void SetPath(const QString& path) override;
    QString OriginalPath() const override { return m_originalPath; }
    void SetOriginalPath(const QString& path) override;
    QString HashCode() const override { return m_hashCode; }
    void SetHashCode(const QString& hashCode) override { m_hashCode = hashCode; }
    QString Version() const override { return m_version; }
    bool Changed() const override { return m_changed; }
    void SetChanged(bool changed) override;
    bool Converted() const override { return m_converted; }
    void SetConverted(bool converted) override { m_converted = converted; }
    QString Author() const override;
    void SetAuthor(const QString& author) override;
    QString Comments() const override;
    void SetComments(const QString& comments) override;
    bool IsBusy() const override { return m_busy; }
    void SetIsBusy(bool busy) override { m_busy = busy; }

    // IRun: settings
    IRunParameters* Parameters() override;
    long ProblemCategory() const override;
    long EngineKind() const override;
    long FitnessFunction() const override;
    void SetFitnessFunction(long id) override;
    long ThresholdType() const override;
    long GeneSize() const override;
    double MaxFitness(int dataSet) const override;
    bool AppendToHistory() const override;
    void SetAppendToHistory(bool value) override;
    bool AppendOptimizations() const override { return m_appendOptimizations; }
    void SetAppendOptimizations(bool value) override { m_appendOptimizations = value; }
    void SetLogisticSetting(long value) override;
    void SetClassificationSetting(long value) override;
    bool UsesCostGainMatrix(long fitnessId) const override;
    bool UsesBounds(long fitnessId) const override;
    bool UsesIncrement(long fitnessId) const override;
    bool UsesRelativeSimpleModel(long fitnessId) const override;
    bool UsesReward(long fitnessId) const override;
    bool ValidateSettings(QString& reason) const override;
    IFunctionSet* FunctionSet() override;
    bool UsesUdfs() const override;
    bool UsesDdfs() const override;

    // IRun: models
    IModelHistory* Models() override;
    bool HasModels() const override;

    // IRun: data
    std::shared_ptr<IDataSet> GetDataset(int code) override;
    bool HasDataSet(int code) const override;
    bool HasTestingSet() const override;
    long RecordCount() const override;
    long OriginalDataSetCount() const override;
    long OriginalTrainingRecords() const override;
    long OriginalTestingRecords() const override;
    void SaveDataSets() override;
    bool SaveStatistics() override;
    void ReloadDataSets() override;
    std::unique_ptr<IDataSetsRead> BeginReloadDataSets() override;
    // ISeriesWindows
    std::unique_ptr<IDataSetsWrite> BeginSeriesWindows(int embedding, int delay, int held) override;
    void NotifyDataSetsChanged() override;
    void DeleteValidationSet(const ProgressCallback& progress, const ContinueCallback& goOn) override;
    long DeleteRecords(const std::vector<long>& recordIds, const ProgressCallback& progress,
                       const ContinueCallback& goOn) override;
    void BeginDataEdit() override;
    void CommitDataEdit() override;
    void CancelDataEdit() override;
    void KeepDataEditInFile() override;
    void UndoDataEditInFile() override;

    // IRun: file
    Q_INVOKABLE void Reload() override;
    void ReloadModel(long modelId) override;
    void AfterSave() override;
    void OpenFile(const QString& path) override { OpenFile(path, {}); }
    // As OpenFile, asking `goOn` every few thousand steps of the reading,
    // from the thread that opens: a no ends it with errors::kCancelled and
    // the run stays as it was.
    void OpenFile(const QString& path, const work::ContinueCallback& goOn);
    ISqliteConnection* DataStore() override;

    // IRun: data preparation
    void LoadDataSet(int code) override;
    void RemoveDataSet(int code) override;
    QString GetColumnCategories(int column) override;
    void GetClassCounts(int column, int dataSet, double& minimum, double& maximum, double& average, double& median,
                        double& midrange) override;
    double GetColumnStatistic(int column, const QString& name) override;
    double GetDataSetStatistic(int dataSet, int column, const QString& name) override;

    // IRunStatistics
    ColumnFigures GetColumnFigures(int column) override;
    std::unique_ptr<IColumnFiguresRead> BeginColumnFigures(std::vector<int> columns) override;
    void ForgetStatistics() override;

    // IDataSetEdit: the categories and classes of the run's data
    std::vector<int> CategoryMaps() override;
    std::vector<Category> CategoryMap(int column) override;
    void SetCategoryValue(const QString& columnKey, const QString& representation, double value) override;
    bool IsCategorical(int column) override;
    bool ApplyMapping(QString& message) override;
    bool AcceptsResponseMapping(const std::vector<double>& mappings, QString& message) override;
    bool Commit() override;
    void Refresh() override;
    void MergeClasses(QString& lastSingledOut, double& positive, double& negative) override;
    QString PositiveClass() override;
    void SetPositiveClass(const QString& representation) override;
    double MajorityClass(int column) override;
    std::unique_ptr<IDataSetsWrite> BeginCategoryMappings(std::vector<CategoryChange> changes) override;

    // IDataSetTransform: the missing values of the run's data
    std::vector<int> MissingMappings() override;
    std::vector<MissingEntry> MissingValues(int column) override;
    long MissingInfo(int column) override;
    void SetMissingMapping(int column, const QString& representation, double value, long type) override;
    void ApplyMissingMapping(int column) override;
    std::unique_ptr<IDataSetsWrite> BeginMissingMappings(std::vector<MissingChange> changes) override;

    // IRunPersist
    bool Save(const QString& path, long kind) override;
    void Load(const QString& path, bool keepOpen, bool& success) override;
    // Load watched from outside, on any thread: goOn is asked many times a
    // second while the file is checked and read (false stops the load with
    // errors::kCancelled, the run as it was), progress is told the share
    // read.
    struct LoadWatch {
        std::function<bool()> GoOn;
        std::function<void(double)> Progress;
    };
    void Load(const QString& path, const LoadWatch& watch);
    // The parameters, the function set and the models are written through a
    // connection of the write's own; a save inside an open data edit, one
    // with changed data and one that would write nothing are not split.
    std::unique_ptr<IRunSaveWrite> BeginSave(long kind) override;
    std::unique_ptr<IRunSaveWrite> BeginSaveReadingOutputsLater(long kind) override;
    void OfferOutputsToWrite(std::vector<std::vector<double>> outputs) override;
    void BeginDataTablesChange() override;
    void EndDataTablesChange() override;

    // IRunDatabase
    void Open(ISqliteConnection* connection, const QString& path) override;
    void Close(long flags = 0) override;
    bool IsOpen() const override;
    ISqliteConnection* Connection() override;

    // A change of the working file made away from the run's thread, in the
    // two halves of IDataSetsWrite: Write opens a connection of its own on
    // the file, runs Change inside one transaction with the question of the
    // write (asked from inside SQLite too: a no interrupts the statement
    // under way), reads back what Read names through the same connection,
    // and commits; a no or a failure anywhere before the commit rolls the
    // change back and leaves the file as it was. Committed then runs on the
    // same connection (a no there cuts it short; the change stays). Adopt, on
    // the run's thread, makes what was read current (Models: parameters,
    // function set and models; Everything: those and the data sets, as Reload
    // reads them) and marks the run changed; it raises what Change raised. Null when the run cannot
    // hand its file to another connection now (read-only, a data edit open,
    // data changed in memory only, a transaction of its own under way).
    enum class Reread {
        Nothing,
        DataSets,
        Models,
        Everything
    };
    struct FileChange {
        std::function<void(runfile::SqliteDb&, const std::function<bool()>& goOn)> Change;
        Reread Read = Reread::Nothing;
        std::function<void(runfile::SqliteDb&, const std::function<bool()>& goOn)> Committed;
    };
    std::unique_ptr<IDataSetsWrite> BeginFileChange(FileChange change);

    // The working copy this run owns and deletes when it is closed.
    void SetOwnedWorkingCopy(const QString& path) { m_ownedWorkingCopy = path; }
    QString OwnedWorkingCopy() const { return m_ownedWorkingCopy; }
    // Lets go of the file and deletes the owned working copy.
    void CloseRun();
    // Saves that wrote nothing because the file already held the same rows.
    long SkippedWrites() const { return m_skippedWrites; }
    // Called on the thread of the rollback of a stopped write before it
    // begins (tests hold the rollback there).
    static std::function<void()>& RollbackProbe();
    // The rows whose records one statement of a mapping of missing values
    // or of categories written off the run's thread changes (tests set a
    // few).
    static std::atomic<std::int64_t>& MappingStretch();

private:
    class BackgroundSave;
    class DataSetsRead;
    class SeriesWindowsWrite;
    class MappingsWrite;
    // The missing-value members on a connection (the run's own, or a
    // writing's of its own).
    static std::vector<MissingEntry> MissingEntriesOf(runfile::SqliteDb& db, int column);
    static void RecordMissingMapping(runfile::SqliteDb& db, int column, const QString& representation, double value,
                                     long type);
    // False when the column has no missing values to replace.
    static bool WriteMissingMapping(runfile::SqliteDb& db, int column);
    // The replacement written into the records of `column` that miss a
    // value, `entries` its recorded replacements (not empty).
    static double ReplacementOf(runfile::SqliteDb& db, int column, const std::vector<MissingEntry>& entries);
    // Writes the replacements of `columns` into the records that miss them
    // inside the open transaction of `db`, a stretch of rows per statement
    // (MappingStretch), `goOn` asked after each statement and `progress`
    // told the share of the stretches written; false at a no, what was
    // written left in the transaction.
    static bool WriteMissingMappings(runfile::SqliteDb& db, const std::vector<int>& columns,
                                     const std::function<bool()>& goOn,
                                     const std::function<void(double)>& progress);
    // Gives the categories of `changes` their numbers and writes the new
    // numbers into the records inside the open transaction of `db`, a
    // stretch of rows per statement (MappingStretch): `recorded` called and
    // `goOn` asked once the numbers are recorded, `goOn` asked after each
    // statement and `progress` told the share written; false at a no, what
    // was written left in the transaction. Raises for an unknown column or
    // category, or a number that is not finite.
    static bool WriteCategoryMappings(runfile::SqliteDb& db, const std::vector<CategoryChange>& changes,
                                      const std::function<void()>& recorded, const std::function<bool()>& goOn,
                                      const std::function<void(double)>& progress);
    class FileChangeWrite;
    struct WriteGate;
    struct RollbackGate;
    // Waits until a save's write under way, and the rollbacks of the writes
    // stopped before, have ended.
    void SettleWrite();
    void FinishSave(BackgroundSave& save);
    // Finishes the save begun before whose write has ended without a fault
    // while its caller still waits to finish it (a save begun from inside
    // the event loop of another's): what it wrote counts as the file's.
    void FinishEndedSave();
    // BeginSave; with outputsLater the write reads the outputs it puts into
    // the file from the models itself.
    std::unique_ptr<IRunSaveWrite> BeginSaveOf(bool outputsLater);
    struct Content;
    // progress is told the share read, 1 once everything is read and before
    // any of it is taken; it may raise to take nothing.
    void LoadFrom(runfile::SqliteDb& db, bool readOnly, const std::function<void(double)>& progress = {});
    // What LoadFrom reads and checks, on any thread: nothing of the run.
    // Without `dataSets` the content holds no records and is not checked for them.
    static std::unique_ptr<Content> ReadContent(runfile::SqliteDb& db,
                                                const std::function<void(double)>& progress = {},
                                                bool dataSets = true);
    // Refuses content whose numbers do not describe what it holds.
    static void CheckContent(const Content& content);
    void Adopt(std::unique_ptr<Content> content);
    // Reads the data sets of a run file into content; a no of goOn ends the
    // read with MrvnError kReadStopped.
    // `rowsRead` and `rowsTaken` hear of the records read, and of the memory
    // taken for them first, as the reading goes (RunFileReader::ReadData).
    static void ReadDataSets(runfile::RunFileReader& reader, Content& content,
                             const std::function<void(double)>& progress = {},
                             const work::ContinueCallback& goOn = {},
                             const std::function<void(std::int64_t)>& rowsRead = {},
                             const std::function<void(std::int64_t)>& rowsTaken = {});
    // The data sets of a loaded content, made on any thread: they touch
    // nothing of the run until taken.
    struct DataSets {
        std::shared_ptr<CoreDataSet> Training, Validation, TestingSeries;
    };
    static DataSets MakeDataSets(Content& content);
    // Makes data sets current (on the run's thread: pointers swapped only).
    void TakeDataSets(DataSets sets);
    // Makes the data sets of a loaded content current.
    void AdoptDataSets(Content& content);
    void WriteAll(runfile::SqliteDb& db);
    // Drops the stale-statistics marks of models no longer in the history.
    void PruneStaleMarks();
    // Whether a data set holds changes not in the file yet.
    bool DataChanged() const;
    // Whether the file still holds exactly what the last standalone write
    // left there, whose digest was `content`.
    // The file is as this run's last standalone write left it.
    bool FileUntouched(runfile::SqliteDb& db) const;
    bool FileHolds(const QByteArray& content, runfile::SqliteDb& db) const;
    // The models of `stored` whose outputs the file holds as they are (by
    // the digests of ResultDigests): a write leaves their rows.
    std::set<std::int64_t> KeptResults(const std::vector<runfile::StoredModel>& stored,
                                       const std::vector<QByteArray>& results, runfile::SqliteDb& db) const;
    void RememberWrite(const QByteArray& content, std::map<std::int64_t, QByteArray> results, runfile::SqliteDb& db);
    bool IsWorkingCopy() const { return !m_ownedWorkingCopy.isEmpty() && m_path == m_ownedWorkingCopy; }
    runfile::SqliteDb& Db();
    // The working file as another connection sees what the run's own sees:
    // empty for a file not on disk or while a write is under way in the
    // run's connection.
    std::string FileOthersSee();
    // The working file for another connection to write: empty for a file
    // not on disk or while the run's connection holds a transaction.
    std::string FileOthersMayWrite();
    // Ends the open data edit in the file: its transaction committed
    // (`keep`) or rolled back. False when no edit is open.
    bool EndDataEditInFile(bool keep);
    void BindModel(class Model& model);
    double ParamDouble(const char* key, double fallback) const;
    long ParamLong(const char* key, long fallback) const;

    SqliteConnection* m_connection;
    std::unique_ptr<RunParameters> m_parameters;
    std::unique_ptr<core::FunctionSet> m_functions;
    std::unique_ptr<ModelHistory> m_models;
    std::shared_ptr<CoreDataSet> m_training;
    std::shared_ptr<CoreDataSet> m_validation;
    std::shared_ptr<CoreDataSet> m_testingSeries;
    QString m_path;
    QString m_originalPath;
    QString m_ownedWorkingCopy;
    QString m_hashCode;
    QString m_version;
    QString m_templateName;
    bool m_changed = false;
    bool m_converted = false;
    bool m_busy = false;
    bool m_appendOptimizations = false;
    bool m_readOnly = false;
    bool m_inDataEdit = false;
    // The open data edit had the data sets read again (or dropped one): its
    // rollback leaves them telling what the file no longer holds.
    bool m_editReadSets = false;
    // Whether the run had changes to keep when the open data edit began.
    bool m_changedBeforeEdit = false;
    // Per column changed in the open data edit: the number each category
    // stood for when its first change was made (the records are told apart
    // by it).
    std::map<int, std::map<QString, double>> m_categorySnapshots;
    // What the last standalone write left in the file, and the file's state
    // right after it (another connection's commit moves DataVersion, one of
    // this connection moves TotalChanges, a reopening moves OpenId).
    struct LastWrite {
        QByteArray Content;
        std::map<std::int64_t, QByteArray> Results; // each model's outputs by model id (ResultDigests)
        std::uint64_t OpenId = 0;
        std::int64_t TotalChanges = 0;
        std::int64_t DataVersion = 0;
    };
    LastWrite m_lastWrite;
    // The outputs' digests of the last write, held across a change of the
    // data tables only (BeginDataTablesChange).
    std::optional<std::map<std::int64_t, QByteArray>> m_resultsAcrossDataChange;
    long m_skippedWrites = 0;
    // The write of a save begun with BeginSave (and the save, until it is
    // finished or dropped), until Finish.
    std::shared_ptr<WriteGate> m_pendingWrite;
    // Copies of outputs offered for the next save (OfferOutputsToWrite).
    std::vector<std::vector<double>> m_offeredOutputs;
    // The rollbacks of stopped writes that end on threads of their own.
    std::shared_ptr<RollbackGate> m_rollbacks;
};

} // namespace core
