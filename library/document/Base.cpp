#include "library/document/Base.h"
#include "interfaces/ProblemCategory.h"
#include "platform/core/Run.h"

#include "interfaces/IChangeState.h"
#include "interfaces/IConstructor.h"
#include "interfaces/IDataSet.h"
#include "interfaces/IEventArgs.h"
#include "interfaces/IHub.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IPanel.h"
#include "interfaces/IRun.h"
#include "interfaces/IRunPersist.h"
#include "interfaces/MrvnError.h"
#include "library/deploy/DeploymentRequests.h"
#include "library/document/DataTablesChange.h"
#include "library/document/PanelCalls.h"
#include "library/document/PlaceholderPanel.h"
#include "library/data/RecordDeletion.h"
#include "library/data/frmDeleteRecord.h"
#include "library/foundation/UserPromptLib.h"
#include "library/foundation/WaitHelpers.h"
#include "library/foundation/frmWait.h"
#include "platform/datalib/DataLib.h"
#include "library/scoring/ScoringPresenter.h"
#include "library/document/pages/WebBrowserEx.h"
#include "library/document/tree/frmTree.h"
#include "library/foundation/HandlerGuard.h"
#include "library/foundation/Hourglass.h"
#include "library/foundation/InterfaceHelpers.h"
#include "library/foundation/LibraryServices.h"
#include "library/foundation/Logger.h"
#include "library/foundation/RunHelper.h"
#include "library/foundation/StaleStats.h"
#include "library/foundation/StateHelper.h"
#include "library/foundation/TimeSeriesHelpers.h"
#include "library/foundation/UserPromptLib.h"
#include "library/model/ModelPresenter.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/automation/LateBinding.h"
#include "interfaces/HubEvents.h"
#include "platform/shellbase/ScopeGuard.h"

#include <QApplication>
#include <QCoreApplication>

#include <cmath>
#include <QTimer>

#include <algorithm>
#include <iterator>
#include <utility>

namespace document {
namespace {

struct PanelEntry {
    const char* ControlName;
    const char* TypeName;
    const char* FeatureName;
    bool ModelRequired;
};

// Control names, types and keys of the ten panels in the fixed order.
constexpr PanelEntry kPanels[Base::PanelCount] = {
    {"ctlRunMain", "WebBrowserEx", "RunReport", false},
    {"ctlDataSets", "ctlData", "Data", false},
    {"ctlGenSetts", "ctlSettings", "Settings", false},
    {"ctlFuncs", "ctlFunctions", "Functions", false},
    {"ctlRunner", "ctlRun", "Run", false},
    {"ctRunHistory", "ctlHistory", "History", true},
    {"ctlRunResults", "ctlResults", "Results", true},
    {"ctlPredictions", "ctlTimeSeriesRes", "Predictions", true},
    {"ctlRunCode", "ctlCode", "Model", true},
    {"ctScoring", "ctlScoring", "Scoring", true},
};

// The panels that take part in lock-all and unlock-all, in their order.
constexpr int kLockOrder[] = {Base::Data,    Base::Settings, Base::Functions,   Base::RunPanel, Base::History,
                              Base::Results, Base::Code,     Base::Predictions, Base::Scoring};

bool InRoutingSet(int panel, long id)
{
    using foundation::RunHelper;
    switch (panel) {
    case Base::RunPanel: return RunHelper::IsRunPanelCommand(id);
    case Base::Settings: return RunHelper::IsSettingsCommand(id);
    case Base::History: return RunHelper::IsHistoryCommand(id);
    default: return false;
    }
}

} // namespace

Base::Base(QWidget* parent) : QWidget(parent), m_completion(new QTimer(this)), m_delayChangeView(new QTimer(this))
{
    m_completion->setObjectName(QStringLiteral("Completion"));
    m_completion->setInterval(0);
    connect(m_completion, &QTimer::timeout, this,
            [this] { foundation::Guarded(QStringLiteral("Varnholt_Base_CompleteStep"), [this] { CompleteStep(); }); });
    m_delayChangeView->setObjectName(QStringLiteral("DelayChangeView"));
    m_delayChangeView->setInterval(500);
    m_delayChangeView->setSingleShot(true);
    connect(m_delayChangeView, &QTimer::timeout, this, [this] {
        m_delayChangeView->stop();
        foundation::Guarded(QStringLiteral("Base_DelayChangeView"), [this] { GotoRunPanel(); });
    });
}

void Base::FollowRun()
{
    auto* run = qobject_cast<core::Run*>(dynamic_cast<QObject*>(m_run.get()));
    if (run != m_followed) {
        disconnect(m_followConnection);
        m_followed = run;
        if (run)
            m_followConnection = connect(run, &core::Run::Retitled, this, [this] {
                foundation::Guarded(QStringLiteral("Varnholt_Base_ShowChangeMark"), [this] { ShowChangeMark(); });
            });
    }
    ShowChangeMark();
    // The window that holds the document may take it after the run came.
    QTimer::singleShot(0, this, [this] {
        foundation::Guarded(QStringLiteral("Varnholt_Base_ShowChangeMark"), [this] { ShowChangeMark(); });
    });
}

Base::~Base() = default;

void Base::ShowChangeMark()
{
    QWidget* window = parentWidget();
    if (!m_run || !window || m_release)
        return;
    // The "[*]" shows as "*" in the tab while the run has unsaved changes.
    const QString title = m_run->Name() + QStringLiteral("[*]");
    if (!m_run->Name().isEmpty() && window->windowTitle() != title)
        window->setWindowTitle(title);
    const bool changed = m_run->Changed();
    if (window->isWindowModified() != changed)
        window->setWindowModified(changed);
}

QWidget* Base::CreatePanel(int index)
{
    const PanelEntry& entry = kPanels[index];
    const QString className = QStringLiteral("MRVN5Control.") + QLatin1String(entry.TypeName);
    auto& registry = automation::ClassRegistry::Instance();
    QWidget* panel = nullptr;
    if (index == Report) {
        panel = new WebBrowserEx(this);
    } else if (registry.Contains(className)) {
        panel = qobject_cast<QWidget*>(registry.Create(className, this));
        if (panel)
            panel->setParent(this);
    }
    if (!panel || !dynamic_cast<IPanel*>(panel)) {
        delete panel;
        panel = new PlaceholderPanel(QLatin1String(entry.TypeName), QLatin1String(entry.FeatureName),
                                     entry.ModelRequired, this);
    }
    panel->setObjectName(QLatin1String(entry.ControlName));
    return panel;
}

// The panels that take the run as they are made; the others take it when
// they are shown (Restore).
bool Base::NeedsRunAtOnce(int index) const
{
    return index == Settings || index == RunPanel || (index == History && m_run && m_run->HasModels());
}

QWidget* Base::PanelWidget(int index)
{
    QWidget*& slot = m_panels[static_cast<size_t>(index)];
    if (slot || m_release)
        return slot;
    QWidget*& staged = m_staged[static_cast<size_t>(index)];
    QWidget* panel = staged ? std::exchange(staged, nullptr) : CreatePanel(index);
    slot = panel;
    HidePanel(panel);
    auto* asPanel = dynamic_cast<IPanel*>(panel);
    if (asPanel && !m_lastStatuses.count(asPanel->FeatureName()))
        m_lastStatuses[asPanel->FeatureName()] = asPanel->Status();
    if ((index == Results || index == History) && m_mdiParent
        && automation::HasProperty(panel, QStringLiteral("MDIParent")))
        automation::Let(panel, QStringLiteral("MDIParent"), QVariant::fromValue(m_mdiParent.data()));
    if (m_run && NeedsRunAtOnce(index))
        ConstructPanel(index);
    // Made while the window is locked: locked as the others are, as deep.
    if (std::find(std::begin(kLockOrder), std::end(kLockOrder), index) != std::end(kLockOrder))
        for (int depth = 0; depth < m_lockDepth; ++depth)
            PanelCalls::Call(panel, "LockAll");
    return panel;
}

IPanel* Base::Panel(int index) { return dynamic_cast<IPanel*>(PanelWidget(index)); }

IPanel* Base::MadePanel(int index) const { return dynamic_cast<IPanel*>(Made(index)); }

QString Base::LastStatus(const QString& featureName) const
{
    auto it = m_lastStatuses.find(featureName);
    return it == m_lastStatuses.end() ? QString() : it->second;
}

void Base::Init()
{
    m_lastStatuses.clear();
    for (QWidget* panel : m_panels)
        if (panel)
            HidePanel(panel);
    for (int i = 0; i < PanelCount; ++i)
        if (IPanel* panel = MadePanel(i))
            m_lastStatuses[panel->FeatureName()] = panel->Status();
    // The run tree asks for the run's report in the turn that opens the
    // window and then for the first view (ShowFirstView), which is the Run
    // panel only when no view was asked for; a window shown by anyone else
    // shows it just after, before it is first painted (the queued call comes
    // before the paint the showing asks for).
    m_firstViewPending = true;
    if (!Made(RunPanel))
        m_completion->start();
}

bool Base::IsComplete() const { return !m_completion->isActive(); }

void Base::ShowFirstView()
{
    if (!m_firstViewPending)
        return;
    m_firstViewPending = false;
    if (!VisiblePanel() && !m_release) {
        ShowPanel(PanelWidget(RunPanel));
        FollowWithFocus();
    }
}

void Base::FocusView()
{
    // Before its first view the window shows none: the view, once shown,
    // takes the focus (ShowFirstView, ChangeView).
    if (m_firstViewPending)
        return;
    QWidget* panel = VisiblePanel();
    if (!panel || !isEnabled()) {
        setFocus(Qt::OtherFocusReason);
        return;
    }
    // A panel left keeps its controls (it moves out of sight): only what
    // lies inside the panel shown takes the focus.
    QWidget* last = panel->focusWidget();
    if (last && panel->isAncestorOf(last) && last->isVisible() && last->isEnabled()) {
        last->setFocus(Qt::OtherFocusReason);
        return;
    }
    for (QWidget* next = panel->nextInFocusChain(); next && next != panel; next = next->nextInFocusChain()) {
        if (!panel->isAncestorOf(next))
            continue;
        if ((next->focusPolicy() & Qt::TabFocus) && next->isVisible() && next->isEnabled()) {
            next->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    panel->setFocus(Qt::OtherFocusReason);
}

void Base::FollowWithFocus()
{
    // The view changed under the keyboard focus of this window (or the
    // window has none): the focus goes with the view. A focus elsewhere (the
    // run tree, another window) stays where it is. A main window not yet
    // active (a run opened from the command line) keeps it for its
    // activation.
    QWidget* focus = window()->isActiveWindow() ? QApplication::focusWidget() : window()->focusWidget();
    if (focus && focus->window() != window())
        return;
    if (!focus || isAncestorOf(focus) || focus->isAncestorOf(this))
        FocusView();
}

void Base::CompleteStep()
{
    // Not inside another operation of the document (a nested event loop):
    // the next turn.
    if (m_busy)
        return;
    if (Made(RunPanel) || m_release) {
        m_completion->stop();
        return;
    }
    // The widgets first; the run is given to them in the next turn.
    if (!m_staged[RunPanel]) {
        QWidget* panel = CreatePanel(RunPanel);
        HidePanel(panel);
        m_staged[RunPanel] = panel;
        return;
    }
    m_completion->stop();
    PanelWidget(RunPanel);
}

void Base::ReleaseInTurns()
{
    if (m_release)
        return;
    m_completion->stop();
    m_delayChangeView->stop();
    m_firstViewPending = false;
    disconnect(m_followConnection);
    m_followed = nullptr;
    hide();
    m_release = new QTimer(this);
    m_release->setObjectName(QStringLiteral("Release"));
    m_release->setInterval(0);
    connect(m_release, &QTimer::timeout, this,
            [this] { foundation::Guarded(QStringLiteral("Varnholt_Base_ReleaseStep"), [this] { ReleaseStep(); }); });
    m_release->start();
}

void Base::ReleaseStep()
{
    // A panel, or a part it hands over first, goes as deleteLater has it go
    // (never from under a call of its own still running), and the next only
    // once it is gone.
    if (m_releasing)
        return;
    for (auto* panels : {&m_staged, &m_panels}) {
        for (QWidget*& panel : *panels) {
            if (panel) {
                auto* parts = dynamic_cast<IPanel*>(panel);
                QWidget* part = parts ? parts->ReleasePart() : nullptr;
                m_releasing = part ? part : std::exchange(panel, nullptr);
                m_releasing->deleteLater();
                return;
            }
        }
    }
    m_release->stop();
    deleteLater();
}

void Base::SetMDIParent(QObject* parent)
{
    m_mdiParent = parent;
    for (int index : {Results, History}) {
        QObject* panel = Made(index);
        if (panel && automation::HasProperty(panel, QStringLiteral("MDIParent")))
            automation::Let(panel, QStringLiteral("MDIParent"), QVariant::fromValue(parent));
    }
}

void Base::HidePanel(QWidget* panel) { panel->move(HiddenLeft, 0); }

void Base::ShowPanel(QWidget* panel)
{
    m_firstViewPending = false;
    panel->setGeometry(0, 0, width(), height());
    panel->show();
}

void Base::HideAllBut(QWidget* keep)
{
    for (QWidget* panel : m_panels)
        if (panel && panel != keep)
            HidePanel(panel);
}

bool Base::IsVisiblePanel(const QWidget* panel) const { return panel && panel->x() != HiddenLeft; }

QWidget* Base::VisiblePanel() const
{
    QWidget* visible = nullptr;
    for (QWidget* panel : m_panels)
        if (IsVisiblePanel(panel))
            visible = panel;
    return visible;
}

QObject* Base::GetActivePanel() const
{
    // Asked before the first view showed: it shows now.
    if (m_firstViewPending)
        const_cast<Base*>(this)->ShowFirstView();
    QWidget* visible = VisiblePanel();
    return dynamic_cast<IPanel*>(visible) ? visible : nullptr;
}

void Base::ForceInitialiseResult()
{
    if (m_run && m_run->HasModels())
        PanelCalls::Set(Made(Results), "Initialized", false);
}

void Base::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_firstViewPending)
        QMetaObject::invokeMethod(this, &Base::ShowFirstView, Qt::QueuedConnection);
}

void Base::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FitVisiblePanel();
}

void Base::FitVisiblePanel()
{
    // While the document is busy its panels keep their size; they take the
    // window's size once it is done (a window resized while a run opened
    // kept its report at the old size).
    if (m_busy) {
        if (!m_fitPending) {
            m_fitPending = true;
            QTimer::singleShot(kFitRetryMs, this, [this] {
                m_fitPending = false;
                foundation::Guarded(QStringLiteral("Base_UserControl_Resize"), [this] { FitVisiblePanel(); });
            });
        }
        return;
    }
    QString lastError;
    for (QWidget* panel : m_panels) {
        try {
            if (IsVisiblePanel(panel))
                ShowPanel(panel);
        } catch (const std::exception& e) {
            lastError = QString::fromUtf8(e.what());
        }
    }
    if (!lastError.isEmpty())
        foundation::Logger::Log(QStringLiteral("Base_UserControl_Resize"), QStringLiteral("Base - ") + lastError);
}

long Base::WindowHandle() const
{
    for (QObject* o = parent(); o; o = o->parent())
        if (automation::HasProperty(o, QStringLiteral("hWnd")))
            return automation::Get(o, QStringLiteral("hWnd")).toLongLong();
    return 0;
}

void Base::SetHub(IHub* hub) { foundation::LibraryServices::SetHub(hub); }

void Base::SendHubEvent(long id, const QString& name, const QString& valueType, const QVariant& value,
                        const QVariant& refValue)
{
    IHub* hub = foundation::LibraryServices::Hub();
    if (!hub)
        return;
    auto args = hub->CreateArgs(id, name, valueType, value, refValue);
    hub->SendEvent(this, *args);
}

void Base::Handle(QObject* sender, IEventArgs& args)
{
    if (sender == this || m_release)
        return;
    shellbase::ScopeGuard busy([this] { m_busy = true; }, [this] { m_busy = false; });
    if (args.Sequence() == m_lastSequence)
        return;
    m_lastSequence = args.Sequence();
    QWidget* visible = VisiblePanel();
    const long id = args.EventId();
    if (id == hubevent::kChildActivated) {
        if (visible) {
            QString value = args.Value().toString();
            if (value == QString::number(WindowHandle()))
                if (auto* panel = dynamic_cast<IPanel*>(visible))
                    panel->ProcessCommand(PanelSender(this), hubevent::kChildActivated, value);
            foundation::StateHelper::UpdateClipboardStates(dynamic_cast<IPanel*>(visible));
        }
    } else if (id == hubevent::kCreateDocumentWindow) {
        if (!m_run)
            ReceiveRun(args);
    } else if (id == -1 && m_run) {
        if (args.EventName() == QLatin1String("Change_Run_View")) {
            auto other = VariantToObject<IRun>(args.RefValue());
            if (other && other->OriginalPath() == m_run->OriginalPath()) {
                m_busy = false;
                const bool ok = ChangeView(args.Value().toString());
                m_busy = true;
                args.SetRetValue(ok ? QStringLiteral("SUCCESS") : QStringLiteral("RUN_FAILED"));
                args.SetHandled(true);
            }
        } else if (args.EventName() == QLatin1String("Document_Is_Dirty")) {
            if (args.Value().toString() == QString::number(WindowHandle())) {
                args.SetRetValueType(QStringLiteral("CBoolean"));
                args.SetRetValue(QVariant::fromValue(static_cast<long long>(m_run->Changed() ? 1 : 0)));
                args.SetEventName(m_run->Name());
                args.SetHandled(true);
            }
        }
    }
    if (!m_run)
        return;
    for (int index : {RunPanel, Settings, History}) {
        if (InRoutingSet(index, id) && args.Value().toString() == m_run->HashCode()) {
            QString value = args.Value().toString();
            if (IPanel* panel = Panel(index))
                panel->ProcessCommand(PanelSender(this), id, value);
            args.SetHandled(true);
            break;
        }
    }
    if (id == hubevent::kClassChanged) {
        for (int index : {Data, RunPanel}) {
            QString value = args.Value().toString();
            if (IPanel* panel = MadePanel(index))
                panel->ProcessCommand(PanelSender(this), hubevent::kClassChanged, value);
        }
    } else if (id == hubevent::kCurrentModelChanged) {
        PanelCalls::Set(m_panels[Results], "Initialized", false);
    } else if (id == hubevent::kProblemCategoryChanged) {
        auto other = VariantToObject<IRun>(args.RefValue());
        if (other && other->OriginalPath() == m_run->OriginalPath()) {
            const QVariant category = args.Value();
            PanelCalls::Call(m_panels[Results], "ProblemCategoryChanged", {category});
            PanelCalls::Call(m_panels[RunPanel], "ProblemCategoryChanged", {category});
            PanelCalls::Call(m_panels[History], "newRun");
            PanelCalls::Call(m_panels[Settings], "ProblemCategoryChanged", {ObjectToVariant<IRun>(m_run)});
        }
    }
}

void Base::ReceiveRun(IEventArgs& args)
{
    foundation::Hourglass wait;
    m_run = VariantToObject<IRun>(args.RefValue());
    FollowRun();
    if (!m_run)
        return;
    // The panels made before the run came take it now; the others as they
    // are made.
    for (int index : {Settings, History, RunPanel})
        if (Made(index) && NeedsRunAtOnce(index))
            ConstructPanel(index);
}

void Base::ConstructPanel(int index)
{
    auto* constructor = dynamic_cast<IConstructor*>(Made(index));
    if (!constructor)
        return;
    QVariantList arguments{ObjectToVariant<IRun>(m_run), QVariant::fromValue(0L)};
    // A panel that cannot take the run says why and stays as far as it
    // came; the run's window, and every other, stays open.
    const QString source =
        QStringLiteral("Varnholt_") + QLatin1String(kPanels[static_cast<std::size_t>(index)].TypeName) + "_Init";
    if (!foundation::Guarded(source, [&] { constructor->Init(arguments); }))
        return;
    if (auto adopted = VariantToObject<IRun>(arguments.value(0))) {
        m_run = adopted;
        FollowRun();
    }
}

bool Base::ChangeView(const QString& viewName)
{
    shellbase::ScopeGuard busy([this] { m_busy = true; }, [this] { m_busy = false; });
    if (QWidget* visible = VisiblePanel())
        if (auto* panel = dynamic_cast<IPanel*>(visible))
            m_lastStatuses[panel->FeatureName()] = panel->Status();

    const int colon = viewName.indexOf(QLatin1Char(':'));
    const QString head = colon < 0 ? viewName : viewName.left(colon);
    bool numeric = false;
    viewName.toLongLong(&numeric);
    for (int i = 0; i < PanelCount; ++i) {
        if (head == QLatin1String(kPanels[i].FeatureName)) {
            QWidget* widget = PanelWidget(i);
            IPanel* panel = dynamic_cast<IPanel*>(widget);
            if (!panel)
                return true;
            if (panel->ModelRequired()) {
                IModelHistory* models = m_run ? m_run->Models() : nullptr;
                const auto current = models && models->Count() > 0 ? models->CurrentModel() : nullptr;
                if (!current || !current->IsValid()) {
                    foundation::UserPromptLib::PromptInfo(
                        QStringLiteral("Evolve a model before selecting this panel."));
                    return false;
                }
            }
            QString status = colon < 0 ? LastStatus(panel->FeatureName()) : viewName.mid(colon + 1);
            const bool switched = VisiblePanel() != widget;
            HideAllBut(widget);
            ShowPanel(widget);
            panel->SetIsActive(true);
            // The status bar's texts of the panel left (the function set's
            // count) are not the new panel's: the run and its active model,
            // until the panel shown puts its own.
            if (switched)
                foundation::StateHelper::GetRunSummaryText(m_run.get(), 1);
            // The shell stays locked only while the panel fills: the unlock is
            // sent on every way out, also when a panel raises.
            shellbase::ScopeGuard unlock([this] { SendHubEvent(hubevent::kLockAll, QStringLiteral("LockAll")); },
                                         [this] { SendHubEvent(hubevent::kUnlock, QStringLiteral("Unlock")); });
            panel->ProcessCommand(PanelSender(this), panelevent::kShowStatus, status);
            panel->Restore(m_run ? m_run->Parameters() : nullptr, m_run, status);
            foundation::StateHelper::UpdateClipboardStates(panel);
            FollowWithFocus();
            return true;
        }
    }
    if (numeric) {
        QWidget* report = PanelWidget(Report);
        HideAllBut(report);
        if (report->x() != 0)
            ShowPanel(report);
        IPanel* reportPanel = Panel(Report);
        reportPanel->SetIsActive(true);
        QString empty;
        reportPanel->Restore(m_run ? m_run->Parameters() : nullptr, m_run, empty);
        FollowWithFocus();
    }
    return true;
}

void Base::GotoRunPanel()
{
    ChangeView(QStringLiteral("Run"));
    SendHubEvent(hubevent::kSetRunNodeBold, QStringLiteral("SetRunNodeBold"));
}

void Base::RefreshActiveView()
{
    if (auto* panel = dynamic_cast<IPanel*>(VisiblePanel()))
        ChangeView(panel->FeatureName());
}

QStringList Base::GetStatus()
{
    QStringList states;
    if (!m_run)
        return states;
    states << (m_run->HasModels() ? QStringLiteral("ModelReady") : QStringLiteral("ModelNotReady"));
    if (!m_run->HasTestingSet())
        states << QStringLiteral("NoTestingSet");
    if (m_run->ProblemCategory() == categories::kTimeSeries)
        states << QStringLiteral("TimeSeriesRun");
    // Last, so that it wins: while the run evolves only Stop runs it.
    if (m_run->IsBusy())
        states << QString::fromLatin1(foundation::StateHelper::kRunningState);
    return states;
}

namespace {
IDocumentPersist& PanePersist()
{
    frmTree* pane = frmTree::Pane();
    if (!pane)
        throw MrvnError(91, "Base", "Object variable not set: the run tree pane is not loaded");
    return *pane;
}
} // namespace

bool Base::Load(const QString& path) { return PanePersist().Load(path); }

bool Base::Save(const QVariant& path) { return PanePersist().Save(path); }

bool Base::Changed() const { return PanePersist().Changed(); }

QString Base::Path() const { return PanePersist().Path(); }

void Base::Dispose(bool isDisposing)
{
    m_completion->stop();
    for (int index : {Data, Settings, Functions, RunPanel, History, Results, Predictions, Code})
        if (auto* disposable = dynamic_cast<IDisposable*>(Made(index)))
            disposable->Dispose(isDisposing);
    m_run.reset();
    FollowRun();
    m_mdiParent = nullptr;
    m_lastStatuses.clear();
}

void Base::SendEventToAllPanels(IEventArgs& args)
{
    // The settings answer for their menu groups whether shown or not.
    if (args.EventId() == hubevent::kQueryCheckboxGroupStatus)
        PanelWidget(Settings);
    for (int i = 0; i < PanelCount; ++i) {
        QString empty;
        if (IPanel* panel = MadePanel(i))
            panel->ProcessCommand(PanelSender(&args), args.EventId(), empty);
        if (args.Handled())
            return;
    }
}

void Base::ShowHistoryPanel()
{
    QWidget* history = PanelWidget(History);
    HideAllBut(history);
    ShowPanel(history);
    if (IPanel* panel = Panel(History))
        panel->SetIsActive(true);
}

// A deployment works on the run behind its progress form as long as it
// takes: the window is locked meanwhile, as for the other long work.
void Base::DeploySelectedModelToExcel()
{
    shellbase::ScopeGuard lock([this] { LockAll(); }, [this] { UnlockAll(); });
    deploy::DeploySelectedModelToExcel(m_run, qobject_cast<QWidget*>(m_mdiParent.data()));
}

void Base::DeploySelectedEnsembleToExcel()
{
    shellbase::ScopeGuard lock([this] { LockAll(); }, [this] { UnlockAll(); });
    deploy::DeploySelectedEnsembleToExcel(m_run, qobject_cast<QWidget*>(m_mdiParent.data()));
}

void Base::RecalculateConfusionMatrixCost()
{
    PanelCalls::Call(PanelWidget(Settings), "RecalculateConfusionMatrixCost");
}

void Base::DeleteRecords()
{
    if (!m_run)
        return;
    LockAll();
    try {
        datapanel::frmDeleteRecord dialog(window());
        dialog.Init(m_run->RecordCount());
        ShowDialog()(dialog);
        if (dialog.OKPressed()) {
            const std::vector<long> ids = dialog.RecordIDs();
            DeleteRecordIds(QList<long>(ids.begin(), ids.end()));
        }
    } catch (const std::exception& e) {
        foundation::Logger::Log(QStringLiteral("Base_DeleteRecords"), QString::fromUtf8(e.what()));
    }
    UnlockAll();
}

long Base::DeleteRecordIds(const QList<long>& recordIds)
{
    if (!m_run || recordIds.isEmpty())
        return datalib::kFailed;
    // The deletion runs off the window's thread behind the wait form, whose
    // Cancel rolls it back; the run and its panels hear of it afterwards.
    bool cancelled = false;
    datapanel::DeletionOutcome outcome;
    try {
        const std::vector<long> ids(recordIds.begin(), recordIds.end());
        // The deletion changes the data tables only: the save that marks
        // the models' figures after it leaves their outputs in the file.
        const DataTablesChange dataTablesOnly(m_run.get());
        outcome = datapanel::DeleteRecordsAndRenormalize(*m_run, ids, [&](const datapanel::DeletionWork& work) {
            return foundation::WaitHelpers::RunBehindWait(
                QStringLiteral("Deleting Records"), QStringLiteral("Deleting records..."), window(), work, cancelled);
        });
    } catch (const std::exception& e) {
        foundation::Logger::Log(QStringLiteral("Base_DeleteRecords"), QString::fromUtf8(e.what()));
        outcome.Result = datalib::kFailed;
    }
    if (cancelled && outcome.Result != datalib::kSuccess) {
        foundation::UserPromptLib::PromptInfo(QStringLiteral("The deletion was cancelled: no records were deleted."));
        return outcome.Result;
    }
    if (outcome.Result == datalib::kConstantResponse) {
        foundation::UserPromptLib::PromptInfo(datapanel::ConstantResponseMessage(m_run->ProblemCategory()));
    } else if (outcome.Result != datalib::kSuccess) {
        foundation::UserPromptLib::PromptInfo(QStringLiteral("No records were deleted."));
    } else {
        ModelFiguresOutdated(foundation::StaleStats::kBoth);
        // Every panel learns that the data sets changed.
        PanelCalls::Call(m_panels[Data], "ReloadModelIndexes");
        PanelCalls::Call(m_panels[Data], "ClearDerivedVariablesCache");
        PanelCalls::Call(m_panels[Data], "ReloadDataSet", {IsVisiblePanel(m_panels[Data])});
        PanelCalls::Call(m_panels[RunPanel], "DataSetSizeChanged");
        PanelCalls::Set(m_panels[Results], "Initialized", false);
        PanelCalls::Call(m_panels[Results], "ReloadModelIndexes");
    }
    return outcome.Result;
}

void Base::LockAll()
{
    SendHubEvent(hubevent::kLockAll, QStringLiteral("LockAll"));
    ++m_lockDepth;
    for (int index : kLockOrder)
        PanelCalls::Call(Made(index), "LockAll");
}

void Base::UnlockAll()
{
    SendHubEvent(hubevent::kUnlock, QStringLiteral("Unlock"));
    m_lockDepth = std::max(0, m_lockDepth - 1);
    for (int index : kLockOrder)
        PanelCalls::Call(Made(index), "UnlockAll");
}

void Base::ChangeRunIcon(const QString& iconKey)
{
    SendHubEvent(hubevent::kChangeRunIcon, QStringLiteral("ChangeRunIcon"), QStringLiteral("iconkey"), iconKey,
                 ObjectToVariant<IRun>(m_run));
}

void Base::UpdateClipboardStates(int index) { foundation::StateHelper::UpdateClipboardStates(Panel(index)); }

void Base::ModelChanged()
{
    PanelCalls::Set(m_panels[Results], "Initialized", false);
    PanelCalls::Call(m_panels[RunPanel], "CurrentModelChanged");
    PanelCalls::Call(m_panels[Data], "CurrentModelChanged");
}

void Base::ClearHistory(bool gotoRunPanel)
{
    if (!m_run)
        return;
    IModelHistory* models = m_run->Models();
    if (models && models->Count() > 0) {
        models->Reload();
        foundation::WaitHelpers::SaveRunOffWindow(dynamic_cast<IRunPersist*>(m_run.get()), m_run->Path(),
                                                  foundation::InterfaceHelpers::SaveModelList);
        m_run->SetChanged(true);
    }
    ChangeRunIcon(QStringLiteral("RESULTSOFF"));
    foundation::StateHelper::UpdateRunStates(m_run.get());
    PanelCalls::Call(m_panels[RunPanel], "ConsistencyBroken");
    PanelCalls::Call(m_panels[Data], "ConsistencyBroken");
    PanelCalls::Call(m_panels[Data], "ClearDerivedVariablesCache");
    PanelCalls::Call(m_panels[Settings], "HistoryCleared");
    if (auto* report = qobject_cast<WebBrowserEx*>(m_panels[Report]))
        report->ShowRunPage();
    PanelCalls::Call(m_panels[Functions], "HistoryChanged");
    foundation::StateHelper::GetRunSummaryText(m_run.get(), 1);
    if (gotoRunPanel)
        GotoRunPanel();
}

int Base::IndexOf(QObject* panel) const
{
    if (!panel)
        return -1;
    for (int i = 0; i < PanelCount; ++i)
        if (m_panels[static_cast<size_t>(i)] == panel)
            return i;
    return -1;
}

void Base::OnRunEnded()
{
    IModelHistory* models = m_run ? m_run->Models() : nullptr;
    if (models && models->HasCurrentModel()) {
        ChangeRunIcon(QStringLiteral("RESULTSON"));
        PanelCalls::Call(m_panels[Results], "newRun");
        PanelCalls::Call(m_panels[Data], "RunFinished");
        if (PanelCalls::Get(m_panels[History], "IsInitialized").toBool()) {
            PanelCalls::Call(m_panels[History], "newRun");
        } else if (auto* constructor = dynamic_cast<IConstructor*>(m_panels[History])) {
            QVariantList arguments{ObjectToVariant<IRun>(m_run)};
            constructor->Init(arguments);
            if (auto adopted = VariantToObject<IRun>(arguments.value(0))) {
                m_run = adopted;
                FollowRun();
            }
        }
    } else {
        ChangeRunIcon(QStringLiteral("RESULTSOFF"));
    }
    SendHubEvent(hubevent::kUnlock, QStringLiteral("Unlock"));
    foundation::StateHelper::UpdateRunStates(m_run.get());
    foundation::StateHelper::GetRunSummaryText(m_run.get(), 1);
    PanelCalls::Call(m_panels[Data], "CurrentModelChanged");
}

void Base::OnTimeSeriesSettingsChanged(QVariantList& arguments)
{
    // Every step ignores its own failure, as the settings were already taken.
    const auto guarded = [](const char* step, const std::function<void()>& body) {
        try {
            body();
        } catch (const std::exception& e) {
            foundation::Logger::Log(QStringLiteral("Base_TimeSeriesSettingsChanged"),
                                    QLatin1String(step) + QStringLiteral(" - ") + QString::fromUtf8(e.what()));
        }
    };
    QCoreApplication::processEvents();
    bool applied = false;
    guarded("transform", [&] {
        // The panels stay locked, and the settings out of reach, while the
        // records are formed behind the wait form.
        LockAll();
        QPointer<QWidget> settings = m_panels[Settings];
        const bool enabled = settings && settings->isEnabled();
        if (settings)
            settings->setEnabled(false);
        struct Unlock {
            Base& Owner;
            QPointer<QWidget> Settings;
            bool Enabled;
            ~Unlock()
            {
                if (Settings)
                    Settings->setEnabled(Enabled);
                Owner.UnlockAll();
            }
        } unlock{*this, settings, enabled};
        applied = foundation::TimeSeriesHelpers::ApplyTimeSeriesTransform(m_run.get(), arguments.value(0).toInt(),
                                                                          arguments.value(1).toInt(),
                                                                          arguments.value(2).toInt(), DialogOwner());
    });
    if (!applied) {
        if (arguments.size() > 4)
            arguments[4] = true;
    } else {
        guarded("changed", [&] {
            if (auto* state = dynamic_cast<IChangeState*>(m_run->GetDataset(1).get()))
                state->SetChanged(false);
        });
        guarded("sampling", [&] { PanelCalls::Call(m_panels[RunPanel], "SamplingChanged", {-1}); });
        guarded("reload", [&] { PanelCalls::Call(m_panels[Data], "ReloadDataSet", {false}); });
        guarded("mode", [&] { PanelCalls::Call(m_panels[Predictions], "PredictionModeChanged"); });
        guarded("cache", [&] { PanelCalls::Call(m_panels[Data], "ClearDerivedVariablesCache"); });
    }
    guarded("states", [&] {
        foundation::StateHelper::UpdateRunKindStates(this, m_run.get());
        UpdateClipboardStates(Settings);
    });
}

void Base::PanelEvent(QObject* panel, int eventNumber, QVariantList& arguments)
{
    // A panel of a closed window waiting for its turn to go.
    if (m_release)
        return;
    QWidget* const results = m_panels[Results];
    const auto eventIs = [&](int index, int number) { return IndexOf(panel) == index && eventNumber == number; };

    if (eventIs(Data, 1)) {
        PanelCalls::Set(results, "Initialized", false);
        PanelCalls::Call(results, "ReloadModelIndexes");
        PanelCalls::Call(m_panels[Code], "ReloadModelIndexes");
        PanelCalls::Call(m_panels[RunPanel], "CurrentModelChanged");
        PanelCalls::Call(m_panels[Functions], "HistoryChanged");
    } else if (eventIs(Settings, 5)) {
        OnTimeSeriesSettingsChanged(arguments);
    } else if (eventIs(Settings, 6)) {
        ClearHistory(false);
        if (IsVisiblePanel(Made(RunPanel))) {
            QCoreApplication::processEvents();
            m_delayChangeView->start();
        }
    } else if (eventIs(Settings, 9)) {
        IHub* hub = foundation::LibraryServices::Hub();
        if (hub) {
            auto args =
                hub->CreateArgs(hubevent::kShowMessage, QString(), QString::number(arguments.value(1).toLongLong()),
                                arguments.value(0).toString());
            hub->SendEvent(this, *args);
            if (arguments.size() > 2)
                arguments[2] = QVariant::fromValue(args->RetValueType().toLong());
        }
    } else if (eventIs(Settings, 10)) {
        const long dataSet = arguments.value(0).toLongLong();
        const long count = arguments.value(1).toLongLong();
        PanelCalls::Call(m_panels[RunPanel], "DataSetSizeChanged");
        PanelCalls::Call(m_panels[RunPanel], "SamplingChanged", {QVariant::fromValue(dataSet == 1 ? count : -1L)});
        PanelCalls::Set(results, "Initialized", false);
        PanelCalls::Call(results, "NumberOfSamplesChanged", {QVariant::fromValue(dataSet), QVariant::fromValue(count)});
        PanelCalls::Call(m_panels[Data], "ClearDerivedVariablesCache");
    } else if (eventIs(Settings, 11)) {
        if (m_run && m_run->HasModels())
            PanelCalls::Set(results, "Initialized", false);
    } else if (eventIs(Settings, 12)) {
        PanelCalls::Call(m_panels[RunPanel], "SamplingChanged", {-1});
        PanelCalls::Set(results, "Initialized", false);
        PanelCalls::Call(m_panels[Data], "ClearDerivedVariablesCache");
    } else if (eventIs(Functions, 2)) {
        // The function set may have lowered genes, head and max complexity:
        // the settings read them again so they never write the old ones back.
        PanelCalls::Call(m_panels[Settings], "FunctionSetChanged");
    } else if (eventIs(Functions, 3)) {
        ClearHistory(false);
    } else if (eventIs(Functions, 4)) {
        PanelCalls::Call(m_panels[Data], "UdfsChanged");
    } else if (eventIs(RunPanel, 5)) {
        SendHubEvent(hubevent::kLockAll, QStringLiteral("LockAll"));
        ChangeRunIcon(QStringLiteral("RUNNING"));
    } else if (eventIs(RunPanel, 6)) {
        OnRunEnded();
    } else if (eventIs(RunPanel, 7)) {
        SendHubEvent(arguments.value(0).toLongLong(), QStringLiteral("CheckOptionMenu"));
    } else if (eventIs(RunPanel, 8) || eventIs(History, 5) || eventIs(Results, 8) || eventIs(Predictions, 4)
               || eventIs(Code, model::codeevent::kCurrentModelChanged)) {
        ModelChanged();
    } else if (eventIs(History, 1)) {
        PanelCalls::Set(results, "Initialized", false);
        UpdateClipboardStates(History);
        PanelCalls::Call(m_panels[RunPanel], "CurrentModelChanged");
    } else if (eventIs(History, 3)) {
        SendHubEvent(hubevent::kLockAll, QStringLiteral("LockAll"));
        QCoreApplication::processEvents();
    } else if (eventIs(History, 4) || eventIs(Scoring, scoring::scoringevent::kFinishedScoring)
               || eventIs(Code, model::codeevent::kAfterParsing)) {
        SendHubEvent(hubevent::kUnlock, QStringLiteral("Unlock"));
        if (!eventIs(History, 4))
            UpdateClipboardStates(IndexOf(panel));
    } else if (eventIs(History, 6)) {
        DeploySelectedModelToExcel();
    } else if (eventIs(History, 7)) {
        DeploySelectedEnsembleToExcel();
    } else if (eventIs(History, 8)) {
        for (int index : {Data, Results, Code})
            PanelCalls::Call(m_panels[static_cast<size_t>(index)], "ReloadModelIndexes");
        PanelCalls::Call(m_panels[RunPanel], "CurrentModelChanged");
        foundation::StateHelper::GetRunSummaryText(m_run.get(), 1);
    } else if (eventIs(History, 9)) {
        if (m_run && m_run->HasModels()) {
            PanelCalls::Call(m_panels[Data], "ReloadModelIndexes");
            PanelCalls::Call(results, "ReloadModelIndexes");
            PanelCalls::Set(results, "Initialized", false);
            PanelCalls::Call(m_panels[Code], "ReloadModelIndexes");
            PanelCalls::Call(m_panels[RunPanel], "CurrentModelChanged");
            PanelCalls::Call(m_panels[Functions], "HistoryChanged");
            PanelCalls::Call(m_panels[Data], "ConsistencyBroken");
            RefreshActiveView();
        } else {
            ClearHistory(true);
        }
    } else if (eventIs(History, 10)) {
        PanelCalls::Set(results, "Initialized", false);
        PanelCalls::Call(results, "ReloadModelIndexes");
        PanelCalls::Call(m_panels[Code], "ReloadModelIndexes");
        PanelCalls::Call(m_panels[RunPanel], "CurrentModelChanged");
        RefreshActiveView();
    } else if (eventIs(Results, 3)) {
        UpdateClipboardStates(Results);
    } else if (eventIs(Results, 9)) {
        QString empty;
        if (IPanel* settings = Panel(Settings))
            settings->ProcessCommand(PanelSender(this), panelevent::kReloadBuckets, empty);
    } else if (eventIs(Code, model::codeevent::kBeforeParsing)
               || eventIs(Scoring, scoring::scoringevent::kBeforeScoringStarts)) {
        SendHubEvent(hubevent::kLockAll, QStringLiteral("LockAll"));
    }
}

} // namespace document
