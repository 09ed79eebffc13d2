#pragma once
#include "interfaces/IConstructor.h"
#include "interfaces/IContextHelp.h"
#include "interfaces/IDisposable.h"
#include "interfaces/IPanel.h"
#include "library/settings/SettingsPresenter.h"

#include <QVariant>
#include <QWidget>

#include <map>
#include <vector>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace settings {

// The Settings panel of a run window: four pages of evolution settings, each
// control bound to one run parameter. The rules live in SettingsPresenter;
// this widget shows its texts and hands it the user's edits.
class ctlSettings final : public QWidget,
                          public IPanel,
                          public IConstructor,
                          public IContextHelp,
                          public IDisposable,
                          public ISettingsView {
    Q_OBJECT
public:
    // Events raised to the host, by their number.
    enum Event : int {
        StatusChanged = 4,
        TimeSeriesValuesChanged = 5,
        HistoryClearRequested = 6,
        ShowMsgBox = 9,
        SamplesChanged = 10,
        FitnessFunctionChanged = 11,
        RowSelectionChanged = 12
    };
    // Commands the panel carries out.
    enum Command : long {
        CommandStatus = -1015,
        CommandFirstHistoryOption = 1173,
        CommandLastHistoryOption = 1177,
        CommandFirstStrategy = 1178,
        CommandLastStrategy = 1182,
        CommandToggleConstants = 1183
    };

    // The status that opens the fitness page with the custom fitness editor.
    static constexpr int CustomFitnessStatus = 11;

    explicit ctlSettings(QWidget* parent = nullptr);
    ~ctlSettings() override;

    SettingsPresenter& Presenter() { return m_presenter; }
    QTabWidget* Tabs() const { return m_tabs; }
    // The control that shows a setting (a line edit, check box or list).
    QWidget* ControlFor(const QString& key) const;

    // IPanel
    QString Status() const override;
    QString FeatureName() const override { return QStringLiteral("Settings"); }
    bool SuspendEvents() const override { return m_presenter.IsSuspended(); }
    void SetSuspendEvents(bool value) override { m_presenter.SetSuspended(value); }
    void Restore(IRunParameters* parameters, const std::shared_ptr<IRun>& run, QString& status) override;
    void ProcessCommand(PanelSender sender, long id, QString& value) override;
    // IConstructor
    bool Init(QVariantList& arguments) override;
    // IContextHelp
    QString Context() const override;
    // IDisposable
    void Dispose(bool isDisposing) override;

    // Notifications from the host.
    Q_INVOKABLE void HistoryCleared();
    Q_INVOKABLE void ProblemCategoryChanged(const QVariant& run);
    Q_INVOKABLE void FunctionSetChanged();
    Q_INVOKABLE void RecalculateConfusionMatrixCost();
    // The document changed the run's data sets: the panel shows the
    // settings as the run now holds them (its next save writes no figure of
    // the data sets before).
    Q_INVOKABLE void DataSetsChanged();
    Q_INVOKABLE void ResetSamplingValues();
    Q_INVOKABLE void ResetMiniBatchMode();
    Q_INVOKABLE void ResetSamplingToAll();

    // The custom fitness editor: a dialog with the script, the two maxima
    // and the time limit.
    Q_INVOKABLE void EditCustomFitness();
    Q_INVOKABLE void CopyAllRates();
    Q_INVOKABLE void PasteAllRates();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* BuildGeneralPage();
    QWidget* BuildFitnessPage();
    QWidget* BuildOperatorsPage();
    QWidget* BuildConstantsPage();
    QLineEdit* AddNumber(QFormLayout* form, const char* key, const QString& caption, bool upDown = false);
    // The user leaves a number box: what it holds is taken, then the rules
    // that hold when a box is left.
    void LeaveBox(QLineEdit* box);
    QCheckBox* AddCheck(QFormLayout* form, const char* key, const QString& caption);
    QComboBox* AddList(QFormLayout* form, const char* key, const QString& caption);
    void FillLists();
    void Show();
    void Raise(int event, QVariantList& arguments);
    // ISettingsView
    bool AskYesNo(const QString& text) override;
    void ClearHistoryRequested() override;
    void FitnessChanged(long fitnessId) override;
    bool TimeSeriesChanged(long embedding, long delay, long testing, bool modeChanged) override;
    void Inform(const QString& message) override;
    void Saved(bool ok, const QString& error) override;
    void SampleCountChanged(int dataSet, long count) override;
    void RowSelectionSchemeChanged() override;
    void HistoryOptionShown(int option) override;
    void RunSummaryChanged() override;

    SettingsPresenter m_presenter;
    QTabWidget* m_tabs;
    std::map<QString, QWidget*> m_controls;
    std::map<QString, QLabel*> m_labels;
    std::map<QString, std::vector<QWidget*>> m_upDowns; // the arrows beside a box, by its key
    std::map<QString, int> m_maxLength;                 // the characters a box takes at most (0: any)
    QRadioButton* m_history[5]{};
    QPushButton* m_clearHistory = nullptr;
    QLabel* m_fitnessName = nullptr;
    QGroupBox* m_timeSeries = nullptr;
    QGroupBox* m_costGain = nullptr;
    QGroupBox* m_bounds = nullptr;
    QGroupBox* m_rounding = nullptr;
    QPushButton* m_customFitness = nullptr;
    QPushButton* m_defaults = nullptr;
    QGroupBox* m_parameters = nullptr;
    QComboBox* m_strategies = nullptr;
    QComboBox* m_strategiesNoRand = nullptr;
    bool m_showing = false;
    bool m_reportingHistory = false;
    bool m_committing = false; // a box's text or an up-down's step is being applied
};

} // namespace settings
