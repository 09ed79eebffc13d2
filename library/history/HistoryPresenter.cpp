/*
 * Drives the history panel: it turns the run's models into table rows and summary texts, and
 * carries out the commands that select, delete, renumber, import and test them. FillModelList
 * builds the display from the models, and the commands call it again after changes. Testing runs
 * through TestAndRefresh, which saves the run, chooses rows by action and hands them to RunPass;
 * the figures come back model by model in TestEnd. The threshold, import and simple-model commands
 * prepare flags or markers and then take that same path. m_busy, m_stopped and the suspend count
 * are shared by them all, so their order of change matters.
 */
#include "library/history/HistoryPresenter.h"

#include "interfaces/IDataSet.h"
#include "interfaces/IEventArgs.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IModelStats.h"
#include "interfaces/IRun.h"
#include "interfaces/IRunPersist.h"
#include "interfaces/MrvnError.h"
#include "interfaces/ProblemCategory.h"
#include "library/foundation/InterfaceHelpers.h"
#include "library/foundation/RunHelper.h"
#include "library/foundation/StaleStats.h"
#include "library/foundation/StateHelper.h"
#include "library/foundation/Logger.h"
#include "library/foundation/WaitHelpers.h"
#include "library/history/HistoryEngine.h"
#include "library/history/HistoryHelpers.h"
#include "library/results/ResultsText.h"
#include "library/runner/BridgeEngine.h"
#include "library/runner/FitnessFunctionHelpers.h"
#include "library/runner/ModelTestingHelper.h"
#include "library/runner/StatsCalculations.h"
#include "library/settings/AnalysisHelper.h"
#include "platform/automation/NumberText.h"
#include "platform/core/CoreDataSet.h"
#include "platform/core/ModelsExt5Reader.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/core/runfile/keys/Fitness.h"
#include "platform/core/runfile/keys/General.h"
#include "platform/core/runfile/keys/HistoryAndCode.h"
#include "platform/core/runfile/keys/Status.h"
#include "platform/engine/RunUpgradeStats.h"

#include <QStringList>

#include <cmath>
#include <unordered_set>

namespace history {

namespace keys = runfile::keys;
using foundation::InterfaceHelpers;
using foundation::RunHelper;

namespace {

constexpr int kStatCount = runner::statid::kCount;
// Place in the engine's results from which TestEnd takes a model's rounding threshold while
// m_storeThresholds is set.
constexpr long kThresholdRoundingStat = 23;
// Under these two threshold types the models of a classification run take the threshold parameter
// of the run. Under the other types a training pass works out a threshold for each model.
constexpr long kThresholdFixedUser = 0, kThresholdFixedActive = 6;
constexpr double kLogicThreshold = 0.5;
// RenameAllModels shows the wait form from this many models on: 99 are renumbered without it, 100
// with it.
constexpr long kRenameWaitFrom = 100;
constexpr const char* kDriverSource = "Varnholt_ctlHistory_cmdResAction_Click";
constexpr const char* kCounterRecords = " processed records.";
constexpr const char* kCounterIterations = " recursive iterations.";
constexpr const char* kCounterRead = " records read.";
// What reading one record of the run costs, in records tested by one model:
// on a run of 1,000,000 records a record is read in about the time of 2 to 6
// records tested (bench_history 1 10 1000000 prints where the bar stands
// over a pass's time).
constexpr long long kReadingWeight = 4;
// What taking the memory for one record costs, in records tested: the
// memory of a large run is taken and cleared before its first record is
// read, a while on a loaded machine.
constexpr long long kTakingWeight = 1;

QString NumberText(double value) { return results::GeneralText(value); }

QString StatText(double value) { return RunHelper::FormatStatText(NumberText(value)); }

EngineBatchTester& DefaultTester()
{
    // Built on the first call and kept until the program ends, so presenters without a tester of
    // their own share this one.
    static EngineBatchTester tester;
    return tester;
}

bool DefaultValidate(IRun* run)
{
    // The checks run from left to right and stop at the first that fails, so the later ones are
    // not asked then. The value returned through result is not used here.
    QVariant result;
    return runner::FitnessFunctionHelpers::ValidateCustomFitness(run, result)
           && runner::FitnessFunctionHelpers::ValidateOutOfRangeBounds(run) && RunHelper::ValidateSettings(run);
}

bool FixedThresholdType(long type) { return type == kThresholdFixedUser || type == kThresholdFixedActive; }

} // namespace

HistoryPresenter::HistoryPresenter(IHistoryView& view)
    : Validate(DefaultValidate)
    , m_view(view)
    , m_tester(&DefaultTester())
{
    // The last three texts hold only until the first fill: FillModelList then writes the name of
    // the testing set and of the working statistic into places 5 to 7.
    m_headers = {QStringLiteral("Model"),
                 QStringLiteral("History"),
                 QStringLiteral("Generation"),
                 QStringLiteral("Program Size"),
                 QStringLiteral("Training Fitness"),
                 QStringLiteral("Validation Fitness"),
                 QStringLiteral("Training R-square"),
                 QStringLiteral("Validation R-square")};
}

// ---------------------------------------------------------------- binding

void HistoryPresenter::SetSuspendEvents(bool value)
{
    // Suspensions nest: after two calls with true, two calls with false are needed before events
    // count again. A surplus false at 0 is ignored, so the count cannot go negative and swallow a
    // later suspension.
    if (value)
        ++m_suspendCount;
    else if (m_suspendCount > 0)
        --m_suspendCount;
}

void HistoryPresenter::Init(const std::shared_ptr<IRun>& run)
{
    m_run = run;
    // Checks that arrive while the rows are built must not change the current model. The catch
    // below gives the suspension back before it rethrows; otherwise the count would stay above 0,
    // and ItemChecked and TestAndRefresh would do nothing from then on.
    SetSuspendEvents(true);
    try {
        m_headers[5] = TestingSetName() + QStringLiteral(" Fitness");
        m_rows.clear();
        const long fallback = HistoryHelpers::DefaultStatistic(m_run->ProblemCategory());
        bool ok = false;
        const long code = RunHelper::GetParam(QString::fromLatin1(keys::kWorkingStatistic), m_run.get(),
                                              QVariant::fromValue(fallback))
                              .toLongLong(&ok);
        // A stored code that does not read as a whole number gives way to the default of the
        // problem category.
        m_workingStatistic = ok ? code : fallback;
        FillModelList();
    } catch (...) {
        SetSuspendEvents(false);
        throw;
    }
    SetSuspendEvents(false);
    m_initialized = true;
}

void HistoryPresenter::Restore(const std::shared_ptr<IRun>& run)
{
    // Only a presenter without a run takes the one passed in. With a run already held, its rows
    // are filled again and the argument is not looked at; Init is the way to switch to another
    // run.
    if (!m_run) {
        if (run)
            Init(run);
        return;
    }
    SetSuspendEvents(true);
    try {
        FillModelList();
    } catch (...) {
        SetSuspendEvents(false);
        throw;
    }
    SetSuspendEvents(false);
}

void HistoryPresenter::Dispose()
{
    m_run.reset();
    // The list's items own shares in the models, so letting go of the run alone would keep those
    // models in memory.
    if (m_list)
        m_list->Clear();
    m_list.reset();
}

void HistoryPresenter::ModelsEdited()
{
    if (!m_run || !m_run->HasModels())
        return;
    // The model objects may be the same ones after an edit, and ListsRunModels would then keep the
    // old list. Dropping it here makes FillModelList create new items, which count their used
    // variables afresh.
    m_list.reset();
    FillModelList();
}

QString HistoryPresenter::TestingSetName() const
{
    return m_run && m_run->ProblemCategory() == categories::kTimeSeries ? QStringLiteral("Testing")
                                                                        : QStringLiteral("Validation");
}

bool HistoryPresenter::ThresholdCommandsShown() const { return m_run && !RunHelper::IsRegressionLike(m_run.get()); }

long HistoryPresenter::ColumnSortCode(int column)
{
    // One code for each table column, in the order of m_headers. A column outside the table gets
    // kName, for which SortKey has no case, so a sort by it keeps the order.
    static constexpr long kTags[kColumnCount] = {sortcode::kIndex,
                                                 sortcode::kRunNumber,
                                                 sortcode::kGeneration,
                                                 sortcode::kProgramSize,
                                                 sortcode::kTrainingFitness,
                                                 sortcode::kTestingFitness,
                                                 sortcode::kTrainingWorkStats,
                                                 sortcode::kTestingWorkStats};
    return column >= 0 && column < kColumnCount ? kTags[column] : sortcode::kName;
}

QString HistoryPresenter::Context() const
{
    // For the working statistic 5 and twelve listed models the text is "wks=5&md=12"; without a
    // list the second number is 0.
    return QStringLiteral("wks=%1&md=%2").arg(m_workingStatistic).arg(m_list ? m_list->Count() : 0);
}

void HistoryPresenter::Raise(int event, QVariantList arguments) { m_view.Raise(event, arguments); }

// ---------------------------------------------------------------- display

void HistoryPresenter::CreateHistoryList()
{
    // The new list follows the order of the history, so a sort made by a column click is lost
    // whenever this runs.
    m_list = std::make_unique<HistoryList>();
    if (m_run)
        m_list->AddModels(*m_run);
}

bool HistoryPresenter::ListsRunModels() const
{
    // Compares the model objects themselves, not their numbers, since a run that was read again
    // can hold new objects with the old numbers. The order is not compared, so a sorted list still
    // counts as current and keeps its order.
    const std::vector<std::shared_ptr<IModel>> models = HistoryModels();
    if (!m_list || static_cast<std::size_t>(m_list->Count()) != models.size())
        return false;
    std::unordered_set<const IModel*> inRun;
    for (const auto& model : models)
        inRun.insert(model.get());
    for (const auto& item : *m_list)
        if (!inRun.count(item->ItemModel.get()))
            return false;
    return true;
}

std::vector<std::shared_ptr<IModel>> HistoryPresenter::HistoryModels() const
{
    IModelHistory* models = m_run ? m_run->Models() : nullptr;
    return models ? models->Items() : std::vector<std::shared_ptr<IModel>>();
}

void HistoryPresenter::AwaitThresholds(const std::vector<std::shared_ptr<IModel>>& models)
{
    // Notes each model's threshold before the recalculate marker overwrites it. The marker is what
    // the awaiting-threshold pass looks for; PutBackThresholdsNotWorkedOut needs the notes for
    // models that the pass did not reach. Notes of an earlier command are dropped first.
    m_thresholdsBefore.clear();
    for (const auto& model : models) {
        m_thresholdsBefore.emplace_back(model, model->RoundingThreshold());
        model->SetRoundingThreshold(IModel::kThresholdRecalculate);
    }
}

void HistoryPresenter::PutBackThresholdsNotWorkedOut()
{
    // A model that still has the marker got no threshold from a pass, so it takes back the noted
    // one. Models with a newly computed threshold no longer match and keep it, which is why
    // calling this a second time changes nothing more.
    for (const auto& [model, threshold] : m_thresholdsBefore)
        if (model->RoundingThreshold() == IModel::kThresholdRecalculate)
            model->SetRoundingThreshold(threshold);
}

// The models that may count for best and average values of a data set: those with stale figures
// are left out, and for the testing data those never tested too. Without this filter the summary
// would rank figures that the rows do not show.
std::vector<std::shared_ptr<IModel>> HistoryPresenter::CurrentFigureModels(int dataSet) const
{
    const foundation::StaleStats::Marks stale(m_run.get(), dataSet);
    std::vector<std::shared_ptr<IModel>> models = HistoryModels();
    std::erase_if(models, [&](const std::shared_ptr<IModel>& m) {
        return stale.Contains(*m) || (dataSet == foundation::StaleStats::kTesting && HistoryHelpers::NeverTested(*m));
    });
    return models;
}

void HistoryPresenter::FillModelList()
{
    if (!m_run)
        return;
    const long code = m_workingStatistic;
    // For a time series the flag parameter has the last word: it replaces the answer drawn from
    // the validation data set.
    m_hasTesting = m_run->GetDataset(IRun::kValidation) != nullptr;
    if (m_run->ProblemCategory() == categories::kTimeSeries)
        m_hasTesting = RunHelper::GetParamWhole(QString::fromLatin1(keys::kTsIsTesting), m_run.get(), 0) == 1;
    // First the buttons as a whole follow the testing data, then the three refresh buttons are
    // switched on again, as refreshing works on the training data alone too. The two loops must
    // keep this order.
    for (int i = 0; i < testaction::kButtonCount; ++i)
        m_buttons[static_cast<std::size_t>(i)] = m_hasTesting;
    for (int refresh : {testaction::kRefreshAll, testaction::kRefreshNew, testaction::kRefreshCurrent})
        m_buttons[static_cast<std::size_t>(refresh)] = true;

    // Captions and headers of the working statistic.
    const QString name = runner::StatsCalculations::GetStatisticName(code);
    const QString shortName = runner::StatsCalculations::GetStatisticShortName(code);
    m_headers[5] = TestingSetName() + QStringLiteral(" Fitness");
    m_headers[6] = QStringLiteral("Training ") + name;
    m_headers[7] = TestingSetName() + QStringLiteral(" ") + name;
    m_summary.CapBestWorkStat = QStringLiteral("Best ") + shortName + QStringLiteral(":");
    m_summary.CapAvgWorkStat = QStringLiteral("Avg ") + shortName + QStringLiteral(":");

    // A run that read its models again (a class inversion, a category
    // change) holds other model objects: the list follows them, so a test
    // stores its figures in the run's models.
    if (m_list && !ListsRunModels())
        m_list.reset();
    if (!m_list)
        CreateHistoryList();
    // The check mark follows the run's current model, whichever panel made
    // it current.
    if (IModelHistory* history = m_run->Models())
        if (const auto current = history->CurrentModel())
            for (const auto& model : history->Items())
                model->SetSelected(model == current);

    // Figures of data that changed since are not shown, nor do they count
    // for the best and average values.
    using foundation::StaleStats;
    // The marks are gathered once for each data set, before the loop, and asked again for each
    // model.
    const StaleStats::Marks staleTraining(m_run.get(), StaleStats::kTraining);
    const StaleStats::Marks staleTesting(m_run.get(), StaleStats::kTesting);
    bool anyStaleTrain = false, anyStaleTest = false;
    m_rows.clear();
    m_rows.reserve(static_cast<std::size_t>(m_list->Count()));
    // Rows keep this colour while the run number equals the starting 0 of lastRun. From the first
    // other number on, the colour changes at each change of run number, so neighbouring rows of
    // one run share a colour.
    unsigned color = rowcolor::kLeading;
    long lastRun = 0;
    double bestTrain = 0, bestTest = 0;
    long bestTrainModel = 0, bestTestModel = 0;
    bool anyTrain = false, anyTest = false, anyTested = false;
    for (const auto& item : *m_list) {
        IModel& model = *item->ItemModel;
        HistoryRow row;
        row.Checked = item->Selected();
        row.Texts[0] = item->Name();
        row.Texts[1] = QString::number(item->RunNumber());
        row.Texts[2] = QString::number(item->Generation());
        row.Texts[3] = QString::number(item->ProgramSize());
        const bool trainStale = staleTraining.Contains(model);
        const bool testStale = staleTesting.Contains(model);
        anyStaleTrain = anyStaleTrain || trainStale;
        anyStaleTest = anyStaleTest || (m_hasTesting && testStale);
        row.Texts[4] = StaleStats::Figure(staleTraining, model, StatText(item->TrainingFitness()));
        // For the codes 2, 5 and 22 this fills the working statistics from the stored figures. It
        // must come before the cells are written, and the best and average values after the loop
        // rely on it too.
        HistoryHelpers::CopyStoredWorkStats(model, code);
        row.Texts[6] = StaleStats::Figure(staleTraining, model,
                                          model.TrainingCalcError() != 0
                                              ? QStringLiteral("--")
                                              : HistoryHelpers::FormatWorkStat(item->TrainingWorkStats(), code));
        // A model never tested on the testing data has no figures of it.
        const bool untested = m_hasTesting && HistoryHelpers::NeverTested(model);
        anyTested = anyTested || (m_hasTesting && !untested);
        if (untested) {
            row.Texts[5] = row.Texts[7] = QStringLiteral("--");
        } else if (m_hasTesting) {
            row.Texts[5] = StaleStats::Figure(staleTesting, model, StatText(item->TestingFitness()));
            row.Texts[7] = StaleStats::Figure(staleTesting, model,
                                              model.TestingCalcError() != 0
                                                  ? QStringLiteral("--")
                                                  : HistoryHelpers::FormatWorkStat(item->TestingWorkStats(), code));
        } else {
            row.Texts[5] = row.Texts[7] = QStringLiteral("--");
        }
        row.TrainingStale = trainStale;
        row.TestingStale = m_hasTesting && testStale;
        // Best fitness: a model whose fitness was not computed, or was
        // computed on other data, never wins.
        const double trainFitness = item->TrainingFitness();
        // The comparison takes equal values as well, so the last of equals wins: with 700, 812 and
        // 812 the third model is named. The flag anyTrain lets the first valid fitness in even
        // when it lies below the starting 0.
        if (!trainStale && trainFitness != kNotComputed && std::isfinite(trainFitness)
            && (!anyTrain || trainFitness >= bestTrain)) {
            anyTrain = true;
            bestTrain = trainFitness;
            bestTrainModel = item->Index();
        }
        const double testFitness = item->TestingFitness();
        if (!testStale && !untested && testFitness != kNotComputed && std::isfinite(testFitness)
            && (!anyTest || testFitness >= bestTest)) {
            anyTest = true;
            bestTest = testFitness;
            bestTestModel = item->Index();
        }
        if (item->RunNumber() != lastRun) {
            color = color == rowcolor::kBlack ? rowcolor::kAlternate : rowcolor::kBlack;
            lastRun = item->RunNumber();
        }
        row.Color = color;
        m_rows.push_back(std::move(row));
    }

    // Three outcomes: a best model with its number and value, the stale text when nothing ranked
    // but some figures are out of date, and dashes otherwise.
    const auto bestText = [](bool any, bool anyStale, long number, double value) {
        if (any)
            return QStringLiteral(" Model %1: %2").arg(number).arg(NumberText(value));
        return anyStale ? QStringLiteral(" ") + StaleStats::Text() : QStringLiteral(" --");
    };
    m_summary.BestFitness[0] = bestText(anyTrain, anyStaleTrain, bestTrainModel, bestTrain);
    ShowAverages(1);
    const auto bestWork = [&](int dataSet) {
        // When no model ranks, the reason picks the text: stale figures first, then dashes if rows
        // exist but none was tested on the testing data, and else UNDEFINED, as when the ranked
        // figures are all markers.
        const auto m = HistoryHelpers::FindBestModel(CurrentFigureModels(dataSet), code, dataSet);
        if (!m) {
            if (dataSet == 1 ? anyStaleTrain : anyStaleTest)
                return QStringLiteral(" ") + StaleStats::Text();
            return dataSet == 2 && !anyTested && !m_rows.empty() ? QStringLiteral(" --") : QStringLiteral(" UNDEFINED");
        }
        return QStringLiteral(" Model %1: %2")
            .arg(m->Index())
            .arg(HistoryHelpers::FormatWorkStat(dataSet == 1 ? m->TrainingWorkStats() : m->TestingWorkStats(), code));
    };
    m_summary.BestWorkStat[0] = bestWork(1);
    if (m_hasTesting) {
        m_summary.BestFitness[1] = bestText(anyTest, anyStaleTest, bestTestModel, bestTest);
        ShowAverages(2);
        m_summary.BestWorkStat[1] = bestWork(2);
    } else {
        for (auto* texts :
             {&m_summary.BestFitness, &m_summary.BestWorkStat, &m_summary.AvgFitness, &m_summary.AvgWorkStat})
            (*texts)[1] = QStringLiteral(" --");
    }
    // The view is told last, when rows, headers, buttons and summary belong to the same state.
    m_view.Refreshed();
}

void HistoryPresenter::ShowAverages(int dataSet)
{
    // Data set 1 writes the first text of each summary pair and data set 2 the second.
    const std::size_t i = static_cast<std::size_t>(dataSet - 1);
    double fitnessSum = 0;
    long fitnessCount = 0;
    std::vector<double> work;
    const auto models = CurrentFigureModels(dataSet);
    const auto all = HistoryModels();
    if (models.empty() && !all.empty()) {
        // No model tested on the testing data yet, or only on data that
        // changed since.
        const bool untested = dataSet == foundation::StaleStats::kTesting
                              && std::all_of(all.begin(), all.end(),
                                             [](const auto& m) { return HistoryHelpers::NeverTested(*m); });
        m_summary.AvgFitness[i] = m_summary.AvgWorkStat[i] =
            untested ? QStringLiteral(" --") : QStringLiteral(" ") + foundation::StaleStats::Text();
        return;
    }
    // The markers are left out of the fitness sum here, so 600, -11111 and 800 average to 700. The
    // working statistics are all collected, because AverageWorkStats drops their markers by code.
    for (const auto& model : models) {
        const double fitness = dataSet == 1 ? model->TrainingFitness() : model->TestingFitness();
        work.push_back(dataSet == 1 ? model->TrainingWorkStats() : model->TestingWorkStats());
        if (fitness != kNotComputed && std::isfinite(fitness)) {
            fitnessSum += fitness;
            ++fitnessCount;
        }
    }
    double workMean = 0;
    // The two averages stand or fall together: if either has no value left to average, both show
    // ERROR.
    if (fitnessCount == 0 || !HistoryHelpers::AverageWorkStats(work, m_workingStatistic, workMean)) {
        m_summary.AvgFitness[i] = m_summary.AvgWorkStat[i] = QStringLiteral(" ERROR");
        return;
    }
    m_summary.AvgFitness[i] = QStringLiteral(" ") + NumberText(fitnessSum / static_cast<double>(fitnessCount));
    m_summary.AvgWorkStat[i] = QStringLiteral(" ") + HistoryHelpers::FormatWorkStat(workMean, m_workingStatistic);
}

std::shared_ptr<IModel> HistoryPresenter::FindBestModel(long dataSet) const
{
    // Ranks all models of the history, without the filter for stale or untested figures that the
    // summary applies.
    return HistoryHelpers::FindBestModel(HistoryModels(), m_workingStatistic, dataSet);
}

// ------------------------------------------------------- working statistic

void HistoryPresenter::SetWorkingStatistic(long code)
{
    // Changes the code alone and leaves the models' figures as they are. The run's parameter is
    // updated only where it already exists, so no new parameter appears in the run.
    // ChangeWorkingStatistic is the path that brings the figures in line as well.
    m_workingStatistic = code;
    if (m_run && RunHelper::HasParam(QString::fromLatin1(keys::kWorkingStatistic), m_run.get()))
        RunHelper::SetParam(QString::fromLatin1(keys::kWorkingStatistic), QVariant::fromValue(code), m_run.get());
}

void HistoryPresenter::ChangeWorkingStatistic(long code)
{
    if (!m_run || code == m_workingStatistic || code < workstat::kFirst || code > workstat::kLast)
        return;
    SetWorkingStatistic(code);
    // The working figures still belong to the former code. Where the new one has stored copies
    // they are taken over; for the others both figures become 0, and NewPositions reads a 0 as a
    // model still to be tested.
    for (const auto& model : HistoryModels())
        if (!HistoryHelpers::CopyStoredWorkStats(*model, code)) {
            model->SetTrainingWorkStats(0);
            model->SetTestingWorkStats(0);
        }
    m_run->SetChanged(true);
    FillModelList();
}

// ------------------------------------------------- selecting and deleting

void HistoryPresenter::ColumnClicked(int column)
{
    if (!m_list)
        return;
    // One toggle serves all columns, so each click turns the direction round, also when it lands
    // on another column than the click before.
    m_sortToggle = !m_sortToggle;
    m_list->Sort(ColumnSortCode(column), !m_sortToggle);
    FillModelList();
}

void HistoryPresenter::ActivateRow(long position)
{
    if (!m_list || position < 1 || position > m_list->Count())
        return;
    const auto item = m_list->GetItemByIndex(position);
    // The selection is set on the models, the check marks are changed in the rows already built,
    // and the run's current model follows. This saves a full FillModelList; the caller has to tell
    // the view to redraw.
    m_list->SelectItemByName(item->Name());
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        m_rows[i].Checked = static_cast<long>(i) + 1 == position;
    if (const auto selected = m_list->SelectedItem())
        m_run->Models()->SetCurrentModel(selected->ItemModel);
    NotifyModelSelected();
}

void HistoryPresenter::ItemChecked(long position)
{
    // Checks made while events are suspended, as during Init and Restore, must not change the
    // current model or save the run.
    if (SuspendEvents() || !m_run)
        return;
    try {
        ActivateRow(position);
        SaveRun(InterfaceHelpers::SaveModelSelection, QStringLiteral("the current model"));
        m_run->SetChanged(true);
        m_view.Refreshed();
        if (!m_busy)
            Raise(historyevent::kCurrentModelChanged);
    } catch (const std::exception& e) {
        m_view.ReportError(QStringLiteral("Varnholt_ctlHistory_lstModels_ItemCheck"), QString::fromUtf8(e.what()));
    }
}

void HistoryPresenter::SelectLastItem()
{
    if (m_list && m_list->Count() > 0)
        ActivateRow(m_list->Count());
}

void HistoryPresenter::NotifyModelSelected()
{
    // During a pass the current model changes with each test, so nothing is announced then.
    // TestAndRefresh clears m_busy before it calls this. A failure is only logged, so that the
    // calling command can finish.
    if (m_busy || !m_list)
        return;
    try {
        const auto item = m_list->SelectedItem();
        Raise(historyevent::kModelSelected, {item ? item->Name() : QString()});
        foundation::StateHelper::UpdateRunStates(m_run.get());
        foundation::StateHelper::GetRunSummaryText(m_run.get(), 1);
    } catch (...) {
        foundation::Logger::LogCurrentException(QStringLiteral("HistoryPresenter::NotifyModelSelected"));
    }
}

void HistoryPresenter::NotifyModelsChanged()
{
    if (SuspendEvents() || !m_run)
        return;
    try {
        Raise(historyevent::kModelsChanged, {ObjectToVariant<IRun>(m_run)});
        m_run->SetChanged(true);
    } catch (...) {
        foundation::Logger::LogCurrentException(QStringLiteral("HistoryPresenter::NotifyModelsChanged"));
    }
}

void HistoryPresenter::AfterModelsRemoved(bool notifySelected)
{
    // Common end of the deleting commands: the removal is committed first, then the display is
    // rebuilt from what is left, and only then are the events raised, so that their receivers find
    // the new state. With no models left, the rows are not rebuilt and no selection is announced.
    m_run->Models()->CommitChanges();
    m_run->SetChanged(true);
    if (m_run->ProblemCategory() == categories::kLogisticRegression)
        settings::AnalysisHelper::RemoveLogisticRegressionAnalysis(m_run.get());
    if (m_run->HasModels()) {
        CreateHistoryList();
        FillModelList();
    }
    Raise(historyevent::kModelsDeleted);
    if (notifySelected && m_run->HasModels())
        NotifyModelSelected();
}

void HistoryPresenter::DeleteSelectedModels(const std::vector<long>& highlighted)
{
    if (!m_run || !m_list || highlighted.empty())
        return;
    // The positions are turned into models before anything is removed, as they refer to the rows
    // now shown. A position outside the list throws here, while the history is still whole.
    std::vector<std::shared_ptr<IModel>> doomed;
    for (long position : highlighted)
        doomed.push_back(m_list->GetItemByIndex(position)->ItemModel);
    m_run->Models()->RemoveModels(doomed);
    AfterModelsRemoved(true);
}

void HistoryPresenter::KeepSelectedModels(const std::vector<long>& highlighted)
{
    // An empty choice would remove every model and a full one none, so both end here. With five
    // rows and rows 2 and 4 highlighted, the models of rows 1, 3 and 5 are removed.
    if (!m_run || !m_list || highlighted.empty() || static_cast<long>(highlighted.size()) >= m_list->Count())
        return;
    std::vector<std::shared_ptr<IModel>> doomed;
    for (long position = 1; position <= m_list->Count(); ++position)
        if (std::find(highlighted.begin(), highlighted.end(), position) == highlighted.end())
            doomed.push_back(m_list->GetItemByIndex(position)->ItemModel);
    m_run->Models()->RemoveModels(doomed);
    AfterModelsRemoved(true);
}

void HistoryPresenter::KeepActiveModel()
{
    if (!m_run || m_run->Models()->Count() <= 1)
        return;
    const auto model = m_run->Models()->CurrentModel();
    if (!model)
        return;
    m_run->Models()->KeepOnly(model);
    AfterModelsRemoved(true);
}

void HistoryPresenter::DeleteActiveModel()
{
    if (!m_run)
        return;
    const auto model = m_run->Models()->CurrentModel();
    if (!model)
        return;
    m_run->Models()->DeleteModel(model);
    AfterModelsRemoved(true);
}

// Writes the header and the rows as tab-separated lines with no line break after the last one. A
// null pointer takes every row; a list takes the highlighted positions, in the order of the table
// and not in that of the list.
QString HistoryPresenter::ListText(const std::vector<long>* highlighted) const
{
    QStringList lines;
    lines << QStringList(m_headers.begin(), m_headers.end()).join(QLatin1Char('\t'));
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const long position = static_cast<long>(i) + 1;
        if (highlighted && std::find(highlighted->begin(), highlighted->end(), position) == highlighted->end())
            continue;
        lines << QStringList(m_rows[i].Texts.begin(), m_rows[i].Texts.end()).join(QLatin1Char('\t'));
    }
    return lines.join(QStringLiteral("\r\n"));
}

QString HistoryPresenter::SummaryText() const
{
    // The second column appears only for a run with a testing set, in the heading and in each line
    // alike, so the columns stay aligned.
    const bool testing = m_run && m_run->HasTestingSet();
    const QString tab = QStringLiteral("\t"), crlf = QStringLiteral("\r\n");
    QString text = tab + QStringLiteral("Training") + (testing ? tab + TestingSetName() : QString()) + crlf;
    // The captions are copied but the value pairs are pointed to, so the texts come straight from
    // the summary that FillModelList wrote last.
    const std::array<std::pair<QString, const std::array<QString, 2>*>, 4> lines = {{
        {QStringLiteral("Best Fitness:"), &m_summary.BestFitness},
        {m_summary.CapBestWorkStat, &m_summary.BestWorkStat},
        {QStringLiteral("Average Fitness:"), &m_summary.AvgFitness},
        {m_summary.CapAvgWorkStat, &m_summary.AvgWorkStat},
    }};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        text += lines[i].first + tab + (*lines[i].second)[0];
        if (testing)
            text += tab + (*lines[i].second)[1];
        if (i + 1 < lines.size())
            text += crlf;
    }
    return text;
}

// -------------------------------------------------------- the test driver

void HistoryPresenter::SetTester(IModelBatchTester* tester) { m_tester = tester ? tester : &DefaultTester(); }

// Saves the run by the given kind, either directly or with the window kept alive through
// UpdateSaveWait. It does not throw for standard exceptions: a run that cannot be persisted, a
// save that answers false and an exception all end in one warning and the answer false.
bool HistoryPresenter::SaveRun(long kind, const QString& what, bool offWindow)
{
    auto* persist = dynamic_cast<IRunPersist*>(m_run.get());
    bool saved = false;
    QString reason;
    try {
        saved = persist
                && (offWindow ? foundation::WaitHelpers::SaveRunOffWindow(
                                persist, m_run->Path(), kind, [this](double share) { m_view.UpdateSaveWait(share); })
                              : InterfaceHelpers::SaveRun(persist, m_run->Path(), kind));
    } catch (const std::exception& e) {
        reason = QString::fromUtf8(e.what());
    }
    if (!saved) {
        // The wait form closes before the warning opens, so the two never stand on the screen
        // together.
        m_view.EndWait();
        // The words passed in finish the sentence, as in "after changing the thresholds." Both
        // parts go into one arg call, so a percent sign with a digit inside the reason is not
        // taken for a placeholder.
        m_view.Warn(QStringLiteral("The run could not be saved after changing %1.%2")
                        .arg(what, reason.isEmpty() ? QString() : QStringLiteral("\n\n") + reason));
    }
    return saved;
}

// Computes the logistic-regression statistics of one model, or of all models when it is null, and
// reads them back into the run. The engine works on the file, so the run is saved first, and a
// failed save ends the command. The failure text must hold a %1 for the engine's code.
bool HistoryPresenter::LogisticStatsBehindWait(const std::shared_ptr<IModel>& model, const QString& failure)
{
    if (!SaveRun(InterfaceHelpers::SaveAfterEngine, QStringLiteral("the models, so no threshold was computed"), true))
        return false;
    const std::int64_t modelId = model ? model->ModelId() : 0;
    // The training records the run holds, taken here: once the run went
    // into its file they are the file's, which the engine then reads no more.
    const std::shared_ptr<IDataSet> training = m_run->GetDataset(IRun::kTraining);
    const auto* held = dynamic_cast<const core::CoreDataSet*>(training.get());
    // The table points into the data set held by training, so that variable must live until the
    // engine returns.
    const runfile::DataMatrix* table = held ? &held->Data() : nullptr;
    long code = 0;
    // The work sets code by reference; it is read only after RunBehindWait has returned.
    const bool stopped = m_view.RunBehindWait(
        model ? QStringLiteral("Computing the threshold") : QStringLiteral("Computing the thresholds"),
        [&](const work::ContinueCallback& goOn) {
            code = model ? HistoryEngine::CalculateLogisticRegressionStatsForModel(*m_run, modelId, goOn, table)
                         : HistoryEngine::CalculateAllLogisticRegressionStats(*m_run, goOn, table);
        });
    // A stop leaves the file as it was: nothing to read back.
    if (stopped || code == engine::kStatsStopped) {
        // Marks the false answer as a stop by the user. AfterImport needs the difference, as it
        // takes the imported models back after a stop but not after a failure.
        m_stopped = true;
        return false;
    }
    if (code != 0) {
        m_view.Warn(failure.arg(code));
        return false;
    }
    if (model)
        core::ModelsExt5Reader::ReadModelThresholdStats(*m_run, *model);
    else
        core::ModelsExt5Reader::ReadThresholdStats(*m_run);
    return true;
}

long HistoryPresenter::RecordCount(long dataSet) const
{
    // The parameter with the number of testing records differs for a time series. A missing
    // parameter counts as 0, which RunPass raises to 1 for its bar.
    QString key = QString::fromLatin1(keys::kTrainSamples);
    if (dataSet != 1)
        key = QString::fromLatin1(m_run->ProblemCategory() == categories::kTimeSeries ? keys::kTsTestSamples
                                                                                      : keys::kTestSamples);
    return RunHelper::GetParamWhole(key, m_run.get(), 0);
}

// These are rows of the list, not model numbers, and they change meaning with each sort.
std::vector<long> HistoryPresenter::AllPositions() const
{
    std::vector<long> positions;
    for (long i = 1; i <= (m_list ? m_list->Count() : 0); ++i)
        positions.push_back(i);
    return positions;
}

// Chooses the models that still need testing: a 0 or non-finite testing fitness is enough, also
// when the training data is asked about, and so is a working statistic of 0, -10 or a non-finite
// value. The marker -11111 alone does not make a model new, so one that the engine could not test
// is not picked up for it.
std::vector<long> HistoryPresenter::NewPositions(long dataSet) const
{
    std::vector<long> positions;
    for (long i = 1; i <= (m_list ? m_list->Count() : 0); ++i) {
        const auto item = m_list->GetItemByIndex(i);
        const double work = dataSet == 1 ? item->TrainingWorkStats() : item->TestingWorkStats();
        const double testing = item->TestingFitness();
        if (testing == 0 || !std::isfinite(testing) || work == 0 || work == -10 || !std::isfinite(work))
            positions.push_back(i);
    }
    return positions;
}

// The same decision as m_hasTesting in FillModelList, but read from the run at the moment of the
// call and not from the last display.
bool HistoryPresenter::RunHasTestingPass() const
{
    if (m_run->ProblemCategory() == categories::kTimeSeries)
        return RunHelper::GetParamWhole(QString::fromLatin1(keys::kTsIsTesting), m_run.get(), 0) == 1;
    return m_run->GetDataset(IRun::kValidation) != nullptr;
}

// Tests the models of the given rows on one data set and answers false when the pass was stopped;
// an empty choice counts as done. Models and names are collected first, so the pass no longer
// depends on row positions. m_testDataSet is set before anything else, because TestEnd uses it to
// decide where the figures go.
bool HistoryPresenter::RunPass(long dataSet, const std::vector<long>& positions, const QString& prefix,
                               long long records)
{
    m_testDataSet = dataSet;
    if (positions.empty())
        return true;
    std::vector<std::shared_ptr<IModel>> models;
    std::vector<QString> names;
    for (long position : positions) {
        const auto item = m_list->GetItemByIndex(position);
        models.push_back(item->ItemModel);
        names.push_back(item->Name());
    }
    // The testing pass of a time series is measured in models, not in records, so its bar has one
    // step for each model and no share for reading.
    const bool series = m_run->ProblemCategory() == categories::kTimeSeries && dataSet == 2;
    const long long testing = series ? static_cast<long long>(models.size())
                                     : std::max<long long>(1, records) * static_cast<long long>(models.size());
    // The run's records are read before the first test (a time series'
    // testing pass reads none): the bar covers the reading as it covers the
    // tests, a record read counting as much as kReadingWeight records tested.
    const long long toRead = series ? 0 : std::max(0L, RecordCount(1)) + std::max(0L, RecordCount(2));
    const long long taking = toRead * kTakingWeight;
    // With 100 training and 50 testing records, 150 are to be read: taking their memory weighs 150
    // and reading them 600, so the tests begin at 750. Two models tested on the 100 training
    // records add 200, and the bar ends at 950.
    const long long reading = taking + toRead * kReadingWeight;
    const QString counter = QString::fromLatin1(series ? kCounterIterations : kCounterRecords);
    m_view.BeginWait(prefix + names.front(), reading + testing, counter);
    // The callbacks refer to local variables of this method, so they hold only until TestModels
    // returns.
    BatchCallbacks callbacks;
    long long takenShown = 0;
    callbacks.Taking = [&](long long taken) {
        takenShown = std::min(taken, toRead);
        m_view.UpdateWait(takenShown * kTakingWeight, QStringLiteral("0") + QString::fromLatin1(kCounterRead));
    };
    // In a pass with 150 records to read, 60 records read put the bar at 150 + 60 * 4 = 390.
    // Counts above the expected number are cut off, so that the reading cannot run into the share
    // of the tests.
    callbacks.Reading = [&](long long read) {
        const long long shown = std::min(read, toRead);
        // Once records are read, their memory was all taken.
        const long long before = shown > 0 ? taking : takenShown * kTakingWeight;
        m_view.UpdateWait(before + shown * kReadingWeight, QString::number(shown) + QString::fromLatin1(kCounterRead));
    };
    // The bar stops at its end even if the tester counts further, while the text shows the count
    // as it came.
    callbacks.Progress = [&](long long count) {
        m_view.UpdateWait(reading + std::min(count, testing), QString::number(count) + counter);
    };
    callbacks.StopRequested = [this] { return m_view.WaitStopRequested(); };
    callbacks.Done = [&](std::size_t i, std::span<const double> results, long result) {
        const auto& model = models[i];
        // The tested model becomes the selected and current one before its figures are stored. On
        // a stop or failure TestAndRefresh puts the former model back.
        m_list->SelectItemByName(names[i]);
        m_run->Models()->SetCurrentModel(model);
        if (i + 1 < models.size())
            m_view.SetWaitTitle(prefix + names[i + 1]);
        TestEnd(*model, results, result);
        // Counted after the figures are stored, so a count of 0 after a stop means that no model
        // was changed by the pass.
        ++m_modelsTested;
    };
    return m_tester->TestModels(*m_run, dataSet, models, callbacks);
}

void HistoryPresenter::TestEnd(IModel& model, std::span<const double> results, long result)
{
    // A result array that is too short is dropped before anything is touched: the model keeps its
    // figures, and any stale mark stays.
    if (results.size() < static_cast<std::size_t>(kStatCount))
        return;
    const long code = m_workingStatistic;
    const bool training = m_testDataSet == 1;
    auto* stats = dynamic_cast<IModelStats*>(&model);
    // Either way the model's figures of this data set are no longer those of
    // earlier data.
    foundation::StaleStats::MarkCurrent(m_run.get(), model, static_cast<int>(m_testDataSet));
    if (result != 0) {
        // The engine could not test the model here: its statistics say so
        // instead of keeping figures of another data set or run.
        if (training) {
            model.SetTrainingFitness(kNotComputed);
            model.SetTrainingWorkStats(kNotComputed);
        } else {
            model.SetTestingFitness(kNotComputed);
            model.SetTestingWorkStats(kNotComputed);
        }
        if (stats)
            stats->SetStatsCalculated(static_cast<int>(m_testDataSet), false);
        return;
    }
    // One place unpacks the engine's array for both data sets. Any calculation error turns the
    // working statistic into the marker, so a model that failed on some records is not ranked by a
    // partial figure.
    const double fitness = results[runner::statid::kFitness];
    const double rSquare = results[runner::statid::kRSquare];
    const double maxFitness = results[runner::statid::kMaxFitness];
    const double errors = results[runner::statid::kCalcErrors];
    const double accuracy = errors > 0 ? kNotComputed : results[runner::statid::kAccuracy];
    const double correlation = results[runner::statid::kCorrelation];
    const bool codeInRange = code >= workstat::kFirst && code <= workstat::kLast;
    double work = errors != 0 ? kNotComputed : (codeInRange ? results[static_cast<std::size_t>(code)] : 0);
    // Converted before it is stored, so that the figures in the models all have the form in which
    // FormatWorkStat and the averages read them.
    work = HistoryHelpers::WorkStatAsStored(*m_run, code, work);
    const long errorCount = std::lround(errors);
    runner::ModelTestingHelper::StoreModelStats(training ? 1 : 2, &model, results, m_run->ProblemCategory());
    if (training) {
        model.SetTrainingFitness(fitness);
        model.SetTrainingRSquare(rSquare);
        model.SetTrainingAccuracy(accuracy);
        model.SetTrainingMaxFitness(maxFitness);
        model.SetTrainingCorrelationCoefficient(correlation);
        // A working statistic outside the known codes has no place in the results, so the model's
        // present figure stays.
        if (codeInRange)
            model.SetTrainingWorkStats(work);
        model.SetTrainingCalcError(errorCount);
        // Set only by the commands that work out thresholds. A plain refresh must leave the
        // threshold alone, since it would otherwise overwrite one that the user had fixed.
        if (m_storeThresholds)
            model.SetRoundingThreshold(results[kThresholdRoundingStat]);
        if (m_storeOutputStats) {
            model.SetTrainAverage(results[runner::statid::kModelAverage]);
            model.SetTrainStdev(results[runner::statid::kModelStdev]);
        }
    } else {
        model.SetTestingFitness(fitness);
        model.SetTestingRSquare(rSquare);
        model.SetTestingAccuracy(accuracy);
        model.SetTestingMaxFitness(maxFitness);
        model.SetTestingCorrelationCoefficient(correlation);
        if (codeInRange)
            model.SetTestingWorkStats(work);
        model.SetTestingCalcError(errorCount);
    }
    if (stats)
        stats->SetStatsCalculated(static_cast<int>(m_testDataSet), true);
}

// Runs the training pass and, if it was not stopped, the testing pass. The rows are asked for anew
// before each pass, so the second choice sees the figures that the first one stored; this matters
// when only new models are refreshed.
bool HistoryPresenter::RefreshPasses(const std::function<std::vector<long>(long dataSet)>& positions)
{
    if (!RunPass(1, positions(1), QStringLiteral("Training: Refreshing Model "), RecordCount(1)))
        return false;
    if (!RunHasTestingPass())
        return true;
    return RunPass(2, positions(2), TestingSetName() + QStringLiteral(": Refreshing Model "), RecordCount(2));
}

void HistoryPresenter::PutBackCurrentModel(const std::shared_ptr<IModel>& model)
{
    // Nothing happens when there was no model, when it is current already or when it has left the
    // history. Otherwise the selection flags are set again too, because the pass moved them along
    // with the current model.
    IModelHistory* history = m_run->Models();
    if (!model || !history || history->CurrentModel() == model)
        return;
    const auto items = history->Items();
    if (std::find(items.begin(), items.end(), model) == items.end())
        return;
    history->SetCurrentModel(model);
    for (const auto& item : items)
        item->SetSelected(item == model);
}

// Runs one test command from start to end: check, save, passes, save again, notify, refill. It
// answers true only if the passes ran through. A false answer can also mean that it refused to
// start, that a save failed or that an exception was reported; m_stopped tells a stop from these.
// The arguments first and last are rows and matter only to the range and threshold actions.
bool HistoryPresenter::TestAndRefresh(int action, long first, long last)
{
    m_stopped = false;
    // A command that arrives during a pass is refused, for both would share the list, the wait
    // form and the current model.
    if (SuspendEvents() || !m_run || m_busy)
        return false;
    m_busy = true;
    // A failed check ends the command before the view is locked and before any event is raised, so
    // only m_busy has to be put back. An empty Validate lets every run through.
    if (Validate && !Validate(m_run.get())) {
        m_busy = false;
        return false;
    }
    Raise(historyevent::kBeforeTestingStarts);
    m_view.SetBusy(true);
    bool completed = false;
    m_modelsTested = 0;
    // Each model is made current for its test. A stopped or failed
    // operation puts back the user's model and leaves the run unmarked as
    // it was: a save or a deployment afterwards uses the model the user
    // chose.
    const std::shared_ptr<IModel> currentBefore = m_run->Models() ? m_run->Models()->CurrentModel() : nullptr;
    const bool changedBefore = m_run->Changed();
    try {
        if (!m_list)
            CreateHistoryList();
        // The engine reads the run from its working file.
        // The writes of a large run take seconds: they go on while the
        // window takes its turns (the panel is busy and the commands locked),
        // behind the wait form the pass then takes over. Its Stop clicked
        // meanwhile stops the pass before its first model.
        m_view.BeginSaveWait();
        if (SaveRun(InterfaceHelpers::SaveAfterEngine, QStringLiteral("the models, so no model was tested"), true)) {
            // Clips the rows to the list: 0 to 0 gives no row at all, and 8 to 20 in a list of ten
            // gives rows 8, 9 and 10.
            const auto range = [&](long) {
                std::vector<long> positions;
                for (long i = std::max(1L, first); i <= std::min(last, m_list->Count()); ++i)
                    positions.push_back(i);
                return positions;
            };
            // Takes the first selected row only, so the action tests one model at most.
            const auto current = [&](long) {
                std::vector<long> positions;
                for (long i = 1; i <= m_list->Count(); ++i)
                    if (m_list->GetItemByIndex(i)->Selected()) {
                        positions.push_back(i);
                        break;
                    }
                return positions;
            };
            const QString testing = QStringLiteral("Testing Model ");
            bool ran = true;
            // The test actions count as done when there is no testing data. The refresh actions go
            // through RefreshPasses, which then runs the training pass alone.
            switch (action) {
            case testaction::kTestCurrent:
                ran = !m_hasTesting
                      || RunPass(2, current(2), TestingSetName() + QStringLiteral(" Model "), RecordCount(2));
                break;
            case testaction::kTestAll:
                ran = !m_hasTesting || RunPass(2, AllPositions(), testing, RecordCount(2));
                break;
            case testaction::kTestNew:
                ran = !m_hasTesting || RunPass(2, NewPositions(2), testing, RecordCount(2));
                break;
            case testaction::kTestRange:
                ran = !RunHasTestingPass() || RunPass(2, range(2), testing, RecordCount(2));
                break;
            case testaction::kRefreshAll: ran = RefreshPasses([&](long) { return AllPositions(); }); break;
            case testaction::kRefreshNew: ran = RefreshPasses([&](long d) { return NewPositions(d); }); break;
            case testaction::kRefreshCurrent: ran = RefreshPasses(current); break;
            case testaction::kRefreshRange: ran = RefreshPasses(range); break;
            case testaction::kAwaitingThreshold: {
                // The rows are chosen by the recalculate marker, so models in the range that
                // already have a threshold are not tested. The threshold comes out of the training
                // data, hence the single pass.
                std::vector<long> positions;
                for (long i : range(1))
                    if (m_list->GetItemByIndex(i)->ItemModel->RoundingThreshold() == IModel::kThresholdRecalculate)
                        positions.push_back(i);
                ran = RunPass(1, positions, QStringLiteral("Training: Refreshing Model "), RecordCount(1));
                // Stopped, the models not reached keep the thresholds they
                // had, in the run and in the save below.
                if (!ran)
                    PutBackThresholdsNotWorkedOut();
                break;
            }
            default: break;
            }
            m_view.EndWait();
            // A pass answers false only when it was stopped.
            m_stopped = !ran;
            if (m_stopped)
                PutBackCurrentModel(currentBefore);
            // One save keeps every figure of the pass.
            SaveRun(InterfaceHelpers::SaveAfterEngine, QStringLiteral("the tested models"), true);
            completed = ran;
            // Cleared before the notifications because NotifyModelSelected does nothing while it
            // is set. The view itself stays locked until the end of the method.
            m_busy = false;
            // A pass stopped before its first model changed nothing: the
            // other panels keep what they show (the Run panel would read the
            // run again to draw the current model's curve).
            if (ran || m_modelsTested > 0) {
                NotifyModelsChanged();
                NotifyModelSelected();
            }
            // NotifyModelsChanged marks the run as changed, so the former state can only be put
            // back after it.
            if (m_stopped)
                m_run->SetChanged(changedBefore);
            FillModelList();
        }
    } catch (const std::exception& e) {
        m_view.EndWait();
        m_view.ReportError(QString::fromLatin1(kDriverSource), QString::fromUtf8(e.what()));
        // An exception thrown after the passes finished would otherwise leave completed at true.
        completed = false;
        PutBackCurrentModel(currentBefore);
        m_run->SetChanged(changedBefore);
    }
    m_busy = false;
    m_view.EndWait();
    // After a failed save or an exception the refill above was not reached, so the rows are
    // brought up to date here.
    if (!completed)
        FillModelList();
    m_view.SetBusy(false);
    Raise(historyevent::kTestingFinishes);
    return completed;
}

// --------------------------------------------------------------- commands

void HistoryPresenter::RenameAllModels()
{
    if (!m_run || !m_list)
        return;
    const long n = m_list->Count();
    if (n >= kRenameWaitFrom)
        m_view.BeginWait(QStringLiteral("Renaming Models"), n, QStringLiteral(" renamed models."));
    // The history takes the order shown, then numbers its models from 1.
    std::vector<std::shared_ptr<IModel>> order;
    for (const auto& item : *m_list)
        order.push_back(item->ItemModel);
    m_run->Models()->SetOrder(order);
    m_run->Models()->RenameAllModels();
    if (n >= kRenameWaitFrom)
        m_view.UpdateWait(n);
    SaveRun(InterfaceHelpers::SaveModelList, QStringLiteral("the model numbers"));
    m_run->SetChanged(true);
    if (m_run->ProblemCategory() == categories::kLogisticRegression)
        settings::AnalysisHelper::RemoveLogisticRegressionAnalysis(m_run.get());
    // With the list gone, Restore makes FillModelList build a new one in the order the history has
    // just taken. Restore gets the run it already holds and therefore only refills.
    m_list.reset();
    Restore(m_run);
    Raise(historyevent::kModelOrderChanged);
    if (n >= kRenameWaitFrom)
        m_view.EndWait();
}

// Works out the thresholds of all models by category: logistic regression has the engine compute
// them in the file and then refreshes all, classification uses a training pass or the fixed value,
// and other categories only raise the event. The notes, markers and flags that it sets have to be
// cleared at the end, or a later plain refresh would store thresholds too.
void HistoryPresenter::UpdateAllThresholds()
{
    if (!m_run)
        return;
    try {
        const long category = m_run->ProblemCategory();
        if (category == categories::kLogisticRegression) {
            if (!LogisticStatsBehindWait(nullptr,
                                         QStringLiteral("The thresholds could not be computed (engine code %1).")))
                return;
            TestAndRefresh(testaction::kRefreshAll);
        } else if (category == categories::kClassification) {
            const long type =
                RunHelper::GetParamWhole(QString::fromLatin1(keys::kThresholdType), m_run.get(), 0);
            if (!FixedThresholdType(type)) {
                // The markers come first and the list is then built afresh, so rows 1 to Count
                // cover each marked model in the order of the history.
                AwaitThresholds(HistoryModels());
                m_storeThresholds = m_storeOutputStats = true;
                m_list.reset();
                CreateHistoryList();
                TestAndRefresh(testaction::kAwaitingThreshold, 1, m_list->Count());
                // Runs before the save below, so that the markers of models not reached do not go
                // into the file.
                PutBackThresholdsNotWorkedOut();
            } else {
                const double threshold = RunHelper::ParamToDouble(
                    RunHelper::GetParam(QString::fromLatin1(keys::kThreshold), m_run.get(), 0));
                for (const auto& model : HistoryModels())
                    model->SetRoundingThreshold(threshold);
            }
            SaveRun(InterfaceHelpers::SaveModelList, QStringLiteral("the thresholds"));
        }
        Raise(historyevent::kRoundingThresholdUpdated);
    } catch (const std::exception& e) {
        m_view.ReportError(QStringLiteral("Varnholt_ctlHistory_mnuUpdateAllThresholds_Click"),
                           QString::fromUtf8(e.what()));
    }
    // Covers the case in which an exception left the try block before the thresholds were put
    // back.
    PutBackThresholdsNotWorkedOut();
    m_thresholdsBefore.clear();
    m_storeThresholds = m_storeOutputStats = false;
}

void HistoryPresenter::UpdateCurrentThreshold()
{
    if (!m_run || !m_run->HasModels())
        return;
    try {
        const auto model = m_run->Models()->CurrentModel();
        const long category = m_run->ProblemCategory();
        if (category == categories::kLogisticRegression) {
            if (!LogisticStatsBehindWait(model,
                                         QStringLiteral("The threshold could not be computed (engine code %1).")))
                return;
            TestAndRefresh(testaction::kRefreshCurrent);
        } else if (category == categories::kClassification) {
            const long type =
                RunHelper::GetParamWhole(QString::fromLatin1(keys::kThresholdType), m_run.get(), 0);
            if (!FixedThresholdType(type)) {
                AwaitThresholds({model});
                m_storeThresholds = m_storeOutputStats = true;
                if (!m_list)
                    CreateHistoryList();
                // The model is looked for by identity, as its row depends on the sort. If it is
                // not listed, the position stays 0 and the range from 0 to 0 tests nothing.
                long position = 0;
                for (long i = 1; i <= m_list->Count(); ++i)
                    if (m_list->GetItemByIndex(i)->ItemModel == model)
                        position = i;
                TestAndRefresh(testaction::kAwaitingThreshold, position, position);
                PutBackThresholdsNotWorkedOut();
            } else {
                model->SetRoundingThreshold(RunHelper::ParamToDouble(
                    RunHelper::GetParam(QString::fromLatin1(keys::kThreshold), m_run.get(), 0)));
            }
            SaveRun(InterfaceHelpers::SaveModelList, QStringLiteral("the threshold"));
        }
        Raise(historyevent::kRoundingThresholdUpdated);
    } catch (const std::exception& e) {
        m_view.ReportError(QStringLiteral("Varnholt_ctlHistory_mnuUpdateCurrentThreshold_Click"),
                           QString::fromUtf8(e.what()));
    }
    PutBackThresholdsNotWorkedOut();
    m_thresholdsBefore.clear();
    m_storeThresholds = m_storeOutputStats = false;
}

void HistoryPresenter::DeployModel() { Raise(historyevent::kDeployModelToExcel); }
void HistoryPresenter::DeployEnsemble() { Raise(historyevent::kDeployEnsembleToExcel); }

// Must run before the import adds its models, as TakeBackImport later removes whatever is missing
// from this note. It also keeps each model's number, the current model and the changed flag. Noted
// stays false without a history, and AfterImport then takes nothing back.
void HistoryPresenter::BeforeImport()
{
    m_beforeImport = {};
    if (!m_run || !m_run->Models())
        return;
    for (const auto& model : m_run->Models()->Items())
        m_beforeImport.Numbers.emplace_back(model, model->Index());
    m_beforeImport.Current = m_run->Models()->CurrentModel();
    m_beforeImport.Changed = m_run->Changed();
    m_beforeImport.Noted = true;
}

void HistoryPresenter::TakeBackImport()
{
    IModelHistory* history = m_run->Models();
    // A model counts as added when its object is not in the note; numbers would not do, since an
    // import may have changed them.
    std::vector<std::shared_ptr<IModel>> added;
    for (const auto& model : history->Items())
        if (std::none_of(m_beforeImport.Numbers.begin(), m_beforeImport.Numbers.end(),
                         [&model](const auto& noted) { return noted.first == model; }))
            added.push_back(model);
    history->RemoveModels(added);
    // The old numbers are given back after the added models are gone, so that they do not clash
    // with the numbers of the imported ones.
    for (const auto& [model, number] : m_beforeImport.Numbers)
        model->SetIndex(number);
    if (m_beforeImport.Current)
        history->SetCurrentModel(m_beforeImport.Current);
    history->CommitChanges();
    // The pass saved the imported models into the working file: it holds
    // the history as it was again.
    SaveRun(InterfaceHelpers::SaveAfterEngine, QStringLiteral("the models"), true);
    m_list.reset();
    CreateHistoryList();
    FillModelList();
    NotifyModelsChanged();
    NotifyModelSelected();
    // Comes last because NotifyModelsChanged marks the run as changed.
    m_run->SetChanged(m_beforeImport.Changed);
}

bool HistoryPresenter::AfterImport(long importedCount, bool needsThresholdRecalc, long importedCategory)
{
    // Takes the note and empties the member in one step, so a note serves one import only and
    // cannot affect a later one.
    const ModelsBefore before = std::exchange(m_beforeImport, {});
    m_stopped = false;
    if (!m_run || importedCount < 1)
        return false;
    CreateHistoryList();
    FillModelList();
    const long count = m_run->Models()->Count();
    // The new models stand at the end of the history: with 12 models of which 3 were imported,
    // rows 10 to 12 are meant. This holds because CreateHistoryList has just built the list
    // unsorted.
    const long first = count - importedCount + 1, last = count;
    const long category = m_run->ProblemCategory();
    bool ok = true;
    bool refreshed = false;
    if (category == categories::kClassification && needsThresholdRecalc) {
        // With this flag TestEnd stores the threshold that the training pass worked out. It is
        // cleared right afterwards, so the validation pass and later refreshes do not write it.
        m_storeThresholds = true;
        ok = TestAndRefresh(testaction::kAwaitingThreshold, first, last);
        m_storeThresholds = false;
        // The copies are tested on the validation data too.
        if (ok)
            ok = TestAndRefresh(testaction::kTestRange, first, last);
        refreshed = true;
    }
    // Every model of the history gets this threshold, not only the imported ones.
    if (ok && category == categories::kLogicSynthesis)
        for (const auto& model : HistoryModels())
            model->SetRoundingThreshold(kLogicThreshold);
    // Models from another logistic-regression run skip this step. For the others the statistics of
    // the whole run are computed.
    if (ok && category == categories::kLogisticRegression && importedCategory != categories::kLogisticRegression) {
        ok = LogisticStatsBehindWait(
            nullptr, QStringLiteral("The logistic-regression statistics could not be computed (engine code %1)."));
        if (ok)
            settings::AnalysisHelper::RemoveLogisticRegressionAnalysis(m_run.get());
    }
    if (ok && !refreshed)
        ok = TestAndRefresh(testaction::kRefreshRange, first, last);
    // Only a stop by the user takes the import back. After a failure the imported models stay in
    // the run and the last one is selected.
    if (!ok && m_stopped && before.Noted) {
        // TakeBackImport reads the member, which was emptied at the start, so the note goes back
        // in for this one call.
        m_beforeImport = before;
        TakeBackImport();
        m_beforeImport = {};
        m_view.Refreshed();
        Raise(historyevent::kCurrentModelChanged);
        return false;
    }
    SelectLastItem();
    m_view.Refreshed();
    Raise(historyevent::kCurrentModelChanged);
    return ok;
}

// Saves, prepares and tests models just appended to the history. What comes before the test
// depends on the category: classification needs output statistics and thresholds, logic synthesis
// the output statistics, logistic regression its own statistics, and the others nothing. Once a
// step fails, ok stays false and the remaining steps and the final save are skipped.
void HistoryPresenter::AfterAddSimpleModels(long addedCount)
{
    if (!m_run || addedCount < 1)
        return;
    CreateHistoryList();
    FillModelList();
    bool ok = SaveRun(InterfaceHelpers::SaveFunctionSet, QStringLiteral("the new models"));
    // The new models are the last addedCount of the history: five added to a total of 20 gives
    // rows 16 to 20.
    const auto range = [&](long& first, long& last) {
        last = m_run->Models()->Count();
        first = last - addedCount + 1;
    };
    long first = 0, last = 0;
    const long category = m_run->ProblemCategory();
    // The output statistics of every model, worked out by the engine on the
    // saved working file behind the wait form; a stop leaves the file as it
    // was and the new models untested.
    auto outputStats = [&] {
        if (!ok || !SaveRun(InterfaceHelpers::SaveAfterEngine, QStringLiteral("the new models"), true))
            return false;
        long code = 0;
        const bool stopped =
            m_view.RunBehindWait(QStringLiteral("Computing the statistics of the new models"),
                                 [&](const work::ContinueCallback& goOn) {
                                     code = HistoryEngine::CalculateSomeStatsForRunUpgrade(*m_run, goOn);
                                 });
        if (stopped || code == engine::kStatsStopped)
            return false;
        if (code != 0) {
            m_view.Warn(
                QStringLiteral("The statistics of the new models could not be computed (engine code %1).").arg(code));
            return false;
        }
        // Read back only after the engine has answered 0, so the models never take statistics from
        // a computation that broke off.
        core::ModelsExt5Reader::ReadTargetStats(*m_run);
        return true;
    };
    if (ok) {
        range(first, last);
        if (category == categories::kClassification) {
            ok = outputStats();
            if (ok) {
                // As in AfterImport, the flag is on for the threshold pass alone, so the refresh
                // after it uses the new thresholds without storing them again.
                m_storeThresholds = true;
                ok = TestAndRefresh(testaction::kAwaitingThreshold, first, last);
                m_storeThresholds = false;
                // Every new model gets its training figures, whatever its
                // threshold, and its validation figures.
                if (ok)
                    ok = TestAndRefresh(testaction::kRefreshRange, first, last);
            }
        } else if (category == categories::kLogisticRegression) {
            ok = LogisticStatsBehindWait(
                nullptr, QStringLiteral("The statistics of the new models could not be computed (engine code %1)."));
            if (ok)
                ok = TestAndRefresh(testaction::kRefreshRange, first, last);
        } else if (category == categories::kLogicSynthesis) {
            ok = outputStats();
            if (ok)
                ok = TestAndRefresh(testaction::kRefreshRange, first, last);
        } else {
            ok = TestAndRefresh(testaction::kRefreshRange, first, last);
        }
    }
    // Runs after a failure too, so the last model is the current one in either case; the save of
    // the model list that follows needs every step to have succeeded.
    SelectLastItem();
    if (ok)
        SaveRun(InterfaceHelpers::SaveModelList, QStringLiteral("the new models"));
    m_view.Refreshed();
    Raise(historyevent::kCurrentModelChanged);
}

} // namespace history
