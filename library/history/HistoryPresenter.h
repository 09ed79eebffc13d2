#pragma once
#include "library/history/BatchTester.h"
#include "library/history/HistoryList.h"

#include <QString>
#include <QVariantList>

#include "interfaces/WorkProgress.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class IModel;
class IRun;

namespace history {

// Events the History panel raises to its document, numbered by position.
namespace historyevent {
inline constexpr int kModelsChanged = 1, kModelSelected = 2, kBeforeTestingStarts = 3, kTestingFinishes = 4,
                     kCurrentModelChanged = 5, kDeployModelToExcel = 6, kDeployEnsembleToExcel = 7,
                     kModelOrderChanged = 8, kModelsDeleted = 9, kRoundingThresholdUpdated = 10;
} // namespace historyevent

// Action codes of the test driver.
namespace testaction {
inline constexpr int kTestCurrent = 0, kTestAll = 1, kRefreshAll = 2, kRefreshNew = 3, kTestNew = 4,
                     kRefreshCurrent = 5, kAwaitingThreshold = 7, kRefreshRange = 8, kTestRange = 9;
inline constexpr int kButtonCount = 6;
} // namespace testaction

// Text colours of the rows (0xRRGGBB).
namespace rowcolor {
inline constexpr unsigned kLeading = 0x404040, kBlack = 0x000000, kAlternate = 0x804040;
} // namespace rowcolor

// Columns of the list: 0 model, 1 run ("History"), 2 generation, 3 program
// size, 4 training fitness, 5 testing fitness, 6 and 7 the working
// statistic on the training and the testing data.
inline constexpr int kColumnCount = 8;

// A row of the list: the texts the list shows and the copies give, figures
// in the general form. Sorting goes by the models' values, never by text.
struct HistoryRow {
    std::array<QString, kColumnCount> Texts;
    bool Checked = false;
    unsigned Color = rowcolor::kLeading;
    // The figures of a data set were computed on data that changed since:
    // the cells show StaleStats::Text instead.
    bool TrainingStale = false, TestingStale = false;
};

// Index 0 training, 1 testing.
struct HistorySummary {
    std::array<QString, 2> BestFitness, BestWorkStat, AvgFitness, AvgWorkStat;
    QString CapBestWorkStat = QStringLiteral("Best R-square:");
    QString CapAvgWorkStat = QStringLiteral("Average Fitness:");
};

// What the presenter needs of its widget.
class IHistoryView {
public:
    virtual ~IHistoryView() = default;
    virtual void Raise(int event, QVariantList& arguments) = 0;
    virtual void BeginWait(const QString& title, long long maximum, const QString& counterText) = 0;
    // The wait form, shown while the run is saved before a pass (BeginWait
    // then takes it over for the pass); by default nothing shows.
    virtual void BeginSaveWait() {}
    // The share of that save written, from 0 to 1, as it goes.
    virtual void UpdateSaveWait(double share) { (void)share; }
    virtual void SetWaitTitle(const QString& title) = 0;
    virtual void UpdateWait(long long count) = 0;
    // The bar at `value` of the maximum, with the counter line's own text.
    virtual void UpdateWait(long long value, const QString& label)
    {
        (void)label;
        UpdateWait(value);
    }
    virtual bool WaitStopRequested() = 0;
    virtual void EndWait() = 0;
    virtual void Warn(const QString& message) = 0;
    virtual void ReportError(const QString& source, const QString& message) = 0;
    virtual void SetBusy(bool busy) = 0;
    // The rows, headers or summary changed.
    virtual void Refreshed() = 0;
    virtual void SetClipboardText(const QString& text) = 0;
    virtual void ProcessEvents() = 0;
    // Runs long work (given the question it asks: a no stops it) and
    // returns when it has ended; true when the user stopped it. A panel runs
    // it on a thread of its own behind the wait form, whose Stop answers no,
    // while the window turns; by default it runs at once and nothing stops it.
    virtual bool RunBehindWait(const QString& title,
                               const std::function<void(const work::ContinueCallback& goOn)>& work)
    {
        (void)title;
        work({});
        return false;
    }
};

// The History panel without widgets: the run's models as a sortable list
// with the working statistic, the summary of best and average values, the
// test driver, selecting, keeping, deleting and renumbering models, the
// thresholds, the working statistic and what follows an import or the
// adding of simple models.
class HistoryPresenter {
public:
    explicit HistoryPresenter(IHistoryView& view);

    // The tester of every pass; the engine's unless a test puts another
    // (null: the engine's again).
    void SetTester(IModelBatchTester* tester);
    // The checks a test or refresh needs first (they tell the user why
    // they refuse); the run's fitness and settings checks by default.
    std::function<bool(IRun*)> Validate;

    // Binding -------------------------------------------------------------
    void Init(const std::shared_ptr<IRun>& run);
    void Restore(const std::shared_ptr<IRun>& run);
    bool IsInitialized() const { return m_initialized; }
    void NewRun() { m_list.reset(); }
    void Dispose();
    const std::shared_ptr<IRun>& Run() const { return m_run; }
    bool SuspendEvents() const { return m_suspendCount > 0; }
    void SetSuspendEvents(bool value);
    bool Busy() const { return m_busy; }
    // The run's model-edit notifications: the list is built anew.
    void ModelsEdited();

    // Display ---------------------------------------------------------------
    void FillModelList();
    HistoryList* List() { return m_list.get(); }
    const std::vector<HistoryRow>& Rows() const { return m_rows; }
    const HistorySummary& Summary() const { return m_summary; }
    const std::array<QString, kColumnCount>& Headers() const { return m_headers; }
    bool HasTesting() const { return m_hasTesting; }
    bool ButtonEnabled(int action) const { return m_buttons[static_cast<std::size_t>(action)]; }
    // "Testing" for time-series runs, "Validation" otherwise.
    QString TestingSetName() const;
    bool ThresholdCommandsShown() const;
    static long ColumnSortCode(int column);
    QString Context() const;

    // Working statistic -----------------------------------------------------
    long WorkingStatistic() const { return m_workingStatistic; }
    void SetWorkingStatistic(long code);
    // The command after the dialog: a new code refills the list.
    void ChangeWorkingStatistic(long code);
    std::shared_ptr<IModel> FindBestModel(long dataSet) const;

    // Selecting, sorting, keeping and deleting -----------------------------
    void ColumnClicked(int column);
    // Row positions are 1-based.
    void ItemChecked(long position);
    void ActivateRow(long position);
    void SelectLastItem();
    void DeleteSelectedModels(const std::vector<long>& highlighted);
    void KeepSelectedModels(const std::vector<long>& highlighted);
    void KeepActiveModel();
    void DeleteActiveModel();
    // Tab-separated list with its headers; every row or the highlighted ones.
    QString ListText(const std::vector<long>* highlighted) const;
    QString SummaryText() const;

    // Testing and refreshing ------------------------------------------------
    // False when the action did not run to its end (refused, failed or
    // stopped).
    bool TestAndRefresh(int action, long first = 0, long last = 0);

    // Commands ---------------------------------------------------------------
    void RenameAllModels();
    void UpdateAllThresholds();
    void UpdateCurrentThreshold();
    void DeployModel();
    void DeployEnsemble();
    // What the run's history was before the import dialog: a stopped
    // import puts it back (BeforeImport notes it).
    void BeforeImport();
    // What follows a closed import dialog and a closed simple-models dialog.
    // The imported models are tested; when the user stops that (or the
    // figures worked out before it), the import is taken back: the run, its
    // history, its working file and the list are as they were before the
    // dialog. False when the import was taken back or failed part way.
    bool AfterImport(long importedCount, bool needsThresholdRecalc, long importedCategory);
    void AfterAddSimpleModels(long addedCount);

private:
    void Raise(int event, QVariantList arguments = {});
    void CreateHistoryList();
    void ShowAverages(int dataSet);
    bool SaveRun(long kind, const QString& what, bool offWindow = false);
    // The logistic regression figures (slope, intercept, threshold) of every
    // model (model null) or of one, worked out by the engine on the saved
    // working file behind the wait form and read back into the models; false
    // with a warning when they could not be computed, false without one when
    // the user stopped them (the models and the file then as they were).
    bool LogisticStatsBehindWait(const std::shared_ptr<IModel>& model, const QString& failure);
    // Takes the models imported since BeforeImport back out of the run and
    // its working file, with the numbers, current model and changed mark
    // the history had.
    void TakeBackImport();
    void NotifyModelsChanged();
    void NotifyModelSelected();
    void AfterModelsRemoved(bool notifySelected);
    // Makes `model` current again (and checks it) when the history still
    // holds it.
    void PutBackCurrentModel(const std::shared_ptr<IModel>& model);
    bool RunPass(long dataSet, const std::vector<long>& positions, const QString& prefix, long long records);
    void TestEnd(IModel& model, std::span<const double> results, long result);
    std::vector<long> AllPositions() const;
    std::vector<long> NewPositions(long dataSet) const;
    long RecordCount(long dataSet) const;
    bool RunHasTestingPass() const;
    bool RefreshPasses(const std::function<std::vector<long>(long dataSet)>& positions);
    std::vector<std::shared_ptr<IModel>> HistoryModels() const;
    // Marks the models' thresholds for the next training pass to work out,
    // noting the ones they had: a pass stopped before a model gives it back
    // its own (PutBackThresholdsNotWorkedOut).
    void AwaitThresholds(const std::vector<std::shared_ptr<IModel>>& models);
    void PutBackThresholdsNotWorkedOut();
    // Whether the list holds the run's present model objects, every one.
    bool ListsRunModels() const;
    // The models whose figures of the data set describe the present data.
    std::vector<std::shared_ptr<IModel>> CurrentFigureModels(int dataSet) const;

    IHistoryView& m_view;
    IModelBatchTester* m_tester = nullptr;
    std::shared_ptr<IRun> m_run;
    std::unique_ptr<HistoryList> m_list;
    std::vector<HistoryRow> m_rows;
    HistorySummary m_summary;
    std::array<QString, kColumnCount> m_headers;
    std::array<bool, testaction::kButtonCount> m_buttons{};
    long m_workingStatistic = 0;
    int m_suspendCount = 0;
    bool m_initialized = false;
    bool m_hasTesting = false;
    bool m_sortToggle = false;
    bool m_busy = false;
    bool m_storeThresholds = false;
    bool m_storeOutputStats = false;
    long m_testDataSet = 0;
    // The thresholds the models awaiting new ones had (AwaitThresholds).
    std::vector<std::pair<std::shared_ptr<IModel>, double>> m_thresholdsBefore;
    std::size_t m_modelsTested = 0; // models given their figures since the test driver began
    // The last test driver's pass or engine work was stopped by the user.
    bool m_stopped = false;
    // The history before the import dialog (BeforeImport).
    struct ModelsBefore {
        std::vector<std::pair<std::shared_ptr<IModel>, long>> Numbers;
        std::shared_ptr<IModel> Current;
        bool Changed = false;
        bool Noted = false;
    } m_beforeImport;
};

} // namespace history
