#pragma once
#include "library/deploy/DeployChoices.h"

#include <QString>

class IRun;

namespace deploy {

// The choices of the deploy-model dialog, without widgets: which data sets,
// which model output, embedding, labels, opening afterwards, remembered per
// problem category in the per-user settings; the model's figures.
class DeployModelPresenter : public DeployChoices {
public:
    static constexpr const char* kSectionPrefix = "DeployModelToExcel_";
    static constexpr const char* kKeyOutput = "ModelOutput.Value";

    void Init(IRun& run);

    // Embed Model (time series: always embedded) and the output type (stored
    // on Deploy).
    void SetEmbedModel(bool embed);
    void ChooseEmbed(bool embed) override { SetEmbedModel(embed); }
    void SetOutputType(int type) override;
    // Deploy: OKPressed, and the output type and the open choice stored.
    void Accept();

    bool EmbedModel() const { return m_embed; }
    bool EmbedEnabled() const override { return m_embedEnabled; }
    const QString& ModelNumber() const { return m_modelNumber; }
    const QString& Fitness() const { return m_fitness; }
    const QString& ThirdCaption() const { return m_thirdCaption; }
    const QString& ThirdValue() const { return m_thirdValue; }
    QString Context() const override;

private:
    bool m_hasLabels = true;
    bool m_embedEnabled = true;
    QString m_modelNumber;
    QString m_fitness;
    QString m_thirdCaption;
    QString m_thirdValue;
};

} // namespace deploy
