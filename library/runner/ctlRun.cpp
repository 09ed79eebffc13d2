#include "library/runner/ctlRun.h"

#include "interfaces/CommandIds.h"
#include "interfaces/IEventArgs.h"
#include "interfaces/IRun.h"
#include "library/charts/ChartWrapper.h"
#include "library/charts/RunChartFitnessValues.h"
#include "library/charts/RunChartSizesValues.h"
#include "library/charts/RunGeneSizesAdapter.h"
#include "library/charts/RunLiveChart.h"
#include "library/document/IPanelHost.h"
#include "library/foundation/RunHelper.h"
#include "library/foundation/UserPromptLib.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/charts/ChartModel.h"
#include "platform/core/runfile/RunParameterKeys.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace runner {
namespace {

namespace k = runfile::keys;

// Statistics rows of the left frame: caption control, caption, value label.
struct StatRow {
    const char* CaptionName;
    const char* Caption;
    const char* ValueName;
};
constexpr StatRow kStatRows[] = {
    {"lblActualGeneration", "Generation:", "lblVal(0)"},
    {"Label1(1)", "Best Fitness:", "lblVal(1)"},
    {"Label1(2)", "R-square:", "lblVal(2)"},
    {"lblCorrelError", "Correl. Coeff.:", "lblVal(10)"},
    {"Label1(7)", "Program Size:", "lblVal(7)"},
    {"Label1(4)", "Change rate:", "lblVal(4)"},
    {"Label1(5)", "Time of last change:", "lblVal(5)"},
};

} // namespace

ctlRun::ctlRun(QWidget* parent, std::shared_ptr<IEvolutionEngine> engine)
    : QWidget(parent)
    , m_presenter(std::make_unique<RunPresenter>(std::move(engine)))
{
    setObjectName(QStringLiteral("ctlRun"));
    Build();
    m_presenter->SetCharts(this);
    m_presenter->Inform = [](const QString& text, bool error) {
        using namespace foundation::UserPromptLib;
        if (error)
            PromptShow(text, OkOnly | Critical);
        else
            PromptInfo(text);
    };
    m_presenter->Raise = [this](int event, QVariantList& arguments) { Raise(event, arguments); };
    m_presenter->Changed = [this] { ShowState(); };
    ShowState();
}

ctlRun::~ctlRun()
{
    m_presenter->SetCharts(nullptr);
    m_presenter.reset();
}

QLabel* ctlRun::AddLabel(const QString& name, const QString& text)
{
    auto* label = new QLabel(text);
    label->setObjectName(name);
    m_controls[name] = label;
    return label;
}

void ctlRun::Build()
{
    auto* top = new QHBoxLayout;
    auto button = [&](const char* name, const char* caption) {
        auto* b = new QPushButton(QLatin1String(caption));
        b->setObjectName(QLatin1String(name));
        m_controls[QLatin1String(name)] = b;
        top->addWidget(b);
        return b;
    };
    m_start = button("cmdStart", "START");
    m_continue = button("cmdContinue", "Continue");
    m_simplify = button("cmdSimplify", "Simplify");
    m_complexify = button("cmdComplexify", "Complexify");
    m_stop = button("cmdStop", "STOP");
    top->addSpacing(12);
    top->addWidget(new QLabel(QStringLiteral("Evolve until:")));
    m_condition = new QComboBox;
    m_condition->setObjectName(QStringLiteral("cmbStopCondition"));
    m_controls[QStringLiteral("cmbStopCondition")] = m_condition;
    top->addWidget(m_condition);
    auto edit = [&](const char* name, const QString& tip) {
        auto* e = new QLineEdit;
        e->setObjectName(QLatin1String(name));
        e->setToolTip(tip);
        e->setMaximumWidth(90);
        m_controls[QLatin1String(name)] = e;
        top->addWidget(e);
        return e;
    };
    m_value = edit("txtStopValue", QStringLiteral("Stop value"));
    m_from = edit("txtFrom", QStringLiteral("Lower Bound"));
    m_to = edit("txtTo", QStringLiteral("Upper Bound"));
    top->addWidget(new QLabel(QStringLiteral("Runs:")));
    m_runs = edit("txtRuns", QStringLiteral("Number of runs"));
    top->addWidget(AddLabel(QStringLiteral("lblRuns")));
    m_updateCharts = new QCheckBox(QStringLiteral("Update Charts"));
    m_updateCharts->setObjectName(QStringLiteral("chlUpdateCharts"));
    m_controls[QStringLiteral("chlUpdateCharts")] = m_updateCharts;
    top->addWidget(m_updateCharts);
    top->addStretch();

    m_stats = new QFrame;
    m_stats->setObjectName(QStringLiteral("frRunRepInt"));
    m_stats->setFrameShape(QFrame::StyledPanel);
    m_stats->setMinimumWidth(240);
    auto* grid = new QGridLayout(m_stats);
    int row = 0;
    for (const StatRow& r : kStatRows) {
        grid->addWidget(AddLabel(QLatin1String(r.CaptionName), QLatin1String(r.Caption)), row, 0);
        grid->addWidget(AddLabel(QLatin1String(r.ValueName)), row, 1, 1, 2);
        ++row;
    }
    auto* status = AddLabel(QStringLiteral("lblVal(3)"));
    status->setStyleSheet(QStringLiteral("font-weight: bold"));
    grid->addWidget(status, row++, 0, 1, 3);
    grid->addWidget(AddLabel(QStringLiteral("lblConfTitle"), QStringLiteral("Confusion Matrix:")), row++, 0, 1, 3);
    static const char* const kCellTips[] = {"True Positives", "False Negatives", "False Positives", "True Negatives"};
    for (int i = 0; i < 4; ++i) {
        QLabel* cell = AddLabel(QStringLiteral("lblConfMatrix2(%1)").arg(i), QStringLiteral("--"));
        cell->setToolTip(QLatin1String(kCellTips[i]));
        cell->setFrameShape(QFrame::Box);
        grid->addWidget(cell, row + i / 2, 1 + i % 2);
    }
    row += 2;
    grid->addWidget(AddLabel(QStringLiteral("lblReportTitles(7)"), QStringLiteral("Best of Run - Training")), row, 1);
    grid->addWidget(AddLabel(QStringLiteral("lblReportTitles(8)"), QStringLiteral("Best of Run - Validation")), row, 2);
    ++row;
    static const char* const kRowTitles[] = {"Fitness", "R-square", "Max Fitness"};
    static const char* const kTrain[] = {"lblTrainFitness", "lblTrainRsquare", "lblTrainMaxFitness"};
    static const char* const kTest[] = {"lblTestFitness", "lblTestRsquare", "lblTestMaxFitness"};
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(AddLabel(QStringLiteral("lblReportTitles(%1)").arg(i), QLatin1String(kRowTitles[i])), row, 0);
        grid->addWidget(AddLabel(QLatin1String(kTrain[i])), row, 1);
        grid->addWidget(AddLabel(QLatin1String(kTest[i])), row, 2);
        ++row;
    }
    grid->setRowStretch(row, 1);

    auto host = [&](const char* name) {
        auto* h = new chartsui::ChartWrapper;
        h->setObjectName(QLatin1String(name));
        h->setMinimumSize(200, 150);
        m_controls[QLatin1String(name)] = h;
        return h;
    };
    m_fitnessHost = host("rtFitness");
    m_sizesHost = host("rtSizes");
    m_fitHost = host("rtCurveFitting");
    m_populationHost = host("chrtAllFitnesses");
    m_dynamics = std::make_unique<chartsui::RunDynamicsChart>();
    m_dynamics->Init(m_fitnessHost);
    m_sizes = std::make_unique<chartsui::RunSizesChartAdapter>();
    m_sizes->Init(m_sizesHost);
    m_allFitnesses = std::make_unique<chartsui::RunChartFitnessValues>();
    m_allFitnesses->Init(m_populationHost);
    // The size companions keep their texts for the run; they are not shown.
    auto* hiddenSizes = new chartsui::ChartWrapper(this);
    hiddenSizes->hide();
    m_allSizes = std::make_unique<chartsui::RunChartSizesValues>();
    m_allSizes->Init(hiddenSizes);
    auto* hiddenGenes = new chartsui::ChartWrapper(this);
    hiddenGenes->hide();
    m_geneSizes = std::make_unique<chartsui::RunGeneSizesAdapter>();
    m_geneSizes->Init(hiddenGenes);
    {
        charts::ChartModel& fit = m_fitHost->content();
        fit.RemoveAllSeries();
        fit.AddSeries(QStringLiteral("Target"), charts::SeriesKind::Line);
        fit.AddSeries(QStringLiteral("Model"), charts::SeriesKind::Line);
        fit.Series(0).Color = QColor(0x33, 0x66, 0xCC);
        fit.Series(1).Color = QColor(0xCC, 0x00, 0x00);
        fit.SetLegendVisible(true);
        fit.RemoveAllTitles();
        fit.AddTitle(QStringLiteral("Model Fit"));
    }

    auto* charts = new QGridLayout;
    charts->addWidget(m_fitnessHost, 0, 0);
    charts->addWidget(m_fitHost, 0, 1);
    charts->addWidget(m_sizesHost, 1, 0);
    charts->addWidget(m_populationHost, 1, 1);

    auto* body = new QHBoxLayout;
    body->addWidget(m_stats);
    body->addLayout(charts, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(top);
    layout->addLayout(body, 1);

    connect(m_start, &QPushButton::clicked, this, [this] { m_presenter->Start(); });
    connect(m_continue, &QPushButton::clicked, this, [this] { m_presenter->Continue(); });
    connect(m_simplify, &QPushButton::clicked, this, [this] { m_presenter->SimplifyModel(); });
    connect(m_complexify, &QPushButton::clicked, this, [this] { m_presenter->ComplexifyModel(); });
    connect(m_stop, &QPushButton::clicked, this, [this] { m_presenter->Stop(); });
    connect(m_condition, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        if (m_showing || SuspendEvents())
            return;
        m_presenter->Inputs().Choose(m_condition->itemData(index).toLongLong());
        m_presenter->SaveInputs();
        ShowInputs();
    });
    auto edited = [this](QLineEdit* box, auto apply) {
        connect(box, &QLineEdit::editingFinished, this, [this, box, apply] {
            if (m_showing || SuspendEvents())
                return;
            apply(box->text());
            m_presenter->SaveInputs();
            ShowInputs();
        });
    };
    edited(m_value, [this](const QString& t) {
        m_presenter->Inputs().EditValue(t);
        m_presenter->Inputs().LeaveValue();
    });
    edited(m_from, [this](const QString& t) { m_presenter->Inputs().EditFrom(t); });
    edited(m_to, [this](const QString& t) { m_presenter->Inputs().EditTo(t); });
    edited(m_runs, [this](const QString& t) {
        m_presenter->Inputs().EditRuns(t);
        m_presenter->Inputs().LeaveRuns();
    });
    connect(m_updateCharts, &QCheckBox::toggled, this, [this](bool on) {
        if (m_showing || SuspendEvents())
            return;
        m_presenter->SetUpdateCharts(on);
        m_presenter->SaveInputs();
    });
}

QWidget* ctlRun::Control(const QString& name) const
{
    auto it = m_controls.find(name);
    return it == m_controls.end() ? nullptr : it->second;
}

void ctlRun::SetSuspendEvents(bool value)
{
    m_suspended = std::max(0, m_suspended + (value ? 1 : -1));
}

void ctlRun::FillStopConditions()
{
    m_showing = true;
    m_condition->clear();
    const bool regression = m_presenter->Run() ? foundation::RunHelper::IsRegressionLike(m_presenter->Run().get()) : true;
    for (const auto& [code, text] : StopInputs::Conditions(regression))
        m_condition->addItem(text, QVariant::fromValue(static_cast<qlonglong>(code)));
    m_showing = false;
}

void ctlRun::ShowInputs()
{
    m_showing = true;
    StopInputs& in = m_presenter->Inputs();
    const int index = m_condition->findData(QVariant::fromValue(static_cast<qlonglong>(in.Condition())));
    m_condition->setCurrentIndex(index);
    m_value->setText(in.ValueText());
    m_from->setText(in.FromText());
    m_to->setText(in.ToText());
    m_runs->setText(in.RunsText());
    m_value->setVisible(!in.ShowsRange());
    m_from->setVisible(in.ShowsRange());
    m_to->setVisible(in.ShowsRange());
    m_updateCharts->setChecked(m_presenter->UpdateCharts());
    m_showing = false;
}

void ctlRun::ShowState()
{
    RunPresenter& p = *m_presenter;
    for (auto& [name, widget] : m_controls)
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            const QString text = p.Label(name);
            if (!text.isNull() || name.startsWith(QLatin1String("lblVal")))
                label->setText(text);
        }
    const bool locked = p.Locked() || p.SeriesActive();
    const bool hasModel = p.Run() && p.Run()->HasModels();
    m_start->setEnabled(!locked && p.Run());
    m_continue->setEnabled(!locked && hasModel);
    m_simplify->setEnabled(!locked && hasModel);
    m_complexify->setEnabled(!locked && hasModel);
    m_stop->setEnabled(locked && !p.StopRequested());
    m_condition->setEnabled(!locked);
    m_value->setEnabled(!locked && p.Inputs().ValueEnabled());
    m_from->setEnabled(!locked);
    m_to->setEnabled(!locked);
    m_runs->setEnabled(!locked);
    const bool classes = p.Run() && !foundation::RunHelper::IsRegressionLike(p.Run().get());
    for (int i = 0; i < 4; ++i)
        if (auto* cell = qobject_cast<QLabel*>(Control(QStringLiteral("lblConfMatrix2(%1)").arg(i)))) {
            cell->setVisible(classes);
            const QString count = p.Label(QStringLiteral("lblConfMatrix(%1)").arg(i));
            cell->setText(count.isEmpty() ? QStringLiteral("--") : count);
        }
    if (auto* title = Control(QStringLiteral("lblConfTitle")))
        title->setVisible(classes);
}

bool ctlRun::Init(QVariantList& arguments)
{
    auto run = VariantToObject<IRun>(arguments.value(0));
    if (!run)
        return false;
    m_category = run->ProblemCategory();
    m_presenter->SetRun(run);
    FillStopConditions();
    ShowInputs();
    for (const char* key : {k::kRTSizes, k::kRTData, k::kSubProgLengths, k::kAllFitnessesChart, k::kAllSizesChart})
        RestoreState(key, foundation::RunHelper::GetParam(QLatin1String(key), run.get(), QString()).toString());
    CurrentModelChanged();
    return true;
}

void ctlRun::Restore(IRunParameters*, const std::shared_ptr<IRun>& run, QString&)
{
    if (!run || m_presenter->SeriesActive())
        return;
    if (run != m_presenter->Run()) {
        QVariantList arguments {ObjectToVariant<IRun>(run)};
        Init(arguments);
        return;
    }
    m_presenter->ShowCurrentModelStats();
    ShowInputs();
    ShowState();
}

void ctlRun::ProcessCommand(PanelSender, long id, QString&)
{
    switch (id) {
    case cmd::kStart: m_presenter->Start(); break;
    case cmd::kContinue: m_presenter->Continue(); break;
    case cmd::kSimplify: m_presenter->SimplifyModel(); break;
    case cmd::kComplexify: m_presenter->ComplexifyModel(); break;
    case cmd::kStop: m_presenter->Stop(); break;
    default: break;
    }
}

void ctlRun::Dispose(bool)
{
    if (m_presenter->SeriesActive()) {
        m_presenter->Stop();
        m_presenter->WaitForSeries();
    }
}

void ctlRun::closeEvent(QCloseEvent* event)
{
    Dispose(true);
    QWidget::closeEvent(event);
}

void ctlRun::ProblemCategoryChanged(const QVariant&)
{
    if (!m_presenter->Run())
        return;
    m_category = m_presenter->Run()->ProblemCategory();
    FillStopConditions();
    m_presenter->LoadInputs();
    ShowInputs();
    ShowState();
}

void ctlRun::CurrentModelChanged()
{
    if (m_presenter->SeriesActive())
        return;
    m_presenter->ShowCurrentModelStats();
    ShowState();
}

void ctlRun::Raise(int event, QVariantList& arguments)
{
    if (auto* host = document::FindPanelHost(this))
        host->PanelEvent(this, event, arguments);
}

void ctlRun::PrepareRun(long category, double maxFitness, long maxSize, bool fresh)
{
    m_category = category;
    if (fresh) {
        m_dynamics->Reset();
        m_sizes->Reset();
    }
    m_dynamics->SetProperty(QStringLiteral("ProblemCategory"), QVariant::fromValue(category));
    m_dynamics->SetProperty(QStringLiteral("MaxFitness"), maxFitness);
    m_sizes->SetProperty(QStringLiteral("MaxSize"), QVariant::fromValue(maxSize));
    m_allFitnesses->SetMaxValue(maxFitness);
}

void ctlRun::AddGeneration(double best, double average, double fraction, double averageSize, double bestSize)
{
    m_dynamics->AddPoint(1, best);
    m_dynamics->AddPoint(0, average);
    m_dynamics->AddPoint(2, fraction);
    m_dynamics->Next();
    if (averageSize >= 0) {
        m_sizes->AddPoint(0, averageSize);
        m_sizes->AddPoint(1, bestSize);
        m_sizes->Next();
    }
}

void ctlRun::ShowLive(const LiveSnapshot& s)
{
    if (!s.AllFitnesses.empty())
        m_allFitnesses->Draw(s.AllFitnesses);
    if (!s.AllSizes.empty()) {
        std::vector<std::int32_t> sizes(s.AllSizes.begin(), s.AllSizes.end());
        m_allSizes->Draw(sizes);
    }
    if (!s.GeneSizes.empty()) {
        std::vector<std::int32_t> genes(s.GeneSizes.begin(), s.GeneSizes.end());
        m_geneSizes->ShowGeneSizes(genes);
    }
    if (!s.Outputs.empty())
        ShowModelCurve(s.Targets, s.Outputs);
}

void ctlRun::ShowModelCurve(const std::vector<double>& targets, const std::vector<double>& outputs)
{
    charts::ChartModel& fit = m_fitHost->content();
    if (fit.SeriesCount() < 2)
        return;
    charts::ChartSeries& t = fit.Series(0);
    charts::ChartSeries& m = fit.Series(1);
    t.RemoveAllPoints();
    m.RemoveAllPoints();
    t.Reserve(static_cast<int>(targets.size()));
    m.Reserve(static_cast<int>(outputs.size()));
    for (std::size_t i = 0; i < targets.size(); ++i)
        t.AddPoint(static_cast<double>(i), targets[i]);
    for (std::size_t i = 0; i < outputs.size(); ++i)
        if (std::isfinite(outputs[i]))
            m.AddPoint(static_cast<double>(i), outputs[i]);
}

QString ctlRun::SaveState(const char* key)
{
    const QString name = QLatin1String(key);
    if (name == QLatin1String(k::kRTSizes))
        return m_sizes->ToString();
    if (name == QLatin1String(k::kRTData))
        return m_dynamics->ToString();
    if (name == QLatin1String(k::kSubProgLengths))
        return m_geneSizes->ToString();
    if (name == QLatin1String(k::kAllFitnessesChart))
        return m_allFitnesses->ToString();
    if (name == QLatin1String(k::kAllSizesChart))
        return m_allSizes->ToString();
    return {};
}

void ctlRun::RestoreState(const char* key, const QString& text)
{
    if (text.isEmpty() || text == QLatin1String("0"))
        return;
    const QString name = QLatin1String(key);
    if (name == QLatin1String(k::kRTSizes))
        m_sizes->FromString(text);
    else if (name == QLatin1String(k::kRTData))
        m_dynamics->FromString(text);
    else if (name == QLatin1String(k::kSubProgLengths))
        m_geneSizes->FromString(text);
    else if (name == QLatin1String(k::kAllFitnessesChart))
        m_allFitnesses->FromString(text);
    else if (name == QLatin1String(k::kAllSizesChart))
        m_allSizes->FromString(text);
}

namespace {
const bool kRegistered = [] {
    automation::ClassRegistry::Instance().Register(QStringLiteral("MRVN5Control.ctlRun"),
                                                   [](QObject* parent) -> QObject* {
                                                       return new ctlRun(qobject_cast<QWidget*>(parent));
                                                   });
    return true;
}();
} // namespace

} // namespace runner
