#include "shell/MainForm.h"

#include "interfaces/IConfiguration.h"
#include "interfaces/IEventArgs.h"
#include "interfaces/IHub.h"
#include "interfaces/IMRUList.h"
#include "interfaces/IResources.h"
#include "interfaces/IStateManager.h"
#include "interfaces/MrvnError.h"
#include "platform/automation/LateBinding.h"
#include "platform/automation/TLIHelper.h"
#include "platform/controls/CommandBar.h"
#include "platform/controls/CommandBarControl.h"
#include "platform/controls/CommandBars.h"
#include "platform/controls/DockingPaneManager.h"
#include "platform/controls/TabWorkspace.h"
#include "platform/controls/XTPHelper.h"
#include "shell/BaseChild.h"
#include "shell/BasePane.h"
#include "shell/BaseSettings.h"
#include "shell/DocumentType.h"
#include "shell/FileDialogs.h"
#include "shell/InterfaceHelpers.h"
#include "shell/MHookMe.h"
#include "shell/MenuGroup.h"
#include "shell/ShellContext.h"
#include "platform/shellbase/LogWriter.h"
#include "shell/UserSettings.h"
#include "shell/Utility.h"
#include "shell/WaitCursor.h"
#include "interfaces/HubEvents.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <functional>

namespace shell {
namespace {

// The placement properties that the user settings may set by name; nothing
// else of the window can be reached from the store.
const QStringList kStoredProperties = {
    QStringLiteral("Top"),    QStringLiteral("Left"),        QStringLiteral("Width"),
    QStringLiteral("Height"), QStringLiteral("WindowState"), QStringLiteral("AutoHandleWM_MDIACTIVATE"),
};

// The MDI area switches its windows on Ctrl+Tab, whatever window the key
// was typed in, as long as the area lies among the widget's parents: a
// dialog a panel opened would switch the run windows behind it. This filter
// is asked first (the application's filters are asked from the newest) and
// takes the key from the area in a dialog, and in the main window while it
// is locked, when the windows may not change.
class WindowSwitchGuard final : public QObject {
public:
    WindowSwitchGuard(QMainWindow* form, QMdiArea* area, std::function<bool()> locked)
        : QObject(form)
        , m_form(form)
        , m_area(area)
        , m_locked(std::move(locked))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab) || !(key->modifiers() & Qt::ControlModifier))
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || !Inside(widget))
            return false;
        return widget->window() != m_form || m_locked();
    }

private:
    bool Inside(QWidget* widget) const
    {
        for (QWidget* parent = widget->parentWidget(); parent; parent = parent->parentWidget())
            if (parent == m_area)
                return true;
        return false;
    }

    QMainWindow* m_form;
    QMdiArea* m_area;
    std::function<bool()> m_locked;
};

} // namespace

MainForm::MainForm(ShellContext& context, QWidget* parent)
    : QMainWindow(parent)
    , m_context(context)
    , m_mainBar(new controls::CommandBars(this))
    , m_paneManager(new controls::DockingPaneManager(this))
    , m_mdiArea(new QMdiArea(this))
{
    setObjectName(QStringLiteral("MainForm"));
    SetCaption(m_context.AppTitle);
    m_mdiArea->setObjectName(QStringLiteral("MDIClient"));
    setCentralWidget(m_mdiArea);
    new WindowSwitchGuard(this, m_mdiArea, [this] { return m_locked || m_commandLock; });
    m_tmrRedraw.setInterval(100);
    m_tmrRedraw.setSingleShot(false);
    connect(&m_tmrRedraw, &QTimer::timeout, this, [this] {
        m_tmrRedraw.stop();
        SetClientRedraw(true);
    });
    connect(m_mainBar, &controls::CommandBars::Execute, this, &MainForm::Execute);
    connect(m_mainBar, &controls::CommandBars::InitCommandsPopup, this, &MainForm::InitCommandsPopup);
    connect(m_mainBar, &controls::CommandBars::Update, this, [this] { ApplyStates(); });
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
        if (auto* child = sub ? qobject_cast<BaseChild*>(sub->widget()) : nullptr)
            child->OnActivated();
        ShowTitle();
    });
    m_actions = std::make_unique<ActionProcessor>(m_context.Configuration, m_context.Resources);
    m_actions->SetLog([this](const QString& source, const QString& message) { m_context.Log(source, message); });
    m_hub = m_context.Hub;
    AddForm(this);
}

MainForm::~MainForm()
{
    // The run windows, the bars and the panes go with the widget part of the
    // window, after this part: what they tell as they close (the next run
    // window activated, ...) must not reach it.
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
}

void MainForm::SetCaption(const QString& caption)
{
    m_caption = caption;
    ShowTitle();
}

void MainForm::ShowTitle()
{
    BaseChild* child = ActiveChild();
    QString title = m_caption;
    bool modified = false;
    if (child && child->IsRunWindow() && !child->Caption().isEmpty()) {
        // Qt's convention for a document window: its name, the "*" of
        // unsaved changes in place of "[*]", then the program.
        title = child->Caption() + QStringLiteral("[*] \u2014 ") + m_caption;
        modified = child->isWindowModified();
    }
    if (windowTitle() != title)
        setWindowTitle(title);
    if (isWindowModified() != modified)
        setWindowModified(modified);
}

void MainForm::FollowTitleOf(BaseChild* child)
{
    if (child)
        child->installEventFilter(this);
}

bool MainForm::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::WindowTitleChange || type == QEvent::ModifiedChange) && ActiveChild()
        && watched == ActiveChild())
        ShowTitle();
    return QMainWindow::eventFilter(watched, event);
}

void MainForm::AddForm(QWidget* form) { m_forms.emplace_back(form); }

QList<QWidget*> MainForm::ChildForms() const
{
    QList<QWidget*> forms;
    for (const auto& form : m_forms)
        if (form)
            forms.append(form);
    return forms;
}

QVariantList MainForm::ChildFormsVariant() const
{
    QVariantList forms;
    for (QWidget* form : ChildForms())
        forms.append(QVariant::fromValue<QObject*>(form));
    return forms;
}

BaseChild* MainForm::ActiveChild() const
{
    QMdiSubWindow* sub = m_mdiArea->currentSubWindow();
    return sub ? qobject_cast<BaseChild*>(sub->widget()) : nullptr;
}

QObject* MainForm::ActiveFormObject() const { return ActiveChild(); }

QString MainForm::Setting(const QString& key) const
{
    if (!m_context.Configuration)
        throw MrvnError(91, "MainForm", "Object variable not set: no configuration");
    return m_context.Configuration->AppSettings().Item(key);
}

long MainForm::SettingLong(const QString& key) const
{
    bool ok = false;
    const QString text = Setting(key);
    const long value = text.trimmed().toLong(&ok);
    if (!ok)
        throw MrvnError(13, "MainForm", "Type mismatch: setting " + key.toStdString() + " is not a whole number");
    return value;
}

QString MainForm::ResourceText(const QString& key) const
{
    if (!m_context.Resources)
        throw MrvnError(91, "MainForm", "Object variable not set: no resources");
    return m_context.Resources->Text(key);
}

std::shared_ptr<IEventArgs> MainForm::CreateArgs(long id, const QString& name, const QString& valueType,
                                                 const QVariant& value)
{
    if (!m_hub)
        throw MrvnError(91, "MainForm", "Object variable not set: no hub");
    return m_hub->CreateArgs(id, name, valueType, value);
}

void MainForm::SendEvent(IEventArgs& args)
{
    if (!m_hub)
        throw MrvnError(91, "MainForm", "Object variable not set: no hub");
    m_hub->SendEvent(this, args);
}

void MainForm::Load()
{
    WaitCursor wait;
    try {
        LoadCommandBars();
        LoadCheckedMenus();
        LoadMenuGroups();
        LoadStatusBar();
        LoadDockingPanes();
        if (m_context.Settings) {
            BaseSettings placement(*m_context.Settings, m_context.Configuration);
            if (!placement.Load(QStringLiteral("MainForm"), this))
                setWindowState(Qt::WindowMaximized);
        }
        LoadDocumentTypes();
        m_actions->RunContext(QStringLiteral("OnApplicationLoad"), *this);
        FindMDIClient();
        MHookMe::HookWindow(m_mdiArea, this);
    } catch (const MrvnError& e) {
        m_context.Log(QStringLiteral("MDIForm_Load"), QString::fromStdString(e.Description()));
    } catch (const std::exception& e) {
        m_context.Log(QStringLiteral("MDIForm_Load"), QString::fromUtf8(e.what()));
    }
}

void MainForm::SetBusy(bool raise)
{
    if (raise)
        ++m_busyCounter;
    else if (m_busyCounter > 0)
        --m_busyCounter;
}

void MainForm::SetLocked(bool locked)
{
    // A switch, not a count: a second lock changes nothing, and one unlock
    // frees the window whatever number of locks came before it.
    if (locked == m_locked)
        return;
    m_locked = locked;
    ApplyLock(locked);
}

void MainForm::ApplyLock(bool locked)
{
    if (locked)
        RememberCommandsBeforeLock();
    controls::XTPHelper::EnableAllControls(!locked, m_mainBar);
    // Within the commands' lock (-1006) the commands come back with its end.
    if (!locked && m_commandLock)
        ImposeCommandLock();
    else if (!locked)
        ResyncCommandStates();
    for (QWidget* form : ChildForms()) {
        if (form == this)
            continue;
        if (auto* child = qobject_cast<BaseChild*>(form)) {
            child->SetLocked(locked);
            continue;
        }
        try {
            if (automation::HasProperty(form, QStringLiteral("Locked")))
                automation::Let(form, QStringLiteral("Locked"), locked);
        } catch (const MrvnError&) {
            // A form without a usable "Locked" is skipped.
        }
    }
    if (m_hub) {
        auto args = CreateArgs(hubevent::kLockStatusChanged, QStringLiteral("Lock_Status_Changed"),
                               QStringLiteral("Boolean"), locked);
        SendEvent(*args);
    }
}

void MainForm::ForEachCommand(const std::function<void(controls::CommandBarControl*)>& visit) const
{
    std::function<void(controls::CommandBar*)> walk = [&](controls::CommandBar* bar) {
        if (!bar)
            return;
        for (auto* control : bar->Controls()) {
            visit(control);
            walk(control->PopupBar());
        }
    };
    for (int i = 1; i <= m_mainBar->Count(); ++i)
        walk(m_mainBar->Item(i));
}

void MainForm::ResyncCommandStates()
{
    // Enabling every control after a lock would also enable commands whose
    // state is off, and a lock reaches menu entries through their toolbar
    // twins: put back, on every control of every bar and popup, what the
    // state manager last said; a control without a state gets back what it
    // had when the lock began.
    ForEachCommand([this](controls::CommandBarControl* control) {
        const long state = m_context.StateManager ? m_context.StateManager->CommandState(control->Id()) : -1;
        if (state == 0 || state == 1) {
            control->SetEnabled(state == 1);
            return;
        }
        const auto before = m_enabledBeforeLock.constFind(control);
        if (before != m_enabledBeforeLock.constEnd())
            control->SetEnabled(before.value());
    });
    m_enabledBeforeLock.clear();
}

void MainForm::RememberCommandsBeforeLock()
{
    if (!m_enabledBeforeLock.isEmpty())
        return;
    ForEachCommand(
        [this](controls::CommandBarControl* control) { m_enabledBeforeLock.insert(control, control->Enabled()); });
}

void MainForm::ApplyStates()
{
    if (!m_context.StateManager)
        return;
    // One state may switch a command off that a later one switches on
    // again: each command takes only its last word, once every state is
    // applied, so that nothing flickers. A menu title that changed under a
    // menu opened from the keyboard (Alt+R) would close it at once.
    const bool outermost = !m_pendingStates;
    if (outermost)
        m_pendingStates.emplace();
    try {
        m_context.StateManager->ApplyState(QStringLiteral("Default"));
        if (BaseChild* child = ActiveChild()) {
            if (m_documents.ContainsHandle(child->hWnd()))
                m_context.StateManager->ApplyState(QStringLiteral("FileOpen"));
            for (const QString& state : child->CurrentStates())
                m_context.StateManager->ApplyState(state);
        }
    } catch (...) {
        if (outermost)
            m_pendingStates.reset();
        throw;
    }
    if (!outermost)
        return;
    const std::map<long, long> last = std::move(*m_pendingStates);
    m_pendingStates.reset();
    for (const auto& [id, enabled] : last)
        controls::XTPHelper::EnableControl(id, enabled, m_mainBar);
    // Applying the states never lifts the lock (a menu opened mid-run).
    ImposeCommandLock();
}

void MainForm::StateChanged(long itemId, long previousState, long newState)
{
    // A state switches a command on only where the lock allows it; what it
    // keeps off comes back with the unlock, which applies the states again.
    if (newState == previousState)
        return;
    const long enabled = newState == 1 && LockAllows(itemId) ? 1 : 0;
    if (m_pendingStates)
        (*m_pendingStates)[itemId] = enabled;
    else
        controls::XTPHelper::EnableControl(itemId, enabled, m_mainBar);
}

int MainForm::WindowState() const
{
    const Qt::WindowStates state = windowState();
    if (state & Qt::WindowMinimized)
        return 1;
    if (state & Qt::WindowMaximized)
        return 2;
    return 0;
}

void MainForm::SetWindowState(int state)
{
    switch (state) {
    case 1: setWindowState(Qt::WindowMinimized); break;
    case 2: setWindowState(Qt::WindowMaximized); break;
    default: setWindowState(Qt::WindowNoState); break;
    }
}

void MainForm::SetValue(const QString& name, const QVariant& value, long callType, const QVariant&)
{
    if (callType == 0 || !kStoredProperties.contains(name))
        return;
    WaitCursor wait;
    try {
        automation::Let(this, name, value);
    } catch (const MrvnError&) {
        // A stored value that no longer fits is ignored.
    }
}

QVariant MainForm::GetValue(const QString& name, long callType, const QVariant& args)
{
    WaitCursor wait;
    QVariant result;
    if (callType == CallGet)
        result = automation::Get(this, name);
    else if (callType == CallMethod)
        result = args.isValid() ? automation::Call(this, name, {args}) : automation::Call(this, name);
    else
        return QVariant();
    auto minimum = [this](const QString& key) {
        try {
            return SettingLong(key);
        } catch (const MrvnError&) {
            return 0L;
        }
    };
    if (name == QLatin1String("Top") || name == QLatin1String("Left")) {
        if (result.toInt() < 0)
            result = 0;
    } else if (name == QLatin1String("Height")) {
        if (result.toLongLong() < minimum(QStringLiteral("MainForm.MinHeight")))
            result = static_cast<int>(minimum(QStringLiteral("MainForm.MinHeight")));
    } else if (name == QLatin1String("Width")) {
        if (result.toLongLong() < minimum(QStringLiteral("MainForm.MinWith")))
            result = static_cast<int>(minimum(QStringLiteral("MainForm.MinWith")));
    } else if (name == QLatin1String("WindowState")) {
        if (result.toInt() == 1)
            result = 0;
    }
    return result;
}

bool MainForm::Exists(const QString& name, long callType)
{
    if (callType == 0)
        return false;
    return automation::TLIHelper::HasProperty(this, name);
}

long MainForm::WindowProc(long, long message, long wParam, long)
{
    if (message == MHookMe::WM_MDIACTIVATE) {
        if (AutoHandleWM_MDIACTIVATE) {
            SetClientRedraw(false);
            m_tmrRedraw.start();
        }
    } else if (message == MHookMe::WM_USER) {
        try {
            auto args = CreateArgs(hubevent::kMessageFromBackend, QStringLiteral("MessageFromBackend"), QString(),
                                   QVariant::fromValue(static_cast<int>(wParam)));
            SendEvent(*args);
        } catch (const std::exception& e) {
            m_context.Log(QStringLiteral("WindowProc"), QString::fromUtf8(e.what()));
        }
    }
    return 0;
}

void MainForm::FindMDIClient() { m_hwndClient = static_cast<long>(reinterpret_cast<quintptr>(m_mdiArea) & 0x7fffffff); }

void MainForm::SetClientRedraw(bool on)
{
    m_mdiArea->setUpdatesEnabled(on);
    if (on)
        m_mdiArea->viewport()->update();
}

void MainForm::RequestExit()
{
    m_exitRequested = true;
    // A cancelled exit must not leave the flag set, or a later close by other
    // means would skip the modal-window test; closeEvent clears it.
    if (!close())
        m_exitRequested = false;
}

void MainForm::closeEvent(QCloseEvent* event)
{
    if (m_unloaded) {
        event->accept();
        return;
    }
    if (!QueryUnload()) {
        m_exitRequested = false;
        event->ignore();
        return;
    }
    Unload();
    event->accept();
}

bool MainForm::QueryUnload()
{
    if (m_queryUnloadInProgress)
        return true;
    m_queryUnloadInProgress = true;
    bool mayClose = true;
    try {
        if (!m_exitRequested && m_hub && m_hub->RegisteredWindows() > 0)
            mayClose = false;
        else if (!CloseAllChildren())
            mayClose = false;
    } catch (const std::exception& e) {
        m_context.Log(QStringLiteral("MDIForm_QueryUnload"), QString::fromUtf8(e.what()));
        mayClose = false;
    }
    m_queryUnloadInProgress = false;
    return mayClose;
}

void MainForm::Unload()
{
    if (m_unloadInProgress)
        return;
    m_unloadInProgress = true;
    try {
        if (m_context.Settings) {
            m_context.Settings->Save(QStringLiteral("Controls.State"), QStringLiteral("MainBar"),
                                     m_mainBar->SaveStateToString());
            m_context.Settings->Save(QStringLiteral("Controls.State"), QStringLiteral("DockingPaneManager"),
                                     m_paneManager->SaveStateToString());
            BaseSettings placement(*m_context.Settings, m_context.Configuration);
            placement.Save(QStringLiteral("MainForm"), this);
        }
        for (QWidget* form : ChildForms()) {
            if (form == this)
                continue;
            InterfaceHelpers::CallDispose(form);
            if (auto* child = qobject_cast<BaseChild*>(form))
                child->Unload(BaseChild::MainWindowClosing);
            else
                form->close();
        }
    } catch (const std::exception& e) {
        m_context.Log(QStringLiteral("MDIForm_Unload"), QString::fromUtf8(e.what()));
    }
    if (m_context.Logger)
        m_context.Logger->Close();
    m_unloaded = true;
    m_unloadInProgress = false;
}

} // namespace shell

namespace shell {

BaseChild* MainForm::PendingChild() const { return m_pendingChild; }

} // namespace shell
