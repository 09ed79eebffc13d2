#include "library/deploy/DeployModelPresenter.h"

#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "library/deploy/DeploymentData.h"
#include "library/foundation/RunHelper.h"
#include "library/foundation/StaleStats.h"

namespace deploy {

void DeployModelPresenter::Init(IRun& run)
{
    StartFor(run, kSectionPrefix);
    m_embedEnabled = !m_timeSeries;
    RestoreDataSet();
    RestoreOutputType(kKeyOutput);

    m_open = StoredCheck(kKeyOpen);
    m_useLabels = StoredCheck(kKeyLabels);
    m_embed = StoredCheck(kKeyEmbed);

    auto model = run.Models() ? run.Models()->CurrentModel() : nullptr;
    if (model) {
        m_modelNumber = QString::number(model->Index());
        const double fitness = model->TrainingFitness();
        m_fitness = fitness < 0 ? QStringLiteral("--") : QString::number(fitness, 'f', 2);
        if (foundation::RunHelper::IsRegressionLikeCategory(m_category)) {
            m_thirdCaption = QStringLiteral("R-square");
            m_thirdValue = foundation::RunHelper::FormatStat(model->TrainingRSquare());
        } else {
            m_thirdCaption = QStringLiteral("Accuracy");
            m_thirdValue = foundation::RunHelper::FormatPercentVariant(model->TrainingAccuracy());
        }
        // Figures of data that changed since are not the model's.
        if (foundation::StaleStats::IsStale(&run, *model, foundation::StaleStats::kTraining))
            m_fitness = m_thirdValue = foundation::StaleStats::Text();
    }
    m_hasLabels = HasLabels(run);
    // Labels need the embedded code; without labels in the data the choice
    // is off for this run only (the user's stored choice is kept).
    m_labelsEnabled = m_hasLabels && m_embed;
}

void DeployModelPresenter::SetEmbedModel(bool embed)
{
    if (!m_embedEnabled)
        return;
    m_embed = embed;
    m_labelsEnabled = m_hasLabels && embed;
    Store(kKeyEmbed, Check(embed));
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
