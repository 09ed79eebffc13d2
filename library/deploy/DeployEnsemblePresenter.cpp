/*
 * Holds the state of the ensemble deploy dialog: a sortable list of the run's models, a selection
 * made by hand or by a rule, and the options inherited from the shared choices. Init loads the
 * list and settings and applies the remembered rule once. The list, the displayed rows and the
 * selection flags are parallel by position, so whatever reorders the list must rebuild the rows
 * and carry the selection over by model number. Deploy only checks the selection and marks the
 * dialog as accepted; the chosen models are fetched separately.
 */
#include "library/deploy/DeployEnsemblePresenter.h"

#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "library/deploy/DeploymentData.h"
#include "library/deploy/ModelSelectionRules.h"
#include "library/foundation/RunHelper.h"
#include "library/foundation/StaleStats.h"
#include "library/history/HistoryHelpers.h"
#include "library/runner/StatsCalculations.h"
#include "platform/automation/NumberText.h"
#include "platform/core/runfile/keys/HistoryAndCode.h"
#include "platform/core/runfile/keys/Status.h"

#include <algorithm>

namespace deploy {

namespace {

// Row colours: rows before the first run, and the two alternating run groups.
constexpr unsigned kGrey = 0x404040;
constexpr unsigned kBlack = 0x000000;
constexpr unsigned kBrown = 0x804040;

// The list's columns: their sort codes.
constexpr long kSortCodes[DeployEnsemblePresenter::kColumnCount] = {history::sortcode::kIndex,
                                                                    history::sortcode::kRunNumber,
                                                                    history::sortcode::kGeneration,
                                                                    history::sortcode::kProgramSize,
                                                                    history::sortcode::kTrainingFitness,
                                                                    history::sortcode::kTestingFitness,
                                                                    history::sortcode::kTrainingWorkStats,
                                                                    history::sortcode::kTestingWorkStats};

QString Dash() { return QStringLiteral("--"); }

QString FitnessText(double v) { return foundation::RunHelper::FormatStatText(automation::NumberText::FormatUser(v)); }

} // namespace

bool DeployEnsemblePresenter::Init(IRun& run)
{
    m_run = &run;
    // This comes first because the captions and the rows below depend on the time-series and
    // validation flags it sets.
    StartFor(run, kSectionPrefix);
    m_message.clear();
    m_statistic = foundation::RunHelper::GetParamWhole(runfile::keys::kWorkingStatistic, &run, 0);

    const QString name = runner::StatsCalculations::GetStatisticName(m_statistic);
    const QString other = m_timeSeries ? QStringLiteral("Testing") : QStringLiteral("Validation");
    m_captions = {QStringLiteral("Model"),
                  QStringLiteral("History"),
                  QStringLiteral("Generation"),
                  QStringLiteral("Program Size"),
                  QStringLiteral("Training Fitness"),
                  other + QStringLiteral(" Fitness"),
                  QStringLiteral("Training ") + name,
                  other + QLatin1Char(' ') + name};
    m_list.Clear();
    m_list.AddModels(run);
    // One flag per list row, all clear; the size has to match the list before anything indexes
    // both.
    m_selected.assign(static_cast<std::size_t>(m_list.Count()), false);
    Fill();

    // The number box and the rule, then the rule applied once.
    m_boxText = ModelSelectionRules::RepairCount(Stored(kKeyModels, QStringLiteral("1")), m_list.Count());
    // Text that is no number, or a rule out of range, falls back to the default rule.
    bool ok = false;
    int rule = Stored(kKeyRule, QStringLiteral("0")).toInt(&ok);
    if (!ok || rule < 0 || rule >= ModelSelectionRules::kRuleCount)
        rule = ModelSelectionRules::kDefault;
    // Loading is not yet flagged here, so the rule in force, repaired or not, is written back to
    // the settings. Choosing only sets the rule and the box; ApplyRule then makes the selection.
    ChooseRule(rule);
    ApplyRule();

    m_loading = true;
    // A time series always embeds its models, whatever is stored.
    m_embed = m_timeSeries || StoredCheck(kKeyEmbed);
    RestoreDataSet();
    RestoreOutputType(kKeyOutput);
    m_open = StoredCheck(kKeyOpen);
    m_useLabels = StoredCheck(kKeyLabels);
    // Labels need names in the data (time series always have them); the
    // forced value is for this run only and is never stored.
    m_labelsEnabled = m_timeSeries || HasLabels(run);
    if (!m_labelsEnabled)
        m_useLabels = false;
    m_loading = false;
    return true;
}

// Rebuilds the rows in the list's present order, so it has to follow every sort. The colour
// changes when the run number differs from the row before: runs 0, 1, 1, 2 give grey, black,
// black, brown. Grey is left at the first change and does not return, so a run 0 sorted below
// other runs takes one of the alternating colours.
void DeployEnsemblePresenter::Fill()
{
    m_rows.clear();
    unsigned color = kGrey;
    long lastRun = 0;
    using foundation::StaleStats;
    // The marks are built once per fill and consulted for every row; training and testing figures
    // each have their own.
    const StaleStats::Marks staleTraining(m_run, StaleStats::kTraining);
    const StaleStats::Marks staleTesting(m_run, StaleStats::kTesting);
    for (const auto& item : m_list) {
        const IModel& model = *item->ItemModel;
        Row row;
        row.cells << item->Name() << QString::number(item->RunNumber()) << QString::number(item->Generation())
                  << QString::number(item->ProgramSize())
                  << StaleStats::Figure(staleTraining, model, FitnessText(item->TrainingFitness()))
                  << (m_hasValidation ? StaleStats::Figure(staleTesting, model, FitnessText(item->TestingFitness()))
                                      : Dash())
                  << StaleStats::Figure(staleTraining, model,
                                        history::HistoryHelpers::FormatWorkStat(
                                            history::HistoryHelpers::ShownWorkStat(model, m_statistic, 1), m_statistic))
                  << (m_hasValidation ? StaleStats::Figure(
                          staleTesting, model,
                          history::HistoryHelpers::FormatWorkStat(
                              history::HistoryHelpers::ShownWorkStat(model, m_statistic, 2), m_statistic))
                                      : Dash());
        if (item->RunNumber() != lastRun) {
            lastRun = item->RunNumber();
            color = color != kBlack ? kBlack : kBrown;
        }
        row.color = color;
        m_rows.push_back(std::move(row));
    }
}

// A row outside the list counts as not selected.
bool DeployEnsemblePresenter::IsSelected(int row) const
{
    return row >= 0 && row < static_cast<int>(m_selected.size()) && m_selected[static_cast<std::size_t>(row)];
}

void DeployEnsemblePresenter::SetSelected(int row, bool selected)
{
    if (row < 0 || row >= static_cast<int>(m_selected.size()))
        return;
    m_selected[static_cast<std::size_t>(row)] = selected;
    // A change by hand makes the last message out of date and turns a count of zero back into
    // dashes.
    m_message.clear();
    m_zeroAsNumber = false;
}

int DeployEnsemblePresenter::SelectedCount() const
{
    return static_cast<int>(std::count(m_selected.begin(), m_selected.end(), true));
}

// Zero has two looks: "0" right after a rule was applied, and "--" once the user has changed the
// selection by hand.
QString DeployEnsemblePresenter::SelectedCountText() const
{
    const int n = SelectedCount();
    return n == 0 && !m_zeroAsNumber ? Dash() : QString::number(n);
}

// Gives the models' own numbers rather than row positions, because only the numbers still identify
// the models after a sort.
std::vector<long> DeployEnsemblePresenter::SelectedNumbers() const
{
    std::vector<long> numbers;
    for (std::size_t i = 0; i < m_selected.size(); ++i)
        if (m_selected[i])
            numbers.push_back(m_list.Items()[i]->Index());
    return numbers;
}

// Replaces the whole selection; a number that is not in the list is passed over.
void DeployEnsemblePresenter::SelectNumbers(const std::vector<long>& numbers)
{
    m_selected.assign(static_cast<std::size_t>(m_list.Count()), false);
    for (long number : numbers)
        for (std::size_t i = 0; i < m_selected.size(); ++i)
            if (m_list.Items()[i]->Index() == number) {
                m_selected[i] = true;
                break;
            }
}

void DeployEnsemblePresenter::SortList(long property, bool ascending)
{
    // The numbers are taken before the sort, while the flags still match the rows, and turned into
    // flags again for the new order.
    const std::vector<long> numbers = SelectedNumbers();
    m_list.Sort(property, ascending);
    Fill();
    SelectNumbers(numbers);
}

void DeployEnsemblePresenter::SortByColumn(int column)
{
    if (column < 0 || column >= kColumnCount)
        return;
    // One direction flag serves all columns, so each call reverses the order even when another
    // column is chosen. A caller that sets the flag to true beforehand gets an ascending sort.
    m_sortDescending = !m_sortDescending;
    SortList(kSortCodes[column], !m_sortDescending);
}

bool DeployEnsemblePresenter::BoxEnabled() const { return ModelSelectionRules::TakesNumber(m_rule); }

// This is the highest run number in the list, not a count of different runs: numbers 1, 1 and 3
// give 3.
long DeployEnsemblePresenter::HistoryCount() const
{
    long most = 0;
    for (const auto& item : m_list)
        most = std::max(most, item->RunNumber());
    return most;
}

void DeployEnsemblePresenter::ChooseRule(int index)
{
    if (index < 0 || index >= ModelSelectionRules::kRuleCount)
        return;
    m_rule = index;
    // The run's own model count is passed beside the list's count; without a run or its models the
    // list's count stands in for both.
    const long count = m_run && m_run->Models() ? m_run->Models()->Count() : m_list.Count();
    const long box = ModelSelectionRules::BoxCount(index, m_list.Count(), count, HistoryCount());
    // A negative answer means that the rule leaves the box as it is.
    if (box >= 0)
        m_boxText = QString::number(box);
    Store(kKeyRule, QString::number(index));
}

void DeployEnsemblePresenter::SetBoxText(const QString& text)
{
    m_boxText = ModelSelectionRules::RepairCount(text, m_list.Count());
    // Only a number the user can enter is remembered; text in a disabled box leaves the setting
    // alone.
    if (BoxEnabled())
        Store(kKeyModels, m_boxText);
}

void DeployEnsemblePresenter::StepBox(int steps)
{
    const long most = BoxMaximum();
    // A maximum below 1 has to be turned away, because std::clamp needs its lower bound not to
    // exceed the upper one.
    if (!BoxEnabled() || most < 1)
        return;
    const long n = ModelSelectionRules::RepairCount(m_boxText, most).toLong();
    // With 3 in the box and a maximum of 5, four steps up give 7, held at 5; nine steps down give
    // -6, held at 1.
    SetBoxText(QString::number(std::clamp(n + steps, 1L, most)));
}

void DeployEnsemblePresenter::SelectRows(const std::vector<bool>& rows)
{
    m_selected = rows;
    // A shorter selection is padded with unselected rows and a longer one cut, so the flags keep
    // matching the list.
    m_selected.resize(static_cast<std::size_t>(m_list.Count()), false);
}

void DeployEnsemblePresenter::ApplyRule()
{
    using namespace ModelSelectionRules;
    // Cleared before the sort, which would otherwise carry the old selection over to the new
    // order.
    m_selected.assign(static_cast<std::size_t>(m_list.Count()), false);
    if (m_rule == kDefault) {
        SortList(history::sortcode::kTrainingFitness, false);
    } else if (m_rule == kBestOfHistories) {
        // Records the descending order, so that the next column click sorts ascending.
        m_sortDescending = true;
        SortList(history::sortcode::kIndex, false);
    }
    // Collected after the sort, so that entry i belongs to row i, as the flags returned by Select
    // are applied by position.
    std::vector<long> runs;
    for (const auto& item : m_list)
        runs.push_back(item->RunNumber());
    // The box's text is repaired on every change, so n is 1 or more here;
    // Select clamps it once more, so "Random n" always ends.
    const long n = ModelSelectionRules::RepairCount(m_boxText, m_list.Count()).toLong();
    SelectRows(Select(m_rule, m_list.Count(), n, runs, m_random));
    m_message.clear();
    m_zeroAsNumber = true;
}

void DeployEnsemblePresenter::SetEmbedModels(bool embed)
{
    // Embedding cannot be switched off for a time series, which Init forces on.
    if (m_timeSeries)
        return;
    m_embed = embed;
    Store(kKeyEmbed, Check(embed));
    if (!embed) {
        // Labels go off together with embedding, but their setting is not written. Embedding again
        // only enables the label choice if the data has names; the choice itself stays off until
        // it is made anew.
        m_useLabels = false;
        m_labelsEnabled = false;
    } else {
        m_labelsEnabled = m_run && HasLabels(*m_run);
    }
}

void DeployEnsemblePresenter::SetOutputType(int type)
{
    if (!m_outputVisible || type < outputtype::kRaw || type > outputtype::kMostLikelyClass)
        return;
    m_outputType = type;
    Store(kKeyOutput, QString::number(type));
}

bool DeployEnsemblePresenter::Deploy()
{
    m_message.clear();
    if (!m_run)
        return false;
    // An ensemble needs at least two models. With fewer, the message is set and the dialog is not
    // marked as accepted.
    if (SelectedCount() < 2) {
        m_message = QString::fromLatin1(kTooFew);
        return false;
    }
    m_okPressed = true;
    return true;
}

std::vector<std::shared_ptr<IModel>> DeployEnsemblePresenter::GetSelectedModels()
{
    // Setting the flag makes the column sort flip it to ascending, so the models come out by
    // rising number whatever order the user had. The displayed rows stay in that order afterwards.
    m_sortDescending = true;
    SortByColumn(0);
    std::vector<std::shared_ptr<IModel>> models;
    for (std::size_t i = 0; i < m_selected.size(); ++i)
        if (m_selected[i])
            models.push_back(m_list.Items()[i]->ItemModel);
    return models;
}

QString DeployEnsemblePresenter::Context() const
{
    // The first call uses up %1; the second fills %2 to %8 with its seven texts in one pass, so a
    // percent sign inside a text is not taken for a placeholder.
    return QStringLiteral("location=deployensmexcel&ot=%1&em=%2&ul=%3&op=%4&tm=%5&sc=%6&tsm=%7&pr=%8")
        .arg(OutputType())
        .arg(Check(m_embed), Check(UseLabels()), Check(m_open), TotalModelsText(), SelectedCountText(), m_tsMode,
             m_tsPredictions);
}

} // namespace deploy
