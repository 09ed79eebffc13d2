/*
 * Decides what a data panel shows of a run: the choices of data, variables, filter and chart lead
 * to a data set, and that to statistics, a chart and a grid. Restore takes the run and sets the
 * panel up once; handlers change a choice and call Redraw, which makes the view, filters it,
 * calculates, draws and builds the grid in that order. Views are cached until a notification drops
 * them. A cancelled calculation is flagged by FillCancelled, after which Redraw puts back what was
 * shown and the handler its old choices.
 */
#include "library/data/DataPanelPresenter.h"

#include "interfaces/IChartAdapter.h"
#include "interfaces/IDataSet.h"
#include "interfaces/IDisposable.h"
#include "interfaces/IErrorReporter.h"
#include "interfaces/IFunctionSet.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "interfaces/MrvnError.h"
#include "interfaces/ProblemCategory.h"
#include "library/datasets/DataSetMerge.h"
#include "library/datasets/DataSetModelVars.h"
#include "library/datasets/DataSetPartial.h"
#include "library/datasets/DatasetFiltered.h"
#include "library/datasets/frmCalculateDVs.h"
#include "library/datasets/frmCalculateModels.h"
#include "library/datasets/frmCalculateStats.h"
#include "library/results/ResultsControlHelper.h"
#include "platform/automation/NumberText.h"
#include "platform/controls/MRVNFlexGrid.h"
#include "library/foundation/ClipBoardHelpers.h"
#include "library/foundation/ReleaseOffWindow.h"
#include "library/foundation/RunHelper.h"
#include "library/foundation/WaitHelpers.h"
#include "platform/core/DataTable.h"
#include "platform/core/runfile/RunFileReader.h"
#include "platform/core/runfile/keys/Data.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

namespace datapanel {
namespace {

// The capabilities of each slot's chart (what its adapter answers), used
// while a slot has no adapter so that its controls still make sense.
struct SlotTraits {
    bool VariableSequence, RecordSequence, Bins, Highlight, Reference;
};
// Slots not named here, the statistics chart among them, get no controls at all.
SlotTraits TraitsOf(int slot)
{
    switch (slot) {
    case chartslot::kSequentialDistribution: return {true, false, false, true, false};
    case chartslot::kBivariateLine: return {true, false, false, true, false};
    case chartslot::kRecordSequence: return {false, true, false, false, false};
    case chartslot::kHistogram: return {true, false, true, false, false};
    case chartslot::kRecordHistogram: return {false, true, true, false, false};
    case chartslot::kScatterPlot: return {false, false, false, true, true};
    case chartslot::kRecordScatterPlot: return {false, false, false, false, true};
    default: return {false, false, false, false, false};
    }
}

// An adapter that does not know a property may answer with an invalid variant, which is told apart
// here from a real false.
bool AsBool(const QVariant& v, bool fallback) { return v.isValid() ? v.toBool() : fallback; }

// Empties a cache of views, freeing them off the window's thread.
void ReleaseViews(std::map<QString, std::shared_ptr<IDataSet>>& views)
{
    // A pointer to const void can hold views of any type and still frees them through their own
    // deleter. The map is emptied at once, so nobody finds a view that is on its way out.
    std::vector<std::shared_ptr<const void>> held;
    for (auto& [key, view] : views)
        held.push_back(std::move(view));
    views.clear();
    foundation::ReleaseOffWindow(std::move(held));
}

// Runs a calculator form: with its progress window for large data, directly
// for small data.
template <typename Form>
void RunForm(Form& form, const IDataSet* data, QWidget* owner)
{
    // Without an owner window there is nothing to show progress on, so the work runs in the
    // calling thread whatever the size of the data.
    if (owner && WorksBehindForm(data)) {
        form.exec();
        // An error raised behind the window is kept by the form and thrown again here, so callers
        // meet it the same way as one from the direct Run.
        if (form.RunError())
            throw *form.RunError();
    } else {
        form.Run();
    }
}

// Joins the sets beside the base's columns into `merge`: for large data on
// a worker behind the wait form, whose Cancel stops it. False when stopped.
bool MergeColumns(datasets::DataSetMerge& merge, const std::shared_ptr<IDataSet>& base,
                  const datasets::DataSetMerge::DataSets& parts, QWidget* owner)
{
    // Small data or a panel without a window is joined at once, with no way to stop it; the answer
    // is then true.
    if (!owner || !WorksBehindForm(base.get())) {
        merge.MergeColumns(base, parts);
        return true;
    }
    bool cancelled = false;
    bool merged = false;
    foundation::WaitHelpers::RunBehindWait(
        QStringLiteral("Data"), QStringLiteral("Preparing the view"), owner,
        [&](const std::function<void(double)>& progress, const std::function<bool()>& goOn) {
            // One callback does both jobs: it passes the share done to the wait form and returns
            // whether to go on, so a Cancel is noticed at the next report of progress.
            merged = merge.MergeColumns(base, parts, [&](double share) {
                progress(share);
                return goOn();
            });
            return 0L;
        },
        cancelled, Qt::ApplicationModal);
    // Both are needed: if the cancel flag is set although the join came to its end, the result
    // still counts as stopped and is not used.
    return merged && !cancelled;
}

// Picks the variables of the model from the base into `picked`, as
// MergeColumns joins sets. False when stopped.
bool PickModelVariables(datasets::DataSetModelVars& picked, const std::shared_ptr<IDataSet>& base, const IModel& model,
                        std::vector<long>& udfs, QWidget* owner)
{
    // `udfs` comes back with the derived variables that the model uses; GetModelVariables
    // calculates those and joins them to the picked columns.
    if (!owner || !WorksBehindForm(base.get())) {
        picked.PickModelVariables(*base, model, udfs);
        return true;
    }
    bool cancelled = false;
    bool made = false;
    foundation::WaitHelpers::RunBehindWait(
        QStringLiteral("Data"), QStringLiteral("Preparing the view"), owner,
        [&](const std::function<void(double)>& progress, const std::function<bool()>& goOn) {
            made = picked.PickModelVariables(*base, model, udfs, [&](double share) {
                progress(share);
                return goOn();
            });
            return 0L;
        },
        cancelled, Qt::ApplicationModal);
    return made && !cancelled;
}

// A table of the run file that the run does not keep as a data set (the
// original data, the series of a time-series run), read once.
class MatrixDataSet final : public IDataSet {
public:
    // Taken by value and moved, so a table just read from the file is not held twice.
    explicit MatrixDataSet(runfile::DataMatrix data) : m_data(std::move(data)) {}
    int DataSetType() const override { return 0; }
    bool HasLabels() const override { return true; }
    int Rows() const override { return m_data.Rows; }
    int Columns() const override { return m_data.Columns; }
    int TerminalCount() const override { return m_data.TerminalCount(); }
    // Checked throws for a bad column or row and otherwise hands the column back, so At receives
    // only indexes that have been tested.
    double GetItem(int column, int row) const override { return m_data.At(Checked(column, row), row); }
    QString GetItemString(int column, int row) const override
    {
        return automation::NumberText::FormatUser(GetItem(column, row));
    }
    QString GetLabel(int column) const override
    {
        const std::size_t c = static_cast<std::size_t>(column);
        // A column without a label is named after its number counted from 0, so the fourth one is
        // "d3".
        return c < m_data.Labels.size() && !m_data.Labels[c].empty() ? QString::fromStdString(m_data.Labels[c])
                                                                     : QStringLiteral("d%1").arg(column);
    }
    QString GetLongLabel(int column) const override { return GetLabel(column); }
    double GetMax(int column, int, int) const override
    {
        // Row 0 stands in here, as only the column matters. The two unnamed parameters are not
        // used: the result covers the whole column, and is 0 for a table without rows.
        Checked(column, 0);
        return m_data.Rows ? *std::max_element(m_data.Column(column), m_data.Column(column) + m_data.Rows) : 0.0;
    }
    double GetMin(int column, int, int) const override
    {
        Checked(column, 0);
        return m_data.Rows ? *std::min_element(m_data.Column(column), m_data.Column(column) + m_data.Rows) : 0.0;
    }
    long GetTargetMinorityClassCount() const override { return 0; }
    double GetGlobalCentroid(int) const override { return 0; }
    double GetGlobalMedoid(int) const override { return 0; }
    void GetClassCentroid(int, int, double&, double&) const override {}
    void GetClassMedoid(int, int, double&, double&) const override {}
    bool HasClassRecordStatistics() const override { return false; }
    bool HasGlobalRecordStatistics() const override { return false; }
    // Nothing is calculated, and the two questions above keep answering false.
    // ProvideRecordStatistics relies on that: it finds the statistics still lacking and does not
    // ask again for this data set.
    void CalculateStatistics(IFeedback*) override {}
    long GetRowOriginalIndex(int row) const override
    {
        // Rows without an ID in the file are numbered from 1, so row 0 answers 1.
        return row >= 0 && static_cast<std::size_t>(row) < m_data.RowIds.size()
                   ? static_cast<long>(m_data.RowIds[static_cast<std::size_t>(row)])
                   : row + 1;
    }
    long GetTargetClassCount(int) const override { return 0; }
    double GetStandardDeviation(int) const override { return 0; }
    double GetTargetMajorityClass() const override { return 0; }
    long GetColumnIndex(int column) const override { return column; }

private:
    int Checked(int column, int row) const
    {
        // In a table without rows any row from 0 up is let through, so that GetMax and GetMin can
        // check the column there and answer 0.
        if (column < 0 || column >= m_data.Columns || row < 0 || (row >= m_data.Rows && m_data.Rows > 0))
            throw MrvnError(9, "DataPanel", "Subscript out of range");
        return column;
    }
    runfile::DataMatrix m_data;
};

std::shared_ptr<IDataSet> ReadTable(IRun& run, runfile::DataTable table)
{
    // The reader lives only for this call; the data set keeps the values it read. A null result
    // means that the file lacks the table, and the caller then decides on a substitute.
    runfile::RunFileReader reader(run.Path().toStdString());
    if (!reader.HasData(table))
        return nullptr;
    return std::make_shared<MatrixDataSet>(reader.ReadData(table));
}

} // namespace

void Range::SetLimits(long minimum, long maximum, bool keepValue)
{
    // The maximum is never left below the minimum, as std::clamp requires. Limits of 1 and 0, as
    // for data without rows, become 1 to 1. A kept value is pulled into the new limits: 8 becomes
    // 5 when the maximum falls to 5.
    Minimum = minimum;
    Maximum = std::max(minimum, maximum);
    if (!keepValue)
        Value = Minimum;
    Value = std::clamp(Value, Minimum, Maximum);
}

// ------------------------------------------------------------ grid source

DataGridSource::DataGridSource(std::shared_ptr<IDataSet> data, std::set<long> highlighted)
    : m_data(std::move(data))
    , m_highlighted(std::move(highlighted))
{}

long DataGridSource::Rows() const { return m_data ? m_data->Rows() : 0; }

// The extra column is the record ID, which Text serves as column 0; column 1 is therefore the data
// set's column 0.
long DataGridSource::Columns() const { return m_data ? m_data->Columns() + 1 : 0; }

QString DataGridSource::Text(long row, long column) const
{
    // Positions outside the grid give an empty text instead of reaching the data set, which may
    // throw for them.
    if (!m_data || row < 0 || row >= Rows() || column < 0 || column >= Columns())
        return {};
    const int r = static_cast<int>(row);
    if (column == 0)
        return QString::number(m_data->GetRowOriginalIndex(r));
    return m_data->GetItemString(static_cast<int>(column - 1), r);
}

int DataGridSource::Status(long row) const
{
    // The common case of nothing highlighted is settled without asking the data set for a row
    // number.
    if (!m_data || m_highlighted.empty() || row < 0 || row >= Rows())
        return controls::MRVNFlexGrid::StatusNormal;
    // The set holds row numbers as the data set gives them, not positions in the grid, so the row
    // is translated before it is looked up.
    return m_highlighted.count(m_data->GetRowNumber(static_cast<int>(row))) ? controls::MRVNFlexGrid::StatusHighlight
                                                                            : controls::MRVNFlexGrid::StatusNormal;
}

QStringList DataGridSource::Headers() const
{
    // There is one header more than Columns() counts: "Point" has no counterpart in Text, whose
    // first column is the record ID.
    QStringList headers{QStringLiteral("Point"), QStringLiteral("Record ID")};
    if (m_data) {
        for (int c = 0; c < m_data->Columns(); ++c)
            headers << m_data->GetLongLabel(c);
    }
    return headers;
}

// ------------------------------------------------------------ life

DataPanelPresenter::DataPanelPresenter() = default;

DataPanelPresenter::~DataPanelPresenter() { Dispose(); }

void DataPanelPresenter::SetSuspendEvents(bool value)
{
    // A counter and not a flag, because redraws nest: after two calls with true it takes two with
    // false before events are heard again. A surplus false at 0 is ignored.
    if (value)
        ++m_suspendCount;
    else if (m_suspendCount > 0)
        --m_suspendCount;
}

bool DataPanelPresenter::HasValidation() const { return m_run && m_run->HasTestingSet(); }

bool DataPanelPresenter::IsTimeSeriesView() const
{
    // In a time-series run the validation choice stands for the series itself, which is shown with
    // fewer controls; OnDataChoice, ShowChart and the highlight all ask this.
    return m_run && m_run->ProblemCategory() == categories::kTimeSeries && DataChoice == datachoice::kValidation;
}

bool DataPanelPresenter::OutputTypeVisible() const
{
    const long c = m_run ? m_run->ProblemCategory() : 0;
    return c == categories::kClassification || c == categories::kLogisticRegression;
}

bool DataPanelPresenter::OutputTypeEnabled() const
{
    // The output type has an effect only in views that contain model outputs, hence these three
    // choices.
    return m_run && m_run->HasModels()
           && (VariablesChoice == variableschoice::kHistoryModels || VariablesChoice == variableschoice::kAll
               || VariablesChoice == variableschoice::kModelVariables);
}

QString DataPanelPresenter::HelpQuery() const
{
    return datapanel::HelpQuery(DataChoice, VariablesChoice, ChartType == dcdVariables, ChartKind(),
                                HighlightChecked ? 1 : 0, HighlightOption);
}

void DataPanelPresenter::NewPanes()
{
    // New panes hold no statistics, so the next ShowStatistics calculates them again. This is how
    // the panel forgets figures whose data or functions have changed.
    for (auto& pane : m_panes)
        pane = std::make_unique<DataStatsPane>(m_run.get());
}

void DataPanelPresenter::Setup(long initialDataChoice)
{
    // Needs m_run, which Restore assigns before the call. The lists of choices depend on the
    // category and are made once per run.
    const long category = m_run->ProblemCategory();
    m_dataList = DataChoices(category);
    m_highlightList = HighlightChoices(category);
    m_filterList = RecordsFilterChoices(category);
    m_chartList = ChartChoices(false);
    for (int slot = chartslot::kFirst; slot <= chartslot::kLast; ++slot) {
        // The registry may have no adapter for a slot. The slot then stays empty, and the code
        // that draws falls back on TraitsOf and skips the calls on the chart.
        m_adapters[static_cast<std::size_t>(slot)] =
            DataPanelChartRegistry::Instance().Create(QString::fromLatin1(ChartClassName(slot)));
        if (IChartAdapter* chart = ChartAdapter(slot)) {
            // Init comes before the first property, so the chart has its host, or null in a panel
            // without a window, by the time it learns of the run.
            chart->Init(m_view ? m_view->ChartHostOf(slot) : nullptr);
            chart->SetProperty(QStringLiteral("Run"), QVariant::fromValue<IRun*>(m_run.get()));
        }
        if (auto* adapter = PanelChartAdapter(slot))
            adapter->Init(this);
    }
    NewPanes();
    // Validation data is accepted only where there is some: a run without a testing set falls back
    // to training. A time-series run keeps the choice, since it can show its series there.
    DataChoice = category == categories::kTimeSeries || HasValidation() || initialDataChoice == datachoice::kTraining
                     ? initialDataChoice
                     : datachoice::kTraining;
    VariablesChoice = variableschoice::kOriginal;
    m_setUp = true;
    // A plain Redraw, because there is no earlier view to return to when the user cancels.
    Redraw(true, true, false);
}

void DataPanelPresenter::Restore(const std::shared_ptr<IRun>& run, const QString& status)
{
    if (m_run && run && m_run != run) {
        // Another run: nothing of the old one may be shown.
        Dispose();
    }
    m_run = run;
    if (!m_run)
        return;
    bool numeric = false;
    const long value = status.toLong(&numeric);
    // Remembered for the end of the method, where a cancelled redraw has to leave the choices that
    // match what is still on screen.
    const long shownData = DataChoice, shownVariables = VariablesChoice;
    if (!m_setUp) {
        // The first time, "1", an empty status and a word such as "Current" all give the training
        // data; any other number asks for validation, which Setup accepts only if the run has it.
        Setup(status.isEmpty() || !numeric || value == 1 ? datachoice::kTraining : datachoice::kValidation);
        // Noted now so that the next Restore can tell whether another model has become the active
        // one.
        if (m_run->HasModels())
            m_lastModelIndex = m_run->Models()->HasCurrentModel() ? m_run->Models()->CurrentModel()->Index() : 0;
        return;
    }
    if (!status.isEmpty()) {
        if (numeric) {
            // A 2 for a run without validation data leaves the choice alone, yet the panel is
            // still drawn again.
            if (value == 1)
                DataChoice = datachoice::kTraining;
            else if (value == 2 && HasValidation())
                DataChoice = datachoice::kValidation;
            m_needsRefresh = true;
        } else if (status == QLatin1String("Current")) {
            m_needsRefresh = true;
        }
    }
    if (m_run->HasModels()) {
        auto model = ActiveModel();
        // The columns of the model-variables view belong to one model, so that view is left when
        // the model changes. The index noted last is what the comparison goes by.
        if (model && m_lastModelIndex != model->Index()) {
            if (VariablesChoice == variableschoice::kModelVariables)
                VariablesChoice = variableschoice::kOriginal;
            m_needsRefresh = true;
            m_lastModelIndex = model->Index();
        }
    } else {
        // Without models there are no outputs to compare records with, so filter and highlight go
        // back to the one criterion that selects by point.
        RecordsFilter = criterion::kPoint;
        HighlightOption = criterion::kPoint;
    }
    // A panel with nothing to refresh is left as it stands, which makes coming back to it cheap. A
    // refresh returns to the original variables, which need no calculated columns.
    if (m_needsRefresh) {
        VariablesChoice = variableschoice::kOriginal;
        // Cleared before the redraw and not after, so that a notification heard while a
        // calculation runs can set it again and is not lost.
        m_needsRefresh = false;
        if (RedrawUnlessStopped(true, false, false))
            return;
        // Cancelled: the panel goes on showing the data it showed, and
        // draws again when it is next shown.
        DataChoice = shownData;
        VariablesChoice = shownVariables;
        m_needsRefresh = true;
    }
}

void DataPanelPresenter::Dispose()
{
    // The views made are freed once the charts let go of them, off the
    // window's thread.
    std::vector<std::shared_ptr<const void>> held{m_viewed, m_shown, m_sourceOfPartial, m_withoutResponse,
                                                  m_originalData, m_series};
    m_grid.reset();
    m_viewed.reset();
    m_shown.reset();
    m_sourceOfPartial.reset();
    m_withoutResponse.reset();
    m_statisticsWithheld.reset();
    m_preparationWithheld.reset();
    // A chart preparation that is still under way compares stamps when it returns and finds by the
    // new one that its data is gone.
    NewDataStamp();
    // Emptied before ResetModelCaches, which renews only those panes that exist; in the other
    // order it would leave new ones behind.
    for (auto& pane : m_panes)
        pane.reset();
    ResetDataCaches();
    ResetModelCaches();
    ClearDerivedVariablesCache();
    m_originalData.reset();
    m_series.reset();
    for (auto& adapter : m_adapters) {
        // Being disposable is a second interface that an adapter may or may not have, so it is
        // asked for by a cast; a null adapter passes the cast as null.
        if (auto* disposable = dynamic_cast<IDisposable*>(adapter.get()))
            disposable->Dispose(true);
        adapter.reset();
    }
    // The next Restore with a run goes through Setup again and makes new adapters and panes.
    m_setUp = false;
    m_lastModelIndex = 0;
    foundation::ReleaseOffWindow(std::move(held));
}

// ------------------------------------------------------------ notifications

void DataPanelPresenter::UdfsChanged()
{
    // Nothing is drawn here: the flag has the next Restore do it, so several changes in a row cost
    // one redraw. The other notifications below that only set the flag work alike.
    ClearDerivedVariablesCache();
    NewPanes();
    m_needsRefresh = true;
}

void DataPanelPresenter::ConsistencyBroken()
{
    if (!m_run)
        return;
    VariablesChoice = variableschoice::kOriginal;
    // With -1 in place of a model's index, Restore takes the active model for a changed one.
    m_lastModelIndex = -1;
    ResetModelCaches();
    HideErrorMarks();
    m_needsRefresh = true;
}

void DataPanelPresenter::RunFinished()
{
    HideErrorMarks();
    ReloadModelIndexes();
    m_needsRefresh = true;
}

void DataPanelPresenter::ReloadModelIndexes()
{
    if (!m_run)
        return;
    ResetModelCaches();
    m_lastModelIndex = -1;
    m_needsRefresh = true;
}

void DataPanelPresenter::CurrentModelChanged()
{
    if (m_run)
        m_needsRefresh = true;
}

void DataPanelPresenter::ReloadDataSet(bool immediately)
{
    // The views go first and then the tables read from the run file, so that everything is fetched
    // again from the changed run.
    ResetDataCaches();
    ResetModelCaches();
    ClearDerivedVariablesCache();
    m_originalData.reset();
    m_series.reset();
    // The panes keep statistics of data that may be gone.
    if (m_setUp)
        NewPanes();
    HideErrorMarks();
    // A panel that is not set up has no adapters to draw with, so even an immediate reload has to
    // wait for Restore.
    if (!immediately || !m_setUp) {
        m_needsRefresh = true;
        return;
    }
    // The reloaded run may have lost its testing set; staying with validation would then show
    // nothing.
    if (!HasValidation() && m_run && m_run->ProblemCategory() != categories::kTimeSeries)
        DataChoice = datachoice::kTraining;
    Redraw(false, false, false);
}

void DataPanelPresenter::ClearDerivedVariablesCache()
{
    NewDataStamp();
    std::vector<std::shared_ptr<const void>> held;
    // Both arrays have one entry per data choice. Each entry is swapped for null and its old view
    // handed over, so the window's thread does not spend time on freeing it.
    for (auto* views : {&m_derived, &m_originalAndDerived})
        for (auto& view : *views)
            held.push_back(std::exchange(view, nullptr));
    foundation::ReleaseOffWindow(std::move(held));
}

void DataPanelPresenter::ResetModelCaches()
{
    NewDataStamp();
    ReleaseViews(m_modelOutputs);
    ReleaseViews(m_modelVariables);
    ReleaseViews(m_historyModels);
    ReleaseViews(m_allVariables);
    // These figures share their keys with the model outputs and go with them. ActiveModelFigures
    // then reports "not available" instead of the figures of an earlier state.
    m_modelFitness.clear();
    m_modelRSquare.clear();
    m_modelAccuracy.clear();
    m_calculationErrors.clear();
    for (int index : {7, 8, 9}) {
        if (m_panes[static_cast<std::size_t>(index)])
            m_panes[static_cast<std::size_t>(index)] = std::make_unique<DataStatsPane>(m_run.get());
    }
}

void DataPanelPresenter::ResetDataCaches()
{
    // The new stamp tells the charts, through their settings, that data they have read is out of
    // date.
    NewDataStamp();
    ReleaseViews(m_allVariables);
    // The view without the response and the set it was made from are dropped together, because
    // ShownWithoutResponse compares the second to judge the first.
    foundation::ReleaseOffWindow(std::exchange(m_trainingAndValidation, nullptr),
                                 std::exchange(m_withoutResponse, nullptr),
                                 std::exchange(m_sourceOfPartial, nullptr));
}

// ------------------------------------------------------------ views

std::shared_ptr<IModel> DataPanelPresenter::ActiveModel() const
{
    // Every step is asked in turn, as a run may have a history without a current model. Callers
    // read null as "no model to work with".
    if (!m_run || !m_run->HasModels() || !m_run->Models() || !m_run->Models()->HasCurrentModel())
        return nullptr;
    return m_run->Models()->CurrentModel();
}

// The outputs of all models depend on the data and on the output type but not on which model is
// active, so the index is missing here, unlike in ModelKey.
QString DataPanelPresenter::DataKey() const { return QStringLiteral("%1:%2").arg(DataChoice).arg(OutputType); }

QString DataPanelPresenter::ModelKey() const
{
    const auto model = ActiveModel();
    // An index of 0 stands in when no model is active, so a key can be formed in any case.
    return QStringLiteral("%1:%2:%3").arg(model ? model->Index() : 0).arg(DataChoice).arg(OutputType);
}

bool DataPanelPresenter::ConstantWithoutProbabilities(const IModel& model) const
{
    // All four conditions matter: a constant model has usable raw outputs, and it is only as a
    // classifier's probabilities that they may be undefined. Callers then show no outputs, and
    // ShowDataSetErrors gives the reason.
    return OutputType == outputtype::kProbability && m_run->ProblemCategory() == categories::kClassification
           && model.IsConstant() && !model.ProbabilitiesDefined();
}

std::shared_ptr<IDataSet> DataPanelPresenter::OriginalDataSet()
{
    // Read from the file at the first request and kept until a reload. A run file without the
    // original table shows its training data instead, and that is kept in the same place.
    if (!m_originalData && m_run) {
        m_originalData = ReadTable(*m_run, runfile::DataTable::OriginalData);
        if (!m_originalData)
            m_originalData = m_run->GetDataset(IRun::kTraining);
    }
    return m_originalData;
}

std::shared_ptr<IDataSet> DataPanelPresenter::GetBaseDataSet()
{
    if (!m_run)
        return nullptr;
    switch (DataChoice) {
    case datachoice::kTraining: return m_run->GetDataset(IRun::kTraining);
    case datachoice::kValidation: {
        // Stored validation data comes first. Only when there is none does a time-series run fall
        // back to its series, which is read once and then kept.
        if (auto validation = m_run->GetDataset(IRun::kValidation))
            return validation;
        // A time-series run shows its series here.
        if (m_run->ProblemCategory() == categories::kTimeSeries) {
            if (!m_series)
                m_series = ReadTable(*m_run, runfile::DataTable::TimeSeries);
            return m_series;
        }
        return nullptr;
    }
    case datachoice::kBoth: {
        if (!m_trainingAndValidation) {
            // Cached only once complete.
            auto merge = std::make_shared<datasets::DataSetMerge>();
            // Training rows come before validation rows in the joined set.
            merge->MergeRows({m_run->GetDataset(IRun::kTraining), m_run->GetDataset(IRun::kValidation)});
            m_trainingAndValidation = merge;
        }
        return m_trainingAndValidation;
    }
    case datachoice::kOriginal: return OriginalDataSet();
    default: return nullptr;
    }
}

std::shared_ptr<IDataSet> DataPanelPresenter::GetDerivedVariables()
{
    // The choice is used as an index below, so one outside the array, such as the original data,
    // has to leave here.
    if (DataChoice < datachoice::kTraining || DataChoice > datachoice::kBoth)
        return nullptr;
    auto& entry = m_derived[static_cast<std::size_t>(DataChoice)];
    if (!entry) {
        // No functions means no derived variables; the null is not an error, and ShowDataSetErrors
        // turns it into a hint for the user.
        if (!m_run->FunctionSet() || m_run->FunctionSet()->UdfCount() == 0)
            return nullptr;
        auto base = GetBaseDataSet();
        if (!base)
            return nullptr;
        datasets::frmCalculateDVs form(Owner());
        form.Init(m_run.get(), base, DataChoice);
        RunForm(form, base.get(), Owner());
        // After a stop the entry stays empty, so the next request calculates again instead of
        // finding a half-filled set.
        if (form.StopRequested()) {
            FillCancelled();
            return nullptr;
        }
        entry = form.Dataset();
    }
    return entry;
}

std::shared_ptr<IDataSet> DataPanelPresenter::GetHistoryModels()
{
    if (!m_run->HasModels())
        return nullptr;
    const QString key = DataKey();
    // Found by data and output type, so going back to an earlier output type costs no new
    // calculation as long as the caches have not been reset.
    if (auto it = m_historyModels.find(key); it != m_historyModels.end())
        return it->second;
    auto base = GetBaseDataSet();
    if (!base)
        return nullptr;
    // One constant model with undefined probabilities is enough to withhold the whole view, since
    // each model is to give a column. Testing this first spares a long calculation that would end
    // in no view.
    if (OutputType == outputtype::kProbability && m_run->ProblemCategory() == categories::kClassification) {
        for (const auto& model : m_run->Models()->Items()) {
            if (model && ConstantWithoutProbabilities(*model))
                return nullptr;
        }
    }
    datasets::frmCalculateModels form(Owner());
    form.Init(m_run.get(), base, DataChoice, OutputType, false);
    RunForm(form, base.get(), Owner());
    // A cancelled calculation is neither cached nor returned; FillCancelled tells the callers why
    // they got null.
    if (form.Cancelled()) {
        FillCancelled();
        return nullptr;
    }
    auto result = form.Dataset();
    m_historyModels[key] = result;
    return result;
}

std::shared_ptr<IDataSet> DataPanelPresenter::GetModelOutputsDataSet()
{
    const auto model = ActiveModel();
    if (!model)
        return nullptr;
    const QString key = ModelKey();
    // A hit may hold null: the stored answer for a constant model without probabilities, which is
    // thus not calculated a second time.
    if (auto it = m_modelOutputs.find(key); it != m_modelOutputs.end())
        return it->second;
    auto base = GetBaseDataSet();
    if (!base)
        return nullptr;
    datasets::frmCalculateModels form(Owner());
    form.Init(m_run.get(), base, DataChoice, OutputType, true);
    RunForm(form, base.get(), Owner());
    if (form.Cancelled()) {
        FillCancelled();
        return nullptr;
    }
    // The calculation runs even when its outputs cannot be shown, because the figures stored below
    // are still wanted for the statistics.
    std::shared_ptr<IDataSet> outputs = ConstantWithoutProbabilities(*model) ? nullptr : form.Dataset();
    m_modelOutputs[key] = outputs;
    // Kept under the key of the outputs. ActiveModelFigures only reads these maps and never
    // calculates, so they have to be filled here before the statistics are shown.
    m_modelFitness[key] = form.GetModelStatistic(1);
    m_modelRSquare[key] = form.GetModelStatistic(2);
    m_modelAccuracy[key] = form.GetModelStatistic(5);
    m_calculationErrors[key] = form.GetModelStatistic(datasets::frmCalculateModels::kCalculationErrors);
    // Noted so that the next Restore does not take this model for a new one and redraw without
    // need.
    m_lastModelIndex = model->Index();
    return outputs;
}

std::shared_ptr<IDataSet> DataPanelPresenter::GetModelVariables()
{
    const auto model = ActiveModel();
    if (!model)
        return nullptr;
    const QString key = QStringLiteral("%1:%2").arg(model->Index()).arg(OutputType);
    if (auto it = m_modelVariables.find(key); it != m_modelVariables.end())
        return it->second;
    auto base = GetBaseDataSet();
    if (!base)
        return nullptr;
    auto picked = std::make_shared<datasets::DataSetModelVars>();
    std::vector<long> udfs;
    // The columns are picked before any model is calculated; a stop here leaves nothing in the
    // cache.
    if (!PickModelVariables(*picked, base, *model, udfs, Owner())) {
        FillCancelled();
        return nullptr;
    }
    // A null covers a cancel, already flagged inside, as well as undefined probabilities. Either
    // way there is no view, as its last part would be missing.
    auto outputs = GetModelOutputsDataSet();
    if (!outputs)
        return nullptr;
    datasets::DataSetMerge::DataSets parts;
    // Only the functions that the model uses are calculated, not all those of the run. They are
    // placed before the outputs, so the joined columns run from picked variables through derived
    // ones to the model's output.
    if (!udfs.empty() && m_run->FunctionSet() && m_run->FunctionSet()->UdfCount() > 0) {
        datasets::frmCalculateDVs form(Owner());
        form.Init(m_run.get(), base, DataChoice, udfs);
        RunForm(form, base.get(), Owner());
        if (form.StopRequested()) {
            FillCancelled();
            return nullptr;
        }
        parts.push_back(form.Dataset());
    }
    parts.push_back(outputs);
    auto merge = std::make_shared<datasets::DataSetMerge>();
    if (!MergeColumns(*merge, picked, parts, Owner())) {
        FillCancelled();
        return nullptr;
    }
    // Stored only when every part is there; each cancel above has returned by now.
    m_modelVariables[key] = merge;
    return merge;
}

std::shared_ptr<IDataSet> DataPanelPresenter::GetViewedDataSet()
{
    if (!m_run)
        return nullptr;
    // Cleared at the start of each request, since the steps below can only set it. Afterwards it
    // tells a null caused by a cancel from one that means "nothing to show".
    m_fillCancelled = false;
    // The original data has no derived variables or model outputs beside it, so the variables
    // choice is passed over.
    if (DataChoice == datachoice::kOriginal)
        return OriginalDataSet();
    switch (VariablesChoice) {
    case variableschoice::kOriginal: return GetBaseDataSet();
    case variableschoice::kDerived: return GetDerivedVariables();
    case variableschoice::kHistoryModels: return GetHistoryModels();
    case variableschoice::kOriginalAndDerived: {
        if (DataChoice < datachoice::kTraining || DataChoice > datachoice::kBoth)
            return nullptr;
        auto& entry = m_originalAndDerived[static_cast<std::size_t>(DataChoice)];
        if (!entry) {
            auto derived = GetDerivedVariables();
            auto base = GetBaseDataSet();
            // `derived` may be null merely because the run has no functions, and the join then
            // goes on with it. Only the flag shows that the null came from a cancel, in which case
            // nothing may be cached.
            if (!base || m_fillCancelled)
                return nullptr;
            auto merge = std::make_shared<datasets::DataSetMerge>();
            if (!MergeColumns(*merge, base, {derived}, Owner())) {
                FillCancelled();
                return nullptr;
            }
            // The errors belong to the derived part, but ShowDataSetErrors asks the set that is
            // shown. Without this copy they would be lost in the join.
            if (auto* errors = dynamic_cast<IErrorReporter*>(derived.get()); errors && errors->HasErrors())
                merge->SetErrorMessage(errors->ErrorMessage());
            entry = merge;
        }
        return entry;
    }
    case variableschoice::kAll: {
        const QString key = DataKey();
        if (auto it = m_allVariables.find(key); it != m_allVariables.end())
            return it->second;
        auto base = GetBaseDataSet();
        if (!base)
            return nullptr;
        // A run without functions contributes a null part here; the cancel flag below sorts out
        // the nulls that come from a stop.
        datasets::DataSetMerge::DataSets parts{GetDerivedVariables()};
        if (m_run->HasModels())
            parts.push_back(GetHistoryModels());
        // One test after both parts is enough, because the flag stays set until the next
        // GetViewedDataSet.
        if (m_fillCancelled)
            return nullptr;
        auto merge = std::make_shared<datasets::DataSetMerge>();
        if (!MergeColumns(*merge, base, parts, Owner())) {
            FillCancelled();
            return nullptr;
        }
        m_allVariables[key] = merge;
        return merge;
    }
    case variableschoice::kModelVariables: return GetModelVariables();
    default: return nullptr;
    }
}

std::shared_ptr<IDataSet> DataPanelPresenter::GetFilteredView(const std::shared_ptr<IDataSet>& data)
{
    if (!data)
        return nullptr;
    // The filter applies to charts of records only. In the other cases the very same object is
    // returned, so m_shown and m_viewed are then one data set.
    if (ChartType == dcdVariables || RecordsFilter == criterion::kPoint || DataChoice == datachoice::kOriginal)
        return data;
    const bool byPercentage =
        RecordsFilter == criterion::kOutliersPercentage || RecordsFilter == criterion::kHitsPercentage;
    bool ok = false;
    // The threshold is text as the user typed it and is read by the rules of the user's locale;
    // one that is no number counts as 0.
    const double precision = QLocale().toDouble(byPercentage ? FilterPercentage : FilterAbsolute, &ok);
    auto filtered = std::make_shared<datasets::DatasetFiltered>();
    if (m_run->HasModels()) {
        auto outputs = GetModelOutputsDataSet();
        auto model = ActiveModel();
        // A criterion that needs no model is applied even when the outputs could not be made. The
        // model is passed only together with its outputs, never alone.
        if (outputs || !CriterionNeedsModel(RecordsFilter))
            filtered->Init(data, static_cast<int>(RecordsFilter), outputs, outputs ? model.get() : nullptr,
                           ok ? precision : 0.0, static_cast<int>(OutputType),
                           m_run->ProblemCategory() == categories::kLogisticRegression);
    } else if (!CriterionNeedsModel(RecordsFilter)) {
        filtered->Init(data, static_cast<int>(RecordsFilter), nullptr, nullptr, ok ? precision : 0.0,
                       static_cast<int>(OutputType));
    }
    return filtered;
}

// ------------------------------------------------------------ handlers

void DataPanelPresenter::OnDataChoice(long code)
{
    // Redraw suspends events while it sets the controls, so a control that reports its own new
    // value does not start another redraw from here.
    if (EventsSuspended())
        return;
    // Everything the method may change is noted, the list of charts included, so that a cancel can
    // restore the whole set of choices and not just the data.
    const long data = DataChoice, variables = VariablesChoice, chartType = ChartType, chart = VariablesChart;
    const bool highlight = HighlightChecked;
    const ChoiceList charts = m_chartList;
    DataChoice = code;
    ResetModelCaches();
    // The series is shown in one way only: its variables as a sequential distribution, without
    // highlight. Choices that no longer apply are overwritten before the redraw reads them.
    if (IsTimeSeriesView()) {
        m_chartList = ChartChoices(true);
        VariablesChoice = variableschoice::kOriginal;
        ChartType = dcdVariables;
        VariablesChart = chartslot::kSequentialDistribution;
        HighlightChecked = false;
    } else {
        m_chartList = ChartChoices(false);
    }
    // Asked after the choices have changed, so it reaches the chart that is about to be drawn and
    // not the one that was shown.
    if (auto* adapter = PanelChartAdapter(ChartKind()))
        adapter->ClearRecordToPlot();
    // Record charts start again from their first positions, while variable charts keep theirs as
    // far as the new limits allow.
    if (RedrawUnlessStopped(ChartType == dcdRecords, false, true))
        return;
    // Cancelled: the choices that go with what is shown.
    DataChoice = data;
    VariablesChoice = variables;
    ChartType = static_cast<int>(chartType);
    VariablesChart = static_cast<int>(chart);
    HighlightChecked = highlight;
    m_chartList = charts;
}

void DataPanelPresenter::OnVariablesChoice(long code)
{
    if (EventsSuspended())
        return;
    const long variables = VariablesChoice;
    const Range stats = StatsIndex;
    VariablesChoice = code;
    // The view of model variables has one statistic more. The index is kept where possible: a 10
    // is pulled back to 9 when another view is chosen.
    StatsIndex.SetLimits(1, VariablesChoice == variableschoice::kModelVariables ? 10 : 9, true);
    if (auto* adapter = PanelChartAdapter(ChartKind()))
        adapter->ClearRecordToPlot();
    if (RedrawUnlessStopped(true, false, false))
        return;
    // Cancelled: the choice that goes with what is shown.
    VariablesChoice = variables;
    StatsIndex = stats;
}

void DataPanelPresenter::OnOutputType(long code)
{
    if (EventsSuspended())
        return;
    const long outputType = OutputType;
    OutputType = code;
    if (RedrawUnlessStopped(false, false, false))
        return;
    // Cancelled: the output type that goes with what is shown.
    OutputType = outputType;
}

void DataPanelPresenter::OnChartType(int type)
{
    if (EventsSuspended() || IsTimeSeriesView())
        return;
    // Any value but the one for records counts as variables, so an unknown code cannot leave the
    // panel between the two.
    ChartType = type == dcdRecords ? dcdRecords : dcdVariables;
    // Picking a chart type or kind is a fresh request, so statistics and preparations that the
    // user cancelled before may be asked for again.
    m_statisticsWithheld.reset();
    m_preparationWithheld.reset();
    if (auto* adapter = PanelChartAdapter(ChartKind()))
        adapter->ClearRecordToPlot();
    Redraw(true, true, false);
}

void DataPanelPresenter::OnChartKind(int slot)
{
    if (EventsSuspended())
        return;
    // Each chart type remembers its own kind, so switching from records back to variables brings
    // back the chart last used there.
    if (ChartType == dcdVariables)
        VariablesChart = slot;
    else
        RecordsChart = slot;
    m_statisticsWithheld.reset();
    m_preparationWithheld.reset();
    Redraw(false, false, false);
}

void DataPanelPresenter::OnHighlight(bool checked)
{
    if (EventsSuspended())
        return;
    HighlightChecked = checked && !IsTimeSeriesView();
    if (!HighlightChecked)
        m_marks[mark::kHighlight] = {};
    Redraw(false, false, false);
}

void DataPanelPresenter::OnHighlightOption(long code)
{
    if (EventsSuspended())
        return;
    HighlightOption = code;
    m_marks[mark::kHighlight] = {};
    // The default comes from the range of the response and is set only while the field is empty; a
    // threshold that was typed in survives a change of the criterion.
    if (HighlightAbsolute.isEmpty() && m_viewed && m_viewed->Columns() > 0) {
        const int t = m_viewed->TerminalCount();
        HighlightAbsolute = DefaultAbsoluteThreshold(m_viewed->GetMin(t), m_viewed->GetMax(t));
    }
    Redraw(false, false, false);
}

void DataPanelPresenter::OnHighlightRecord(long number)
{
    // Pulled into the limits, so a number past the last record highlights the last one. The data
    // stays the same, so chart and grid alone are drawn again.
    Highlight.Value = std::clamp(number, Highlight.Minimum, Highlight.Maximum);
    RedrawChartAndGrid();
}

void DataPanelPresenter::RedrawChartAndGrid()
{
    // Unlike Redraw this leaves the data stamp alone: the charts receive the stamp they had before
    // and can see that their data has not changed.
    m_lastError.clear();
    SetSuspendEvents(true);
    try {
        if (!IsOriginalDataView())
            ShowChart();
        BuildGrid();
    } catch (const std::exception& e) {
        m_lastError = QString::fromUtf8(e.what());
    }
    // Reached after a failure too, since the exceptions caught above end in m_lastError; a
    // suspension that was never lifted would leave the panel deaf.
    SetSuspendEvents(false);
}

void DataPanelPresenter::OnHighlightThresholds(const QString& percentage, const QString& absolute)
{
    bool ok = false;
    QLocale().toDouble(percentage, &ok);
    // The text is stored as typed and read again by ApplyHighlight. One that is no number in the
    // user's locale is replaced, so the field never keeps an unreadable entry.
    HighlightPercentage = ok ? percentage : QStringLiteral("1");
    QLocale().toDouble(absolute, &ok);
    HighlightAbsolute = ok ? absolute : QStringLiteral("0");
    RedrawChartAndGrid();
}

void DataPanelPresenter::OnRecordsFilter(long code)
{
    if (EventsSuspended())
        return;
    RecordsFilter = code;
    // Needed to find a default threshold. The view usually comes from the cache, so asking for it
    // ahead of Redraw costs little.
    auto viewed = GetViewedDataSet();
    if (FilterAbsolute.isEmpty() && viewed && viewed->Columns() > 0) {
        const int t = viewed->TerminalCount();
        FilterAbsolute = DefaultAbsoluteThreshold(viewed->GetMin(t), viewed->GetMax(t));
    }
    Redraw(true, true, false);
}

void DataPanelPresenter::OnFilterThresholds(const QString& percentage, const QString& absolute)
{
    bool ok = false;
    QLocale().toDouble(percentage, &ok);
    // Stored as text like the thresholds of the highlight, but with 20 as the percentage that
    // replaces an unreadable one.
    FilterPercentage = ok ? percentage : QStringLiteral("20");
    QLocale().toDouble(absolute, &ok);
    FilterAbsolute = ok ? absolute : QStringLiteral("0");
    Redraw(false, false, false);
}

void DataPanelPresenter::OnRangeChanged()
{
    if (EventsSuspended())
        return;
    // The controls write their values straight into the ranges, so each is brought back within its
    // limits before anything is drawn from it.
    for (Range* r : {&VariableSequence, &RecordSequence, &Bins, &X, &Y, &Line1, &Line2, &XRecord, &YRecord, &Highlight,
                     &StatsIndex})
        r->Value = std::clamp(r->Value, r->Minimum, r->Maximum);
    // The statistic's index is not among the settings that FillChartSettings builds, so the chart
    // is told of it here.
    if (auto* chart = ChartAdapter(chartslot::kStatistics))
        chart->SetProperty(QStringLiteral("StatsIndex"), QVariant::fromValue(static_cast<qlonglong>(StatsIndex.Value)));
    RedrawChartAndGrid();
}

void DataPanelPresenter::LinkPairs(const Range& changed)
{
    const long v = changed.Value;
    // Two ways to follow: `take` pulls the value to the nearest limit, `within` only tells whether
    // it fits. The limits can differ: with a single column counted from 1, X runs from 1 to 2 but
    // VariableSequence from 1 to 1, so an X of 2 sets the latter to 1.
    const auto take = [v](Range& linked) { linked.Value = std::clamp(v, linked.Minimum, linked.Maximum); };
    const auto within = [v](const Range& linked) { return v >= linked.Minimum && v <= linked.Maximum; };
    // The control is recognised by its address, so `changed` has to be the panel's own member; a
    // copy of it would match no branch.
    if (&changed == &VariableSequence) {
        take(X);
        take(Line1);
    } else if (&changed == &X) {
        take(VariableSequence);
        // A value that does not fit sends the line back to its first position instead of to the
        // nearest limit.
        Line1.Value = within(Line1) ? v : Line1.Minimum;
    } else if (&changed == &Y) {
        // Y moves the second line only when the value fits and otherwise leaves it where it is.
        if (within(Line2))
            Line2.Value = v;
    } else if (&changed == &Line1) {
        take(X);
        take(VariableSequence);
    } else if (&changed == &Line2) {
        take(Y);
    } else if (&changed == &RecordSequence) {
        take(XRecord);
    } else if (&changed == &XRecord) {
        take(RecordSequence);
    }
}

void DataPanelPresenter::OnScroll(long position)
{
    if (EventsSuspended())
        return;
    // The statistics chart scrolls on its own, and its positions start at 1 where those of the
    // other charts start at 0.
    if (ChartKind() == chartslot::kStatistics)
        StatsScrollPosition = position;
    else
        ScrollPosition = position;
    m_lastError.clear();
    // While this is set FillChartSettings adds dcsWindowMoved, so a chart can tell a mere scroll
    // from new data. The catch below makes sure that it is cleared again.
    m_windowMoving = true;
    try {
        ShowChart();
    } catch (const std::exception& e) {
        m_lastError = QString::fromUtf8(e.what());
    }
    m_windowMoving = false;
}

void DataPanelPresenter::OnCalculate()
{
    if (EventsSuspended())
        return;
    // All calculated views and statistics go, so the redraw has to make them anew. The tables read
    // from the run file are kept, as a calculation does not change them.
    ResetDataCaches();
    ClearDerivedVariablesCache();
    ResetModelCaches();
    NewPanes();
    Redraw(false, false, false);
}

long DataPanelPresenter::FindRecord(long recordId) const
{
    if (!m_shown)
        return 0;
    // Goes by the ID of the original record but returns the row number in the shown view, which is
    // what the highlight takes. A record that the filter has removed is not found and gives 0.
    for (int r = 0; r < m_shown->Rows(); ++r) {
        if (m_shown->GetRowOriginalIndex(r) == recordId)
            return m_shown->GetRowNumber(r);
    }
    return 0;
}

// ------------------------------------------------------------ redraw

void DataPanelPresenter::HideErrorMarks() { m_marks = {}; }

void DataPanelPresenter::ShowError(int which, const QString& message)
{
    // A warning about the highlight would only puzzle a user who has switched the highlight off.
    if (which == mark::kHighlight && !HighlightChecked)
        return;
    m_marks[static_cast<std::size_t>(which)] = {true, message};
}

void DataPanelPresenter::ShowDataSetErrors(const std::shared_ptr<IDataSet>& data)
{
    // The marks describe one view, so those of the last one are removed before this one is judged.
    HideErrorMarks();
    // Variables as stored involve no functions and no models, so there is nothing to warn about.
    if (VariablesChoice == variableschoice::kOriginal || DataChoice == datachoice::kOriginal)
        return;
    static const QString noModels =
        QStringLiteral("No models were created for this project. To create new models, please go to the Run Panel.");
    const bool classification = m_run->ProblemCategory() == categories::kClassification;
    // A null view carries no reason with it, so the reason is worked out again from the choice and
    // the state of the run. A view that exists is asked for its own errors further down.
    if (!data) {
        switch (VariablesChoice) {
        case variableschoice::kDerived:
            ShowError(mark::kVariables, QStringLiteral("No derived variables were created for this project. To create "
                                                       "DVs, please go to the Functions Panel."));
            break;
        case variableschoice::kHistoryModels:
            if (!m_run->HasModels()) {
                ShowError(mark::kVariables, noModels);
            } else if (OutputType == outputtype::kProbability && classification) {
                // The same test as in GetHistoryModels, repeated to name the model that caused the
                // refusal; the first one found is enough.
                for (const auto& model : m_run->Models()->Items()) {
                    if (model && ConstantWithoutProbabilities(*model)) {
                        ShowError(
                            mark::kOutputType,
                            QStringLiteral("Undefined probabilities; The model %1 is a constant.").arg(model->Index()));
                        break;
                    }
                }
            }
            break;
        case variableschoice::kModelVariables: {
            auto model = ActiveModel();
            // Without an active model, or with one whose probabilities exist, the only message
            // left is that there are no models.
            if (model && ConstantWithoutProbabilities(*model))
                ShowError(mark::kOutputType, QStringLiteral("Undefined probabilities; The model is a constant."));
            else
                ShowError(mark::kVariables, noModels);
            break;
        }
        default: break;
        }
        return;
    }
    if (auto* errors = dynamic_cast<IErrorReporter*>(data.get()); errors && errors->HasErrors())
        ShowError(mark::kVariables, errors->ErrorMessage());
}

bool DataPanelPresenter::RedrawUnlessStopped(bool resetPositions, bool resetBins, bool resetHighlight)
{
    // The flag turns a cancel into a return to the old view. It is set for this one call only, so
    // a direct Redraw still draws whatever a cancelled calculation left.
    m_stopRedraw = true;
    m_redrawStopped = false;
    Redraw(resetPositions, resetBins, resetHighlight);
    m_stopRedraw = false;
    // True means that the new view is shown. The flag is read and cleared in one step, so an old
    // cancel cannot stop the next redraw.
    return !std::exchange(m_redrawStopped, false);
}

void DataPanelPresenter::Redraw(bool resetPositions, bool resetBins, bool resetHighlight)
{
    m_lastError.clear();
    // The data is made again: the charts read it again.
    NewDataStamp();
    // Setting limits and values below may make the controls report changes; these must not start a
    // redraw within this one.
    SetSuspendEvents(true);
    // What is shown, to put back when a Cancel stops the redraw.
    struct Shown {
        std::shared_ptr<IDataSet> Viewed, Data;
        std::array<ErrorMark, mark::kCount> Marks;
        std::array<Range, 11> Ranges;
        long Scroll, StatsScroll;
    };
    // One list in a fixed order serves for saving and for putting back, so entry i means the same
    // range both times. A range added to the panel has to be added here, and the size of the
    // arrays with it.
    const auto ranges = [this] {
        return std::array<Range*, 11>{&Highlight, &VariableSequence, &RecordSequence, &Bins,      &X, &Y, &Line1,
                                      &Line2,     &XRecord,          &YRecord,        &StatsIndex};
    };
    Shown before{m_viewed, m_shown, m_marks, {}, ScrollPosition, StatsScrollPosition};
    for (std::size_t i = 0; i < before.Ranges.size(); ++i)
        before.Ranges[i] = *ranges()[i];
    // Also lifts the suspension, because the two paths that use it return before the last line of
    // the method.
    const auto putBack = [&] {
        m_viewed = before.Viewed;
        m_shown = before.Data;
        m_marks = before.Marks;
        for (std::size_t i = 0; i < before.Ranges.size(); ++i)
            *ranges()[i] = before.Ranges[i];
        ScrollPosition = before.Scroll;
        StatsScrollPosition = before.StatsScroll;
        SetSuspendEvents(false);
    };
    try {
        // The viewed set is kept beside the filtered one: the statistics and preparations a user
        // has cancelled are noted on it, as the filtered set is a new object each time.
        m_viewed = GetViewedDataSet();
        m_shown = GetFilteredView(m_viewed);
        // A calculator cancelled while the view was made: the chart and the
        // grid go on showing what they showed.
        if (m_stopRedraw && m_redrawStopped) {
            // Without m_stopRedraw, as when Setup or OnCalculate draws, a cancel does not come
            // here, and the panel goes on with the view it got.
            putBack();
            return;
        }
        ShowDataSetErrors(m_shown);
        if (!IsOriginalDataView()) {
            // The ranges are fitted to the new data before the statistics and the chart read them;
            // a position left from a longer data set would point past the end.
            ResetChartControls(resetBins, resetPositions, resetHighlight);
            // False means that the user stopped the calculation, and the old view comes back even
            // though the new data set was ready.
            if (!ShowStatistics(m_viewed)) {
                putBack();
                return;
            }
        }
        // The chart builds the highlight set that the grid colours.
        if (!IsOriginalDataView())
            ShowChart();
        BuildGrid();
    } catch (const std::exception& e) {
        // The message is kept for the panel to show. What was assigned before the failure stays,
        // so the view may be new while the chart or grid is not.
        m_lastError = QString::fromUtf8(e.what());
    }
    SetSuspendEvents(false);
}

void DataPanelPresenter::ResetChartControls(bool resetBins, bool resetPositions, bool resetHighlight)
{
    // Scroll positions are never carried over to another view, whatever the three flags say.
    ScrollPosition = 0;
    StatsScrollPosition = 1;
    const auto& d = m_shown;
    // With no data set the ranges keep their limits, ready for the next view that has one.
    if (!d)
        return;
    const long rows = d->Rows();
    const long columns = d->Columns();
    const long terminal = d->TerminalCount();
    // Some views number their columns from 1 and others from 0. With five columns and the response
    // in column 4, the positions run from 1 to 5 or from 0 to 4.
    const bool fromOne = CountsFromOne(VariablesChoice);
    VariableSequence.SetLimits(fromOne ? 1 : 0, fromOne ? columns : terminal, !resetPositions);
    RecordSequence.SetLimits(1, rows, !resetPositions);
    Highlight.SetLimits(1, rows, !resetHighlight);
    if (resetBins) {
        // A variable's histogram bins one value per row and a record's one value per column, hence
        // the two counts. For 200 rows up to 2000 bins are allowed.
        Bins.SetLimits(Bins.Minimum, 10 * (ChartType == dcdVariables ? rows : columns), true);
        Bins.Value = DefaultBins(ChartType == dcdVariables ? rows : columns, ChartType == dcdVariables, Bins.Minimum);
        // The default is worked out from the count alone and may fall outside the limits just set.
        Bins.Value = std::clamp(Bins.Value, Bins.Minimum, Bins.Maximum);
    } else {
        Bins.SetLimits(Bins.Minimum, 10 * (ChartType == dcdVariables ? rows : columns), true);
    }
    XRecord.SetLimits(1, rows, !resetPositions);
    YRecord.SetLimits(1, rows, !resetPositions);
    // X starts at the first record and Y at the last, so a scatter plot of records does not open
    // with a record against itself, unless there is only one.
    if (resetPositions)
        YRecord.Value = YRecord.Maximum;
    const long low = fromOne ? 1 : 0;
    // At least two positions are offered so that X and Y can differ even where there is a single
    // column; the minimum is 1 to 2 or 0 to 1.
    const long high = fromOne ? (columns < 2 ? 2 : columns) : (terminal == 0 ? 1 : terminal);
    X.SetLimits(low, high, !resetPositions);
    Y.SetLimits(low, high, !resetPositions);
    // The last position is the response where the view counts from 0, so the plot opens with the
    // first variable against it.
    if (resetPositions)
        Y.Value = Y.Maximum;
    Line1.SetLimits(low, high, !resetPositions);
    Line2.SetLimits(low, high, !resetPositions);
    if (resetPositions)
        Line2.Value = Line2.Maximum;
}

void DataPanelPresenter::FillCancelled()
{
    // Two flags for two readers: the first tells a view put together from parts that one is
    // missing, the second tells Redraw to put the old view back.
    m_fillCancelled = true;
    m_redrawStopped = true;
}

DataChartSettings DataPanelPresenter::FillChartSettings(IChartAdapter& adapter)
{
    DataChartSettings s;
    // Turns a position as shown into a column index: where counting starts at 1, position 3 is
    // column 2.
    const long minus = CountsFromOne(VariablesChoice) ? 1 : 0;
    const int slot = ChartKind();
    s[dcsStartAt] = static_cast<qlonglong>(slot == chartslot::kStatistics ? StatsScrollPosition : ScrollPosition);
    // The view of a time series has no variable to pick; -1 says so to the chart.
    s[dcsVariableSequence] = static_cast<qlonglong>(IsTimeSeriesView() ? -1 : VariableSequence.Value - minus);
    s[dcsRecordSequence] = static_cast<qlonglong>(RecordSequence.Value);
    // m_chart has to be filled by ShowChart first. A plot of variables takes column indexes, so
    // the offset is removed; a plot of records takes record numbers as they are.
    const bool xy = m_chart.XY;
    const long x = xy ? X.Value - minus : XRecord.Value;
    const long y = xy ? Y.Value - minus : YRecord.Value;
    s[dcsX] = static_cast<qlonglong>(x);
    s[dcsY] = static_cast<qlonglong>(y);
    adapter.SetProperty(QStringLiteral("Variables"), QVariant::fromValue(core::ColumnPair{x, y}));
    s[dcsBins] = static_cast<qlonglong>(Bins.Value);
    // Both lines subtract the minimum of the first one. That works because ResetChartControls
    // gives the two the same limits.
    if (Line1.Minimum == 0 || Line1.Minimum == 1) {
        s[dcsLine1] = static_cast<qlonglong>(Line1.Value - Line1.Minimum);
        s[dcsLine2] = static_cast<qlonglong>(Line2.Value - Line1.Minimum);
    }
    // Present only while OnScroll draws; in all other cases the key is left out instead of being
    // sent as false.
    if (m_windowMoving)
        s[dcsWindowMoved] = true;
    // The stamp grows with each change of the data, so a chart can compare it with the one it last
    // saw and reuse what it has read.
    s[dcsDataStamp] = static_cast<qlonglong>(m_dataStamp);
    return s;
}

void DataPanelPresenter::ShowChart()
{
    const int k = ChartKind();
    // Starts from an empty description, so an early return leaves a disabled host and no scroll
    // bars from the chart before.
    m_chart = ChartView{};
    m_chart.Slot = k;
    // The records filter's warning.
    if (ChartType == dcdRecords && m_run && !m_run->HasModels()) {
        if (CriterionNeedsModel(RecordsFilter))
            m_marks[mark::kFilter] = {true, NoModelMessage(RecordsFilter)};
        else
            m_marks[mark::kFilter] = {};
    }
    IChartAdapter* chart = ChartAdapter(k);
    IDataPanelChartAdapter* panelChart = PanelChartAdapter(k);
    // Done ahead of the test for data, so that a view without rows does not leave the old drawing
    // on screen.
    if (chart)
        chart->Clear();
    const SlotTraits traits = TraitsOf(k);
    const auto has = [&](const char* key, bool fallback) {
        // Where there is an adapter, a property it does not answer counts as false; the slot's
        // traits speak only when there is none.
        return chart ? AsBool(chart->GetProperty(QString::fromLatin1(key)), false) : fallback;
    };
    m_chart.VariableSequence = has("HasVariableSequence", traits.VariableSequence);
    m_chart.RecordSequence = has("HasRecordSequence", traits.RecordSequence);
    m_chart.Bins = has("HasBins", traits.Bins);
    m_chart.Highlight = has("HasHighlight", traits.Highlight) && !IsTimeSeriesView();
    const bool reference = has("HasReference", traits.Reference);
    // The same property leads to two sets of controls: variables are picked in a chart of
    // variables, records in a chart of records.
    m_chart.XY = reference && ChartType == dcdVariables;
    m_chart.XYRecords = reference && ChartType == dcdRecords;
    m_chart.BivariateLine = k == chartslot::kBivariateLine;
    m_chart.Stats = k == chartslot::kStatistics;
    // The kind of controls is already settled at this point, so the panel lays itself out properly
    // even when there is nothing to draw.
    if (!m_shown || m_shown->Rows() == 0 || m_shown->Columns() == 0)
        return;
    m_chart.HostEnabled = true;

    const long category = m_run->ProblemCategory();
    if (chart) {
        chart->SetProperty(QStringLiteral("ChartType"), ChartType);
        chart->SetProperty(QStringLiteral("UseScatterRecordOptions"), ScatterRecordType == scatterrecord::kPrototype);
        chart->SetProperty(QStringLiteral("ScatterRecordOptions"), static_cast<qlonglong>(ScatterRecordOption));
        chart->SetProperty(QStringLiteral("TimeSeriesRun"), category == categories::kTimeSeries);
        if (category == categories::kTimeSeries) {
            chart->SetProperty(QStringLiteral("TimeSeriesDataset"), IsTimeSeriesView());
            // The lines for average and deviation belong to the run's variables; when the series
            // itself is in view their settings are not sent.
            if (!IsTimeSeriesView()) {
                chart->SetProperty(QStringLiteral("ShowAverageLine"), SequenceLines[0]);
                chart->SetProperty(QStringLiteral("ShowStdevLine1"), SequenceLines[1]);
                chart->SetProperty(QStringLiteral("ShowStdevLine2"), SequenceLines[2]);
                chart->SetProperty(QStringLiteral("ShowStdevLine3"), SequenceLines[3]);
            }
        }
        chart->SetProperty(QStringLiteral("LogicSynthesisRun"), category == categories::kLogicSynthesis);
        DataStatsPane* pane = m_panes[static_cast<std::size_t>(ViewIndex(DataChoice, VariablesChoice))].get();
        chart->SetProperty(QStringLiteral("Stats"), QVariant::fromValue<IDataStatsItems*>(pane));
        chart->SetProperty(QStringLiteral("ShowRegressionLine"), RegressionLine);
        chart->SetProperty(QStringLiteral("ShowRegressionEquation"), RegressionEquation);
        ApplyHighlight(chart, *m_shown);
        chart->SetProperty(
            QStringLiteral("AddToStartAt"),
            VariablesChoice == variableschoice::kOriginal || VariablesChoice == variableschoice::kDerived ? 0 : 1);
    } else {
        // No adapter for the slot: the grid still highlights.
        ApplyHighlight(nullptr, *m_shown);
    }
    // With its options set the chart tells which statistics it draws from;
    // the records without their response take them over from the shown data.
    if (panelChart && chart)
        ProvideRecordStatistics(panelChart->RecordStatisticsNeeded());
    std::shared_ptr<IDataSet> data = m_shown;
    if (k == chartslot::kRecordScatterPlot && !IncludeResponse)
        data = ShownWithoutResponse();
    if (chart) {
        // The chart receives plain pointers. The data stays alive through m_shown, or through
        // m_withoutResponse when the response has been left out.
        chart->SetProperty(QStringLiteral("DataSet"), QVariant::fromValue<IDataSet*>(data.get()));
        chart->SetProperty(QStringLiteral("CurrentDataSet"), QVariant::fromValue<IDataSet*>(data.get()));
    }
    if (panelChart && chart) {
        panelChart->BeforeShowChart();
        const DataChartSettings settings = FillChartSettings(*chart);
        // On false the data changed while the chart's preparation ran. What was read no longer
        // fits, so neither drawing nor scroll bars are touched any more.
        if (!ProvideChartPreparation(k, *panelChart, data, settings))
            return;
        panelChart->ShowData(data.get(), settings);
    }
    // Asked after ShowData, so the answer belongs to the chart as it has just been drawn.
    const long toPlot = chart ? chart->GetProperty(QStringLiteral("RecordsToPlot")).toLongLong() : 0;
    if (k == chartslot::kStatistics) {
        m_chart.StatsScrollMaximum = toPlot;
        m_chart.StatsScrollVisible = toPlot > 0;
    } else if (k != chartslot::kHistogram && k != chartslot::kRecordHistogram && chart) {
        // A chart of variables scrolls over rows, one of records over columns. With 500 rows and a
        // window of 100 points the last start is 400; a window that holds everything needs no
        // scroll bar.
        const long n = ChartType == dcdVariables ? data->Rows() : data->Columns();
        m_chart.ScrollMaximum = n - toPlot;
        m_chart.ScrollVisible = toPlot > 0 && m_chart.ScrollMaximum > 0;
    }
    if (chart)
        m_chart.HighlightCount = chart->GetProperty(QStringLiteral("HighlightCount")).toString();
    m_chart.FilterCount = QString::number(data->Rows());
    m_chart.FilterToolTip = QStringLiteral("Total: %1").arg(data->Rows());
    // The statistics of the current view go to the chart.
    if (chart && panelChart && ChartType == dcdVariables) {
        DataStatsPane* pane = m_panes[static_cast<std::size_t>(ViewIndex(DataChoice, VariablesChoice))].get();
        if (pane)
            panelChart->SetStatistics(pane->Statistics());
    }
}

void DataPanelPresenter::ProvideRecordStatistics(RecordStatisticsNeed need)
{
    if (need == RecordStatisticsNeed::None || !m_shown)
        return;
    const auto lacking = [need](const IDataSet& data) {
        // The class figures are only missed when the chart says it draws them; global ones suffice
        // otherwise.
        return !data.HasGlobalRecordStatistics()
               || (need == RecordStatisticsNeed::GlobalAndClass && !data.HasClassRecordStatistics());
    };
    // A filtered view is made again at each redraw and keeps its statistics
    // in the view it filters: the cancel is noted on that view.
    const std::shared_ptr<IDataSet> holder = m_viewed ? m_viewed : m_shown;
    // The note is a weak pointer: it does not keep a view alive, and once that view is gone it
    // equals no holder, so a new view is always asked for.
    if (!lacking(*m_shown) || m_statisticsWithheld.lock() == holder)
        return;
    // Held while the window turns behind the progress form.
    const std::shared_ptr<IDataSet> shown = m_shown;
    // Without a window the statistics are calculated on the spot and count as completed, since
    // nobody can cancel them.
    const bool completed =
        m_view ? m_view->CalculateRecordStatistics(*shown) : (shown->CalculateStatistics(nullptr), true);
    // Cancelled, or a data set that cannot compute them: the charts draw
    // without them, and the panel does not ask again for this data set until
    // the user picks a chart or a chart's option.
    if (!completed || lacking(*shown))
        m_statisticsWithheld = holder;
}

bool DataPanelPresenter::ProvideChartPreparation(int slot, IDataPanelChartAdapter& chart,
                                                 const std::shared_ptr<IDataSet>& data,
                                                 const DataChartSettings& settings)
{
    if (!data)
        return true;
    // The chart decides by data and settings whether it has something lengthy to read first; null
    // lets it draw at once.
    const std::shared_ptr<IChartPreparation> preparation = chart.PreparationNeeded(*data, settings);
    if (!preparation)
        return true;
    // As with the statistics, the cancel is noted on the view a filtered
    // view filters, which outlives the redraws.
    const std::shared_ptr<IDataSet> holder = m_viewed ? m_viewed : m_shown;
    // The cancel counts for one slot and one view together, so another chart over the same data
    // may still prepare. The true lets the chart draw without the preparation.
    if (m_preparationWithheldSlot == slot && holder && m_preparationWithheld.lock() == holder)
        return true;
    // Noted before the work starts, because events are handled while it runs and may change the
    // data underneath.
    const long stamp = m_dataStamp;
    // Held while the window turns behind the progress form.
    const std::shared_ptr<IDataSet> read = data;
    const bool completed = m_view ? m_view->PrepareChart(*read, *preparation) : preparation->Run({}, {});
    // A change of the data heard meanwhile (its redraw may have shown the
    // chart again, or the panel may be gone): what was read is of the data
    // as it was, and the chart may be another.
    if (stamp != m_dataStamp)
        return false;
    // Tested after the stamp: a cancel on data that has meanwhile been replaced must not be noted
    // against the new view.
    if (!completed) {
        m_preparationWithheld = holder;
        m_preparationWithheldSlot = slot;
        return true;
    }
    // Handed over only when it is complete and still matches the data.
    chart.TakePreparation(preparation);
    return true;
}

std::shared_ptr<IDataSet> DataPanelPresenter::ShownWithoutResponse()
{
    if (!m_shown || m_shown->Columns() == 0)
        return m_shown;
    // A view over the shown data set's columns: nothing is copied, and it
    // reads the data and statistics as they are now, so only other data
    // makes it again.
    if (!m_withoutResponse || m_sourceOfPartial != m_shown) {
        // Dropped before the new one is built, so a failure in RemoveTarget leaves no old view
        // behind to be taken for the current one.
        m_withoutResponse.reset();
        auto partial = std::make_shared<datasets::DataSetPartial>();
        partial->RemoveTarget(m_shown);
        m_sourceOfPartial = m_shown;
        m_withoutResponse = partial;
    }
    return m_withoutResponse;
}

void DataPanelPresenter::ApplyHighlight(IChartAdapter* target, IDataSet& data)
{
    // Passes properties on or swallows them when the slot has no chart. The code below can then
    // follow one path and still fill m_highlighted for the grid.
    struct Sender {
        IChartAdapter* Chart;
        void SetProperty(const QString& key, const QVariant& value) const
        {
            if (Chart)
                Chart->SetProperty(key, value);
        }
    } chart{target};
    chart.SetProperty(QStringLiteral("HighlightOptions"), static_cast<qlonglong>(HighlightOption));
    // Emptied first, so each of the early returns below leaves the grid without highlighted rows
    // unless it has added some.
    m_highlighted.clear();
    // A chart of records has no single record to single out, so the option sent above is all it
    // gets.
    if (ChartType == dcdRecords)
        return;
    chart.SetProperty(QStringLiteral("HighlightRecord"), HighlightChecked);
    chart.SetProperty(QStringLiteral("HighlightRecordNumber"), static_cast<qlonglong>(Highlight.Value));
    chart.SetProperty(QStringLiteral("HighlightOptionsName"),
                      HighlightOptionName(HighlightOption, QString::number(Highlight.Value)));
    if (HighlightOption == criterion::kPoint) {
        chart.SetProperty(QStringLiteral("HighlightRecordNumber"), static_cast<qlonglong>(Highlight.Value));
        // One record by its number; no response or model output has to be read for it.
        if (HighlightChecked)
            m_highlighted.insert(Highlight.Value);
        return;
    }
    const bool needsModel = CriterionNeedsModel(HighlightOption);
    // The criterion compares with a model's outputs, which cannot exist here. The chart is cleared
    // as well, or it would keep the records of the criterion chosen before.
    if (needsModel && !m_run->HasModels()) {
        ShowError(mark::kHighlight, NoModelMessage(HighlightOption));
        chart.SetProperty(QStringLiteral("ClearHighlights"), 0);
        return;
    }
    if (!needsModel) {
        chart.SetProperty(QStringLiteral("ClearHighlights"), 0);
        m_marks[mark::kHighlight] = {};
    }
    double threshold = 0;
    // Relies on the order of the codes: the criteria that take a threshold come last, starting
    // with this one.
    if (HighlightOption >= criterion::kOutliersPercentage) {
        bool ok = false;
        const bool percentage =
            HighlightOption == criterion::kOutliersPercentage || HighlightOption == criterion::kHitsPercentage;
        threshold = QLocale().toDouble(percentage ? HighlightPercentage : HighlightAbsolute, &ok);
        if (!ok)
            return; // a threshold that is no number: nothing is highlighted
    }
    const int rows = data.Rows();
    const int t = data.TerminalCount();
    // The numbers are taken from the data set and not counted here, so they match those by which
    // the grid looks up its rows.
    std::vector<long> points(static_cast<std::size_t>(rows));
    std::vector<double> targets(static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r) {
        points[static_cast<std::size_t>(r)] = data.GetRowNumber(r);
        targets[static_cast<std::size_t>(r)] = data.GetItem(t, r);
    }
    std::vector<double> outputs;
    // The rounding threshold used when no model supplies its own.
    double rounding = 0.5;
    std::optional<runfile::ClassRule> line;
    if (needsModel) {
        auto modelOutputs = GetModelOutputsDataSet();
        // Outputs and targets are paired by row position, so a shorter set of outputs cannot be
        // used; the chart is cleared instead of being marked in part.
        if (!modelOutputs || modelOutputs->Rows() < rows) {
            chart.SetProperty(QStringLiteral("ClearHighlights"), 0);
            return;
        }
        outputs.resize(static_cast<std::size_t>(rows));
        for (int r = 0; r < rows; ++r)
            outputs[static_cast<std::size_t>(r)] = modelOutputs->GetItem(0, r);
        if (auto model = ActiveModel()) {
            rounding = model->RoundingThreshold();
            // Only a logistic regression has its class decided by a fitted line; elsewhere `line`
            // stays empty.
            if (m_run->ProblemCategory() == categories::kLogisticRegression)
                line = runfile::LogisticRule(model->Slope(), model->Intercept(), rounding);
        }
    }
    HighlightInput input{points, targets, outputs, OutputType, rounding, threshold, line};
    const HighlightNumbers set = CollectHighlights(HighlightOption, input);
    // The chart receives the numbers even while the highlight is off; the grid colours them only
    // when it is on.
    chart.SetProperty(QStringLiteral("HighlightRecordNumbers"), QVariant::fromValue(set));
    chart.SetProperty(QStringLiteral("HighlightOptions"), static_cast<qlonglong>(HighlightOption));
    if (HighlightChecked) {
        for (const auto& [number, target] : set)
            m_highlighted.insert(number);
    }
}

bool DataPanelPresenter::ShowStatistics(const std::shared_ptr<IDataSet>& viewed)
{
    (void)viewed;
    // Charts of records take their figures from RecordStatsContent, so there is nothing to
    // calculate for them. True means only "go on with the redraw".
    if (ChartType != dcdVariables || !m_shown || m_shown->Rows() == 0 || m_shown->Columns() == 0)
        return true;
    DataStatsPane* pane = m_panes[static_cast<std::size_t>(ViewIndex(DataChoice, VariablesChoice))].get();
    if (!pane)
        return true;
    const bool timeSeries = IsTimeSeriesView();
    if (m_run->HasModels() && !timeSeries) {
        // Called for what it leaves behind: the figures of the active model that
        // ActiveModelFigures reads a few lines down. The data set itself is not needed here.
        if (DataChoice != datachoice::kOriginal)
            GetModelOutputsDataSet();
        // A stop while the model was calculated ends the redraw before the pane is given figures
        // that are incomplete.
        if (m_stopRedraw && m_redrawStopped)
            return false;
        pane->SetModelFigures(ActiveModelFigures());
        pane->SetVariableFigures(VariablesChoice == variableschoice::kModelVariables ? ModelVariableUse() : nullptr);
    }
    // The pane learns what it is to leave out before Calculate runs, as the settings belong to the
    // calculation.
    pane->SetExcludeModel(timeSeries);
    pane->SetTimeSeriesView(timeSeries);
    if (!pane->Calculate(m_shown, false, Owner()))
        m_redrawStopped = true;
    // A stop only counts when the caller can go back to an old view; otherwise the redraw goes on
    // with what there is.
    return !(m_stopRedraw && m_redrawStopped);
}

ModelFigures DataPanelPresenter::ActiveModelFigures() const
{
    // The figures as computed for the view; never computed here. The
    // original data (before preparation) has none.
    ModelFigures figures;
    const auto model = ActiveModel();
    if (!model)
        return figures;
    figures.Id = model->Index();
    figures.RoundingThreshold = model->RoundingThreshold();
    // Index and rounding threshold are the model's own and are given all the same; fitness and the
    // rest hang on the data.
    if (DataChoice == datachoice::kOriginal)
        return figures;
    const QString key = ModelKey();
    const auto value = [&](const std::map<QString, double>& cache) {
        const auto it = cache.find(key);
        // A figure that has not been calculated for this model, data and output type is reported
        // as not available and not as 0.
        return it == cache.end() ? kNotAvailable : it->second;
    };
    figures.Fitness = value(m_modelFitness);
    figures.RSquare = value(m_modelRSquare);
    figures.Accuracy = value(m_modelAccuracy);
    figures.CalculationErrors = value(m_calculationErrors);
    return figures;
}

std::shared_ptr<const ModelVariableFigures> DataPanelPresenter::ModelVariableUse() const
{
    const auto model = ActiveModel();
    if (!model)
        return nullptr;
    auto figures = std::make_shared<ModelVariableFigures>();
    figures->Usages = model->VariableUsages();
    figures->Importances = model->VariableImportances();
    figures->UdfImportances = model->UdfImportances();
    std::vector<long> columns;
    std::vector<long> udfs;
    // Splits what the model uses into columns of the data and functions of the run; only the
    // number of columns is passed on here.
    datasets::DataSetModelVars::ReadModelVariables(*model, columns, udfs);
    figures->VariableColumns = static_cast<int>(columns.size());
    return figures;
}

StatsPaneContent DataPanelPresenter::StatisticsContent() const
{
    if (!m_shown)
        return {};
    if (ChartType == dcdRecords) {
        const bool scatter = ChartKind() == chartslot::kRecordScatterPlot;
        // Record numbers start at 1 and rows at 0, so record 1 is read from row 0 below.
        const long record = scatter ? XRecord.Value : RecordSequence.Value;
        RecordStatsInput input;
        input.Original = m_viewed ? m_viewed.get() : m_shown.get();
        input.Shown = m_shown.get();
        input.Row = record - 1;
        input.ProblemCategory = m_run ? m_run->ProblemCategory() : 0;
        // Leaving out the response is an option of the scatter plot alone; the other charts of
        // records always include it.
        input.IncludeResponse = !scatter || IncludeResponse;
        input.TimeSeriesView = IsTimeSeriesView();
        // Declared outside the condition because the input keeps a pointer to it, which must stay
        // valid until the content has been made.
        ModelFigures figures;
        if (m_run && m_run->HasModels() && !IsTimeSeriesView()) {
            figures = ActiveModelFigures();
            input.Model = &figures;
        }
        return RecordStatsContent(input);
    }
    const DataStatsPane* pane = m_panes[static_cast<std::size_t>(ViewIndex(DataChoice, VariablesChoice))].get();
    // The pane may still hold the statistics of an earlier view, after a failed redraw for
    // example; it is then better to show none.
    if (!pane || pane->DataSet() != m_shown.get())
        return {};
    // The variable whose statistics are opened, with -1 for none. The chart's own answer counts
    // first; the position of the control is used only when the slot has no chart.
    long expand = -1;
    if (IChartAdapter* chart = ChartAdapter(ChartKind())) {
        const QVariant index = chart->GetProperty(QStringLiteral("ChartIndex"));
        if (index.isValid())
            expand = index.toLongLong();
    } else if (m_chart.VariableSequence) {
        expand = VariableSequence.Value - (CountsFromOne(VariablesChoice) ? 1 : 0);
    }
    return pane->Content(expand);
}

QString DataPanelPresenter::StatisticsText() const { return PaneText(StatisticsContent()); }

void DataPanelPresenter::BuildGrid()
{
    // -1 asks for no particular row at the top; only a highlight in a chart of variables moves the
    // grid to its record.
    m_gridTop = -1;
    std::shared_ptr<IDataSet> data = m_shown;
    if (data && ChartKind() == chartslot::kRecordScatterPlot && !IncludeResponse && ChartType == dcdRecords
        && data->Columns() > 0)
        data = ShownWithoutResponse();
    if (!data || data->Rows() == 0 || data->Columns() == 0) {
        // A source without data instead of a null one, so the grid can always ask it for rows and
        // headers.
        m_grid = std::make_shared<DataGridSource>(nullptr, std::set<long>{});
        return;
    }
    // Takes a copy of the highlighted numbers, so a later change of the highlight shows in the
    // grid only after this method has run again.
    m_grid = std::make_shared<DataGridSource>(data, m_highlighted);
    if (ChartType == dcdVariables && HighlightChecked)
        m_gridTop = Highlight.Value;
}

IChartAdapter* DataPanelPresenter::ChartAdapter(int slot) const
{
    // Guards the index for callers that pass on whatever slot is current; out of range is treated
    // like a slot without an adapter.
    if (slot < 0 || slot >= chartslot::kArraySize)
        return nullptr;
    return dynamic_cast<IChartAdapter*>(m_adapters[static_cast<std::size_t>(slot)].get());
}

IDataPanelChartAdapter* DataPanelPresenter::PanelChartAdapter(int slot) const
{
    if (slot < 0 || slot >= chartslot::kArraySize)
        return nullptr;
    return m_adapters[static_cast<std::size_t>(slot)].get();
}

namespace {

// Shared by the menu and IsCopyOrPrint, which recognises an entry by its caption; a caption
// changed in one place only would break that.
const char* const kCopyChart = "&Copy Chart";
const char* const kCopyChartData = "Copy Chart &Data";
const char* const kCopySlope = "Copy &Slope && Intercept";
const char* const kPrintChart = "&Print Chart";

// The entries that copy or print the chart as it is.
bool IsCopyOrPrint(const QString& caption)
{
    for (const char* entry : {kCopyChart, kCopyChartData, kCopySlope, kPrintChart})
        if (caption == QLatin1String(entry))
            return true;
    return false;
}

// The chart's own menu entries as the panel lays them out first; the check
// marks then live in the kept menu. "&Print Chart" is shown in every menu:
// the panel has no other way to print its chart.
DataChartMenu OwnMenu(int kind, const std::array<bool, 4>& sequenceLines, bool regressionLine, bool regressionEquation)
{
    DataChartMenu menu;
    // A tag of 0 marks the chart's own entries. The points entries added later carry their number
    // of points there, and ChartMenuCommand tells the two apart by it.
    const auto add = [&](const char* caption, bool checked = false, bool visible = true) {
        menu.push_back({QString::fromLatin1(caption), 0, checked, true, visible});
    };
    // Adds twelve entries, separators included, so what follows begins at index 12.
    // ChartMenuCommand reads the check marks of the sequence lines from there, so the count must
    // not change by itself.
    const auto head = [&](bool legendChecked) {
        add(kCopyChart);
        add(kCopyChartData);
        add("-");
        add(kPrintChart);
        add("-");
        add("Show Markers", true);
        add("Show Labels");
        add("-");
        add("Show Titles", true);
        add("Show Legend", legendChecked);
        add("Show Gridlines");
        add("-");
    };
    switch (kind) {
    case chartslot::kSequentialDistribution:
        head(false);
        add("Show Average Line", sequenceLines[0]);
        add("Show Stdev Lines (1 Sigma)", sequenceLines[1]);
        add("Show Stdev Lines (2 Sigma)", sequenceLines[2]);
        add("Show Stdev Lines (3 Sigma)", sequenceLines[3]);
        add("-");
        break;
    case chartslot::kBivariateLine:
        head(false);
        add("Sort by X1");
        add("Sort by X2", true);
        add("-");
        add("Show Normalized [0, 1]");
        add("-");
        break;
    case chartslot::kRecordSequence:
        head(true);
        add("Calculate Prototypes");
        add("Show Global Centroid", true);
        add("Show Global Medoid");
        add("Show Global Extrema");
        add("Show Class Centroids", true);
        add("Show Class Medoids");
        add("-");
        add("Show Normalized [0, 1]");
        add("-");
        break;
    case chartslot::kScatterPlot:
    case chartslot::kRecordScatterPlot:
        add(kCopyChart);
        add(kCopyChartData);
        add(kCopySlope);
        add("-");
        add(kPrintChart);
        add("-");
        add("Show Labels");
        add("Show Gridlines");
        add("-");
        add("Show Titles", true);
        add("Show Legend");
        add("-");
        // With the shorter head of this menu the entry still lands at index 12 and the next one at
        // 13, the places ChartMenuCommand reads.
        add("Show Regression Line", regressionLine);
        add("Show Regression Equation", regressionEquation);
        add("-");
        break;
    default: // the histograms and the statistics chart
        add(kCopyChart);
        add(kCopyChartData);
        add("-");
        add(kPrintChart);
        add("-");
        add("Show Labels", true);
        add("Show Gridlines");
        add("Show Titles", true);
        add("-");
        break;
    }
    return menu;
}

// The menu a chart kind pops up: the histograms and the statistics chart
// share one, the two scatter plots another.
int MenuOf(int kind)
{
    // Kinds that share a menu share its check marks too: titles switched off at one histogram are
    // off in the menu of the other.
    switch (kind) {
    case chartslot::kRecordHistogram:
    case chartslot::kStatistics: return chartslot::kHistogram;
    case chartslot::kRecordScatterPlot: return chartslot::kScatterPlot;
    default: return kind;
    }
}

} // namespace

DataChartMenu DataPanelPresenter::ChartMenu()
{
    if (!m_shown || m_shown->Rows() == 0)
        return {};
    const int k = ChartKind();
    auto kept = m_chartMenus.find(MenuOf(k));
    // Laid out once, at the first pop-up for this kind of menu, with the panel's present options;
    // after that the kept copy holds the check marks.
    if (kept == m_chartMenus.end())
        kept = m_chartMenus.emplace(MenuOf(k), OwnMenu(k, SequenceLines, RegressionLine, RegressionEquation)).first;
    // A copy, because the points entries appended below must not get into the kept menu.
    DataChartMenu menu = kept->second;
    // Points entries, checked at the chart's window.
    IChartAdapter* chart = ChartAdapter(k);
    if (k != chartslot::kHistogram && k != chartslot::kRecordHistogram && k != chartslot::kStatistics) {
        long total = ChartType == dcdVariables ? m_shown->Rows() : m_shown->Columns();
        // Without the response a record has only as many values as there are variables before it.
        if (k == chartslot::kRecordScatterPlot && !IncludeResponse)
            total = m_shown->TerminalCount();
        const long current = chart ? chart->GetProperty(QStringLiteral("RecordsToPlot")).toLongLong() : 0;
        results::PointsMenu points;
        // A record has few values: its charts step from 10 points.
        if (k == chartslot::kRecordSequence || k == chartslot::kRecordScatterPlot)
            results::ResultsControlHelper::BuildPointsMenu10(points, total, false);
        else
            results::ResultsControlHelper::BuildPointsMenu50(points, total, false);
        // The window's entry is checked; a lone "Show All Points" (a short
        // data set) stays checked whatever the window.
        results::ResultsControlHelper::CheckMenuByTag(points, current);
        for (const auto& item : points)
            menu.push_back({item.Caption, item.Tag, item.Checked, item.Enabled, item.Visible});
    }
    // The adapter has the last word on captions and checks before the menu is shown, and what it
    // changed is then kept.
    if (auto* adapter = PanelChartAdapter(k))
        adapter->BeforePopupContextMenu(menu);
    KeepChartMenu(menu);
    return menu;
}

void DataPanelPresenter::KeepChartMenu(const DataChartMenu& menu)
{
    // The chart's own entries come first; the points entries after them are
    // built again at every pop-up.
    auto kept = m_chartMenus.find(MenuOf(ChartKind()));
    // A menu shorter than the kept one cannot begin with all of its entries, so it is ignored.
    if (kept == m_chartMenus.end() || menu.size() < kept->second.size())
        return;
    std::copy(menu.begin(), menu.begin() + static_cast<std::ptrdiff_t>(kept->second.size()), kept->second.begin());
}

void DataPanelPresenter::ChartMenuCommand(long index, DataChartMenu& menu)
{
    if (index < 0 || index >= static_cast<long>(menu.size()))
        return;
    const int k = ChartKind();
    const DataChartMenuEntry entry = menu[static_cast<std::size_t>(index)];
    if (entry.Tag > 0) {
        // A points entry: every chart draws that many points.
        for (int slot = chartslot::kFirst; slot <= chartslot::kLast; ++slot) {
            // Set on the charts of all slots, so the choice still holds when the user goes to
            // another kind.
            if (IChartAdapter* chart = ChartAdapter(slot))
                chart->SetProperty(QStringLiteral("RecordsToPlot"), static_cast<qlonglong>(entry.Tag));
        }
        // With a larger window the old start could lie beyond the last one allowed, so the chart
        // begins at the front again.
        ScrollPosition = 0;
        m_preparationWithheld.reset();
        ShowChart();
        return;
    }
    // A chart's option (not a copy nor the print) may have it read again
    // what the user cancelled before.
    if (!IsCopyOrPrint(entry.Caption))
        m_preparationWithheld.reset();
    if (auto* adapter = PanelChartAdapter(k)) {
        // Noted before the command runs, to see afterwards whether the option has changed what the
        // chart needs.
        const RecordStatisticsNeed before = adapter->RecordStatisticsNeeded();
        adapter->ContextMenu(index, menu);
        // An option that makes the chart draw from statistics (Show
        // Normalized) asks again for statistics the user cancelled before.
        if (adapter->RecordStatisticsNeeded() != before)
            m_statisticsWithheld.reset();
    }
    KeepChartMenu(menu);
    // Keep the options the panel sends itself in step with the menu.
    const auto checked = [&](long i) {
        // An index past the end counts as not checked, so a short menu switches the options off
        // instead of being read out of bounds.
        return i < static_cast<long>(menu.size()) && menu[static_cast<std::size_t>(i)].Checked;
    };
    if (k == chartslot::kSequentialDistribution) {
        // Entry 12 is the average line and 13 to 15 are the deviations of 1, 2 and 3 sigma, as
        // laid out by OwnMenu.
        for (int i = 0; i < 4; ++i)
            SequenceLines[static_cast<std::size_t>(i)] = checked(12 + i);
    } else if (k == chartslot::kScatterPlot || k == chartslot::kRecordScatterPlot) {
        RegressionLine = checked(12);
        RegressionEquation = checked(13);
    }
    // Drawn last, when the kept menu and the withheld notes are up to date, since ShowChart goes
    // by the latter.
    if (k == chartslot::kBivariateLine || k == chartslot::kRecordSequence)
        ShowChart();
}

namespace {

// Copies ask whether to go on, and tell the share done, between stretches
// of records.
constexpr int kCopyStretch = 4096;

bool Stretch(int row, int rows, const work::ProgressCallback& progress, const work::ContinueCallback& goOn)
{
    // Row 0 is asked too, so a copy cancelled at once stops before its first line; after that come
    // rows 4096, 8192 and so on. Asking at every row would slow the copy down.
    if (row % kCopyStretch != 0)
        return true;
    if (!work::GoOn(goOn))
        return false;
    work::Report(progress, double(row), double(rows));
    return true;
}

// "Record_ID" and the labels, then per record its ID and values: the
// variables and the response, CR LF between the lines.
bool AllDataText(const IDataSet& d, QString& text, const work::ProgressCallback& progress,
                 const work::ContinueCallback& goOn)
{
    // The response stands at TerminalCount, so the variables and the response make one column more
    // than that; the number is bounded by the columns there are.
    const int columns = std::max(0, std::min(d.TerminalCount() + 1, d.Columns()));
    const int rows = d.Rows();
    text = QStringLiteral("Record_ID");
    // An estimate of twelve characters per cell, tab included. It only spares the text from
    // growing in many steps; longer values are still taken whole.
    text.reserve(qsizetype(rows) * (columns + 1) * 12);
    for (int c = 0; c < columns; ++c) {
        text += QLatin1Char('\t');
        text += d.GetLabel(c);
    }
    for (int r = 0; r < rows; ++r) {
        // Leaves the text half written when stopped; FormCopy then returns no text at all, so the
        // piece is not used.
        if (!Stretch(r, rows, progress, goOn))
            return false;
        text += QLatin1String("\r\n");
        text += QString::number(d.GetRowOriginalIndex(r));
        for (int c = 0; c < columns; ++c) {
            text += QLatin1Char('\t');
            text += d.GetItemString(c, r);
        }
    }
    work::Report(progress, 1, 1);
    return true;
}

// One column under its header: the record IDs ("Record ID"), the point
// numbers ("Point") or the values of the column of that long label. False
// also when no column has it (the text is then empty).
bool ColumnText(const IDataSet& d, const QString& header, QString& text, const work::ProgressCallback& progress,
                const work::ContinueCallback& goOn)
{
    text.clear();
    const int rows = d.Rows();
    const bool ids = header == QLatin1String("Record ID");
    int column = -1;
    if (!ids && header != QLatin1String("Point")) {
        // Ends at the first match, so of two columns with the same long label the left one is
        // copied.
        for (int c = 0; c < d.Columns() && column < 0; ++c)
            if (d.GetLongLabel(c) == header)
                column = c;
        if (column < 0)
            return true; // no such column: nothing is copied
    }
    // The column is searched by its long label but headed by its short one; record IDs and points
    // keep the header that was asked for.
    text = column < 0 ? header : d.GetLabel(column);
    for (int r = 0; r < rows; ++r) {
        if (!Stretch(r, rows, progress, goOn))
            return false;
        text += QLatin1String("\r\n");
        if (column >= 0)
            text += d.GetItemString(column, r);
        else
            text += QString::number(ids ? d.GetRowOriginalIndex(r) : d.GetRowNumber(r));
    }
    work::Report(progress, 1, 1);
    return true;
}

} // namespace

QString DataPanelPresenter::CopyAllData() const
{
    QString text;
    if (m_shown)
        AllDataText(*m_shown, text, {}, {});
    return text;
}

QString DataPanelPresenter::CopyColumn(const QString& header) const
{
    QString text;
    if (m_shown && !header.isEmpty())
        ColumnText(*m_shown, header, text, {}, {});
    return text;
}

std::optional<QString> DataPanelPresenter::FormCopy(
    const std::function<bool(const IDataSet&, QString&, const work::ProgressCallback&, const work::ContinueCallback&)>&
        form) const
{
    // Held while the window turns behind the wait form.
    const std::shared_ptr<IDataSet> data = m_shown;
    // An empty text means that there is nothing to copy, while nullopt below means that the user
    // stopped. Callers need the difference to leave the clipboard alone after a stop.
    if (!data)
        return QString();
    QString text;
    const auto copy = [&](const work::ProgressCallback& progress, const work::ContinueCallback& goOn) {
        return form(*data, text, progress, goOn);
    };
    // The view decides whether to show a wait form; without a view the text is formed directly
    // with empty callbacks.
    if (!(m_view ? m_view->FormCopy(*data, copy) : copy({}, {})))
        return std::nullopt;
    return text;
}

std::optional<QString> DataPanelPresenter::FormCopyAllData() { return FormCopy(AllDataText); }

std::optional<QString> DataPanelPresenter::FormCopyColumn(const QString& header)
{
    if (header.isEmpty())
        return QString();
    return FormCopy(
        [header](const IDataSet& d, QString& text, const work::ProgressCallback& progress,
                 const work::ContinueCallback& goOn) { return ColumnText(d, header, text, progress, goOn); });
}

namespace {

// A view's number with decimal commas: only a point after the first
// character is a decimal point.
QString DecimalText(QString value, bool commas)
{
    // "1.5" becomes "1,5", while ".5" stays as it is.
    if (commas && value.indexOf(QLatin1Char('.')) > 0)
        value.replace(QLatin1Char('.'), QLatin1Char(','));
    return value;
}

// The raw column of a model variable's long label ("d3: ..." -> 3); -1 when
// the label names none.
int RawColumnOfLabel(const QString& label)
{
    // The first character is dropped and the text cut at the colon, so "d12: price" gives 12. A
    // label without a number there fails to convert and gives -1, which sends the cell back to the
    // view's value.
    QString rest = label.mid(1);
    const int colon = rest.indexOf(QLatin1Char(':'));
    if (colon >= 0)
        rest = rest.left(colon);
    bool ok = false;
    const int column = rest.trimmed().toInt(&ok);
    return ok ? column : -1;
}

// What "Copy Raw Data" needs of the run and the panel, read before the
// copy is formed.
struct RawCopy {
    QString RunPath;
    int Code = 0;       // 1 training, 2 validation, 100 both
    long Variables = 0; // the variables choice
    QString Separator;  // decimal separator
    int Udfs = 0, Models = 0;
};

// Loads the stored table the shown records come from (the working file,
// read on its own connection) and forms the copy: the run's stored values in
// place of the view's where the view has them, rows matched by record ID.
bool RawDataText(const RawCopy& copy, const IDataSet& d, QString& text, const work::ProgressCallback& progress,
                 const work::ContinueCallback& goOn)
{
    text.clear();
    const long v = copy.Variables;
    core::DataTable raw;
    if (!work::GoOn(goOn))
        return false;
    if (!raw.Load(copy.RunPath, copy.Code, true))
        return true; // nothing to copy
    const bool commas = copy.Separator == QLatin1String(",");
    // The stored table is the whole answer for the original variables, so it is copied as it
    // stands without being matched to the shown rows.
    if (v == variableschoice::kOriginal) {
        if (!work::GoOn(goOn))
            return false;
        text = foundation::ClipBoardHelpers::DataGridText(raw, copy.Separator);
        work::Report(progress, 1, 1);
        return true;
    }

    // The raw row of each record, by its ID: the shown view may be filtered
    // or ordered otherwise than the stored table.
    std::unordered_map<long, int> rawRow;
    // `emplace` keeps the first entry, so when an ID occurs twice the earlier stored row is used.
    for (int r = 0; r < raw.Count(); ++r)
        rawRow.emplace(raw.RecordId(r), r);
    // Also the index of the stored response, which follows the k variables; the last cell of each
    // line is read from there.
    const int k = raw.ColumnCount();
    const int n = d.TerminalCount();
    // In a view of all variables with ten columns before the response, two functions and three
    // models, the first five come from the stored table. The derived variables and the models
    // alone keep 0, so their columns all come from the view.
    int firstViewColumn = 0; // columns before it are the raw table's own
    if (v == variableschoice::kOriginalAndDerived)
        firstViewColumn = std::max(0, n - copy.Udfs);
    else if (v == variableschoice::kAll)
        firstViewColumn = std::max(0, n - copy.Udfs - copy.Models);
    std::vector<int> modelColumns; // raw column of each model variable but the last
    if (v == variableschoice::kModelVariables) {
        // The last column before the response is left out, as it is the model's output and has no
        // stored counterpart.
        for (int j = 0; j + 1 < n; ++j)
            modelColumns.push_back(RawColumnOfLabel(d.GetLongLabel(j)));
    }

    QStringList header{QStringLiteral("Record_ID")};
    for (int c = 0; c <= n && c < d.Columns(); ++c)
        header << d.GetLabel(c);
    text = header.join(QLatin1Char('\t'));
    // In these two views the stored response follows the chosen decimal separator; in the others
    // it is copied as stored.
    const bool responseRule = v == variableschoice::kAll || v == variableschoice::kModelVariables;
    const int rows = d.Rows();
    for (int r = 0; r < rows; ++r) {
        if (!Stretch(r, rows, progress, goOn))
            return false;
        const long id = d.GetRowOriginalIndex(r);
        const auto found = rawRow.find(id);
        const int row = found == rawRow.end() ? -1 : found->second;
        // A record missing from the stored table, or a column it lacks, gives an empty cell, so
        // the line keeps its number of columns.
        const auto rawCell = [&](int column, bool decimalRule) {
            if (row < 0 || column < 0 || column >= raw.FieldCount())
                return QString();
            return decimalRule ? DecimalText(raw.Cell(column, row), commas) : raw.Cell(column, row);
        };
        text += QLatin1String("\r\n");
        text += QString::number(id);
        for (int c = 0; c < n; ++c) {
            text += QLatin1Char('\t');
            if (v == variableschoice::kModelVariables && c + 1 < n) {
                const int column = modelColumns[static_cast<std::size_t>(c)];
                // A variable with a column in the stored table is read from there; one without,
                // whose index is -1 or too high, is taken from the view.
                text += column >= 0 && column < k ? rawCell(column, true) : DecimalText(d.GetItemString(c, r), commas);
            } else if (c < firstViewColumn) {
                // Copied as stored, without the change of decimal separator.
                text += rawCell(c, false);
            } else {
                text += DecimalText(d.GetItemString(c, r), commas);
            }
        }
        text += QLatin1Char('\t');
        text += rawCell(k, responseRule);
    }
    work::Report(progress, 1, 1);
    return true;
}

} // namespace

bool DataPanelPresenter::RawCopyVisible() const
{
    return m_run && m_run->ProblemCategory() != categories::kTimeSeries && DataChoice != datachoice::kOriginal;
}

bool DataPanelPresenter::RawCopyEnabled() const
{
    return !(RecordsFilter != criterion::kPoint && ChartType == dcdRecords);
}

std::function<bool(const IDataSet&, QString&, const work::ProgressCallback&, const work::ContinueCallback&)>
DataPanelPresenter::RawCopyWork(const QString& decimalSeparator) const
{
    const long v = VariablesChoice;
    // An empty function tells the callers that there is nothing to copy; when they get a real one,
    // m_shown is known to exist. The range test relies on the codes of the variables choices being
    // consecutive.
    if (!m_shown || !m_run || v < variableschoice::kOriginal || v > variableschoice::kModelVariables)
        return {};
    RawCopy copy;
    copy.RunPath = m_run->Path();
    switch (DataChoice) {
    case datachoice::kTraining: copy.Code = 1; break;
    case datachoice::kValidation: copy.Code = 2; break;
    case datachoice::kBoth: copy.Code = 100; break;
    default: break;
    }
    copy.Variables = v;
    copy.Separator = decimalSeparator;
    // The counts are needed to tell stored columns from calculated ones by position, as the view
    // itself does not mark them.
    copy.Udfs = m_run->FunctionSet() ? static_cast<int>(m_run->FunctionSet()->UdfCount()) : 0;
    copy.Models = m_run->Models() ? static_cast<int>(m_run->Models()->Count()) : 0;
    // The values are captured by copy, so the work reads nothing of the panel while it runs.
    return [copy](const IDataSet& d, QString& text, const work::ProgressCallback& progress,
                  const work::ContinueCallback& goOn) { return RawDataText(copy, d, text, progress, goOn); };
}

QString DataPanelPresenter::CopyAllDataRaw(const QString& decimalSeparator) const
{
    const auto form = RawCopyWork(decimalSeparator);
    QString text;
    if (form)
        form(*m_shown, text, {}, {});
    return text;
}

std::optional<QString> DataPanelPresenter::FormCopyAllDataRaw(const QString& decimalSeparator)
{
    const auto form = RawCopyWork(decimalSeparator);
    if (!form)
        return QString();
    return FormCopy(form);
}

bool DataPanelPresenter::SyncAvailable() const
{
    const int k = ChartKind();
    return m_run && VariablesChoice == variableschoice::kHistoryModels && m_run->HasModels()
           && (HighlightChecked || k == chartslot::kHistogram);
}

void DataPanelPresenter::OnSyncActiveModel(bool checked)
{
    // A tick is refused where the view cannot follow a model, so the option never stays on without
    // effect.
    SyncActiveModel = checked && SyncAvailable();
    if (!SyncActiveModel || ChartKind() != chartslot::kScatterPlot || !m_run || !m_run->Models())
        return;
    // The scatter plot's x follows the active model at once.
    const long current = m_run->Models()->CurrentIndex();
    // The index of the active model is also its position on the x axis. One outside the limits is
    // left alone, and an equal one needs no redraw.
    if (current >= X.Minimum && current <= X.Maximum && current != X.Value) {
        X.Value = current;
        // The linked controls are moved before OnRangeChanged, which then brings all of them
        // within limits and draws once.
        LinkPairs(X);
        OnRangeChanged();
    }
}

long DataPanelPresenter::SyncModelPosition(const Range& changed) const
{
    // Y and the second line are the partners in a comparison and never choose the model; 0 means
    // that no model is to follow.
    if (!SyncActiveModel || !SyncAvailable() || ChartType != dcdVariables || &changed == &Y || &changed == &Line2)
        return 0;
    const int k = ChartKind();
    // Each kind of chart has one control that leads; moving another that LinkPairs keeps in step
    // does not change the active model.
    const bool follows =
        (&changed == &VariableSequence && (k == chartslot::kSequentialDistribution || k == chartslot::kHistogram))
        || (&changed == &Line1 && k == chartslot::kBivariateLine) || (&changed == &X && k == chartslot::kScatterPlot);
    if (!follows || !m_run->Models())
        return 0;
    // Positions in the view of all models count from 1 like the models do, so the position is
    // returned as it is once it lies within the history.
    const long position = changed.Value;
    return position >= 1 && position <= m_run->Models()->Count() ? position : 0;
}

} // namespace datapanel
