/*
 * Splits a run's records between a training and a validation set and keeps the dialog state for
 * it. The training count m_value, out of m_max records, is what the slider, typed texts, defaults
 * and percentage switch all work on; the box texts and their counterparts in the other unit are
 * derived from it. Settings clicked on the way go through Choose, which writes them to the run and
 * remembers what was there before. Ok puts the found settings back, saves the run, has the data
 * library split the working file, then reapplies the choices, reads the data again and adjusts the
 * sampling settings to the new sizes.
 */
#include "library/dataprep/PartitionPresenter.h"

#include "interfaces/IDataSet.h"
#include "interfaces/IRun.h"
#include "interfaces/IRunParameters.h"
#include "interfaces/IRunPersist.h"
#include "interfaces/MrvnError.h"
#include "interfaces/ProblemCategory.h"
#include "interfaces/RunParameter.h"
#include "library/foundation/InterfaceHelpers.h"
#include "library/foundation/WaitHelpers.h"
#include "library/foundation/MathHelper.h"
#include "library/foundation/ParamsSharedLib.h"
#include "library/foundation/RunHelper.h"
#include "platform/automation/NumberText.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/core/runfile/keys/Fitness.h"
#include "platform/datalib/Partition.h"

#include <algorithm>
#include <string_view>

namespace dataprep {
namespace {

using automation::NumberText;
using foundation::RunHelper;
namespace keys = runfile::keys;

long ParamLong(const char* key, IRun* run, long fallback)
{
    return RunHelper::GetParamWhole(QLatin1String(key), run, fallback);
}

void SetLong(const char* key, long value, IRun* run)
{
    // QVariant has no constructor taking a long, so fromValue is needed to store the value as that
    // type.
    RunHelper::SetParam(QLatin1String(key), QVariant::fromValue(value), run);
}

void AddUpdateLong(const char* key, long value, IRun* run)
{
    foundation::ParamsSharedLib::AddUpdateParam(QLatin1String(key), QVariant::fromValue(value), kParamLong,
                                                run->Parameters());
}

QString Count(long n) { return QString::number(n); }

QString Number(double value) { return NumberText::FormatUser(value); }

// Halves go to the even neighbour: 50.5 becomes 50 and 51.5 becomes 52.
long RoundToLong(double value) { return static_cast<long>(NumberText::RoundHalfEven(value)); }

} // namespace

// Throws when there is no run or no training data, so the other methods can use m_run unchecked. A
// missing validation set is allowed and counts as zero records.
PartitionPresenter::PartitionPresenter(IRun* run) : m_run(run)
{
    if (!m_run)
        throw MrvnError(91, "PartitionPresenter", "Object variable or With block variable not set");
    const auto training = m_run->GetDataset(IRun::kTraining);
    if (!training)
        throw MrvnError(91, "PartitionPresenter", "The run has no training data.");
    const auto validation = m_run->HasTestingSet() ? m_run->GetDataset(IRun::kValidation) : nullptr;

    const long method = ParamLong(keys::kPartitionType, m_run, Partitions);
    // A stored type that is none of the three leaves m_method and m_sizeEnabled at their initial
    // values.
    if (method == Partitions || method == RandomShuffle || method == OddsEvens) {
        m_method = method;
        m_sizeEnabled = method != OddsEvens;
    }
    m_max = training->Rows() + (validation ? validation->Rows() : 0);
    m_training = Count(training->Rows());
    m_validation = Count(validation ? validation->Rows() : 0);
    m_value = training->Rows();
    m_variables = training->TerminalCount();
    CalculatePercentages();

    const long category = m_run->ProblemCategory();
    m_showsClasses = !RunHelper::IsRegressionLikeCategory(category);
    if (m_showsClasses) {
        // At least 1, so that a run without records doesn't divide by zero below.
        const long total = std::max(1L, m_max);
        long* counts[] = {&m_negative, &m_positive};
        QString* texts[] = {&m_negativeText, &m_positiveText};
        // Class 0 is the negative one and class 1 the positive one, each counted over both data
        // sets: 20 in training and 10 in validation, of 120 records, is 25 percent with 30 in
        // brackets.
        for (int c = 0; c < 2; ++c) {
            long n = training->GetTargetClassCount(c);
            if (validation)
                n += validation->GetTargetClassCount(c);
            *counts[c] = n;
            *texts[c] =
                RunHelper::FormatPercent(n * 100.0 / total) + QStringLiteral(" (") + Count(n) + QStringLiteral(")");
        }
    }
    m_defaultEnabled = category != categories::kLogicSynthesis;
    // Done last because SetPercentages takes its text from m_trainingAlternate, which
    // CalculatePercentages filled above, and parses it against m_max.
    if (ParamLong(keys::kPartitionShowPercentage, m_run, 0) == 1)
        SetPercentages(true);
}

// Text that doesn't parse gives 0; a caller that must tell it from a typed 0 passes ok.
double PartitionPresenter::BoxValue(const QString& text, bool* ok) const
{
    double value = 0.0;
    const bool parsed = NumberText::ParseUser(text, value);
    if (ok)
        *ok = parsed;
    return parsed ? value : 0.0;
}

// Fills the alternate texts, which show the split in the unit the boxes are not using: counts
// while the boxes hold percentages, percentages otherwise. SetPercentages and Ok read them back,
// so this must run after each change of m_value, m_max or m_percentages.
void PartitionPresenter::CalculatePercentages()
{
    if (m_percentages) {
        m_trainingAlternate = Count(m_value);
        m_validationAlternate = Count(m_max - m_value);
    } else if (m_max > 0) {
        m_trainingAlternate = RunHelper::FormatPercent(m_value * 100.0 / m_max);
        m_validationAlternate = RunHelper::FormatPercent((m_max - m_value) * 100.0 / m_max);
    } else {
        m_trainingAlternate.clear();
        m_validationAlternate.clear();
    }
}

// Rewrites both boxes from m_value, the opposite direction to KeyUp. With 200 of 300 records the
// percentage boxes get 66.67 and 33.33; the second is taken from the rounded first so that the two
// add up to 100.
void PartitionPresenter::AfterSlider()
{
    if (m_percentages) {
        const double p = m_max > 0 ? NumberText::RoundHalfEven(m_value * 100.0 / m_max, 2) : 0.0;
        m_training = Number(p);
        m_validation = Number(NumberText::RoundHalfEven(100.0 - p, 2));
    } else {
        m_training = Count(m_value);
        m_validation = Count(m_max - m_value);
    }
    CalculatePercentages();
}

void PartitionPresenter::SetSliderValue(long value)
{
    m_value = std::clamp(value, 0L, m_max);
    AfterSlider();
}

void PartitionPresenter::SetMethod(long method)
{
    if (method != Partitions && method != RandomShuffle && method != OddsEvens)
        return;
    m_method = method;
    Choose(keys::kPartitionType, method, true);
    if (method == OddsEvens) {
        // Odds and evens fix the size at half the records, so the slider is moved there and
        // locked: 101 records give 50 for training, 103 give 52.
        m_value = RoundToLong(m_max / 2.0);
        AfterSlider();
        m_sizeEnabled = false;
    } else {
        m_sizeEnabled = true;
    }
}

// Switches the unit by making the alternate training text the typed one and letting KeyUp work out
// the rest. With 50 of 200 records, 25 percent moves into the box, and KeyUp gets 50 records and
// 75 for validation.
void PartitionPresenter::SetPercentages(bool on)
{
    if (on == m_percentages)
        return;
    // Set before KeyUp, which reads the text in the new unit. The alternate text is still the one
    // worked out under the old unit, because only KeyUp's last step refreshes it.
    m_percentages = on;
    QString moved = m_trainingAlternate;
    moved.remove(QLatin1Char('%'));
    m_training = moved.trimmed();
    KeyUp(1);
    Choose(keys::kPartitionShowPercentage, on ? 1 : 0, true);
}

void PartitionPresenter::TypeText(int box, const QString& text)
{
    (box == 2 ? m_validation : m_training) = text;
    KeyUp(box);
}

// Takes the typed box (2 is validation, any other number training) as the input and derives
// m_value, the opposite box and the alternate texts from it.
void PartitionPresenter::KeyUp(int box)
{
    // A reference, so when bad text is replaced by 0 below, p is read from the replacement. The
    // opposite box's 0 is then overwritten with the remainder.
    QString& typed = box == 2 ? m_validation : m_training;
    bool ok = false;
    BoxValue(typed, &ok);
    if (typed.trimmed().isEmpty() || !ok) {
        m_training = QStringLiteral("0");
        m_validation = QStringLiteral("0");
    }
    const double p = BoxValue(typed);
    const double max = static_cast<double>(m_max);
    if (m_percentages) {
        if (box == 1) {
            // 70 percent of 150 records gives 105 for training.
            m_value = std::clamp(RoundToLong(p * max / 100.0), 0L, m_max);
            m_validation = Number(100.0 - p);
        } else {
            // Validation is subtracted before rounding, so the training count is what gets
            // rounded: 30 percent of 150 leaves 105.
            m_value = std::clamp(RoundToLong(max - p * max / 100.0), 0L, m_max);
            m_training = Number(100.0 - p);
        }
    } else {
        if (box == 1) {
            m_value = std::clamp(RoundToLong(p), 0L, m_max);
            m_validation = Count(m_max - RoundToLong(p));
        } else {
            m_value = std::clamp(RoundToLong(max - p), 0L, m_max);
            m_training = Count(m_value);
        }
    }
    CalculatePercentages();
}

// Raises a too small training size to two records, then lets KeyUp update the rest. As a
// percentage, two records of 150 are 200 / 150, shown as 1.33, which KeyUp turns back into 2.
void PartitionPresenter::EnterTraining()
{
    const double value = BoxValue(m_training);
    if (m_percentages) {
        if (value == 0.0 && m_max > 0)
            m_training = Number(NumberText::RoundHalfEven(200.0 / m_max, 2));
    } else if (value < 2) {
        m_training = QStringLiteral("2");
    }
    KeyUp(1);
}

// Takes the suggested size from the data library: regression-like runs are judged by records and
// variables, the others also by the size of their smaller class. The library also answers through
// flag and size whether to train in mini batches and how large they are.
void PartitionPresenter::Default()
{
    long flag = 0, size = 0, suggested = 0;
    if (RunHelper::IsRegressionLikeCategory(m_run->ProblemCategory()))
        suggested = datalib::CalculateDefaultPartitionSizeFF(m_max, m_variables, flag, size);
    else
        suggested =
            datalib::CalculateDefaultPartitionSizeCL(m_max, m_variables, std::min(m_positive, m_negative), flag, size);
    m_value = std::clamp(suggested, 0L, m_max);
    // Random shuffle leaves m_value alone, so the suggestion set above survives; the boxes are
    // only rewritten by AfterSlider at the end.
    SetMethod(RandomShuffle);
    m_useMiniBatch = flag == 1;
    m_batchSize = size;
    if (m_useMiniBatch) {
        Choose(keys::kTrainRowSelection, 3, false);
        Choose(keys::kMiniBatchMode, 1, false);
        Choose(keys::kTrainSamples, m_batchSize, false);
    } else {
        Choose(keys::kMiniBatchMode, 0, false);
    }
    AfterSlider();
    m_sizeEnabled = true;
}

// Returns to the sizes the run's data had originally, which also resets m_max. Without two
// original data sets, all records go to training.
void PartitionPresenter::Original()
{
    const bool wasPercentages = m_percentages;
    // The counts below are written straight into the boxes, so the boxes must be in counts
    // meanwhile.
    SetPercentages(false);
    const long training = m_run->OriginalTrainingRecords();
    if (m_run->OriginalDataSetCount() == 2) {
        const long validation = m_run->OriginalTestingRecords();
        m_training = Count(training);
        m_validation = Count(validation);
        m_max = training + validation;
        m_value = training;
    } else {
        m_training = Count(training);
        m_validation = QStringLiteral("0");
        m_max = training;
        m_value = m_max;
    }
    SetMethod(Partitions);
    // Must come before percentages are switched back on, since that takes the alternate text and
    // would otherwise use one worked out with the old m_max.
    CalculatePercentages();
    if (wasPercentages)
        SetPercentages(true);
    m_sizeEnabled = true;
}

QString PartitionPresenter::ConstantResponseMessage(long problemCategory)
{
    const QString breaks = QStringLiteral("\r\n\r\n");
    if (RunHelper::IsRegressionLikeCategory(problemCategory))
        return QStringLiteral("Unable to proceed: The Response Variable is a constant in the Training data.") + breaks
               + QStringLiteral("Please make sure to include at least two different values in the dataset.");
    return QStringLiteral("Unable to proceed: The Response Variable has only 1 kind of class in the Training dataset.")
           + breaks + QStringLiteral("Please make sure to include both classes in the dataset.");
}

// Returns false with an empty message when the training box holds no number, and with a text for
// the other refusals. The choices are kept on failure, so a later OK can still apply them.
bool PartitionPresenter::Ok(QString& message)
{
    message.clear();
    bool ok = false;
    BoxValue(m_training, &ok);
    if (!ok)
        return false;
    // Read before the found settings are restored and before the new sizes overwrite these keys;
    // AdjustSampling needs the earlier sample counts.
    const long oldTraining = Setting(keys::kTrainSamples, 0);
    const long oldValidation = Setting(keys::kTestSamples, 0);

    // The training size is bounded to [2, records]: a larger count would ask
    // for a negative validation set.
    long training = m_percentages ? RoundToLong(BoxValue(m_trainingAlternate)) : RoundToLong(BoxValue(m_training));
    // The lower bound follows m_max down for fewer than two records, as std::clamp requires it not
    // to exceed the upper one.
    training = std::clamp(training, std::min(2L, m_max), m_max);
    const long validation = m_max - training;
    if (!m_percentages)
        m_training = Count(training);

    // The data library works on the working file: what the run holds in
    // memory goes there first, so that reading the file back loses nothing.
    // The settings go as the dialog found them: a split that is stopped or
    // fails then leaves the file's settings as they were, and the dialog's
    // choices come back with a split that is done.
    RestoreFoundSettings();
    auto* persist = dynamic_cast<IRunPersist*>(m_run);
    // The run is locked for the command: the write reads the models' outputs
    // itself, on its thread, rather than have the window's thread copy them.
    if (!foundation::WaitHelpers::SaveLockedRunOffWindow(persist, m_run->Path(), 0)) {
        message = QStringLiteral("The run could not be saved to its working file; nothing was changed.");
        return false;
    }
    // The split changes the data tables only: the models' outputs just
    // saved stay in the file for the saves after it.
    persist->BeginDataTablesChange();
    const std::string path = m_run->Path().toStdString();
    const long method = m_method == OddsEvens ? datalib::kOddsEvens : m_method;
    const Work work = [&](const std::function<void(double)>& progress, const std::function<bool()>& goOn) {
        return datalib::PartitionDataSets(path, training, validation, method, 0, progress, goOn);
    };
    // The work captures this call's locals by reference, so a runner must finish it before
    // returning. Without a runner it runs here with no progress or stop callbacks.
    const long result = m_runner ? m_runner(work) : work({}, {});
    // Stopped or failed: the run keeps the settings the dialog found.
    // Refused for a constant response, the dialog stays open and the choices
    // clicked stay stored, as they do when the dialog is then cancelled.
    if (result == datalib::kConstantResponse) {
        ApplyChoices();
        message = ConstantResponseMessage(m_run->ProblemCategory());
        return false;
    }
    if (result != datalib::kSuccess) {
        message = QString::fromUtf8(datalib::ResultText(result));
        return false;
    }
    // The split is done: the dialog's choices are the run's now.
    ApplyChoices();
    // Both data sets are read again, the reading off the window's thread; a
    // partition without validation records drops the validation set.
    if (m_reader)
        m_reader(m_run);
    else
        foundation::WaitHelpers::ReloadDataSetsOffWindow(m_run);
    if (validation == 0)
        m_run->RemoveDataSet(IRun::kValidation);
    // The library wrote the new sizes into the file; the run holds them too.
    SetLong(keys::kTrainSamples, m_run->GetDataset(IRun::kTraining)->Rows(), m_run);
    SetLong(keys::kTestSamples, m_run->HasTestingSet() ? m_run->GetDataset(IRun::kValidation)->Rows() : 0, m_run);
    m_run->SaveDataSets();

    // Comes after the new sizes are stored, because AdjustSampling reads the record count from the
    // same key that it then overwrites with the sample count.
    AdjustSampling(IRun::kTraining, oldTraining);
    if (m_run->HasTestingSet())
        AdjustSampling(IRun::kValidation, oldValidation);
    SetLong(keys::kUseTestSet, validation != 0 ? 1 : 0, m_run);
    m_normalized = ParamLong(keys::kNormalizationType, m_run, 0) != 0;
    return true;
}

// Works out how many of a set's n records to sample, given the selection code and the earlier
// sample count. It may change selection: codes 1 and 6 fall back to 0, all records, once the
// earlier count no longer lies below n. An earlier count of 500 with code 3 stays 500 for 10000
// records but becomes 300 for 300.
long PartitionPresenter::AdjustedSamples(long& selection, long n, long before, long minority)
{
    using foundation::MathHelper;
    switch (selection) {
    case 0: return n;
    case 1:
    case 6:
        if (before < n)
            return before;
        selection = 0;
        return n;
    case 2:
    case 3:
    case 4: return before <= n ? before : n;
    // Never more than twice the smaller class.
    case 5: return std::min(before, 2 * minority);
    case 7:
        if (n == 1)
            return 1;
        // The larger half: 7 records give 4, while code 8 gives the remaining 3.
        return n % 2 == 0 ? n / 2 : static_cast<long>(MathHelper::Ceiling(static_cast<float>(n) / 2.0f));
    case 8:
        // Without this a single record would give 0 samples.
        if (n == 1)
            return 1;
        return n % 2 == 0 ? n / 2 : static_cast<long>(MathHelper::Ceiling(static_cast<float>(n) / 2.0f)) - 1;
    case 9:
    case 10: return static_cast<long>(MathHelper::Floor(static_cast<float>(n) / 2.0f));
    default: return -1;
    }
}

void PartitionPresenter::AdjustSampling(int set, long before)
{
    const char* selectionKey = set == IRun::kTraining ? keys::kTrainRowSelection : keys::kTestRowSelection;
    const char* samplesKey = set == IRun::kTraining ? keys::kTrainSamples : keys::kTestSamples;
    long selection = ParamLong(selectionKey, m_run, 0);
    const long n = ParamLong(samplesKey, m_run, 0);
    // Unknown codes leave the stored settings untouched, which also keeps the -1 of
    // AdjustedSamples from being stored.
    if (selection < 0 || selection > 10)
        return;
    const auto data = m_run->GetDataset(set);
    const long minority = data ? data->GetTargetMinorityClassCount() : 0;
    const long original = selection;
    const long samples = AdjustedSamples(selection, n, before, minority);
    SetLong(samplesKey, samples, m_run);
    if (selection != original)
        SetLong(selectionKey, selection, m_run);
}

// Writes a setting to the run at once and records it, one entry per key, for RestoreFoundSettings
// and ApplyChoices.
void PartitionPresenter::Choose(const char* key, long value, bool add)
{
    auto it = std::find_if(m_choices.begin(), m_choices.end(),
                           [&](const Choice& c) { return std::string_view(c.Key) == key; });
    if (it == m_choices.end()) {
        Choice c{key, value, add, std::nullopt};
        // The found value is taken only at the first choice of a key and before the write below;
        // later choices would find the dialog's own value.
        IRunParameters* parameters = m_run->Parameters();
        if (parameters && parameters->Exists(QLatin1String(key)))
            c.Found = parameters->ItemByKey(QLatin1String(key));
        m_choices.push_back(std::move(c));
    } else {
        it->Value = value;
        // Once a key was chosen with add, it stays so when the choices are reapplied.
        it->Add = it->Add || add;
    }
    if (add)
        AddUpdateLong(key, value, m_run);
    else
        SetLong(key, value, m_run);
}

// Undoes the choices in the run, removing keys that weren't there before, but keeps the list so
// that ApplyChoices can write them again.
void PartitionPresenter::RestoreFoundSettings()
{
    IRunParameters* parameters = m_run->Parameters();
    if (!parameters)
        return;
    for (const auto& c : m_choices) {
        const QString key = QLatin1String(c.Key);
        if (c.Found)
            parameters->Update(key, c.Found->Type, c.Found->Value);
        else if (parameters->Exists(key))
            parameters->Remove(key);
    }
}

// Prefers the dialog's choice to the run's value, since after a failed OK the run holds the found
// settings again. A choice made without add counts only while the run has the key.
long PartitionPresenter::Setting(const char* key, long fallback) const
{
    for (const auto& c : m_choices)
        if (std::string_view(c.Key) == key && (c.Add || RunHelper::HasParam(QLatin1String(key), m_run)))
            return c.Value;
    return ParamLong(key, m_run, fallback);
}

void PartitionPresenter::ApplyChoices()
{
    for (const auto& c : m_choices) {
        if (c.Add)
            AddUpdateLong(c.Key, c.Value, m_run);
        else
            SetLong(c.Key, c.Value, m_run);
    }
}

QString PartitionPresenter::HelpContext() const
{
    return QStringLiteral("location=partition&var=") + Count(m_variables) + QStringLiteral("&rec=") + Count(m_max)
           + QStringLiteral("&pr=") + m_positiveText + QStringLiteral("&nr=") + m_negativeText + QStringLiteral("&pm=")
           + Count(m_method) + QStringLiteral("&tr=") + m_training + QStringLiteral("&val=") + m_validation
           + QStringLiteral("&prc=") + (m_percentages ? QStringLiteral("1") : QStringLiteral("0"))
           + QStringLiteral("&cat=") + Count(m_run->ProblemCategory());
}

} // namespace dataprep
