#pragma once
#include "library/data/DataPanelRules.h"
#include "library/data/DataPanelStats.h"
#include "library/data/IDataPanelChartAdapter.h"
#include "platform/controls/FlexGridTable.h"

#include "interfaces/WorkProgress.h"

#include <QString>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class IChartAdapter;
class IDataSet;
class IModel;
class IRun;
class QObject;
class QWidget;

namespace datapanel {

// An up-down with its limits.
struct Range {
    long Minimum = 0;
    long Maximum = 0;
    long Value = 0;
    void SetLimits(long minimum, long maximum, bool keepValue);
};

struct ErrorMark {
    bool Visible = false;
    QString ToolTip;
};
namespace mark {
inline constexpr int kVariables = 0;
inline constexpr int kHighlight = 1;
inline constexpr int kFilter = 2;
inline constexpr int kOutputType = 3;
inline constexpr int kCount = 4;
} // namespace mark

// The grid's rows: the record ID, then the values of the shown data set (the
// grid itself numbers the rows in its fixed "Point" column); the headers are
// "Point", "Record ID" and the long labels. Highlighted records carry
// MRVNFlexGrid::StatusHighlight. Every value shows in the general form
// (IDataSet::GetItemString), the user's data and what the run computed
// alike.
class DataGridSource final : public controls::FlexGridSource {
public:
    DataGridSource(std::shared_ptr<IDataSet> data, std::set<long> highlighted);
    long Rows() const override;
    long Columns() const override;
    QString Text(long row, long column) const override;
    int Status(long row) const override;
    QStringList Headers() const;
    const IDataSet* Data() const { return m_data.get(); }

private:
    std::shared_ptr<IDataSet> m_data;
    std::set<long> m_highlighted; // point numbers
};

// What the panel shows after a redraw, for the widget to mirror.
struct ChartView {
    int Slot = chartslot::kNone;
    bool HostEnabled = false;
    bool VariableSequence = false, RecordSequence = false, Bins = false, Highlight = false, XY = false,
         XYRecords = false, BivariateLine = false, Stats = false;
    bool ScrollVisible = false;
    long ScrollMaximum = 0;
    bool StatsScrollVisible = false;
    long StatsScrollMaximum = 0;
    QString HighlightCount;
    QString FilterCount = QStringLiteral("0");
    QString FilterToolTip = QStringLiteral("Total: 0");
};

// What the presenter needs of its widget.
class IDataView {
public:
    virtual ~IDataView() = default;
    // The chart host of a slot (a chartsui::ChartWrapper); null is allowed.
    virtual QObject* ChartHostOf(int slot) = 0;
    // The widget the forms and the charts' dialogs belong to.
    virtual QWidget* DialogOwner() = 0;
    // Has the data set compute its record statistics (its prototypes) behind
    // the panel's progress form with Cancel, a large data set off the
    // window's thread. False when the user cancelled: the data set keeps the
    // statistics it had.
    virtual bool CalculateRecordStatistics(IDataSet& data) = 0;
    // Runs a chart's preparation, the reading of the whole data set it draws
    // from: a large data set behind the panel's progress form with Cancel,
    // off the window's thread; a small one at once. False when the user
    // cancelled (nothing of it may be drawn).
    virtual bool PrepareChart(IDataSet& data, IChartPreparation& preparation) = 0;
    // Forms the text of a copy of the data set's records: work that tells
    // the share done, asks whether to go on and answers false when it
    // stopped, reading only the data set and what it was handed. A large
    // data set behind the panel's wait form with Cancel, off the window's
    // thread; by default at once. False when the work stopped.
    using CopyWork = std::function<bool(const work::ProgressCallback& progress, const work::ContinueCallback& goOn)>;
    virtual bool FormCopy(const IDataSet& data, const CopyWork& work)
    {
        (void)data;
        return work({}, {});
    }
};

// The Data panel without widgets: the choices and control values, the views
// and their caches, the chart protocol, highlighting and filters, the grid
// source and the statistics panes. The widget (ctlData) shows its state and
// forwards the user's actions to the On... handlers.
class DataPanelPresenter final : public IPropertyTarget {
public:
    DataPanelPresenter();
    ~DataPanelPresenter() override;

    // ---- IPropertyTarget: what the adapters see of the panel
    void SetProperty(const QString&, const QVariant&) override {}
    QVariant GetProperty(const QString&) override { return {}; }
    QWidget* Owner() const override { return m_view ? m_view->DialogOwner() : nullptr; }

    // The widget the presenter asks for its chart hosts and dialog owner.
    void SetView(IDataView* view) { m_view = view; }

    // ---- life
    bool IsSetUp() const { return m_setUp; }
    // IPanel::Restore; status is the text after "Data:" ("1", "2", "Current"
    // or empty).
    void Restore(const std::shared_ptr<IRun>& run, const QString& status);
    void Dispose();
    IRun* Run() const { return m_run.get(); }

    // ---- counting event lock
    void SetSuspendEvents(bool value);
    bool EventsSuspended() const { return m_suspendCount > 0; }
    long SuspendCount() const { return m_suspendCount; }

    // ---- notifications of the run document
    void UdfsChanged();
    void ConsistencyBroken();
    void RunFinished();
    void ReloadModelIndexes();
    void CurrentModelChanged();
    void ReloadDataSet(bool immediately);
    void ClearDerivedVariablesCache();
    bool NeedsRefresh() const { return m_needsRefresh; }

    // ---- lists of the selectors (filled at set-up)
    const ChoiceList& DataList() const { return m_dataList; }
    const ChoiceList& HighlightList() const { return m_highlightList; }
    const ChoiceList& FilterList() const { return m_filterList; }
    const ChoiceList& ChartList() const { return m_chartList; }
    bool HasValidation() const;
    bool IsTimeSeriesView() const;
    bool IsOriginalDataView() const { return DataChoice == datachoice::kOriginal; }
    bool OutputTypeVisible() const;
    bool OutputTypeEnabled() const;
    QString HelpQuery() const;

    // ---- the user's actions (each redraws what depends on it)
    void OnDataChoice(long code);
    void OnVariablesChoice(long code);
    void OnOutputType(long code);
    void OnChartType(int type);
    void OnChartKind(int slot);
    void OnHighlight(bool checked);
    void OnHighlightOption(long code);
    void OnHighlightRecord(long number);
    void OnHighlightThresholds(const QString& percentage, const QString& absolute);
    void OnRecordsFilter(long code);
    void OnFilterThresholds(const QString& percentage, const QString& absolute);
    void OnRangeChanged(); // a range control or the include-response box changed
    // The up-downs that pick the same thing for different charts follow each
    // other: the variable of the sequence charts, x of the scatter plot and
    // x1 of the bivariate line; y and x2; the record of the record charts
    // and the x record. Call with the range the user moved, after its value
    // changed; the linked ranges take the value (within their limits) and
    // link no further.
    void LinkPairs(const Range& changed);
    void OnScroll(long position);
    void OnCalculate();
    // "Go to Record": the point number of the record whose ID is given; 0
    // when the shown data set has none.
    long FindRecord(long recordId) const;
    // The chart's context menu (its own entries, then the points entries);
    // none while the shown data set is missing or has no records.
    DataChartMenu ChartMenu();
    void ChartMenuCommand(long index, DataChartMenu& menu);

    // ---- what the widget shows
    std::shared_ptr<IDataSet> ShownDataSet() { return m_shown; }
    std::shared_ptr<const DataGridSource> GridSource() const { return m_grid; }
    const ChartView& Chart() const { return m_chart; }
    const std::array<ErrorMark, mark::kCount>& Marks() const { return m_marks; }
    StatsPaneContent StatisticsContent() const;
    QString StatisticsText() const;
    // The active model's figures on the current view, as last computed.
    ModelFigures ActiveModelFigures() const;
    // Usages and importances of the active model's variables.
    std::shared_ptr<const ModelVariableFigures> ModelVariableUse() const;
    // The first grid row to show (the highlighted record), -1 for no change.
    long GridTopRow() const { return m_gridTop; }
    IChartAdapter* ChartAdapter(int slot) const;
    IDataPanelChartAdapter* PanelChartAdapter(int slot) const;
    // Tab-separated copy of the whole shown data set ("Record_ID" and the labels).
    QString CopyAllData() const;
    QString CopyColumn(const QString& header) const;
    // "Copy Raw Data": the shown records with the run's stored values in place
    // of the view's where the view has them (original variables, response).
    // Rows are matched by record ID. decimalSeparator "," writes the view's
    // numbers with decimal commas. Empty for a view without raw data.
    QString CopyAllDataRaw(const QString& decimalSeparator) const;
    // The same three copies as the panel's commands make them: formed
    // through the view's FormCopy (behind its wait form for a large data
    // set). Nothing when the user cancelled; an empty text when there is
    // nothing to copy.
    std::optional<QString> FormCopyAllData();
    std::optional<QString> FormCopyColumn(const QString& header);
    std::optional<QString> FormCopyAllDataRaw(const QString& decimalSeparator);
    // The grid menu's "Copy Raw Data" entry.
    bool RawCopyVisible() const;
    bool RawCopyEnabled() const;

    // ---- "Sync Active Model": the chosen variable of the History Models view
    // is the model position, and moving it moves the run's active model.
    bool SyncAvailable() const;
    void OnSyncActiveModel(bool checked);
    // The model position the changed range asks for, 0 for none.
    long SyncModelPosition(const Range& changed) const;

    // ---- the control values the widget edits (read at every redraw)
    long DataChoice = datachoice::kTraining;
    long VariablesChoice = variableschoice::kOriginal;
    long OutputType = outputtype::kRaw;
    int ChartType = dcdVariables;
    int VariablesChart = chartslot::kSequentialDistribution;
    int RecordsChart = chartslot::kRecordSequence;
    bool HighlightChecked = false;
    long HighlightOption = criterion::kPoint;
    QString HighlightPercentage = QStringLiteral("20");
    QString HighlightAbsolute;
    long RecordsFilter = criterion::kPoint;
    QString FilterPercentage = QStringLiteral("20");
    QString FilterAbsolute;
    Range Highlight{1, 1, 1};
    Range VariableSequence, RecordSequence{1, 1, 1}, Bins{2, 2, 2}, X, Y, Line1, Line2, XRecord{1, 1, 1},
        YRecord{1, 1, 1}, StatsIndex{1, 9, 1};
    long ScrollPosition = 0;
    long StatsScrollPosition = 1;
    bool IncludeResponse = true;
    long ScatterRecordType = scatterrecord::kPrototype;
    long ScatterRecordOption = 0;
    std::array<bool, 4> SequenceLines{true, false, false, true}; // average, 1, 2, 3 sigma
    bool RegressionLine = true, RegressionEquation = true;
    bool SyncActiveModel = false;
    int ChartKind() const { return ChartType == dcdVariables ? VariablesChart : RecordsChart; }

    // ---- views (also for tests)
    std::shared_ptr<IDataSet> GetBaseDataSet();
    std::shared_ptr<IDataSet> GetViewedDataSet();
    std::shared_ptr<IDataSet> GetFilteredView(const std::shared_ptr<IDataSet>& data);
    std::shared_ptr<IDataSet> GetModelOutputsDataSet();
    void ResetModelCaches();
    void ResetDataCaches();
    // A calculator error of the last redraw, for the log; empty when none.
    QString LastError() const { return m_lastError; }

private:
    void Setup(long initialDataChoice);
    void Redraw(bool resetPositions, bool resetBins, bool resetHighlight);
    // Redraw for another data set the user chose; false when a Cancel
    // stopped it: what is shown, and the controls' ranges, are as they were.
    bool RedrawUnlessStopped(bool resetPositions, bool resetBins, bool resetHighlight);
    // A calculator form of the view was cancelled: what it made is not kept,
    // and a redraw that may stop stops.
    void FillCancelled();
    void RedrawChartAndGrid();
    void ShowDataSetErrors(const std::shared_ptr<IDataSet>& data);
    void ShowError(int which, const QString& message);
    void HideErrorMarks();
    void ResetChartControls(bool resetBins, bool resetPositions, bool resetHighlight);
    void ShowChart();
    void ApplyHighlight(IChartAdapter* chart, IDataSet& data);
    // Has the shown data set compute the record statistics the chart draws
    // from, when it lacks them, through the view (at once without a view).
    // Once cancelled for a data set, not asked again for it until the user
    // picks a chart or a chart's option.
    void ProvideRecordStatistics(RecordStatisticsNeed need);
    // Has the chart's preparation for these settings run, when it asks for
    // one, through the view (at once without a view) and hands it to the
    // chart. Once cancelled for a data set and chart, not asked again for
    // them until the user picks a chart or a chart's option. False when the
    // data changed while it ran: nothing of it may be drawn, and what the
    // panel shows is the later redraw's.
    bool ProvideChartPreparation(int slot, IDataPanelChartAdapter& chart, const std::shared_ptr<IDataSet>& data,
                                 const DataChartSettings& settings);
    // Another data stamp (dcsDataStamp): the shown data may have changed.
    void NewDataStamp() { ++m_dataStamp; }
    // The shown data set without its response (the records scatter plot): a
    // view over its columns, made again only for another shown data set.
    std::shared_ptr<IDataSet> ShownWithoutResponse();
    // False when a Cancel stopped it while the redraw may stop.
    bool ShowStatistics(const std::shared_ptr<IDataSet>& viewed);
    void BuildGrid();
    DataChartSettings FillChartSettings(IChartAdapter& adapter);
    std::shared_ptr<IModel> ActiveModel() const;
    QString ModelKey() const;
    // Keeps the check marks of the chart's own menu entries for its next pop-up.
    void KeepChartMenu(const DataChartMenu& menu);
    QString DataKey() const;
    std::shared_ptr<IDataSet> GetDerivedVariables();
    std::shared_ptr<IDataSet> GetHistoryModels();
    std::shared_ptr<IDataSet> GetModelVariables();
    std::shared_ptr<IDataSet> OriginalDataSet();
    bool ConstantWithoutProbabilities(const IModel& model) const;
    void NewPanes();
    // Runs a copy's work through the view (at once without one) on the
    // shown data set, which it holds meanwhile.
    std::optional<QString>
    FormCopy(const std::function<bool(const IDataSet& data, QString& text, const work::ProgressCallback& progress,
                                      const work::ContinueCallback& goOn)>& form) const;
    // The work of "Copy Raw Data" on the shown data set, with what it needs
    // of the run read now; none for a view without raw data.
    std::function<bool(const IDataSet&, QString&, const work::ProgressCallback&, const work::ContinueCallback&)>
    RawCopyWork(const QString& decimalSeparator) const;

    std::shared_ptr<IRun> m_run;
    IDataView* m_view = nullptr;
    bool m_setUp = false;
    bool m_needsRefresh = false;
    long m_suspendCount = 0;
    // While a scroll redraws the chart: only its window moves.
    bool m_windowMoving = false;
    // While the user's choice of the data set or of the variables redraws: a
    // Cancel of the view's calculators (derived variables, models' outputs)
    // or of the statistics on the new data stops the redraw before the chart
    // and the grid are touched (m_redrawStopped), and the choice goes back to
    // what is shown.
    bool m_stopRedraw = false;
    bool m_redrawStopped = false;
    // A calculator form of the view being made was cancelled: nothing that
    // holds its part is kept.
    bool m_fillCancelled = false;
    long m_lastModelIndex = 0;

    ChoiceList m_dataList, m_highlightList, m_filterList, m_chartList;
    std::array<std::unique_ptr<IDataPanelChartAdapter>, chartslot::kArraySize> m_adapters;
    std::array<std::unique_ptr<DataStatsPane>, kViewCount> m_panes;

    // caches
    std::shared_ptr<IDataSet> m_trainingAndValidation;
    std::shared_ptr<IDataSet> m_originalData;
    std::shared_ptr<IDataSet> m_series;
    std::array<std::shared_ptr<IDataSet>, 3> m_derived, m_originalAndDerived;
    std::map<QString, std::shared_ptr<IDataSet>> m_historyModels, m_allVariables, m_modelVariables, m_modelOutputs;
    std::map<int, DataChartMenu> m_chartMenus; // by menu, the chart's own entries
    std::map<QString, double> m_modelFitness, m_modelRSquare, m_modelAccuracy, m_calculationErrors;

    // what is shown
    std::shared_ptr<IDataSet> m_viewed;
    std::shared_ptr<IDataSet> m_shown;
    std::shared_ptr<IDataSet> m_sourceOfPartial;
    std::shared_ptr<IDataSet> m_withoutResponse;
    // The data set whose record statistics the user cancelled.
    std::weak_ptr<IDataSet> m_statisticsWithheld;
    // The data set and chart whose preparation the user cancelled.
    std::weak_ptr<IDataSet> m_preparationWithheld;
    int m_preparationWithheldSlot = chartslot::kNone;
    long m_dataStamp = 0;
    std::shared_ptr<const DataGridSource> m_grid;
    std::set<long> m_highlighted;
    ChartView m_chart;
    std::array<ErrorMark, mark::kCount> m_marks;
    long m_gridTop = -1;
    QString m_lastError;
};

} // namespace datapanel
