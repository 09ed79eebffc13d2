#pragma once
#include <QString>

class IRun;

namespace deploy {

// The choices of the deploy-model dialog, without widgets: which data sets,
// which model output, embedding, labels, opening afterwards, remembered per
// problem category in the per-user settings; the model's figures.
class DeployModelPresenter {
public:
    static constexpr const char* kSectionPrefix = "DeployModelToExcel_";
    static constexpr const char* kKeyDataSet0 = "optDataSet(0).Value";
    static constexpr const char* kKeyDataSet1 = "optDataSet(1).Value";
    static constexpr const char* kKeyDataSet2 = "optDataSet(2).Value";
    static constexpr const char* kKeyOutput = "ModelOutput.Value";
    static constexpr const char* kKeyOpen = "chkOpen.Value";
    static constexpr const char* kKeyLabels = "chkUseLabels.Value";
    static constexpr const char* kKeyEmbed = "chkEmbedModel.Value";

    void Init(IRun& run);

    // Choices (each stores its setting as the user makes it).
    void SetDataSet(int choice);
    void SetEmbedModel(bool embed);
    void SetUseLabels(bool use);
    void SetOpen(bool open);
    void SetOutputType(int type);
    // Deploy: OKPressed, and the output type and the open choice stored.
    void Accept();
    void Cancel() { m_okPressed = false; }

    bool OKPressed() const { return m_okPressed; }
    int DataSetsToDeployResults() const { return m_dataSet; }
    int OutputType() const { return m_outputVisible ? m_outputType : 0; }
    bool OpenExcel() const { return m_open; }
    bool UseLabels() const { return m_useLabels && m_labelsEnabled; }
    bool EmbedModel() const { return m_embed; }

    const QString& SettingsSection() const { return m_section; }
    bool OutputListVisible() const { return m_outputVisible; }
    bool ValidationChoicesEnabled() const { return m_validationEnabled; }
    bool EmbedEnabled() const { return m_embedEnabled; }
    bool UseLabelsEnabled() const { return m_labelsEnabled; }
    bool TimeSeriesPanelVisible() const { return m_timeSeries; }
    const QString& TimeSeriesMode() const { return m_tsMode; }
    const QString& TimeSeriesPredictions() const { return m_tsPredictions; }
    const QString& ModelNumber() const { return m_modelNumber; }
    const QString& Fitness() const { return m_fitness; }
    const QString& ThirdCaption() const { return m_thirdCaption; }
    const QString& ThirdValue() const { return m_thirdValue; }
    // The help button's context.
    QString Context() const;

private:
    void Store(const char* key, const QString& value) const;
    QString Stored(const char* key, const QString& fallback) const;

    QString m_section;
    bool m_okPressed = false;
    int m_dataSet = 2;
    int m_outputType = 0;
    bool m_outputVisible = false;
    bool m_open = true;
    bool m_useLabels = true;
    bool m_hasLabels = true;
    bool m_labelsEnabled = true;
    bool m_embed = true;
    bool m_embedEnabled = true;
    bool m_validationEnabled = true;
    bool m_timeSeries = false;
    QString m_tsMode;
    QString m_tsPredictions;
    QString m_modelNumber;
    QString m_fitness;
    QString m_thirdCaption;
    QString m_thirdValue;
};

} // namespace deploy
