#pragma once
#include "interfaces/IConstructor.h"
#include "interfaces/IDisposable.h"
#include "interfaces/IPanel.h"
#include "library/runner/RunPresenter.h"

#include <QWidget>

#include <map>
#include <memory>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace chartsui {
class ChartWrapper;
class RunDynamicsChart;
class RunSizesChartAdapter;
class RunChartFitnessValues;
class RunChartSizesValues;
class RunGeneSizesAdapter;
} // namespace chartsui

namespace runner {

// The Run panel of a run window: START, Continue, Simplify, Complexify and
// STOP, the stop inputs, the live statistics and charts of the running
// evolution. The driver is RunPresenter; this widget shows its labels, feeds
// its charts and hands it the clicks.
class ctlRun final : public QWidget, public IPanel, public IConstructor, public IDisposable, public IRunCharts {
    Q_OBJECT
public:
    explicit ctlRun(QWidget* parent = nullptr, std::shared_ptr<IEvolutionEngine> engine = RealEngine());
    ~ctlRun() override;

    RunPresenter& Presenter() { return *m_presenter; }
    // The control of a name ("cmdStart", "lblVal(1)", "cmbStopCondition", ...).
    QWidget* Control(const QString& name) const;
    chartsui::ChartWrapper* FitnessChart() const { return m_fitnessHost; }
    chartsui::ChartWrapper* SizesChart() const { return m_sizesHost; }
    chartsui::ChartWrapper* ModelFitChart() const { return m_fitHost; }
    chartsui::ChartWrapper* PopulationChart() const { return m_populationHost; }

    // IPanel
    bool IsActive() const override { return m_active; }
    void SetIsActive(bool value) override { m_active = value; }
    bool ModelRequired() const override { return false; }
    QString Status() const override { return {}; }
    QString FeatureName() const override { return QStringLiteral("Run"); }
    bool SuspendEvents() const override { return m_suspended > 0; }
    void SetSuspendEvents(bool value) override;
    void Clear() override {}
    void Restore(IRunParameters* parameters, const std::shared_ptr<IRun>& run, QString& status) override;
    void ProcessCommand(PanelSender sender, long id, QString& value) override;
    // IConstructor
    bool Init(QVariantList& arguments) override;
    // IDisposable
    void Dispose(bool isDisposing) override;

    // IRunCharts
    void PrepareRun(long category, double maxFitness, long maxSize, bool fresh) override;
    void AddGeneration(double best, double average, double fraction, double averageSize, double bestSize) override;
    void ShowLive(const LiveSnapshot& snapshot) override;
    QString SaveState(const char* key) override;
    void RestoreState(const char* key, const QString& text) override;

    // Notifications from the host, by name.
    Q_INVOKABLE void DataSetSizeChanged() {}
    Q_INVOKABLE void SamplingChanged(const QVariant&) {}
    Q_INVOKABLE void ConsistencyBroken() { ShowState(); }
    Q_INVOKABLE void ProblemCategoryChanged(const QVariant&);
    Q_INVOKABLE void CurrentModelChanged();
    Q_INVOKABLE void LockAll() {}
    Q_INVOKABLE void UnlockAll() {}

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Build();
    void FillStopConditions();
    void ShowInputs();
    void ShowState();
    void ShowModelCurve(const std::vector<double>& targets, const std::vector<double>& outputs);
    QLabel* AddLabel(const QString& name, const QString& text = {});
    void Raise(int event, QVariantList& arguments);

    std::unique_ptr<RunPresenter> m_presenter;
    std::map<QString, QWidget*> m_controls;
    QPushButton* m_start = nullptr;
    QPushButton* m_continue = nullptr;
    QPushButton* m_simplify = nullptr;
    QPushButton* m_complexify = nullptr;
    QPushButton* m_stop = nullptr;
    QComboBox* m_condition = nullptr;
    QLineEdit* m_value = nullptr;
    QLineEdit* m_from = nullptr;
    QLineEdit* m_to = nullptr;
    QLineEdit* m_runs = nullptr;
    QCheckBox* m_updateCharts = nullptr;
    QFrame* m_stats = nullptr;
    chartsui::ChartWrapper* m_fitnessHost = nullptr;
    chartsui::ChartWrapper* m_sizesHost = nullptr;
    chartsui::ChartWrapper* m_fitHost = nullptr;
    chartsui::ChartWrapper* m_populationHost = nullptr;
    std::unique_ptr<chartsui::RunDynamicsChart> m_dynamics;
    std::unique_ptr<chartsui::RunSizesChartAdapter> m_sizes;
    std::unique_ptr<chartsui::RunChartFitnessValues> m_allFitnesses;
    std::unique_ptr<chartsui::RunChartSizesValues> m_allSizes;
    std::unique_ptr<chartsui::RunGeneSizesAdapter> m_geneSizes;
    long m_category = 0;
    bool m_active = false;
    int m_suspended = 0;
    bool m_showing = false;
};

} // namespace runner
