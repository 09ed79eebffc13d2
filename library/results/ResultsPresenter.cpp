/*
 * Drives a results panel: tests the run's current model on the training or validation set, turns
 * the engine's figures into captions, a confusion matrix and a sorted table or charts, and stores
 * them as run parameters. Restore and the click handlers lead to Compute, which saves the run,
 * binds this object as the engine's sink and takes records in CalcUpdateScreen and totals in
 * CalcEnd. ShowResults then sorts and draws what arrived. Binding tags are the storage keys, so
 * they need the selected set's prefix before captions are loaded or saved. A ShownFigures copy
 * undoes a stopped change of data set.
 */
#include "library/results/ResultsPresenter.h"

#include "interfaces/CommandIds.h"
#include "interfaces/HubEvents.h"
#include "interfaces/IDataSet.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IModelStats.h"
#include "interfaces/IRun.h"
#include "interfaces/IRunParameters.h"
#include "interfaces/IRunPersist.h"
#include "interfaces/MrvnError.h"
#include "interfaces/ProblemCategory.h"
#include "library/charts/SharedChartFunctions.h"
#include "library/foundation/FileHelpers.h"
#include "library/foundation/InterfaceHelpers.h"
#include "library/foundation/Logger.h"
#include "library/foundation/ParamsSharedLib.h"
#include "library/foundation/RunHelper.h"
#include "library/foundation/StaleStats.h"
#include "library/foundation/StateHelper.h"
#include "library/foundation/WaitHelpers.h"
#include "library/history/HistoryHelpers.h"
#include "library/results/ResultsCharts.h"
#include "library/results/ResultsText.h"
#include "library/runner/DLLcomm.h"
#include "library/runner/FitnessFunctionHelpers.h"
#include "library/runner/ModelTestingHelper.h"
#include "platform/automation/NumberText.h"
#include "platform/core/runfile/ModelProbability.h"
#include "platform/core/runfile/RunFileReader.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/core/runfile/keys/Fitness.h"
#include "platform/core/runfile/keys/General.h"
#include "platform/core/runfile/keys/Status.h"
#include "platform/shellbase/ScopeGuard.h"

#include <cmath>
#include <functional>

namespace results {

namespace {

namespace keys = runfile::keys;
using foundation::ParamsSharedLib;
using foundation::RunHelper;
using runner::FitnessFunctionHelpers;

const QString kDashes = QStringLiteral(" --");
const QString kSection = QStringLiteral("results_status#");
// Compute rethrows whatever standard exception it catches under this number. It also marks the
// failures whose own description is shown to the user.
constexpr long kComputationFailed = 45000;
constexpr long kFitnessHitsWithPunishment = 11;
// StoreModelValues hands the model at most this many values, however long the data set is.
constexpr long kMaxModelValues = 1002;
const char* const kSource = "Varnholt_ctlResults_";

QString Text(double value) { return GeneralText(value); }

// Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. NaN and the infinities give 0,
// because converting them to long is undefined; a statistic missing from the engine's list arrives
// here as NaN.
long Whole(double value) { return std::isfinite(value) ? long(automation::NumberText::RoundHalfEven(value)) : 0; }

// A statistic past the end of the list reads as NaN instead of out of bounds. NaN fails both `> 0`
// and `== 0`, so a short list counts neither as having calculation errors nor as proven free of
// them.
double At(const std::vector<double>& s, std::size_t k) { return k < s.size() ? s[k] : std::nan(""); }

// 0.875 becomes 87.5, while a negative value passes unchanged: it marks an undefined ratio, and -1
// must not turn into -100.
double FractionAsPercent(double v) { return v >= 0 ? v * 100.0 : v; }

bool IsHitsFamily(long fitness)
{
    // For these two families a regression-like run shows label 15 and a count of hits in place of
    // the correlation coefficient.
    return FitnessFunctionHelpers::IsRelativeErrorFitness(fitness)
           || FitnessFunctionHelpers::IsAbsoluteErrorFitness(fitness);
}

std::shared_ptr<IModel> CurrentModel(IRun* run)
{
    // The run, its history and its current model may each be absent; all three cases end in one
    // null, so callers need a single check.
    IModelHistory* models = run ? run->Models() : nullptr;
    return models ? models->CurrentModel() : nullptr;
}

// Runs one step; a failure skips that step only.
template <class F>
bool Guarded(F&& step)
{
    // Only exceptions derived from std::exception are caught, others pass through. Nothing is
    // rolled back: what the step changed before it threw stays changed, which is why captions that
    // do not depend on each other get a step each.
    try {
        step();
        return true;
    } catch (const std::exception& e) {
        foundation::Logger::Log(QStringLiteral("ctlResults"), QString::fromUtf8(e.what()));
        return false;
    }
}

} // namespace

// A bound control: its binding name, its parameter type and its value.
struct ResultsPresenter::Bound {
    // Points at the presenter's own string, so SetBindingPrefix can rename the tag in place. Put
    // after kSection, the tag forms the parameter's key.
    QString* Tag;
    long Type;
    // Get and Set hold references into the presenter or the presenter itself, so a Bound must not
    // outlive the object that made it.
    std::function<QVariant()> Get;
    std::function<void(const QVariant&)> Set;
};

ResultsPresenter::ResultsPresenter(IResultsView* view) : m_view(view)
{
    struct Init {
        int Index;
        const char* Name;
        const char* Tag;
        long Field;
    };
    // Index is the label's slot and also the place of its figure in the engine's statistics:
    // CalcEnd reads statistic 16 into label 16. Slot 0 stays unused, and the loops over the labels
    // start at 1. Tags without an underscore get their prefix later, from SetBindingPrefix.
    static const Init kLabels[] = {
        {1, "Best Fitness:", "Fitness", formatcode::kPlain},
        {2, "R-square:", "RSquare", formatcode::kPlain},
        {3, "Max Fitness:", "MaxFitness", formatcode::kPlain},
        {4, "Calc. Errors:", "train_CalcErrors", formatcode::kWhole},
        {5, "Accuracy:", "ClassifAcc", formatcode::kPercent},
        {6, "Error:", "ClassifError", formatcode::kPercent},
        {7, "Sensitivity:", "Sensivity", formatcode::kPercent},
        {8, "Specificity:", "Specificity", formatcode::kPercent},
        {9, "PPV:", "PPV", formatcode::kPercent},
        {10, "NPV:", "NPV", formatcode::kPercent},
        {11, "", "train_TP", formatcode::kWhole},
        {12, "", "train_FN", formatcode::kWhole},
        {13, "", "train_FP", formatcode::kWhole},
        {14, "", "train_TN", formatcode::kWhole},
        {15, "Outliers:", "train_Outliers", formatcode::kWhole},
        {16, "MSE:", "train_MSE", formatcode::kLong},
        {17, "RMSE:", "train_RMSE", formatcode::kLong},
        {18, "MAE:", "train_MAE", formatcode::kLong},
        {19, "RAE:", "train_RAE", formatcode::kLong},
        {20, "RSE:", "train_RSE", formatcode::kLong},
        {21, "RRSE:", "train_RRSE", formatcode::kLong},
        {22, "Corr. Coef:", "train_CC", formatcode::kLong},
    };
    for (const Init& i : kLabels) {
        m_statNames[std::size_t(i.Index)] = QString::fromUtf8(i.Name);
        m_stats[std::size_t(i.Index)].Tag = QLatin1String(i.Tag);
        m_stats[std::size_t(i.Index)].DataField = i.Field;
    }
    // Labels 11 to 14 carry TP, FN, FP and TN. The matrix cells show these counts, so the labels
    // stay hidden, yet they are still saved and loaded as bound values.
    for (int i = 11; i <= 14; ++i)
        m_stats[std::size_t(i)].Visible = false;
    m_hits = StatLabel{kDashes, QStringLiteral("train_TPTN"), formatcode::kWhole, false};
    m_tptn = StatLabel{kDashes, QStringLiteral("train_TPTN"), formatcode::kWhole, false};
    m_fpfn = StatLabel{kDashes, QStringLiteral("train_FPFN"), formatcode::kWhole, false};
    // Five and seven entries are the longest menus that OpenSortMenu fills. It writes them by
    // position, so a longer menu there needs a larger size here.
    m_sortBy.resize(5);
    m_sortByClass.resize(7);
}

// Compute binds this object to the engine layer as a sink. The tie has to be cut before the object
// goes, or that layer would be left with a dangling pointer.
ResultsPresenter::~ResultsPresenter() { runner::DLLcomm::Release(static_cast<const IResultsTestingSink*>(this)); }

long ResultsPresenter::Category() const { return m_run ? m_run->ProblemCategory() : 0; }

void ResultsPresenter::Raise(int event, QVariantList arguments)
{
    if (m_view)
        m_view->Raise(event, arguments);
}

void ResultsPresenter::Changed()
{
    if (m_view)
        m_view->StateChanged();
}

void ResultsPresenter::SetSuspendEvents(bool value)
{
    // A count and not a flag, so that holds can be nested: InitPanel suspends, SelectDataSet
    // inside it suspends and resumes, and the count goes 1, 2, 1 without ending InitPanel's hold.
    // A surplus resume is ignored and does not take the count below 0.
    if (value)
        ++m_suspendCount;
    else if (m_suspendCount > 0)
        --m_suspendCount;
}

// Frame ------------------------------------------------------------------

void ResultsPresenter::DefaultChartKind()
{
    // The defaults are sort mode codes although they set the chart kind: in chart mode DisplayKind
    // returns m_chartKind as the order of the records.
    switch (Category()) {
    case categories::kClassification:
    case categories::kLogisticRegression: m_chartKind = sortmode::kByModel; break;
    case categories::kLogicSynthesis: m_chartKind = sortmode::kTapestry; break;
    default: m_chartKind = sortmode::kById; break;
    }
}

void ResultsPresenter::InitPanel(const std::shared_ptr<IRun>& run)
{
    // The hold lasts until return on every path, the early one without a run included. Without it
    // SetMode below would save half-loaded settings into the run and mark it as changed.
    SetSuspendEvents(true);
    struct Resume {
        ResultsPresenter* p;
        ~Resume() { p->SetSuspendEvents(false); }
    } resume{this};
    m_run = run;
    if (!m_run)
        return;
    const long category = Category();
    m_percentEnabled = !RunHelper::IsRegressionLikeCategory(category);
    ArrangeStatisticsLabels();
    m_resultsToShow = 0;
    auto model = CurrentModel(m_run.get());
    m_commandsEnabled = model && model->IsValid();
    const QString status =
        QString::number(RunHelper::GetParamWhole(QLatin1String(keys::kResultsDataSet), m_run.get(), 1));
    m_lastStatus = status;
    // The order matters from here on: the chosen set decides the prefix, and the prefixed tags are
    // the keys that LoadResultsStatus looks up. Loading first would search under the former set's
    // names.
    SelectDataSet(status.toLong());
    SetBindingPrefix(status.toLong() != resultsset::kTraining ? QStringLiteral("test") : QStringLiteral("train"));
    LoadResultsStatus();
    // A stored kind that the category does not offer (or none) falls back
    // to the category's default entry.
    {
        const auto list = ResultsCharts::ChartList(category);
        if (std::none_of(list.begin(), list.end(), [this](const ChartKindItem& i) { return i.Code == m_chartKind; }))
            DefaultChartKind();
    }
    // Set again after LoadResultsStatus, which may have put another value into m_lastMode through
    // its binding; the run's own mode parameter has the last word.
    m_lastMode = QString::number(RunHelper::GetParamWhole(QLatin1String(keys::kResultsMode), m_run.get(), 0));
    SetMode(m_lastMode.toLong());
    ReadResultSettings();
    // Slot 2 serves two figures: R-square for regression-like categories, and otherwise the
    // accuracy that CalcEnd copies over from label 5.
    m_statNames[2] =
        RunHelper::IsRegressionLikeCategory(category) ? QStringLiteral("R-square:") : QStringLiteral("Accuracy:");
    // Needs the record count that ReadResultSettings has just read, because the page size is
    // capped by it.
    SetDefaultPointsPerPage();
    m_moreEnabled = category == categories::kLogisticRegression;
    m_thresholdVisible = category == categories::kClassification || category == categories::kLogisticRegression;
    // Set only near the end: if a step above throws, the flag stays as it was, and a Restore that
    // found it false goes through the full set-up again next time.
    m_initialized = true;
    Raise(resultsevent::kStatusChanged, {QString::fromLatin1(resultsview::kLastStatus)});
    Changed();
}

bool ResultsPresenter::Restore(const std::shared_ptr<IRun>& run, const QString& status)
{
    bool ok = true;
    long requestedMode = Mode();
    long requestedSet = m_lastStatus.toLong();
    ok &= Guarded([&] {
        // A status that matches none of the four names, such as kLastStatus, leaves the present
        // mode and set as the request.
        if (status == QLatin1String(resultsview::kTableTraining)) {
            requestedMode = resultsmode::kTable, requestedSet = resultsset::kTraining;
        } else if (status == QLatin1String(resultsview::kChartsTraining)) {
            requestedMode = resultsmode::kCharts, requestedSet = resultsset::kTraining;
        } else if (status == QLatin1String(resultsview::kTableValidation)) {
            requestedMode = resultsmode::kTable, requestedSet = resultsset::kValidation;
        } else if (status == QLatin1String(resultsview::kChartsValidation)) {
            requestedMode = resultsmode::kCharts, requestedSet = resultsset::kValidation;
        }
    });
    // An m_lastStatus that is empty or no number converts to 0 and becomes the training set here,
    // so only the two known sets go further.
    if (requestedSet != resultsset::kValidation)
        requestedSet = resultsset::kTraining;
    // Another set needs the full set-up and a new test below. The comparison comes before the
    // check for validation data, so a request for the set already shown can still be redirected
    // while the panel counts as initialized.
    if (requestedSet != m_dataSetIndex)
        m_initialized = false;
    ok &= Guarded([&] {
        if (requestedSet == resultsset::kValidation && (!run || !run->GetDataset(IRun::kValidation)))
            requestedSet = resultsset::kTraining;
    });
    m_run = run;
    if (m_initialized) {
        ok &= Guarded([&] {
            // They can differ here only through the fallback above: a panel that shows the
            // validation set is given a run without one, the request turns into training, and
            // m_initialized has stayed true.
            if (requestedSet != m_dataSetIndex)
                SwitchDataSet(requestedSet);
        });
        ok &= Guarded([&] {
            // Another mode asked for (Results > Statistics on the table):
            // drawn in it, as a click on the mode does.
            if (requestedMode != Mode()) {
                SetMode(requestedMode);
                ShowResults();
            }
        });
        ok &= Guarded([&] { SetDefaultPointsPerPage(); });
    } else {
        ok &= Guarded([&] {
            // A page size of 0 makes SetDefaultPointsPerPage, which InitPanel calls, choose a new
            // one. A leftover size within the new record count would simply be kept.
            SetPointsMenuIndex(-1);
            SetPointsPerPage(0);
        });
        ok &= Guarded([&] { InitPanel(run); });
        ok &= Guarded([&] {
            // InitPanel has just selected the set and mode stored in the run. kLastStatus accepts
            // them; a named view replaces them before the test starts.
            if (status != QLatin1String(resultsview::kLastStatus)) {
                SelectDataSet(requestedSet);
                SetMode(requestedMode);
            }
        });
        ok &= Guarded([&] {
            // The stored set may be validation although this run holds no such data. The selection
            // then goes back to training, so that the test below has records to work on.
            if (!HasValidationSet() && m_dataSetIndex == resultsset::kValidation) {
                SetSuspendEvents(true);
                SelectDataSet(resultsset::kTraining);
                SetSuspendEvents(false);
            }
        });
        ok &= Guarded([&] { ComputeResults(); });
    }
    Changed();
    // False says that at least one step failed and was logged. The steps after it ran all the
    // same, so the panel may be partly restored.
    return ok;
}

void ResultsPresenter::Clear()
{
    // Only the numbered labels get dashes. The records, the matrix and the run itself stay as they
    // are.
    SetAllStats(kDashes);
    Raise(resultsevent::kShow, {1});
    Changed();
}

void ResultsPresenter::ProcessCommand(long id)
{
    // Nothing is computed here. Dropping the flag sends the next Restore through InitPanel and a
    // new test, because the figures belong to the former seed model.
    if (id == cmd::kChangeSeedModel || id == cmd::kChangeSeedModelWithConstants) {
        m_initialized = false;
    } else if (id == hubevent::kChildActivated) {
        foundation::StateHelper::UpdateRunStates(m_run.get());
        foundation::StateHelper::GetRunSummaryText(m_run.get(), 1);
        foundation::StateHelper::UpdateRunKindStates(nullptr, m_run.get());
    }
}

void ResultsPresenter::NumberOfSamplesChanged(long dataSet, long count)
{
    if (dataSet != m_dataSetIndex)
        return;
    // The new count and a page size of -1 have to be in place before the default is chosen. If a
    // set grew from 200 to 500 records, the old page of 200 would still pass as valid and stay.
    m_recordCount = count;
    SetPointsMenuIndex(-1);
    SetPointsPerPage(-1);
    SetDefaultPointsPerPage();
    m_initialized = false;
}

void ResultsPresenter::ProblemCategoryChanged(long category)
{
    m_initialized = false;
    m_moreEnabled = category == categories::kLogisticRegression;
}

QString ResultsPresenter::Context() const
{
    const bool training = m_dataSetIndex == resultsset::kTraining;
    const bool validation = m_dataSetIndex == resultsset::kValidation;
    // For the training set shown as a table, with chart kind 3 and results-to-show 0, the text is
    // tr=1&tv0&tb1&ch0&ct13&ct20. The 1 and 2 after ct are part of the names, not of the values. A
    // negative chart kind is written as 0.
    return QStringLiteral("tr=%1&tv%2&tb%3&ch%4&ct1%5&ct2%6")
        .arg(training ? 1 : 0)
        .arg(validation ? 1 : 0)
        .arg(Mode() == resultsmode::kTable ? 1 : 0)
        .arg(Mode() == resultsmode::kCharts ? 1 : 0)
        .arg(m_chartKind < 0 ? 0 : m_chartKind)
        .arg(m_resultsToShow);
}

void ResultsPresenter::Hidden()
{
    // Raised while the run is still held, so a listener can still ask the presenter about it.
    Raise(resultsevent::kHide, {QVariant::fromValue(Mode())});
    if (m_view && m_computing)
        m_view->EndWait();
    m_run.reset();
    m_dataSet.reset();
}

void ResultsPresenter::Dispose()
{
    runner::DLLcomm::Release(static_cast<const IResultsTestingSink*>(this));
    m_run.reset();
    m_dataSet.reset();
}

// Layout and modes --------------------------------------------------------

void ResultsPresenter::SetMode(long mode)
{
    // Whatever is not the table counts as charts, while m_lastMode keeps the number as it was
    // given. During suspension nothing is saved, which lets InitPanel apply a stored mode without
    // touching the run.
    m_mode = mode != resultsmode::kTable ? resultsmode::kCharts : resultsmode::kTable;
    m_lastMode = QString::number(mode);
    if (!SuspendEvents())
        PersistResults();
    Changed();
}

void ResultsPresenter::SetModeByName(const QString& name)
{
    // Only the exact text CHART selects charts. Any other name, an empty one included, gives the
    // table, which is the opposite of how SetMode treats an unknown number.
    SetMode(name == QLatin1String("CHART") ? resultsmode::kCharts : resultsmode::kTable);
    Raise(resultsevent::kStatusChanged, {QString::fromLatin1(resultsview::kLastStatus)});
}

void ResultsPresenter::SelectDataSet(long dataSet)
{
    SetSuspendEvents(true);
    // This only selects: records and figures still belong to the former set until SwitchDataSet or
    // ComputeResults brings new ones. Any code other than validation means training.
    m_dataSetIndex = dataSet == resultsset::kValidation ? resultsset::kValidation : resultsset::kTraining;
    m_lastStatus = QString::number(m_dataSetIndex);
    SetSuspendEvents(false);
}

bool ResultsPresenter::HasValidationSet() const { return m_run && m_run->GetDataset(IRun::kValidation) != nullptr; }

// Each data set has its own page size, set 1 in slot 0 and set 2 in slot 1. Another set number
// makes at() throw std::out_of_range.
long ResultsPresenter::PointsPerPage() const { return m_pointsPerPage.at(std::size_t(CurrenDataSet() - 1)); }

void ResultsPresenter::SetPointsPerPage(long value) { m_pointsPerPage.at(std::size_t(CurrenDataSet() - 1)) = value; }

long ResultsPresenter::PointsMenuIndex() const { return m_pointsMenuIndex.at(std::size_t(CurrenDataSet() - 1)); }

void ResultsPresenter::SetPointsMenuIndex(long value)
{
    m_pointsMenuIndex.at(std::size_t(CurrenDataSet() - 1)) = value;
}

void ResultsPresenter::SetDefaultPointsPerPage()
{
    if (!m_run)
        return;
    // A size between 1 and the record count is kept. Otherwise the category's chart limit applies,
    // capped by the count: a limit of 1000 gives 250 for 250 records and 1000 for 5000. Without a
    // limit, or when the lookup fails, all records go on one page.
    if (PointsPerPage() > m_recordCount || PointsPerPage() <= 0) {
        long limit = 0;
        Guarded([&] {
            const QVariant rows = chartsui::SharedChartFunctions::GetMaxChartRows(Category());
            limit = rows.isValid() ? long(rows.toLongLong()) : 0;
        });
        if (limit <= 0)
            limit = m_recordCount;
        SetPointsPerPage(std::min(limit, m_recordCount));
    }
    // The mark in the points menu is dropped even when the page size was kept.
    SetPointsMenuIndex(-1);
}

// Holds what Compute and its callbacks may overwrite while another set is tested. A field added
// here must also be copied in TakeShown and PutBack, otherwise a stopped change of set leaves
// figures of both sets side by side.
struct ResultsPresenter::ShownFigures {
    long DataSetIndex = resultsset::kTraining;
    QString LastStatus;
    std::array<long, 2> PointsPerPage{0, 0};
    std::array<long, 2> PointsMenuIndex{-1, -1};
    long RecordCount = 0, ProcessedCount = 0;
    // The record arrays are shared, not copied. TestThroughView fills an array of its own and then
    // swaps the pointer, so the records behind these pointers stay as they were.
    std::shared_ptr<std::vector<ResultRecord>> Results, Sorted;
    bool ResultsDimensioned = false, HasErrors = false;
    std::vector<std::int32_t> RecordIds;
    std::vector<double> Statistics;
    std::shared_ptr<IDataSet> DataSet;
    long FitnessFunction = 0, TerminalCount = 0;
    bool IsLogistic = false;
    double Slope = 0, Intercept = 0, Threshold = 0;
    std::array<StatLabel, 23> Stats;
    std::array<QString, 23> StatNames;
    StatLabel Hits, Tptn, Fpfn;
    QString ThresholdText;
    MarkupState Markup;
    std::shared_ptr<ResultsCLStatsFormatter> ClFormatter;
    std::shared_ptr<ResultsLSStatsFormatter> LsFormatter;
    std::shared_ptr<ResultsFFStatsFormatter> FfFormatter;
    std::array<long, 4> ConfusionCounts{};
    std::array<QString, 4> Cells;
    QString MatrixText;
    bool FrFF = true, FrClassif = false, ErrorMark = false;
    QString TagLastStatus, TagLastMode, TagDataMode, TagResultsToShow, TagShowInPercent;
};

ResultsPresenter::ShownFigures ResultsPresenter::TakeShown() const
{
    ShownFigures f;
    f.DataSetIndex = m_dataSetIndex;
    f.LastStatus = m_lastStatus;
    f.PointsPerPage = m_pointsPerPage;
    f.PointsMenuIndex = m_pointsMenuIndex;
    f.RecordCount = m_recordCount;
    f.ProcessedCount = m_processedCount;
    f.Results = m_results;
    f.Sorted = m_sorted;
    f.ResultsDimensioned = m_resultsDimensioned;
    f.HasErrors = m_hasErrors;
    // A real copy, unlike the record arrays above: Compute clears and refills this member in
    // place.
    f.RecordIds = m_recordIds;
    f.Statistics = m_statistics;
    f.DataSet = m_dataSet;
    f.FitnessFunction = m_fitnessFunction;
    f.TerminalCount = m_terminalCount;
    f.IsLogistic = m_isLogistic;
    f.Slope = m_slope;
    f.Intercept = m_intercept;
    f.Threshold = m_threshold;
    f.Stats = m_stats;
    f.StatNames = m_statNames;
    f.Hits = m_hits;
    f.Tptn = m_tptn;
    f.Fpfn = m_fpfn;
    f.ThresholdText = m_thresholdText;
    f.Markup = m_markup;
    f.ClFormatter = m_clFormatter;
    f.LsFormatter = m_lsFormatter;
    f.FfFormatter = m_ffFormatter;
    f.ConfusionCounts = m_confusionCounts;
    f.Cells = m_cells;
    f.MatrixText = m_matrixText;
    f.FrFF = m_frFF;
    f.FrClassif = m_frClassif;
    f.ErrorMark = m_errorMark;
    f.TagLastStatus = m_tagLastStatus;
    f.TagLastMode = m_tagLastMode;
    f.TagDataMode = m_tagDataMode;
    f.TagResultsToShow = m_tagResultsToShow;
    f.TagShowInPercent = m_tagShowInPercent;
    return f;
}

// Takes the figures by value so that their strings and vectors can be moved out. Compute passes a
// const snapshot, which is copied for the call and stays whole.
void ResultsPresenter::PutBack(ShownFigures f)
{
    m_dataSetIndex = f.DataSetIndex;
    m_lastStatus = std::move(f.LastStatus);
    m_pointsPerPage = f.PointsPerPage;
    m_pointsMenuIndex = f.PointsMenuIndex;
    m_recordCount = f.RecordCount;
    m_processedCount = f.ProcessedCount;
    // m_results must not become null, since CalcUpdateScreen, PrepareSorted and others dereference
    // it without asking; a missing array is replaced by an empty one.
    m_results = f.Results ? std::move(f.Results) : std::make_shared<std::vector<ResultRecord>>();
    m_sorted = std::move(f.Sorted);
    m_resultsDimensioned = f.ResultsDimensioned;
    m_hasErrors = f.HasErrors;
    m_recordIds = std::move(f.RecordIds);
    m_statistics = std::move(f.Statistics);
    m_dataSet = std::move(f.DataSet);
    m_fitnessFunction = f.FitnessFunction;
    m_terminalCount = f.TerminalCount;
    m_isLogistic = f.IsLogistic;
    m_slope = f.Slope;
    m_intercept = f.Intercept;
    m_threshold = f.Threshold;
    m_stats = std::move(f.Stats);
    m_statNames = std::move(f.StatNames);
    m_hits = std::move(f.Hits);
    m_tptn = std::move(f.Tptn);
    m_fpfn = std::move(f.Fpfn);
    m_thresholdText = std::move(f.ThresholdText);
    m_markup = std::move(f.Markup);
    m_clFormatter = std::move(f.ClFormatter);
    m_lsFormatter = std::move(f.LsFormatter);
    m_ffFormatter = std::move(f.FfFormatter);
    m_confusionCounts = f.ConfusionCounts;
    m_cells = std::move(f.Cells);
    m_matrixText = std::move(f.MatrixText);
    m_frFF = f.FrFF;
    m_frClassif = f.FrClassif;
    m_errorMark = f.ErrorMark;
    m_tagLastStatus = std::move(f.TagLastStatus);
    m_tagLastMode = std::move(f.TagLastMode);
    m_tagDataMode = std::move(f.TagDataMode);
    m_tagResultsToShow = std::move(f.TagResultsToShow);
    m_tagShowInPercent = std::move(f.TagShowInPercent);
}

bool ResultsPresenter::SwitchDataSet(long dataSet)
{
    // The snapshot has to come before SelectDataSet, which already overwrites the index and the
    // status that a stopped test must give back.
    const ShownFigures before = TakeShown();
    SelectDataSet(dataSet);
    // The count is read first, because the page size of the newly selected set is checked against
    // that set's own number of records.
    ReadRecordCount();
    SetDefaultPointsPerPage();
    // False means that the test was stopped or refused and that the former set is selected again
    // with its figures.
    return Compute(&before);
}

void ResultsPresenter::DataSetClicked(long dataSet)
{
    // When code changes the selection, it does so under suspension, and the view's echo of that
    // change must not start a test.
    if (SuspendEvents())
        return;
    Guarded([&] {
        // A test the user stopped leaves the option, the figures and the
        // run as they were: nothing to tell or store.
        if (!SwitchDataSet(dataSet))
            return;
        m_lastStatus = QString::number(m_dataSetIndex);
        Raise(resultsevent::kStatusChanged, {QString::fromLatin1(resultsview::kLastStatus)});
        PersistResults();
    });
    // Told after a stop or a failure too, so that the view's option goes back to the set the
    // presenter really holds.
    Changed();
}

void ResultsPresenter::ModeClicked(long mode)
{
    if (SuspendEvents())
        return;
    Guarded([&] {
        SetMode(mode);
        PersistResults();
        Raise(resultsevent::kStatusChanged, {QString::fromLatin1(resultsview::kLastStatus)});
        // No new test is needed: the records already held are drawn in the other form.
        ShowResults();
    });
    Changed();
}

void ResultsPresenter::RefreshClicked()
{
    if (SuspendEvents())
        return;
    ComputeResults();
}

void ResultsPresenter::ModelSelectorChanged()
{
    if (SuspendEvents())
        return;
    // The event follows the test, so listeners find the new model's figures in place. If the test
    // throws, the event is not raised.
    ComputeResults();
    Raise(resultsevent::kCurrentModelChanged);
}

// Computation -------------------------------------------------------------

void ResultsPresenter::ReadRecordCount()
{
    // Without a run, its parameters or the key, m_recordCount keeps its former value. Compute
    // therefore sets it to 0 first, so that a missing count ends the test early and the other
    // set's count is not taken for this one.
    if (!m_run || !m_run->Parameters())
        return;
    const QString key =
        QLatin1String(m_dataSetIndex == resultsset::kTraining ? keys::kTrainSamples : keys::kTestSamples);
    IRunParameters* params = m_run->Parameters();
    // Item() takes no key: it gives the parameter that the Exists call just found, so no other
    // lookup may come between the two.
    if (params->Exists(key))
        m_recordCount = long(params->Item().Value.toLongLong());
}

void ResultsPresenter::ReadResultSettings()
{
    ReadRecordCount();
    m_fitnessFunction = long(RunHelper::GetParamWhole(QLatin1String(keys::kErrorType), m_run.get(), 0));
    m_terminalCount = long(RunHelper::GetParamWhole(QLatin1String(keys::kTrainTerminalCount), m_run.get(), 0));
    // Goes by the selected set, so this has to run again after each SelectDataSet; until then
    // m_dataSet still points at the former data.
    m_dataSet = m_run ? m_run->GetDataset(m_dataSetIndex == resultsset::kTraining ? IRun::kTraining : IRun::kValidation)
                      : nullptr;
}

namespace {
std::shared_ptr<std::vector<ResultRecord>> NewResults(long count)
{
    auto results = std::make_shared<std::vector<ResultRecord>>();
    // reserve takes the memory without writing to it, so the advice on large pages arrives before
    // resize touches the first record. Advice given after resize would come when the pages are
    // already in use.
    results->reserve(std::size_t(count));
    runfile::AdviseLargePages(results->data(), std::size_t(count) * sizeof(ResultRecord));
    results->resize(std::size_t(count));
    return results;
}
} // namespace

void ResultsPresenter::DimensionResults()
{
    if (m_recordCount <= 0)
        return;
    // A new array and not a cleared one: a grid source that still shares the old records goes on
    // reading them unchanged.
    m_results = NewResults(m_recordCount);
    m_sorted.reset();
    m_resultsDimensioned = true;
}

void ResultsPresenter::RowsRead(std::int64_t rows)
{
    // m_filling is set only while TestThroughView runs. Rows reported at other times, or when no
    // progress is wanted, are ignored.
    Filling* filling = m_filling;
    if (!filling || !m_showWait)
        return;
    // The sum and its report stay under one lock, so that calls arriving together neither lose
    // rows nor tell a smaller share after a larger one.
    const std::lock_guard<std::mutex> lock(filling->ReadMutex);
    filling->Read += rows;
    // With 2400 steps expected, 600 read give 0.25. The share is capped at 1 in case more rows
    // arrive than were expected, and an unknown total is reported as complete.
    if (filling->Reading)
        filling->Reading(filling->ToRead > 0
                             ? std::min(1.0, double(filling->Read) / double(filling->ToRead))
                             : 1.0);
}

void ResultsPresenter::TestThroughView(const std::function<void(const work::ContinueCallback&)>& engineWork)
{
    // Lives in this stack frame, and m_filling points at it only until the guard below has run.
    // Two steps are expected for each row: 1000 training and 200 validation rows make a ToRead of
    // 2400.
    Filling filling;
    const long count = m_recordCount;
    // The engine reads every set of the run before it tests one, each
    // record told as its memory is taken and as it is read.
    for (const int code : {IRun::kTraining, IRun::kValidation})
        if (const auto data = m_run ? m_run->GetDataset(code) : nullptr)
            filling.ToRead += 2 * std::int64_t(std::max(0, data->Rows()));
    const IResultsView::TestWork work = [&](const std::function<void(double)>& reading,
                                            const std::function<void(long)>& progress,
                                            const std::function<bool()>& goOn) {
        // The view hands over its callbacks when the work starts. RowsRead and CalcUpdateScreen
        // reach them through m_filling, so they must be stored before the engine is called.
        filling.Reading = reading;
        filling.Progress = progress;
        filling.GoOn = goOn;
        // A million records take a while to set up: here, not on the window.
        filling.Records = NewResults(count);
        engineWork(goOn);
    };
    // From here on CalcUpdateScreen writes into the new array, and the results on display stay
    // untouched until the guard publishes.
    m_filling = &filling;
    // What arrived is shown, also when the engine failed part way.
    shellbase::ScopeGuard publish([&] {
        // Cleared first, so that no later callback can reach the local object. If Records is null,
        // the work never got as far as its allocation and the old results stay. Otherwise the new
        // array takes over, with empty records past the processed count when the test ended early.
        m_filling = nullptr;
        if (!filling.Records)
            return;
        m_results = std::move(filling.Records);
        m_processedCount = filling.Processed;
        m_sorted.reset();
        m_resultsDimensioned = true;
    });
    // Without a view the work runs right here, with its reports ignored and no way to stop it.
    if (m_view)
        m_view->RunTest(work);
    else
        work([](double) {}, [](long) {}, [] { return true; });
}

void ResultsPresenter::DisableCommands()
{
    m_commandsEnabled = false;
    Changed();
}

void ResultsPresenter::EnableCommands()
{
    m_commandsEnabled = true;
    Changed();
    if (m_view)
        m_view->ProcessEvents();
}

void ResultsPresenter::ComputeResults() { Compute(nullptr); }

// True means that the selected set stands, also when a first test was refused or stopped. False
// means that a change of set was undone from `before`. A failure once the test is under way leaves
// as an MrvnError numbered kComputationFailed.
bool ResultsPresenter::Compute(const ShownFigures* before)
{
    // Whatever ends the test without putting the figures back shows the
    // selected set.
    const auto kept = [&] {
        // Without a snapshot there is nothing to put back, and the caller keeps the set it
        // selected.
        if (!before)
            return true;
        PutBack(*before);
        return false;
    };
    // The window turns while the engine tests: a second request meanwhile
    // waits for the user to ask again.
    if (!m_run || m_computing)
        return kept();
    QVariant custom;
    // The checks come before any figure is reset, so a refused run still shows what it showed.
    // `custom` only receives the first check's output and is not used further.
    if (!FitnessFunctionHelpers::ValidateCustomFitness(m_run.get(), custom)
        || !FitnessFunctionHelpers::ValidateOutOfRangeBounds(m_run.get()) || !RunHelper::ValidateSettings(m_run.get()))
        return kept();
    m_recordCount = 0;
    m_processedCount = 0;
    ReadRecordCount();
    const long index = m_dataSetIndex;
    m_showWait = ResultsControlHelper::NeedsResultsProgress(m_run.get(), index);
    if (m_recordCount <= 0)
        return true;
    bool waiting = false;
    // Drops m_switching however Compute ends, exceptions included. CalcEnd reads the flag to keep
    // the figures of a stopped change of set out of the run.
    struct Switching {
        bool& Flag;
        ~Switching() { Flag = false; }
    } switching{m_switching};
    m_switching = before != nullptr;
    // Shared by the stopped path and both catch blocks. `waiting` sees to it that EndWait answers
    // only a BeginWait that took place.
    const auto cleanUp = [&] {
        if (waiting && m_view)
            m_view->EndWait();
        waiting = false;
        m_computing = false;
        EnableCommands();
    };
    try {
        // Aims at about ten reports a test: 2500 records report after every 250. Halves round to
        // even, so 125 records give a step of 12. Below 100 records each one is reported.
        m_progressStep =
            m_recordCount < 100 ? 1 : long(automation::NumberText::RoundHalfEven(double(m_recordCount) / 10));
        DisableCommands();
        m_computing = true;
        // The engine reads the working file: a run that could not be saved
        // is not tested, so that no stale file is taken for the current one.
        bool saved = false;
        // An exception is only logged here. The check on `saved` below turns it and a plain
        // refusal into the same message for the user.
        try {
            saved = foundation::WaitHelpers::SaveRunOffWindow(dynamic_cast<IRunPersist*>(m_run.get()), m_run->Path(),
                                                              foundation::InterfaceHelpers::SaveDocument);
        } catch (const std::exception& e) {
            foundation::Logger::Log(QStringLiteral("Varnholt_ctlResults_ComputeResults"), QString::fromUtf8(e.what()));
        }
        if (!saved)
            throw MrvnError(kComputationFailed, std::string(kSource) + "ComputeResults",
                            "The run could not be saved, so the model was not tested.");
        ReadResultSettings();
        if (m_showWait && m_view) {
            m_view->BeginWait(m_recordCount, QStringLiteral("Processing the results..."),
                              QStringLiteral(" processed records."));
            waiting = true;
        }
        long set = 0;
        if (index == resultsset::kTraining) {
            set = 1;
            // The tags get the prefix of the tested set before the captions change, so that
            // PersistResults stores the new figures under that set's keys.
            SetBindingPrefix(QStringLiteral("train"));
        } else if (index == resultsset::kValidation) {
            set = 2;
            SetBindingPrefix(QStringLiteral("test"));
        }
        auto model = CurrentModel(m_run.get());
        if (!model)
            throw MrvnError(kComputationFailed, std::string(kSource) + "ComputeResults", "The run has no model.");
        // Read from the model once, before the engine starts: CalcUpdateScreen applies the same
        // line and threshold to each record of a logistic run.
        m_isLogistic = Category() == categories::kLogisticRegression;
        m_slope = model->Slope();
        m_intercept = model->Intercept();
        m_threshold = model->RoundingThreshold();
        // Reset for each test. CalcUpdateScreen raises it when the user stops, and both CalcEnd
        // and the code after the test read it.
        m_stopped = false;
        // The engine numbers the records of the set from 0; the panel shows
        // each record's ID, as the Data panel does.
        m_recordIds.clear();
        // Without a data set the list stays empty, and CalcUpdateScreen numbers the records
        // itself, from 1.
        if (const auto data = set != 0 ? m_run->GetDataset(int(set)) : nullptr) {
            m_recordIds.resize(std::size_t(std::max(0, data->Rows())));
            for (int row = 0; row < data->Rows(); ++row)
                m_recordIds[std::size_t(row)] = std::int32_t(data->GetRowOriginalIndex(row));
        }
        runner::TestingPanel panel;
        panel.Results = this;
        // Bound first, because CalculateCharts is told only the set and the engine kind and not
        // which object receives the records and statistics.
        runner::DLLcomm::Bind(0, panel, m_run.get(), set);
        const bool tested = runner::DLLcomm::CalculateCharts(
            set, m_run->EngineKind(),
            [this](const std::function<void(const work::ContinueCallback&)>& work) { TestThroughView(work); },
            [this](std::int64_t rows) { RowsRead(rows); });
        // A first test that was stopped half-way goes on below and shows the records it has; only
        // a stopped change of set is undone after some records were tested.
        if (!tested || (before && m_stopped)) {
            // Stopped before a record was tested: the model and its figures
            // stay as they were. Stopped while another data set was tested
            // for the first time: the figures of the set shown before come
            // back with its option, none of the other set's under its name.
            m_stopped = true;
            if (before)
                PutBack(*before);
            cleanUp();
            Raise(resultsevent::kFinishedCalculating);
            Changed();
            return !before;
        }
        // Only the training set supplies the model's values, and values the model already has are
        // kept.
        if (index == resultsset::kTraining && !model->HasModelValues())
            StoreModelValues();
        ShowResults();
        if (waiting && m_view)
            m_view->EndWait();
        waiting = false;
        // Stays up until the results are drawn, so that a request for another test which comes in
        // during the sort is refused as well.
        m_computing = false;
        EnableCommands();
        PersistResults();
        // Set 2 marks the validation statistics, any other value the training ones.
        if (IModelStats* stats = runner::ModelTestingHelper::ModelStatsAsObject(model.get())) {
            stats->SetStatsCalculated(int(set == 2 ? 2 : 1), true);
            stats->SetHasValues(int(set == 2 ? 2 : 1), true);
        }
        // A whole test without calculation errors gave the model its
        // figures of the present data, as History's tests do: no view
        // shows them as stale any more.
        if (!m_stopped && set != 0 && At(m_statistics, 4) == 0)
            Guarded([&] { StoreTestedFigures(*model, set); });
        // PersistResults marks the run too, but it returns early while events are suspended; this
        // line covers that case.
        m_run->SetChanged(true);
    } catch (const MrvnError& e) {
        // Runs before the prompt, so the wait has ended and the commands are back when the user
        // reads the message.
        cleanUp();
        Raise(resultsevent::kFinishedCalculating);
        if (e.Number() == runner::DLLcomm::kTestFailed)
            PromptInfo(QStringLiteral("Uknown error."));
        else if (e.Number() == kComputationFailed)
            PromptInfo(QString::fromStdString(e.Description()));
        // Source and description survive, but the number becomes kComputationFailed whatever the
        // cause was, which gives callers one code to test for.
        throw MrvnError(kComputationFailed, e.Source(), e.Description());
    } catch (const std::exception& e) {
        cleanUp();
        Raise(resultsevent::kFinishedCalculating);
        throw MrvnError(kComputationFailed, std::string(kSource) + "ComputeResults", e.what());
    }
    Raise(resultsevent::kFinishedCalculating);
    Changed();
    return true;
}

void ResultsPresenter::PromptInfo(const QString& message)
{
    if (m_view)
        m_view->PromptInfo(message);
}

void ResultsPresenter::CalcUpdateScreen(long recordId, double target, double value, double rawModel, long calcError,
                                        long& keepGoing)
{
    // During a test the records go to the array being filled.
    Filling* filling = m_filling;
    // Inside TestThroughView the target is the private array with its own count, otherwise the
    // array and count on display. The references let the rest of the method treat both alike.
    std::vector<ResultRecord>& results = filling ? *filling->Records : *m_results;
    long& processed = filling ? filling->Processed : m_processedCount;
    const long i = processed;
    // A record past the dimensioned results is dropped, never counted.
    if (i < 0 || std::size_t(i) >= results.size())
        return;
    ResultRecord& r = results[std::size_t(i)];
    // With the IDs 10, 11 and 15, the engine's record 2 gets 15. If the list has no entry for it,
    // the number counted from 1 serves instead, here 3.
    r.RecordId = recordId >= 0 && std::size_t(recordId) < m_recordIds.size() ? m_recordIds[std::size_t(recordId)]
                                                                             : std::int32_t(recordId + 1);
    r.Position = std::int32_t(i);
    r.Target = target;
    if (calcError != 0) {
        // Value, RawModel and Probability keep the defaults of a fresh record, so a reader has to
        // look at CalcError before using them.
        r.CalcError = std::int32_t(calcError);
    } else {
        r.Value = value;
        r.RawModel = rawModel;
        r.CalcError = 0;
        if (m_isLogistic) {
            // The probability comes from the raw model output, the class from `value`. The Value
            // stored a few lines above is thereby replaced by 1 or 0.
            r.Probability = runfile::ProbabilityOfOne(runfile::LogisticLine(m_slope, m_intercept), rawModel);
            // The class of the model's line: a falling line's class 1 lies
            // at its threshold and below.
            r.Value = runfile::LogisticRule(m_slope, m_intercept, m_threshold).Positive(value) ? 1.0 : 0.0;
        }
    }
    // Raised after the record is complete, so each position below the count holds a finished
    // record.
    processed = i + 1;
    if (m_showWait && m_view) {
        if (m_progressStep > 0 && processed % m_progressStep == 0) {
            if (filling)
                filling->Progress(processed);
            else
                m_view->UpdateWait(processed);
        }
        // Asked after each record and not only at the reports, so a stop takes effect without
        // waiting for the next step. When no progress is shown, keepGoing stays as the caller set
        // it.
        if (!(filling ? filling->GoOn() : m_view->WaitContinue())) {
            m_stopped = true;
            keepGoing = 0;
        } else {
            keepGoing = 1;
        }
    }
}

void ResultsPresenter::SetAllStats(const QString& caption)
{
    // Slot 0 belongs to no label. m_hits, m_tptn and m_fpfn lie outside the array and keep their
    // captions.
    for (std::size_t i = 1; i < m_stats.size(); ++i)
        m_stats[i].Caption = caption;
}

void ResultsPresenter::CalcEnd(std::span<const double> statistics)
{
    // The span's memory belongs to the caller, while the statistics are still read after this
    // call, by StoreTestedFigures and SaveResultsStatus.
    const std::vector<double> s(statistics.begin(), statistics.end());
    const long c = Category();
    const long set = m_dataSetIndex;
    const bool training = set == resultsset::kTraining;
    const bool regressionLike = RunHelper::IsRegressionLikeCategory(c);
    IRun* run = m_run.get();
    Guarded([&] { m_statistics = s; });
    Guarded([&] {
        // Only the formatter of the present category is renewed. StatisticsText chooses by
        // category as well, so a leftover from another category is not shown under this one.
        switch (c) {
        case categories::kFunctionFinding:
            m_ffFormatter = std::make_shared<ResultsFFStatsFormatter>();
            m_ffFormatter->FormatStatistics(run, &m_markup, s, set);
            break;
        case categories::kClassification:
        case categories::kLogisticRegression:
            m_clFormatter = std::make_shared<ResultsCLStatsFormatter>();
            m_clFormatter->FormatStatistics(run, &m_markup, s, set);
            break;
        case categories::kLogicSynthesis:
            m_lsFormatter = std::make_shared<ResultsLSStatsFormatter>();
            m_lsFormatter->FormatStatistics(run, &m_markup, s, set);
            break;
        default: break;
        }
    });
    const bool stopped = m_showWait && m_stopped;
    const double calcErrors = At(s, 4);
    const long fitness = run ? run->FitnessFunction() : 0;
    // Statistics 11 to 14 hold TP, FN, FP and TN, which is the order in which ShowConfusionMatrix
    // takes them.
    const auto matrix = [&] {
        ShowConfusionMatrix(Whole(At(s, 11)), Whole(At(s, 12)), Whole(At(s, 13)), Whole(At(s, 14)));
    };
    // Summary figures over incomplete or failed records are not shown: every label gets dashes
    // first, then the counts that still hold are filled in. A stop without calculation errors
    // leaves just the dashes at this point.
    if (calcErrors > 0 || stopped) {
        Guarded([&] { SetAllStats(kDashes); });
        if (calcErrors > 0) {
            Guarded([&] { m_stats[4].Caption = Text(calcErrors); });
            if (!regressionLike) {
                Guarded(matrix);
                Guarded([&] {
                    if (fitness == kFitnessHitsWithPunishment) {
                        // For this one fitness function the best fitness is still shown, less one
                        // for each calculation error: 87 with 3 errors reads 84.
                        m_stats[1].Caption = Text(At(s, 1) - calcErrors) + QLatin1Char(' ');
                        m_stats[3].Caption = Text(At(s, 3)) + QLatin1Char(' ');
                    }
                });
            } else {
                Guarded([&] {
                    if (IsHitsFamily(fitness))
                        m_stats[15].Caption = Text(At(s, 15));
                });
            }
            Guarded([&] { m_stats[4].Caption = c == categories::kLogicSynthesis ? Text(At(s, 2)) : Text(calcErrors); });
        }
    } else {
        // Each label has a step of its own, so a figure that cannot be formatted leaves the rest
        // intact. The rising order counts: step 5 writes label 2 once more and has to come after
        // step 2.
        for (int i = 1; i <= 22; ++i) {
            Guarded([&] {
                StatLabel& label = m_stats[std::size_t(i)];
                // The correlation coefficient is the one figure here with a marker for being
                // undefined; the others pass kNoMarker.
                if (i == 22)
                    label.Caption = ResultsControlHelper::FormatValue(label.Caption, At(s, 22), false,
                                                                      kCorrelationUndefined, int(label.DataField));
                else if (i >= 7 && i <= 10)
                    // Fractions from the engine, shown as percentages.
                    label.Caption = ResultsControlHelper::FormatValue(
                        label.Caption, FractionAsPercent(At(s, std::size_t(i))), true, kNoMarker, int(label.DataField));
                else
                    label.Caption = ResultsControlHelper::FormatValue(label.Caption, At(s, std::size_t(i)), true,
                                                                      kNoMarker, int(label.DataField));
                if (i <= 3)
                    label.Caption += QLatin1Char(' ');
                if (i == 1)
                    label.Caption = RunHelper::FormatStatText(Text(At(s, 1))) + QLatin1Char(' ');
                if (i == 2 && regressionLike)
                    label.Caption = RunHelper::FormatStat(At(s, 2)) + QLatin1Char(' ');
                if (i == 5 && !regressionLike) {
                    // The count beside the percentage is TP plus TN, statistics 11 and 14: 40 and
                    // 35 make 75. Label 2 gets the same text, because outside regression its name
                    // is Accuracy.
                    const QString accuracy =
                        RunHelper::FormatPercentWithCount(At(s, 5), Whole(At(s, 11) + At(s, 14)), true);
                    m_stats[2].Caption = accuracy + QLatin1Char(' ');
                    label.Caption = m_stats[2].Caption;
                }
                // Formed as the complement of statistic 5 and not read from statistic 6, so that
                // accuracy and error rest on the same figure. Its count is FP plus FN.
                if (i == 6 && !regressionLike)
                    label.Caption =
                        RunHelper::FormatComplementPercentWithCount(At(s, 5), Whole(At(s, 13) + At(s, 12)), true)
                        + QLatin1Char(' ');
            });
        }
        Guarded(matrix);
        Guarded([&] {
            // Reached only when the test was neither stopped nor reported calculation errors, so
            // partial statistics do not replace the ones the model has.
            auto model = CurrentModel(run);
            runner::ModelTestingHelper::StoreModelStats(training ? 1 : 2, model.get(), s, c);
        });
        Guarded([&] {
            if (c == categories::kLogicSynthesis) {
                m_stats[4].Caption = Text(At(s, 2));
                m_stats[4].Tag = QStringLiteral("RsquareLS");
            } else {
                m_stats[4].Tag = training ? QStringLiteral("train_CalcErrors") : QStringLiteral("test_CalcErrors");
            }
        });
    }
    // Logistic regression shows the classification frame: its outputs are
    // classes, and its accuracy and matrix are what the user judges it by.
    Guarded([&] {
        // The two frame flags are set as opposites, so one frame shows at a time. Regression-like
        // runs have no classes to count, hence the dashes in labels 11 to 14.
        if (regressionLike) {
            m_frFF = true;
            m_frClassif = false;
            for (int i = 11; i <= 14; ++i)
                m_stats[std::size_t(i)].Caption = QStringLiteral("--");
        } else {
            m_frFF = false;
            m_frClassif = true;
        }
    });
    // A stopped change of the data set puts the figures shown before back:
    // nothing of the other set goes into the run.
    const bool keepRun = stopped && m_switching;
    Guarded([&] {
        const double maxFitness = At(s, 3);
        // A maximum of 0, a negative one or a missing one, which reads as NaN, fails this test and
        // leaves the caption and the model alone.
        if (maxFitness > 0) {
            m_stats[3].Caption = Text(maxFitness) + QLatin1Char(' ');
            if (auto model = keepRun ? nullptr : CurrentModel(run)) {
                if (training)
                    model->SetTrainingMaxFitness(maxFitness);
                else
                    model->SetTestingMaxFitness(maxFitness);
            }
        }
    });
    Guarded([&] {
        auto model = CurrentModel(run);
        const QString threshold =
            model ? GeneralText(automation::NumberText::RoundHalfEven(model->RoundingThreshold(), 15))
                  : QStringLiteral("--");
        const double correct = At(s, 11) + At(s, 14);
        if (c == categories::kLogicSynthesis) {
            // For logic synthesis label 4 ends up as the count of correct records and takes the
            // matching name and tag, so it is stored as a count and not as calculation errors.
            m_statNames[4] = QStringLiteral("Correct:");
            m_stats[4].DataField = kParamString;
            m_stats[4].Tag = training ? QStringLiteral("train_TPTN") : QStringLiteral("test_TPTN");
            m_stats[4].Caption = Text(correct);
        } else if (c == categories::kClassification || c == categories::kLogisticRegression) {
            // Both labels take the same count; ArrangeStatisticsLabels decides which of them is
            // visible.
            m_hits.Caption = Text(correct);
            m_tptn.Caption = Text(correct);
            m_thresholdText = threshold;
        } else {
            m_thresholdText = threshold;
            // Records received, not the records of the set: a cancelled test
            // counts only what it tested.
            m_hits.Caption = Text(double(m_processedCount) - At(s, 15));
        }
    });
    Guarded([&] {
        IRunParameters* params = run && !keepRun ? run->Parameters() : nullptr;
        // An existing parameter is updated and a missing one is not created. Trimming removes the
        // blank that the caption carries for display.
        const QString key = QLatin1String(training ? keys::kTrainMaxFitness : keys::kTestMaxFitness);
        if (params && params->Exists(key))
            params->Update(key, kParamString, m_stats[3].Caption.trimmed());
    });
    m_errorMark = calcErrors > 0;
    Changed();
}

void ResultsPresenter::StoreTestedFigures(IModel& model, long set)
{
    const bool training = set == 1;
    // The code of the working statistic doubles as its index in m_statistics. A code outside the
    // known range, or past the end of a short list, stores no figure.
    const long code = history::HistoryHelpers::WorkingStatisticCode(*m_run);
    if (code >= history::workstat::kFirst && code <= history::workstat::kLast
        && std::size_t(code) < m_statistics.size()) {
        const double work = history::HistoryHelpers::WorkStatAsStored(*m_run, code, m_statistics[std::size_t(code)]);
        training ? model.SetTrainingWorkStats(work) : model.SetTestingWorkStats(work);
    }
    // Compute calls this method only when statistic 4 was exactly 0, so 0 is the error count that
    // was found.
    training ? model.SetTrainingCalcError(0) : model.SetTestingCalcError(0);
    // Comes last, so that the model counts as current for this set only when its figures are
    // already in.
    foundation::StaleStats::MarkCurrent(m_run.get(), model, int(set));
}

void ResultsPresenter::StoreModelValues()
{
    Guarded([&] {
        auto model = CurrentModel(m_run.get());
        if (!model)
            return;
        // 40 received records give 40 values and 5000 give 1002. They are taken in order of
        // arrival, from m_results, whatever order the table shows.
        const long n = std::min(m_processedCount, kMaxModelValues);
        std::vector<double> values;
        values.reserve(std::size_t(n));
        for (long k = 0; k < n; ++k)
            values.push_back((*m_results)[std::size_t(k)].Value);
        model->SetModelValues(values);
    });
}

const std::vector<ResultRecord>& ResultsPresenter::SortedResults() const
{
    // The returned reference points into the vector that m_sorted shares. It should not be kept
    // past the next test or sort, which puts another vector there.
    PrepareSorted();
    return *m_sorted;
}

void ResultsPresenter::PrepareSorted() const
{
    // Needed when a test has reset m_sorted and no table was drawn since, as in chart mode: the
    // received records are then copied in order of arrival. The clamp cuts off the unfilled tail
    // of a stopped test. An order that exists already is left alone.
    if (!m_sorted) {
        const long n = std::clamp<long>(m_processedCount, 0, long(m_results->size()));
        m_sorted = std::make_shared<std::vector<ResultRecord>>(m_results->begin(), m_results->begin() + n);
    }
}

bool ResultsPresenter::RunTableWork(const QString& caption, long records, const IResultsView::TableWork& work)
{
    // Without a view the work runs directly and gets two empty callbacks, so each piece of work
    // passed in has to cope with them.
    return m_view ? m_view->RunTableWork(caption, records, work) : work({}, {});
}

bool ResultsPresenter::DrawResults(bool& notDrawn, bool& hasErrors)
{
    // The return value is false only when the sort was stopped or gave nothing. Having nothing to
    // draw counts as done, and notDrawn then stays true to tell the difference.
    notDrawn = true;
    if (!m_resultsDimensioned || !m_run)
        return true;
    if (Mode() != resultsmode::kTable) {
        // The charts draw themselves from the results (chart adapters).
        if (m_view)
            m_view->DrawCharts();
        notDrawn = false;
        return true;
    }
    const long n = std::clamp<long>(m_processedCount, 0, long(m_results->size()));
    const long kind = DisplayKind();
    std::shared_ptr<std::vector<ResultRecord>> sorted;
    // After a stopped test n is smaller than the array, and the empty records behind it must not
    // show. That case takes the path below even when no order is wanted.
    if (kind == sortmode::kUnsorted && n == long(m_results->size())) {
        // The records arrived in their own order: the grid reads them as
        // they are, without a copy.
        sorted = m_results;
    } else {
        // The sort reads the records and what it needs of the run as they
        // are now; what is shown stays until it has ended.
        const std::shared_ptr<const std::vector<ResultRecord>> records = m_results;
        // The context and the records pointer are taken before the work starts and captured by
        // value. The pointer keeps these records alive even if m_results gets another array
        // meanwhile.
        const SortContext context = SortContext::FromRun(m_run.get());
        const bool done =
            RunTableWork(QStringLiteral("Sorting the results..."), n,
                         [&sorted, records, n, kind, context](const work::ProgressCallback& progress,
                                                              const work::ContinueCallback& goOn) {
                             sorted = ResultsControlHelper::SortedRecords(kind, *records, n, context, progress, goOn);
                             return sorted != nullptr;
                         });
        if (!done || !sorted)
            return false;
    }
    hasErrors = false;
    for (const ResultRecord& r : *sorted) {
        if (r.CalcError != 0) {
            hasErrors = true;
            break;
        }
    }
    // Replaced only now, so that after a stopped sort the former order is still there for copying.
    m_sorted = sorted;
    const TableSettings settings = TableSettings::FromRun(m_run.get());
    auto source = std::make_shared<const ResultsGridSource>(sorted, n, settings);
    if (m_view)
        m_view->ShowTable(source, ResultsControlHelper::GridHeaders(settings.Category, settings.FitnessFunction));
    notDrawn = false;
    return true;
}

void ResultsPresenter::ChooseChartKind(long code)
{
    m_chartKind = code;
    // A page larger than the tapestry limit is cut down to it and marked in the menu. Choosing
    // another kind later does not bring the former size back.
    if (code == chartkind::kTapestry && PointsPerPage() > ResultsCharts::kTapestryPageLimit) {
        SetPointsPerPage(ResultsCharts::kTapestryPageLimit);
        SetPointsMenuIndex(ResultsCharts::kTapestryPointsMenuIndex);
    }
    ShowResults();
    PersistResults();
}

bool ResultsPresenter::ShowInOrder()
{
    bool notDrawn = false;
    bool hasErrors = false;
    bool drawn = true;
    // `drawn` starts as true, and only a stopped sort turns it false. A drawing that throws is
    // logged and counts as drawn, so ShowResults does not try a second order for it.
    Guarded([&] { drawn = DrawResults(notDrawn, hasErrors); });
    if (!drawn)
        return false;
    m_hasErrors = hasErrors;
    // One failed record in the table is enough to replace both captions. In chart mode hasErrors
    // stays false, and the captions set by CalcEnd remain.
    if (hasErrors) {
        m_stats[1].Caption = kDashes;
        m_stats[2].Caption = kDashes;
    }
    Changed();
    return true;
}

void ResultsPresenter::ShowResults()
{
    if (ShowInOrder())
        return;
    // The sort of results the table does not show yet was stopped: they
    // show in their order of arrival.
    std::vector<SortItem>& menu = SortMenuOfCategory();
    // With only the front entry checked, the second attempt draws in that entry's order, which is
    // Show Unsorted once OpenSortMenu has filled the menu. If that attempt is stopped as well,
    // nothing is drawn and the view is merely told to refresh.
    for (SortItem& item : menu)
        item.Checked = false;
    if (!menu.empty())
        menu.front().Checked = true;
    if (!ShowInOrder())
        Changed();
}

// Statistics and their storage --------------------------------------------

void ResultsPresenter::ArrangeStatisticsLabels()
{
    const long c = Category();
    const long ff = long(RunHelper::GetParamWhole(QLatin1String(keys::kErrorType), m_run.get(), 0));
    const bool classLike = c == categories::kClassification || c == categories::kLogisticRegression;
    // This case returns early, because the common lines at the end would hide label 15 and m_hits
    // again.
    if (IsHitsFamily(ff) && RunHelper::IsRegressionLikeCategory(c)) {
        m_stats[22].Visible = false;
        m_stats[15].Visible = true;
        m_extraStats = QStringLiteral("Hits:");
        // For these runs CalcEnd fills the caption with the records received less statistic 15,
        // the outliers: 100 records with 8 outliers show 92 hits.
        m_hits.Visible = true;
        m_tptn.Visible = false;
        m_fpfnVisible = false;
        m_fpfn.Visible = false;
        return;
    }
    if (RunHelper::IsRegressionLikeCategory(c)) {
        m_fpfnVisible = false;
        m_fpfn.Visible = false;
        m_stats[22].Visible = true;
        m_extraStats.clear();
        m_hits.Visible = false;
        m_tptn.Visible = false;
    } else {
        m_fpfnVisible = true;
        m_fpfn.Visible = true;
        m_stats[22].Visible = false;
        // Logic synthesis gets no text here and no m_tptn, since CalcEnd puts its count of correct
        // records into label 4.
        m_extraStats = classLike ? QStringLiteral("Correct:") : QString();
        m_tptn.Visible = classLike;
    }
    m_stats[15].Visible = false;
    m_hits.Visible = false;
    m_statNames[4] = c == categories::kLogicSynthesis ? QStringLiteral("R-square:") : QStringLiteral("Calc. Errors:");
}

std::vector<ResultsPresenter::Bound> ResultsPresenter::BoundControls()
{
    // Saving, loading and renaming all go through this one list, so a control added here takes
    // part in all three. It is built anew at each call and refers to the live members, not to
    // copies.
    std::vector<Bound> bound;
    const auto label = [&](StatLabel& l) {
        bound.push_back({&l.Tag, l.DataField, [&l] { return QVariant(l.Caption); },
                         [&l](const QVariant& v) { l.Caption = v.toString(); }});
    };
    for (std::size_t i = 1; i < m_stats.size(); ++i)
        label(m_stats[i]);
    label(m_hits);
    label(m_tptn);
    label(m_fpfn);
    // Status, mode, chart kind and the two settings after them are bound like the labels. Their
    // tags take the prefix too, so training and validation each keep values of their own.
    bound.push_back({&m_tagLastStatus, kParamInteger, [this] { return QVariant(m_lastStatus); },
                     [this](const QVariant& v) { m_lastStatus = v.toString(); }});
    bound.push_back({&m_tagLastMode, kParamInteger, [this] { return QVariant(m_lastMode); },
                     [this](const QVariant& v) { m_lastMode = v.toString(); }});
    bound.push_back({&m_tagDataMode, kParamInteger, [this] { return QVariant::fromValue(qlonglong(m_chartKind)); },
                     [this](const QVariant& v) { m_chartKind = long(v.toLongLong()); }});
    bound.push_back({&m_tagResultsToShow, kParamInteger,
                     [this] { return QVariant::fromValue(qlonglong(m_resultsToShow)); },
                     [this](const QVariant& v) { m_resultsToShow = long(v.toLongLong()); }});
    bound.push_back({&m_tagShowInPercent, kParamBoolean, [this] { return QVariant(m_showCMInPercent); },
                     [this](const QVariant& v) { m_showCMInPercent = v.toBool(); }});
    return bound;
}

void ResultsPresenter::SetBindingPrefix(const QString& prefix)
{
    for (Bound& b : BoundControls()) {
        QString& tag = *b.Tag;
        // Everything before the first underscore is replaced: with the prefix test,
        // train_CalcErrors becomes test_CalcErrors, and Fitness, which has no underscore, becomes
        // test_Fitness. Repeating the call with the same prefix changes nothing.
        const qsizetype underscore = tag.indexOf(QLatin1Char('_'));
        tag = underscore >= 0 ? prefix + tag.mid(underscore) : prefix + QLatin1Char('_') + tag;
    }
}

void ResultsPresenter::SaveResultsStatus()
{
    IRunParameters* params = m_run ? m_run->Parameters() : nullptr;
    if (!params)
        return;
    // Each value has its own guard, so one that is refused does not keep the rest from being
    // saved. A finished key reads results_status#train_RMSE.
    for (Bound& b : BoundControls())
        Guarded([&] { ParamsSharedLib::AddUpdateParam(kSection + *b.Tag, b.Get(), b.Type, params); });
    Guarded([&] {
        ParamsSharedLib::AddUpdateParam(QLatin1String(keys::kResultsDataSet),
                                        QVariant::fromValue(qlonglong(m_dataSetIndex)), kParamLong, params);
    });
    Guarded([&] {
        ParamsSharedLib::AddUpdateParam(QLatin1String(keys::kResultsMode), QVariant::fromValue(qlonglong(Mode())),
                                        kParamLong, params);
    });
    // As long as no test has delivered statistics, the figures below would be NaN or made-up
    // zeros, so they are left out.
    if (m_statistics.empty())
        return;
    // Follows the selected set and not the tags, so m_statistics must belong to that set when this
    // method is called.
    const QString prefix = m_dataSetIndex == resultsset::kTraining ? QStringLiteral("train_") : QStringLiteral("test_");
    const auto put = [&](const char* name, const QVariant& value, long type) {
        Guarded([&] { ParamsSharedLib::AddUpdateParam(kSection + prefix + QLatin1String(name), value, type, params); });
    };
    const auto& s = m_statistics;
    if (RunHelper::IsRegressionLikeCategory(Category())) {
        put("UpDownAccuracy", At(s, 40), kParamDouble);
        put("UpDownError", At(s, 41), kParamDouble);
        put("UpDownHits", QVariant::fromValue(qlonglong(Whole(At(s, 42)))), kParamLong);
        put("UpDownHitErrors", QVariant::fromValue(qlonglong(Whole(At(s, 43)))), kParamLong);
        // Regression-like runs have no confusion matrix, so the class figures below are not
        // written for them.
        return;
    }
    put("mattcorrel", At(s, 32), kParamDouble);
    put("AUCROC", At(s, 36), kParamDouble);
    // An undefined recall or precision is stored as such, not as "-100%".
    put("recall", ResultsControlHelper::FormatPercentStat(s), kParamString);
    put("precision", ResultsControlHelper::FormatPercentStat2(s), kParamString);
    put("f1measure", At(s, 35), kParamDouble);
    put("jaccardsim", At(s, 31), kParamDouble);
    put("TP", QVariant::fromValue(qlonglong(Whole(At(s, 11)))), kParamLong);
    put("TN", QVariant::fromValue(qlonglong(Whole(At(s, 14)))), kParamLong);
    put("FP", QVariant::fromValue(qlonglong(Whole(At(s, 13)))), kParamLong);
    put("FN", QVariant::fromValue(qlonglong(Whole(At(s, 12)))), kParamLong);
}

void ResultsPresenter::LoadResultsStatus()
{
    IRunParameters* params = m_run ? m_run->Parameters() : nullptr;
    if (!params)
        return;
    for (Bound& b : BoundControls()) {
        // A parameter the run does not have leaves its control as it is, and a value that cannot
        // be read is logged without keeping the others from loading.
        Guarded([&] {
            const QString key = kSection + *b.Tag;
            if (params->Exists(key))
                b.Set(params->Item().Value);
        });
    }
}

void ResultsPresenter::PersistResults()
{
    // The check on suspension sits here, so callers need not ask before they save.
    if (SuspendEvents() || !m_run)
        return;
    Guarded([&] { SaveResultsStatus(); });
    // Guarded apart from the save, so a failure there still raises the event and marks the run as
    // changed.
    Guarded([&] {
        Raise(resultsevent::kResultsChanged);
        m_run->SetChanged(true);
    });
}

QString ResultsPresenter::StatisticsText() const
{
    // A formatter exists only after CalcEnd has run for its category; until then the text is
    // empty.
    switch (Category()) {
    case categories::kFunctionFinding: return m_ffFormatter ? m_ffFormatter->ToString() : QString();
    case categories::kClassification:
    case categories::kLogisticRegression: return m_clFormatter ? m_clFormatter->ToString() : QString();
    case categories::kLogicSynthesis: return m_lsFormatter ? m_lsFormatter->ToString() : QString();
    default: return {};
    }
}

void ResultsPresenter::CopyStatistics()
{
    const long c = Category();
    // Checked before copying, so that the command leaves the clipboard alone when there is no text
    // yet, instead of emptying it.
    const bool has = (c == categories::kFunctionFinding && m_ffFormatter)
                     || ((c == categories::kClassification || c == categories::kLogisticRegression) && m_clFormatter)
                     || (c == categories::kLogicSynthesis && m_lsFormatter);
    if (has && m_view)
        m_view->SetClipboardText(StatisticsText());
}

// Confusion matrix --------------------------------------------------------

void ResultsPresenter::ShowConfusionMatrix(long tp, long fn, long fp, long tn)
{
    // Regression-like categories have no classes. The cells get dashes and the text for copying is
    // emptied, so no matrix of an earlier category can be copied.
    if (RunHelper::IsRegressionLikeCategory(Category())) {
        for (QString& cell : m_cells)
            cell = QStringLiteral("--");
        m_percentEnabled = false;
        m_matrixText.clear();
        return;
    }
    m_percentEnabled = true;
    // Kept so that the switch between counts and percentages can redraw the matrix without a new
    // test.
    m_confusionCounts = {tp, fn, fp, tn};
    const long counts[4] = {tp, fn, fp, tn};
    for (int k = 0; k < 4; ++k)
        m_stats[std::size_t(11 + k)].Caption = QString::number(counts[k]);
    // Converted before adding, so that four large counts cannot overflow long.
    const double total = double(tp) + double(fn) + double(fp) + double(tn);
    const QLocale locale;
    const QString strip = QString(locale.decimalPoint()) + QStringLiteral("00%");
    for (int k = 0; k < 4; ++k) {
        // An all-zero matrix has no percentages: it shows its counts.
        if (m_showCMInPercent && total > 0) {
            // 1 of 3 gives 33.33%, while 1 of 4 gives 25.00% and is cut to 25%. The decimal point
            // in `strip` comes from the same locale as the text, so the cut also works where a
            // comma is used.
            QString text = GroupedText(double(counts[k]) / total * 100.0, 2, locale) + QLatin1Char('%');
            if (text.endsWith(strip))
                text = text.left(text.size() - strip.size()) + QLatin1Char('%');
            m_cells[std::size_t(k)] = text;
        } else {
            m_cells[std::size_t(k)] = QString::number(counts[k]);
        }
    }
    // Built before the suffixes are added, so that the copied cells hold bare figures, which a
    // spreadsheet can read. Tabs part the columns and CR LF parts the rows.
    m_matrixText = QStringLiteral("\tYes (predicted)\tNo (predicted)\r\nYes (actual)\t") + m_cells[0]
                   + QLatin1Char('\t') + m_cells[1] + QStringLiteral("\r\nNo (actual)\t") + m_cells[2]
                   + QLatin1Char('\t') + m_cells[3];
    static const char* const kSuffixes[4] = {" (TP)", " (FN)", " (FP)", " (TN)"};
    for (int k = 0; k < 4; ++k)
        m_cells[std::size_t(k)] += QLatin1String(kSuffixes[k]);
    m_fpfn.Caption = QString::number(fn + fp);
    m_tptn.Caption = QString::number(tp + tn);
}

void ResultsPresenter::ShowConfusionMatrixPercent()
{
    m_showCMInPercent = true;
    // The counts go in by value, because the called method writes the same array again.
    ShowConfusionMatrix(m_confusionCounts[0], m_confusionCounts[1], m_confusionCounts[2], m_confusionCounts[3]);
    Changed();
}

void ResultsPresenter::ShowConfusionMatrixCounts()
{
    m_showCMInPercent = false;
    ShowConfusionMatrix(m_confusionCounts[0], m_confusionCounts[1], m_confusionCounts[2], m_confusionCounts[3]);
    Changed();
}

void ResultsPresenter::PercentageClicked(bool checked)
{
    if (SuspendEvents())
        return;
    // The new setting is stored before the redraw, so a matrix that fails to draw does not lose
    // the choice.
    Guarded([&] {
        m_showCMInPercent = checked;
        PersistResults();
        if (checked)
            ShowConfusionMatrixPercent();
        else
            ShowConfusionMatrixCounts();
    });
}

void ResultsPresenter::CopyConfusionMatrix()
{
    if (m_view)
        m_view->SetClipboardText(m_matrixText);
}

// Logistic regression -------------------------------------------------------

long ResultsPresenter::ShowLogisticAnalysis(const AnalysisWindow& window)
{
    // -1 says that the window was not opened. Otherwise the method returns the index of the model
    // that is current afterwards, or 0 when there is none.
    if (!m_run || !window)
        return -1;
    IRun* run = m_run.get();
    RunHelper::AddParamLong(QLatin1String(keys::kLrDataSet), 1, run);
    RunHelper::AddParamLong(QLatin1String(keys::kBuckets), 10, run);
    // Selections 0 and 1 count as plain and stay as they are. Any other value is remembered,
    // replaced by 1 while the window is open and put back at the end.
    const auto plain = [](long selection) { return selection == 0 || selection == 1; };
    const long formerTraining = long(RunHelper::GetParamWhole(QLatin1String(keys::kTrainRowSelection), run, 0));
    const bool validation = run->HasTestingSet();
    const long formerValidation =
        validation ? long(RunHelper::GetParamWhole(QLatin1String(keys::kTestRowSelection), run, 0)) : 0;
    // The row selections are plain only while the window is open: they are
    // put back on every path, a failure included.
    struct RestoreSelections {
        IRun* Run;
        long Training, Validation;
        bool HasValidation;
        // A function pointer, because a local struct cannot name the enclosing function's lambda
        // variable. The unary plus below turns the captureless lambda into one.
        bool (*Plain)(long);
        ~RestoreSelections()
        {
            // Destructors are noexcept by default, so an exception that left this one would end
            // the program; it is logged instead.
            try {
                if (!Plain(Training))
                    RunHelper::SetParam(QLatin1String(keys::kTrainRowSelection),
                                        QVariant::fromValue(qlonglong(Training)), Run);
                if (HasValidation && !Plain(Validation))
                    RunHelper::SetParam(QLatin1String(keys::kTestRowSelection),
                                        QVariant::fromValue(qlonglong(Validation)), Run);
            } catch (const std::exception& e) {
                foundation::Logger::Log(QStringLiteral("Varnholt_ctlResults_cmdMore_Click"),
                                        QString::fromUtf8(e.what()));
            }
        }
    } restore{run, formerTraining, formerValidation, validation, +plain};
    // Changed before the save below, so that the file written for the analysis already holds the
    // plain selections.
    if (!plain(formerTraining))
        RunHelper::SetParam(QLatin1String(keys::kTrainRowSelection), QVariant::fromValue(qlonglong(1)), run);
    if (validation && !plain(formerValidation))
        RunHelper::SetParam(QLatin1String(keys::kTestRowSelection), QVariant::fromValue(qlonglong(1)), run);
    // Declared after `restore` and therefore destroyed before it: listeners get this event while
    // the run still has the plain selections.
    struct AfterWindow {
        ResultsPresenter* P;
        ~AfterWindow() { P->Raise(resultsevent::kAfterShowingLogisticRegressionWindow); }
    } after{this};
    bool saved = false;
    try {
        // A large run's file takes a while to write: off the window's thread.
        saved = foundation::WaitHelpers::SaveRunOffWindow(dynamic_cast<IRunPersist*>(run), run->Path(),
                                                          foundation::InterfaceHelpers::SaveDocument);
    } catch (const std::exception& e) {
        foundation::Logger::Log(QStringLiteral("Varnholt_ctlResults_cmdMore_Click"), QString::fromUtf8(e.what()));
    }
    if (!saved) {
        PromptInfo(QStringLiteral("The run could not be saved, so the analysis was not opened."));
        return -1;
    }
    // The state before the window opens, against which a change of model, threshold or accuracy is
    // recognised afterwards. Without a model the index counts as 0.
    auto before = CurrentModel(run);
    const long beforeIndex = before ? before->Index() : 0;
    const double beforeThreshold = before ? before->RoundingThreshold() : 0;
    const double beforeTraining = before ? before->TrainingAccuracy() : 0;
    const double beforeTesting = before ? before->TestingAccuracy() : 0;
    bool done = false;
    try {
        // The former selections are passed along, because the run itself holds the plain ones by
        // now. If the window throws, `done` stays false and the case is treated like a cancelled
        // window.
        done = window(m_run, formerTraining, formerValidation);
    } catch (const std::exception& e) {
        foundation::Logger::Log(QStringLiteral("Varnholt_ctlResults_cmdMore_Click"), QString::fromUtf8(e.what()));
        PromptInfo(QStringLiteral("The analysis could not be shown: %1").arg(QString::fromUtf8(e.what())));
    }
    // A cancelled window leaves the user's model current.
    if (!done && before && run->Models() && CurrentModel(run) != before)
        run->Models()->SetCurrentModel(before);
    // A failed reload is only logged; the run is marked as changed and the models are compared all
    // the same.
    try {
        // Behind a form whose Stop leaves the run the data sets it holds.
        foundation::WaitHelpers::ReloadDataSetsBehindLateWait(run, nullptr);
    } catch (const std::exception& e) {
        foundation::Logger::Log(QStringLiteral("Varnholt_ctlResults_cmdMore_Click"), QString::fromUtf8(e.what()));
    }
    run->SetChanged(true);
    auto now = CurrentModel(run);
    // Two changes call for a new test: another index means another model was chosen, and the same
    // model may have come back with its threshold moved, say from 0.5 to 0.62, or with other
    // accuracies.
    const long nowIndex = now ? now->Index() : 0;
    // New thresholds leave the models without accuracies: the model shown
    // is tested again at its own.
    const bool thresholdMoved = now && now == before
                                && (now->RoundingThreshold() != beforeThreshold
                                    || now->TrainingAccuracy() != beforeTraining
                                    || now->TestingAccuracy() != beforeTesting);
    if ((nowIndex != beforeIndex || thresholdMoved) && !SuspendEvents()) {
        // The model box beside the panel shows the training accuracy: a
        // panel on the validation set tests the training set first.
        if (thresholdMoved && m_dataSetIndex == resultsset::kValidation) {
            // SelectDataSet only switches the index. Validation is selected again after this test,
            // so that the second one leaves the panel on the set the user had.
            SelectDataSet(resultsset::kTraining);
            Guarded([&] { ComputeResults(); });
            SelectDataSet(resultsset::kValidation);
        }
        Guarded([&] { ComputeResults(); });
        // A moved threshold alone does not raise the event, since the current model is still the
        // same one.
        if (nowIndex != beforeIndex)
            Raise(resultsevent::kCurrentModelChanged);
    }
    return nowIndex;
}

// Grid events and sorting --------------------------------------------------

std::vector<SortItem>& ResultsPresenter::SortMenuOfCategory()
{
    // The class categories and the others have separate menus, each with its own check mark, so a
    // choice made in one is not carried over to the other.
    const long c = Category();
    return c == categories::kClassification || c == categories::kLogisticRegression ? m_sortByClass : m_sortBy;
}

const std::vector<SortItem>& ResultsPresenter::SortMenuOfCategory() const
{
    const long c = Category();
    return c == categories::kClassification || c == categories::kLogisticRegression ? m_sortByClass : m_sortBy;
}

std::vector<SortItem>& ResultsPresenter::OpenSortMenu()
{
    struct Entry {
        const char* Caption;
        long Code;
    };
    // Writes the entries by position and hides what is left over: the six of classification leave
    // the seventh slot hidden. Checked is not touched, so the user's choice survives when the menu
    // is opened again.
    const auto set = [](std::vector<SortItem>& menu, std::initializer_list<Entry> entries) {
        std::size_t i = 0;
        for (const Entry& e : entries) {
            menu[i].Caption = QLatin1String(e.Caption);
            menu[i].Code = e.Code;
            menu[i].Visible = true;
            ++i;
        }
        for (; i < menu.size(); ++i)
            menu[i].Visible = false;
    };
    switch (Category()) {
    case categories::kClassification:
        set(m_sortByClass, {{"Show Unsorted", sortmode::kUnsorted},
                            {"Sort by ID", sortmode::kById},
                            {"Sort by Model", sortmode::kByModel},
                            {"Sort by Predicted Class", sortmode::kByPredictedClass},
                            {"Sort by Target", sortmode::kByTarget},
                            {"Sort by Match", sortmode::kByMatch}});
        break;
    case categories::kLogisticRegression:
        set(m_sortByClass, {{"Show Unsorted", sortmode::kUnsorted},
                            {"Sort by ID", sortmode::kById},
                            {"Sort by Model", sortmode::kByModel},
                            {"Sort by Probability[1]", sortmode::kByProbability},
                            {"Sort by Predicted Class", sortmode::kByPredictedClass},
                            {"Sort by Target", sortmode::kByTarget},
                            {"Sort by Match", sortmode::kByMatch}});
        break;
    case categories::kLogicSynthesis:
        set(m_sortBy, {{"Show Unsorted", sortmode::kUnsorted},
                       {"Sort by ID", sortmode::kById},
                       {"Sort by Target", sortmode::kByTarget},
                       {"Sort by Model", sortmode::kByModel},
                       {"Sort by Match", sortmode::kByMatch}});
        break;
    default:
        set(m_sortBy, {{"Show Unsorted", sortmode::kUnsorted},
                       {"Sort by ID", sortmode::kById},
                       {"Sort by Target", sortmode::kByTarget},
                       {"Sort by Model", sortmode::kByModel},
                       {"Sort by Error", sortmode::kByError}});
        break;
    }
    std::vector<SortItem>& menu = SortMenuOfCategory();
    // At the first opening nothing is checked yet. Entry 0 is Show Unsorted in each of the menus
    // above, which agrees with what DisplayKind returns when no entry is checked.
    if (std::none_of(menu.begin(), menu.end(), [](const SortItem& i) { return i.Checked; }))
        menu[0].Checked = true;
    return menu;
}

void ResultsPresenter::SortClicked(int index)
{
    std::vector<SortItem>& menu = SortMenuOfCategory();
    if (index < 0 || std::size_t(index) >= menu.size())
        return;
    // ShowInOrder learns the order from the check marks, so the new mark has to be set before the
    // call. The old marks are kept here in case the sort is stopped.
    std::vector<bool> before;
    for (SortItem& item : menu) {
        before.push_back(item.Checked);
        item.Checked = false;
    }
    menu[std::size_t(index)].Checked = true;
    if (ShowInOrder())
        return;
    // Stopped: the table shows what it showed, and the menu says so.
    for (std::size_t i = 0; i < menu.size(); ++i)
        menu[i].Checked = before[i];
    Changed();
}

long ResultsPresenter::DisplayKind() const
{
    if (Mode() != resultsmode::kTable) {
        // "Curve Fitting" of function finding shows the records as they came.
        if (Category() == categories::kFunctionFinding && m_chartKind == chartkind::kCurveFitting)
            return sortmode::kUnsorted;
        // Chart kinds double as sort modes, so the charts' order needs no mark in the sort menu.
        return m_chartKind;
    }
    // The first checked entry decides. With none checked the records stay in their order of
    // arrival.
    for (const SortItem& item : SortMenuOfCategory())
        if (item.Checked)
            return item.Code;
    return sortmode::kUnsorted;
}

// Files, clipboard, copies --------------------------------------------------

QString ResultsPresenter::TableText() const
{
    // Follows the grid's order, or the order of arrival if no table was drawn since the last test.
    PrepareSorted();
    return ResultsText(*m_sorted, long(m_sorted->size()), TableSettings::FromRun(m_run.get()));
}

QString ResultsPresenter::FileText() const
{
    // Reads m_results and not m_sorted, so a saved file keeps the order of arrival whatever the
    // table shows. The clamp leaves out records that a stopped test did not reach.
    return ResultsText(*m_results, std::clamp<long>(m_processedCount, 0, long(m_results->size())),
                       TableSettings::FromRun(m_run.get()));
}

bool ResultsPresenter::SaveResults(const QString& path, QString& error) const
{
    return foundation::FileHelpers::SaveTextFile(path, FileText(), error);
}

void ResultsPresenter::CopyTable()
{
    PrepareSorted();
    // A second owner of the records: they stay alive for the work even if m_sorted is replaced
    // while it runs.
    const std::shared_ptr<const std::vector<ResultRecord>> records = m_sorted;
    const TableSettings settings = TableSettings::FromRun(m_run.get());
    QString text;
    const bool formed = RunTableWork(
        QStringLiteral("Copying the results..."), long(records->size()),
        [&text, records, settings](const work::ProgressCallback& progress, const work::ContinueCallback& goOn) {
            return ResultsText(*records, long(records->size()), settings, text, progress, goOn);
        });
    // After a stop the clipboard keeps what it held; a half-formed text is not put there.
    if (formed && m_view)
        m_view->SetClipboardText(text);
}

namespace {

// The fields of the table's lines that a column copy takes: `first`, then
// `second` after a tab (-1: none); with `rest` the line from field `first`
// on. Between stretches of lines it tells the share done (of the second
// half: the table's text is the first) and asks whether to go on.
bool CutColumns(const QString& table, int first, int second, bool rest, QString& out,
                const work::ProgressCallback& progress, const work::ContinueCallback& goOn)
{
    // Lines handled between two looks at goOn, so that the calls cost little beside the cutting
    // itself.
    constexpr qsizetype kStretch = 8192;
    QStringList lines = table.split(QStringLiteral("\r\n"));
    // A table that ends in a line break splits into one extra, empty element. Left in, it would
    // add an empty line to the copy.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    const auto field = [&](const QString& line, int k) -> QString {
        // Steps over k tabs and takes all that follows: for field 1, a line with a, b and c
        // between tabs gives b and c with their tab. Field 0 gives the whole line, and a line with
        // too few tabs gives an empty text.
        if (rest && k == first) {
            qsizetype at = -1;
            for (int t = 0; t < k; ++t) {
                at = line.indexOf(QLatin1Char('\t'), at + 1);
                if (at < 0)
                    return {};
            }
            return line.mid(at + 1);
        }
        return line.section(QLatin1Char('\t'), k, k);
    };
    out.clear();
    out.reserve(table.size() / 2);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i % kStretch == 0) {
            if (!work::GoOn(goOn))
                return false;
            work::Report(progress, 0.5 * double(lines.size() + i), double(lines.size()));
        }
        // The break goes before each line but the first, so the copied text does not end in one.
        if (i)
            out += QStringLiteral("\r\n");
        out += field(lines[i], first);
        if (second >= 0) {
            out += QLatin1Char('\t');
            out += field(lines[i], second);
        }
    }
    return true;
}

} // namespace

bool ResultsPresenter::CopyColumns(const QString& command)
{
    // Fields count from 0. The logistic table has the probability in field 2, which moves the
    // predicted class from 2 to 3, the target class from 3 to 4 and the match from 4 to 5.
    const bool logistic = Category() == categories::kLogisticRegression;
    // Fields by number; -1 in `second` copies one field; `rest` takes the
    // line after the tab before the field.
    int first = -1, second = -1;
    bool rest = false;
    if (command == QLatin1String("mnuCopyTargetAndModel"))
        first = 1, second = 2;
    else if (command == QLatin1String("mnuCopyTarget"))
        first = 1;
    else if (command == QLatin1String("mnuCopyModelOutput"))
        first = 2;
    else if (command == QLatin1String("mnuCopyTargetAndRawModel"))
        first = logistic ? 4 : 3, second = 1;
    else if (command == QLatin1String("mnuCopyTargetProbabilityOne"))
        first = 4, second = 2;
    else if (command == QLatin1String("mnuCopyTargetAndPredClass"))
        first = logistic ? 4 : 3, second = logistic ? 3 : 2;
    else if (command == QLatin1String("mnuCopyRawModel"))
        first = 1;
    else if (command == QLatin1String("mnuCopyProbabilityOne"))
        first = 2;
    else if (command == QLatin1String("mnuCopyPredictedClass"))
        first = logistic ? 3 : 2;
    else if (command == QLatin1String("mnuCopyTargetClass"))
        first = logistic ? 4 : 3;
    else if (command == QLatin1String("mnuCopyMatch"))
        first = logistic ? 5 : 4, rest = true;
    else
        return false;
    // The same text as the results table in the grid's order, cut in memory.
    PrepareSorted();
    const std::shared_ptr<const std::vector<ResultRecord>> records = m_sorted;
    const TableSettings settings = TableSettings::FromRun(m_run.get());
    QString text;
    const bool formed =
        RunTableWork(QStringLiteral("Copying the results..."), long(records->size()),
                     [&](const work::ProgressCallback& progress, const work::ContinueCallback& goOn) {
                         // Forming the table fills the first half of the progress, so a share of
                         // 0.8 is told as 0.4. CutColumns then reports from 0.5 on, and the
                         // progress does not start over.
                         const auto half = [&progress](double share) {
                             if (progress)
                                 progress(0.5 * share);
                         };
                         QString table;
                         return ResultsText(*records, long(records->size()), settings, table, half, goOn)
                                && CutColumns(table, first, second, rest, text, progress, goOn);
                     });
    if (formed && m_view)
        m_view->SetClipboardText(text);
    // True says that the command was recognised, even if the user stopped the copy. False is
    // returned only for an unknown command, before anything was done.
    return true;
}

} // namespace results
