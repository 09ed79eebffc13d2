#include "library/deploy/DeployModelPresenter.h"

#include "interfaces/IDataSet.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "interfaces/ProblemCategory.h"
#include "library/deploy/DeploymentData.h"
#include "library/foundation/RegistryLib.h"
#include "library/foundation/RunHelper.h"
#include "library/foundation/TimeSeriesHelpers.h"
#include "platform/core/runfile/RunParameterKeys.h"

namespace deploy {

namespace {
QString Flag(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }
QString Check(bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); }
} // namespace

void DeployModelPresenter::Store(const char* key, const QString& value) const
{
    foundation::RegistryLib::SaveSettingValue(m_section, QString::fromLatin1(key), value);
}

QString DeployModelPresenter::Stored(const char* key, const QString& fallback) const
{
    return foundation::RegistryLib::GetSettingValue(m_section, QString::fromLatin1(key), fallback);
}

void DeployModelPresenter::Init(IRun& run)
{
    const long category = run.ProblemCategory();
    m_section = QString::fromLatin1(kSectionPrefix) + QString::number(category);
    m_okPressed = false;

    m_timeSeries = category == categories::kTimeSeries;
    m_embedEnabled = !m_timeSeries;
    if (m_timeSeries) {
        const bool testing = foundation::TimeSeriesHelpers::IsTimeSeriesTesting(&run);
        m_tsMode = testing ? QStringLiteral("Testing") : QStringLiteral("Prediction");
        m_tsPredictions = foundation::RunHelper::GetParam(
                              testing ? runfile::keys::kTsTestSamples : runfile::keys::kTspTrainPredictions, &run, 0)
                              .toString();
    }

    const bool hasValidation = run.GetDataset(2) != nullptr && run.HasTestingSet();
    m_validationEnabled = hasValidation && !m_timeSeries;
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

    m_outputVisible = category == categories::kClassification || category == categories::kLogisticRegression;
    if (m_outputVisible) {
        const QString fallback = category == categories::kClassification ? QStringLiteral("2") : QStringLiteral("1");
        bool ok = false;
        const int stored = Stored(kKeyOutput, fallback).toInt(&ok);
        m_outputType =
            ok && stored >= outputtype::kRaw && stored <= outputtype::kMostLikelyClass ? stored : fallback.toInt();
    } else {
        m_outputType = 0;
    }

    m_open = Stored(kKeyOpen, QStringLiteral("1")) == QLatin1String("1");
    m_useLabels = Stored(kKeyLabels, QStringLiteral("1")) == QLatin1String("1");
    m_embed = Stored(kKeyEmbed, QStringLiteral("1")) == QLatin1String("1");

    auto model = run.Models() ? run.Models()->CurrentModel() : nullptr;
    if (model) {
        m_modelNumber = QString::number(model->Index());
        const double fitness = model->TrainingFitness();
        m_fitness = fitness < 0 ? QStringLiteral("--") : QString::number(fitness, 'f', 2);
        if (foundation::RunHelper::IsRegressionLikeCategory(category)) {
            m_thirdCaption = QStringLiteral("R-square");
            m_thirdValue = foundation::RunHelper::FormatStat(model->TrainingRSquare());
        } else {
            m_thirdCaption = QStringLiteral("Accuracy");
            m_thirdValue = foundation::RunHelper::FormatPercentVariant(model->TrainingAccuracy());
        }
    }
    auto training = run.GetDataset(1);
    m_hasLabels = training && training->HasLabels();
    // Labels need the embedded code; without labels in the data the choice
    // is off for this run only (the user's stored choice is kept).
    m_labelsEnabled = m_hasLabels && m_embed;
}

void DeployModelPresenter::SetDataSet(int choice)
{
    if (!m_validationEnabled && choice != datasets::kTraining)
        return;
    m_dataSet = choice;
    Store(kKeyDataSet0, Flag(choice == datasets::kTraining));
    Store(kKeyDataSet1, Flag(choice == datasets::kValidation));
    Store(kKeyDataSet2, Flag(choice == datasets::kBoth));
}

void DeployModelPresenter::SetEmbedModel(bool embed)
{
    if (!m_embedEnabled)
        return;
    m_embed = embed;
    m_labelsEnabled = m_hasLabels && embed;
    Store(kKeyEmbed, Check(embed));
}

void DeployModelPresenter::SetUseLabels(bool use)
{
    if (!m_labelsEnabled)
        return;
    m_useLabels = use;
    Store(kKeyLabels, Check(use));
}

void DeployModelPresenter::SetOpen(bool open)
{
    m_open = open;
    Store(kKeyOpen, Check(open));
}

void DeployModelPresenter::SetOutputType(int type)
{
    if (type >= outputtype::kRaw && type <= outputtype::kMostLikelyClass)
        m_outputType = type;
}

void DeployModelPresenter::Accept()
{
    m_okPressed = true;
    if (m_outputVisible)
        Store(kKeyOutput, QString::number(m_outputType));
    Store(kKeyOpen, Check(m_open));
}

QString DeployModelPresenter::Context() const
{
    return QStringLiteral("location=deploymdexcel&ot=%1&em=%2&ul=%3&op=%4&mn=%5&fit=%6&rs=%7&tsm=%8&pr=%9")
        .arg(OutputType())
        .arg(Check(m_embed), Check(UseLabels()), Check(m_open), m_modelNumber, m_fitness, m_thirdValue, m_tsMode,
             m_tsPredictions);
}

} // namespace deploy
