#pragma once
#include "library/datasel/DataSources.h"
#include "library/scoring/ScoringJob.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>
#include <thread>

class IRun;

namespace scoring {

// Events the scoring panel raises to its host (the run document).
namespace scoringevent {
inline constexpr int kBeforeScoringStarts = 1; // argument 0: cancel (Boolean), set by the host
inline constexpr int kFinishedScoring = 2;
} // namespace scoringevent

// The source tabs.
namespace sourcetab {
inline constexpr int kDatabases = 0, kTextFiles = 1;
} // namespace sourcetab

// Configuration keys the panel reads.
namespace config {
inline constexpr const char* kGridMaxRows = "Scoring.Grid.MaxRows";
inline constexpr const char* kGridMaxColumns = "Scoring.Grid.MaxColumns";
inline constexpr const char* kRecordTimeLimit = "Scoring.RecordTimeLimitMs";
inline constexpr int kDefaultMaxRows = 100;
inline constexpr int kDefaultMaxColumns = 50;
} // namespace config

// What the panel's user interface does for the presenter.
class IScoringView {
public:
    virtual ~IScoringView() = default;
    virtual void PromptInfo(const QString& message) = 0;
    virtual bool PromptQuestion(const QString& message) = 0;
    virtual void Raise(int event, QVariantList& arguments) = 0;
    // The presenter's state changed: show it.
    virtual void StateChanged() = 0;
    // Puts the focus on a control ("cmdFileOutput", "cmbContent", "cmbSepOut").
    virtual void Focus(const QString&) {}
};

// The scoring panel without its widgets: the choices of source and output,
// the checks before a run, the run itself on a thread of its own, its
// progress and preview, and the settings kept in the run and for the user.
class ScoringPresenter final {
public:
    explicit ScoringPresenter(IScoringView& view);
    ~ScoringPresenter();

    // Initialisation for a run: output types by category, lists, settings.
    void Init(const std::shared_ptr<IRun>& run);
    IRun* Run() const { return m_run.get(); }
    void Dispose();

    // --- What the user chose (the widget keeps these in step with its controls).
    int Tab = sourcetab::kDatabases;
    std::shared_ptr<datasel::ISourceDescriptor> TextSource;
    long TextLayout = datasel::layout::kRecordsInRows;
    std::shared_ptr<datasel::ISourceDescriptor> DatabaseSource;
    std::shared_ptr<datasel::IColumnSelection> DatabaseColumns;
    QString OutputPath;
    bool OutputPathStored = false; // the run holds a path, even an empty one, which the panel shows as it is
    int OutputType = 0;
    int Content = content::kInputsAndOutput;    // -1: none chosen
    int Separator = datasel::separator::kSpace; // -1: none chosen

    bool OutputTypeEnabled() const { return m_outputTypeEnabled; }
    int InputCount() const;

    // --- Settings.
    void LoadSettings();
    void SaveSettings();
    // The user's last source tab ("Scoring"/"Mode"), and storing it.
    static int StoredTab();
    static void StoreTab(int tab);

    // --- The run.
    // Checks the set-up, tells the host, saves the run, writes the model as a
    // program and starts scoring on a thread. False when a check failed, the
    // host declined or the model could not be written (the user was told).
    bool Start();
    void Stop();
    bool Running() const { return m_job != nullptr; }
    // Takes the progress of a running job; when it has ended, finishes the
    // run. True while it still runs.
    bool Poll();
    // Waits for a running job to end and finishes it (tests, closing).
    void Wait();
    // The last run's outcome.
    const ScoringOutcome& LastOutcome() const { return m_outcome; }
    // Called on the job's thread after every batch (tests stop a run there).
    std::function<void(long records)> BatchObserver;

    // --- What the panel shows.
    bool StartEnabled = false;
    bool StopEnabled = false;
    QString SampleNo; // " " + the record number
    // The progress of the last run: the records scored and, once the source
    // is counted, their total (-1 before).
    long RecordsDone = 0;
    long TotalRecords = -1;
    // The share of the records scored in thousandths; -1 while the total is
    // not known.
    static int Permille(long done, long total);
    QString LastOutput;
    QString Legend;
    QStringList PreviewTitles;
    std::vector<PreviewRow> Preview;

    // The label of the count of chosen database variables, and whether it
    // matches the model's inputs (tooltip otherwise).
    QString VariablesLabel(long count, QString& tooltip, bool& matches) const;
    // The summary under the preview.
    static QString LegendText(int previewRows, int maxRows, const QString& sampleNo, bool outputOnlyPreview,
                              const QLocale& locale = QLocale());
    QString Context() const;
    // The summary after a stop: how many records the output file holds.
    static QString StoppedText(long records);

    // Text of a resource key, with the key's English text when the shell's
    // resources are not wired.
    static QString Text(const QString& key, const QVariantList& arguments = {});
    static int ConfigInt(const char* key, int fallback);
    // The columns of a text file that hold the model's inputs, in the order
    // of the inputs: found by name when the file has names (exactly, else
    // ignoring case and blanks around), else the records must hold the
    // inputs alone. Empty columns: the records are taken as they stand.
    // False, with the inputs the file lacks, when neither way fits.
    static bool MatchSourceColumns(const QStringList& fileNames, int fileColumns, const QStringList& inputs,
                                   std::vector<int>& columns, QStringList& missing);
    // Whether two paths name the same file (canonical paths, links followed).
    static bool SamePath(const QString& a, const QString& b);

private:
    bool Check();
    bool ValidateTextSource();
    bool ValidateMemorySource();
    bool ValidateTableColumns();
    QStringList InputLabels() const;
    void Finish();
    void Prompt(const QString& key, const QVariantList& arguments = {});

    IScoringView& m_view;
    std::shared_ptr<IRun> m_run;
    bool m_outputTypeEnabled = false;
    std::unique_ptr<ScoringJob> m_job;
    // Between Start's checks and its job: the save before scoring.
    bool m_starting = false;
    std::thread m_thread;
    std::atomic<bool> m_jobDone{false};
    ScoringOutcome m_jobOutcome;
    ScoringOutcome m_outcome;
    int m_maxRows = 0;
    std::vector<int> m_sourceColumns; // of the text file checked last
    QStringList m_tableColumns;       // of the table checked last, in the order of the inputs
    bool m_outputOnlyPreview = false;
};

} // namespace scoring
