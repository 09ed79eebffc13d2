#pragma once
#include "library/deploy/DeployChoices.h"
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
class DeployEnsemblePresenter : public DeployChoices {
public:
    static constexpr const char* kSectionPrefix = "DeployEnsembleToExcel_";
    static constexpr const char* kKeyModels = "txtModels.Text";
    static constexpr const char* kKeyRule = "cmbSelections.ListIndex";
    static constexpr const char* kKeyOutput = "EnsembleModelOutput.Value";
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

    // Embed Models (hidden for time series: always embedded) and the output
    // type, both stored as chosen.
    void SetEmbedModels(bool embed);
    void ChooseEmbed(bool embed) override { SetEmbedModels(embed); }
    void SetOutputType(int type) override;

    // Deploy: true (OKPressed) when at least 2 models are selected, else the
    // message.
    bool Deploy();

    const QString& Message() const { return m_message; }
    // The count label: "--" for none after a click in the list, "0" after
    // a rule selected nothing.
    QString SelectedCountText() const;
    QString TotalModelsText() const { return QString::number(m_list.Count()); }
    // The selected models, in ascending model number.
    std::vector<std::shared_ptr<IModel>> GetSelectedModels();

    bool EmbedModels() const { return m_embed; }
    bool EmbedVisible() const override { return !m_timeSeries; }
    bool SeveralModels() const override { return true; }
    QString Context() const override;

private:
    void Fill();
    void SortList(long property, bool ascending);
    std::vector<long> SelectedNumbers() const;
    void SelectNumbers(const std::vector<long>& numbers);
    void SelectRows(const std::vector<bool>& rows);
    long HistoryCount() const;

    IRun* m_run = nullptr;
    long m_statistic = 0;
    QStringList m_captions;
    history::HistoryList m_list;
    std::vector<Row> m_rows;
    std::vector<bool> m_selected;
    bool m_sortDescending = false;
    int m_rule = 0;
    QString m_boxText = QStringLiteral("1");
    std::mt19937 m_random{std::random_device{}()};

    QString m_message;
    bool m_zeroAsNumber = false;
};

} // namespace deploy
