/*
 * Keeps the deploy options that do not depend on one dialog and ties them to the per-user
 * settings. StartFor has to run before the restoring methods, because it sets the settings
 * section, the category and the validation flag they read. The setters check a choice against
 * those flags, then update the member and write the setting together.
 */
#include "library/deploy/DeployChoices.h"

#include "interfaces/IDataSet.h"
#include "interfaces/IRun.h"
#include "interfaces/ProblemCategory.h"
#include "library/deploy/DeploymentData.h"
#include "library/foundation/RegistryLib.h"
#include "library/foundation/RunHelper.h"
#include "library/foundation/TimeSeriesHelpers.h"
#include "platform/core/runfile/keys/General.h"
#include "platform/core/runfile/keys/Status.h"

namespace deploy {

QString DeployChoices::Flag(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }

QString DeployChoices::Check(bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); }

void DeployChoices::Store(const char* key, const QString& value) const
{
    // Restoring code can set the flag to change members without overwriting what the user chose
    // earlier.
    if (!m_loading)
        foundation::RegistryLib::SaveSettingValue(m_section, QString::fromLatin1(key), value);
}

QString DeployChoices::Stored(const char* key, const QString& fallback) const
{
    return foundation::RegistryLib::GetSettingValue(m_section, QString::fromLatin1(key), fallback);
}

bool DeployChoices::HasLabels(IRun& run)
{
    auto training = run.GetDataset(1);
    return training && training->HasLabels();
}

// The category number is appended to the prefix, so each problem category remembers its own
// choices.
void DeployChoices::StartFor(IRun& run, const char* sectionPrefix)
{
    m_category = run.ProblemCategory();
    m_section = QString::fromLatin1(sectionPrefix) + QString::number(m_category);
    m_okPressed = false;
    m_timeSeries = m_category == categories::kTimeSeries;
    if (m_timeSeries) {
        const bool testing = foundation::TimeSeriesHelpers::IsTimeSeriesTesting(&run);
        m_tsMode = testing ? QStringLiteral("Testing") : QStringLiteral("Prediction");
        m_tsPredictions = foundation::RunHelper::GetParam(
                              testing ? runfile::keys::kTsTestSamples : runfile::keys::kTspTrainPredictions, &run, 0)
                              .toString();
    }
    // A time series in testing mode is tested on the values it holds back.
    m_hasValidation = (run.GetDataset(2) != nullptr && run.HasTestingSet())
                      || (m_timeSeries && foundation::TimeSeriesHelpers::IsTimeSeriesTesting(&run));
    // A time series in testing mode has validation figures to show but no choice to offer, so the
    // two flags differ there.
    m_validationEnabled = m_hasValidation && !m_timeSeries;
}

// Three flags hold one choice, and the first that is "True" wins, starting with both. With nothing
// stored the first test falls back to "True" and gives both; after choosing validation the flags
// read False, True, False from the first test on, ending at validation. Three times "False" also
// gives both.
void DeployChoices::RestoreDataSet()
{
    if (!m_validationEnabled) {
        m_dataSet = datasets::kTraining;
    } else if (Stored(kKeyDataSet2, Flag(true)) == Flag(true)) {
        m_dataSet = datasets::kBoth;
    } else if (Stored(kKeyDataSet1, Flag(false)) == Flag(true)) {
        m_dataSet = datasets::kValidation;
    } else if (Stored(kKeyDataSet0, Flag(false)) == Flag(true)) {
        m_dataSet = datasets::kTraining;
    } else {
        m_dataSet = datasets::kBoth;
    }
}

void DeployChoices::RestoreOutputType(const char* key)
{
    m_outputVisible = m_category == categories::kClassification || m_category == categories::kLogisticRegression;
    m_outputType = 0;
    if (!m_outputVisible)
        return;
    // The fallback also replaces text that is no number or a number out of range: a stored "7"
    // becomes 2 for classification and 1 for logistic regression.
    const QString fallback = m_category == categories::kClassification ? QStringLiteral("2") : QStringLiteral("1");
    bool ok = false;
    const int stored = Stored(key, fallback).toInt(&ok);
    m_outputType =
        ok && stored >= outputtype::kRaw && stored <= outputtype::kMostLikelyClass ? stored : fallback.toInt();
}

void DeployChoices::SetDataSet(int choice)
{
    // Without validation choices only training is accepted, and the stored choice for other runs
    // stays untouched.
    if (!m_validationEnabled && choice != datasets::kTraining)
        return;
    if (choice < datasets::kTraining || choice > datasets::kBoth)
        return;
    m_dataSet = choice;
    // All three flags are written each time, so no earlier "True" can outlive the new choice.
    Store(kKeyDataSet0, Flag(choice == datasets::kTraining));
    Store(kKeyDataSet1, Flag(choice == datasets::kValidation));
    Store(kKeyDataSet2, Flag(choice == datasets::kBoth));
}

void DeployChoices::SetUseLabels(bool use)
{
    // While labels are disabled the stored preference is kept as it was.
    if (!m_labelsEnabled)
        return;
    m_useLabels = use;
    Store(kKeyLabels, Check(use));
}

void DeployChoices::SetOpen(bool open)
{
    m_open = open;
    Store(kKeyOpen, Check(open));
}

} // namespace deploy
