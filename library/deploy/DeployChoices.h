#pragma once
#include <QString>

class IRun;

namespace deploy {

// The workbook options the deploy dialogs share, without widgets: which data
// sets, which model output, embedding, labels and opening afterwards, each
// remembered per problem category in the dialog's section of the per-user
// settings, and the time-series strip. The one-model and the ensemble
// presenters build on it and add what differs: their figures or model list,
// how embedding and the output type react, and the help context.
class DeployChoices {
public:
    static constexpr const char* kKeyDataSet0 = "optDataSet(0).Value";
    static constexpr const char* kKeyDataSet1 = "optDataSet(1).Value";
    static constexpr const char* kKeyDataSet2 = "optDataSet(2).Value";
    static constexpr const char* kKeyOpen = "chkOpen.Value";
    static constexpr const char* kKeyLabels = "chkUseLabels.Value";
    static constexpr const char* kKeyEmbed = "chkEmbedModel.Value";

    virtual ~DeployChoices() = default;

    // Choices (each stores its setting as the user makes it).
    void SetDataSet(int choice);
    void SetUseLabels(bool use);
    void SetOpen(bool open);
    // The embedding check box and the output list, as each dialog wants them.
    virtual void ChooseEmbed(bool embed) = 0;
    virtual void SetOutputType(int type) = 0;
    void Cancel() { m_okPressed = false; }

    bool OKPressed() const { return m_okPressed; }
    int DataSetsToDeployResults() const { return m_dataSet; }
    int OutputType() const { return m_outputVisible ? m_outputType : 0; }
    bool OpenExcel() const { return m_open; }
    bool UseLabels() const { return m_useLabels && m_labelsEnabled; }
    bool Embedded() const { return m_embed; }

    const QString& SettingsSection() const { return m_section; }
    bool OutputListVisible() const { return m_outputVisible; }
    bool ValidationChoicesEnabled() const { return m_validationEnabled; }
    virtual bool EmbedVisible() const { return true; }
    // An ensemble's choices: the texts speak of models.
    virtual bool SeveralModels() const { return false; }
    virtual bool EmbedEnabled() const { return true; }
    bool UseLabelsEnabled() const { return m_labelsEnabled; }
    bool TimeSeriesPanelVisible() const { return m_timeSeries; }
    const QString& TimeSeriesMode() const { return m_tsMode; }
    const QString& TimeSeriesPredictions() const { return m_tsPredictions; }
    // The help button's context.
    virtual QString Context() const = 0;

protected:
    static QString Flag(bool b);
    static QString Check(bool b);

    // The section of the run's problem category, OKPressed reset, the
    // time-series strip and whether the validation choices are offered.
    void StartFor(IRun& run, const char* sectionPrefix);
    // The data-set choice as stored (training only without validation).
    void RestoreDataSet();
    // The output list of the class-like categories, as stored under `key`
    // (default "Most Likely Class" for classification, "Probability[1]" for
    // logistic regression); hidden, and 0, for the others.
    void RestoreOutputType(const char* key);
    // Whether the training data set has variable names.
    static bool HasLabels(IRun& run);

    // No setting is written while `m_loading` is set.
    void Store(const char* key, const QString& value) const;
    QString Stored(const char* key, const QString& fallback) const;
    bool StoredCheck(const char* key) const { return Stored(key, QStringLiteral("1")) == QLatin1String("1"); }

    QString m_section;
    long m_category = 0;
    bool m_loading = false;
    bool m_okPressed = false;
    bool m_hasValidation = false;
    int m_dataSet = 2;
    int m_outputType = 0;
    bool m_outputVisible = false;
    bool m_open = true;
    bool m_useLabels = true;
    bool m_labelsEnabled = true;
    bool m_embed = true;
    bool m_validationEnabled = true;
    bool m_timeSeries = false;
    QString m_tsMode;
    QString m_tsPredictions;
};

} // namespace deploy
