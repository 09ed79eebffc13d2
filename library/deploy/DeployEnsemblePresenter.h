#pragma once
#include "library/history/HistoryList.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <random>
#include <vector>

class IModel;
class IRun;

namespace deploy {

// The choices of the ensemble dialog, without widgets: the run's models as
// rows (display order, sorting, selection), the selection rules with their
// number box, the data sets, the model output, embedding, labels, opening
// afterwards; remembered per problem category in the per-user settings.
// Opening the dialog only reads the models: their statistics are shown as
// stored, never written.
class DeployEnsemblePresenter {
public:
    static constexpr const char* kSectionPrefix = "DeployEnsembleToExcel_";
    static constexpr const char* kKeyModels = "txtModels.Text";
    static constexpr const char* kKeyRule = "cmbSelections.ListIndex";
    static constexpr const char* kKeyEmbed = "chkEmbedModel.Value";
    static constexpr const char* kKeyLabels = "chkUseLabels.Value";
    static constexpr const char* kKeyDataSet0 = "optDataSet(0).Value";
    static constexpr const char* kKeyDataSet1 = "optDataSet(1).Value";
    static constexpr const char* kKeyDataSet2 = "optDataSet(2).Value";
    static constexpr const char* kKeyOutput = "EnsembleModelOutput.Value";
    static constexpr const char* kKeyOpen = "chkOpen.Value";
    static constexpr const char* kTooFew = "Please select at least 2 models for deployment.";
    static constexpr int kColumnCount = 8;

    // One row of the model list, as text.
    struct Row {
        QStringList cells;  // kColumnCount texts
        unsigned color = 0; // 0xRRGGBB
    };

    bool Init(IRun& run);

    // The list.
    QStringList Captions() const { return m_captions; }
    const std::vector<Row>& Rows() const { return m_rows; }
    bool IsSelected(int row) const;
    void SetSelected(int row, bool selected); // by hand (clears the message)
    int SelectedCount() const;
    // A header click: sorts by the column, descending and ascending in
    // turn; the selected models stay selected.
    void SortByColumn(int column);

    // The selection rules.
    int Rule() const { return m_rule; }
    void ChooseRule(int index);
    const QString& BoxText() const { return m_boxText; }
    void SetBoxText(const QString& text);
    bool BoxEnabled() const;
    // The up-down arrows beside the box: enabled with the box; a step moves
    // n by one within 1 to the number of models (BoxMaximum) and is stored
    // as a typed number is.
    long BoxMaximum() const { return m_list.Count(); }
    void StepBox(int steps);
    void ApplyRule();
    void SetRandomSeed(unsigned seed) { m_random.seed(seed); }

    // Options (each stores its setting as the user makes it).
    void SetDataSet(int choice);
    void SetEmbedModels(bool embed);
    void SetUseLabels(bool use);
    void SetOpen(bool open);
    void SetOutputType(int type);

    // Deploy: true (OKPressed) when at least 2 models are selected, else the
    // message.
    bool Deploy();
    void Cancel() { m_okPressed = false; }

    bool OKPressed() const { return m_okPressed; }
    const QString& Message() const { return m_message; }
    // The count label: "--" for none after a click in the list, "0" after
    // a rule selected nothing.
    QString SelectedCountText() const;
    QString TotalModelsText() const { return QString::number(m_list.Count()); }
    // The selected models, in ascending model number.
    std::vector<std::shared_ptr<IModel>> GetSelectedModels();

    int DataSetsToDeployResults() const { return m_dataSet; }
    int OutputType() const { return m_outputVisible ? m_outputType : 0; }
    bool EmbedModels() const { return m_embed; }
    bool UseLabels() const { return m_useLabels && m_labelsEnabled; }
    bool OpenExcel() const { return m_open; }

    const QString& SettingsSection() const { return m_section; }
    bool OutputListVisible() const { return m_outputVisible; }
    bool ValidationChoicesEnabled() const { return m_validationEnabled; }
    bool EmbedVisible() const { return !m_timeSeries; }
    bool UseLabelsEnabled() const { return m_labelsEnabled; }
    bool TimeSeriesPanelVisible() const { return m_timeSeries; }
    const QString& TimeSeriesMode() const { return m_tsMode; }
    const QString& TimeSeriesPredictions() const { return m_tsPredictions; }
    QString Context() const;

private:
    void Store(const char* key, const QString& value) const;
    QString Stored(const char* key, const QString& fallback) const;
    void Fill();
    void SortList(long property, bool ascending);
    std::vector<long> SelectedNumbers() const;
    void SelectNumbers(const std::vector<long>& numbers);
    void SelectRows(const std::vector<bool>& rows);
    long HistoryCount() const;

    IRun* m_run = nullptr;
    QString m_section;
    long m_category = 0;
    long m_statistic = 0;
    bool m_hasValidation = false;
    QStringList m_captions;
    history::HistoryList m_list;
    std::vector<Row> m_rows;
    std::vector<bool> m_selected;
    bool m_sortDescending = false;
    int m_rule = 0;
    QString m_boxText = QStringLiteral("1");
    bool m_loading = false;
    std::mt19937 m_random{std::random_device{}()};

    bool m_okPressed = false;
    QString m_message;
    bool m_zeroAsNumber = false;
    int m_dataSet = 2;
    int m_outputType = 0;
    bool m_outputVisible = false;
    bool m_embed = true;
    bool m_useLabels = true;
    bool m_labelsEnabled = true;
    bool m_open = true;
    bool m_validationEnabled = true;
    bool m_timeSeries = false;
    QString m_tsMode;
    QString m_tsPredictions;
};

} // namespace deploy
