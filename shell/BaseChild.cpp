#include "shell/BaseChild.h"
#include "platform/shellbase/LockHolds.h"

#include "interfaces/IEventArgs.h"
#include "interfaces/IHub.h"
#include "interfaces/IStateProvider.h"
#include "interfaces/MrvnError.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/automation/LateBinding.h"
#include "shell/DocumentType.h"
#include "shell/PipelineModule.h"
#include "shell/ShellContext.h"
#include "interfaces/HubEvents.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QThreadPool>
#include <QTimer>

#include <malloc.h>

namespace shell {
namespace {

const QString kBaseClass = QStringLiteral("MRVN5Control.Base");

long NextHandle()
{
    // Handles only need to be unique and positive; a counter keeps them stable
    // across platforms where native window ids are not available.
    static long next = 0x10000;
    return ++next;
}

// How long after the last closed run's control went its memory is handed
// back.
constexpr int kTrimDelayMs = 2000;

// A closed run's data leaves its pages free inside the allocator's heap,
// where the system cannot have them back; once the run's control and what it
// deleted later are gone, they are handed back, off the window's thread.
// Not at once: handing back holds the allocator's lock while it walks the
// heap (hundreds of milliseconds after a large run on a loaded machine), and
// the window's thread would wait on it at its next allocation, while the
// closing still draws. A second close meanwhile puts the handing back off.
void ReturnFreedMemory()
{
    static QPointer<QTimer> later;
    if (!later) {
        later = new QTimer(QCoreApplication::instance());
        later->setSingleShot(true);
        later->setInterval(kTrimDelayMs);
        QObject::connect(later, &QTimer::timeout, [] { QThreadPool::globalInstance()->start([] { malloc_trim(0); }); });
    }
    later->start();
}

QString Describe(const MrvnError& e)
{
    return QString::fromStdString(e.Source()) + QStringLiteral(" - ") + QString::fromStdString(e.Description());
}

} // namespace

BaseChild::BaseChild(const ShellContext& context, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_lblLoading(new QLabel(QStringLiteral("Loading..."), this))
    , m_hWnd(NextHandle())
{
    setWindowTitle(QStringLiteral("New Run"));
    // A closed run window is gone; nothing may find it afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    m_lblLoading->setObjectName(QStringLiteral("lblLoading"));
    m_lblLoading->adjustSize();
    m_lblLoading->hide();
}

BaseChild::~BaseChild() = default;

void BaseChild::Init(long, std::shared_ptr<DocumentType> documentType, IDocumentCreator*)
{
    try {
        m_docType = std::move(documentType);
        hide();
        if (!m_docType)
            throw MrvnError(91, "BaseChild::Init", "Object variable not set: no document type");
        setWindowTitle(m_docType->Name());
        const QString typeName = m_docType->TypeName();
        if (typeName == kBaseClass) {
            m_lblLoading->setText(QStringLiteral("Loading Run..."));
            m_lblLoading->adjustSize();
            m_lblLoading->move((width() - m_lblLoading->width()) / 2, height() / 2);
            m_lblLoading->show();
        }
        m_context.Log(QStringLiteral("BaseChild::Init"), QStringLiteral("Adding new control: ") + typeName);
        QObject* control = automation::ClassRegistry::Instance().Create(typeName, this);
        if (!control)
            throw MrvnError(429, "BaseChild::Init", "ActiveX component can't create object: " + typeName.toStdString());
        m_control = control;
        m_controlName = QStringLiteral("ctl1");
        control->setObjectName(m_controlName);
        if (auto* widget = qobject_cast<QWidget*>(control)) {
            widget->setParent(this);
            widget->hide();
        }
        if (control->metaObject()->indexOfSignal("RaiseEvent(QVariantList)") >= 0)
            connect(control, SIGNAL(RaiseEvent(QVariantList)), this, SLOT(OnControlEvent(QVariantList)));
        m_context.Log(QStringLiteral("BaseChild::Init"), QStringLiteral("Control Added"));
        if (typeName == kBaseClass) {
            m_context.Log(QStringLiteral("BaseChild::Init"), QStringLiteral("Init Base"));
            automation::Call(control, QStringLiteral("Init"));
            m_context.Log(QStringLiteral("BaseChild::Init"), QStringLiteral("Init done"));
        }
        if (m_context.Pipeline)
            m_context.Pipeline->Pipeline(control);
        if (m_docType->HasInitMethod()) {
            m_context.Log(QStringLiteral("BaseChild::Init"), QStringLiteral("Call a method to initialize the object"));
            automation::Call(control, m_docType->InitMethod());
        }
    } catch (const MrvnError& e) {
        m_context.Log(QStringLiteral("BaseChild_Init"), Describe(e));
    } catch (const std::exception& e) {
        m_context.Log(QStringLiteral("BaseChild_Init"),
                      QStringLiteral("BaseChild::Init - ") + QString::fromUtf8(e.what()));
    }
}

void BaseChild::OnReady()
{
    m_lblLoading->hide();
    if (auto* widget = qobject_cast<QWidget*>(m_control.data())) {
        FitControl();
        widget->show();
    }
}

void BaseChild::FitControl()
{
    if (auto* widget = qobject_cast<QWidget*>(m_control.data()))
        widget->setGeometry(0, 0, width(), height());
}

void BaseChild::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FitControl();
}

void BaseChild::OnActivated()
{
    if (!m_context.Hub)
        return;
    try {
        auto args = m_context.Hub->CreateArgs(hubevent::kChildActivated, QStringLiteral("BM_CHILD_ACTIVATED"),
                                              QStringLiteral("HWND"), QVariant::fromValue(static_cast<int>(m_hWnd)));
        m_context.Hub->SendEvent(this, *args);
    } catch (const std::exception& e) {
        m_context.Log(QStringLiteral("BaseChild_Activate"), QString::fromUtf8(e.what()));
    }
}

void BaseChild::SetHub(IHub*)
{
    // The window sends through the shell's one hub; nothing to keep.
}

void BaseChild::Handle(QObject* sender, IEventArgs& args)
{
    if (m_isUnloading)
        return;
    if (args.Sequence() == m_lastSequence)
        return;
    m_lastSequence = args.Sequence();
    if (auto* sink = dynamic_cast<IEventSink*>(m_control.data()))
        sink->Handle(sender, args);
    if (args.EventId() == hubevent::kLockAll)
        m_locked = true;
    else if (args.EventId() == hubevent::kUnlock)
        m_locked = shellbase::LockHolds::Program().Held();
}

void BaseChild::OnControlEvent(const QVariantList& parameters)
{
    if (parameters.size() != 2 || !m_context.Hub)
        return;
    auto args = VariantToObject<IEventArgs>(parameters[1]);
    if (!args)
        return;
    m_context.Hub->SendEvent(VariantToQObject(parameters[0]), *args);
}

void BaseChild::Init(IMRUList* list)
{
    if (auto* consumer = dynamic_cast<IMRUConsumer*>(m_control.data()))
        consumer->Init(list);
}

void BaseChild::Update()
{
    if (auto* consumer = dynamic_cast<IMRUConsumer*>(m_control.data()))
        consumer->Update();
}

void BaseChild::Init(IStateManager* stateManager)
{
    if (auto* consumer = dynamic_cast<IStateConsumer*>(m_control.data()))
        consumer->Init(stateManager);
}

void BaseChild::StateChanged(long itemId, long previousState, long newState)
{
    if (auto* consumer = dynamic_cast<IStateConsumer*>(m_control.data()))
        consumer->StateChanged(itemId, previousState, newState);
}

bool BaseChild::SuspendEvents() const
{
    if (auto* suspend = dynamic_cast<IEventSuspend*>(m_control.data()))
        return suspend->SuspendEvents();
    return false;
}

void BaseChild::SetSuspendEvents(bool value)
{
    if (auto* suspend = dynamic_cast<IEventSuspend*>(m_control.data()))
        suspend->SetSuspendEvents(value);
}

void BaseChild::Dispose(bool isDisposing)
{
    if (auto* disposable = dynamic_cast<IDisposable*>(m_control.data()))
        disposable->Dispose(isDisposing);
}

bool BaseChild::IsRunWindow() const { return m_docType && m_docType->TypeName() == kBaseClass; }

void BaseChild::SetLocked(bool locked)
{
    // A lock takes the focus from the view it disables (Qt hands it on to
    // the next control that takes it, in another part of the main window);
    // the active window gives it back to the view as the lock ends.
    if (locked && !m_locked) {
        QWidget* focus = window()->focusWidget();
        m_focusBeforeLock = IsActiveChild() && (!focus || isAncestorOf(focus) || focus->isAncestorOf(this));
    }
    if (m_control) {
        try {
            automation::Let(m_control, QStringLiteral("Enabled"), !locked);
        } catch (const MrvnError& e) {
            m_context.Log(QStringLiteral("BaseChild::Locked"), Describe(e));
        }
    }
    const bool unlocked = m_locked && !locked;
    m_locked = locked;
    if (unlocked && IsActiveChild()) {
        QWidget* focus = window()->focusWidget();
        if (m_focusBeforeLock || !focus || isAncestorOf(focus) || focus->isAncestorOf(this))
            FocusView();
    }
}

bool BaseChild::IsActiveChild() const
{
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    return sub && sub->mdiArea() && sub->mdiArea()->activeSubWindow() == sub;
}

void BaseChild::FocusView()
{
    auto* control = qobject_cast<QWidget*>(m_control.data());
    if (!control || !control->isVisible()) {
        setFocus(Qt::OtherFocusReason);
        return;
    }
    if (control->metaObject()->indexOfMethod("FocusView()") >= 0) {
        try {
            automation::Call(control, QStringLiteral("FocusView"));
            return;
        } catch (const MrvnError& e) {
            m_context.Log(QStringLiteral("BaseChild::FocusView"), Describe(e));
        }
    }
    control->setFocus(Qt::OtherFocusReason);
}

QStringList BaseChild::CurrentStates() const
{
    if (auto* provider = dynamic_cast<IStateProvider*>(m_control.data()))
        return provider->GetStatus();
    return {};
}

bool BaseChild::Unload(int reason)
{
    m_closeReason = reason;
    bool closed = false;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        closed = sub->close();
    else
        closed = close();
    m_closeReason = UserClose;
    return closed;
}

void BaseChild::closeEvent(QCloseEvent* event)
{
    const int reason = m_closeReason;
    if (reason == UserClose && m_closeHandler) {
        bool mayClose = false;
        try {
            mayClose = m_closeHandler(QString::number(m_hWnd), true, reason);
        } catch (const std::exception& e) {
            m_context.Log(QStringLiteral("BaseChild_QueryUnload"), QString::fromUtf8(e.what()));
        }
        if (!mayClose) {
            event->ignore();
            return;
        }
    }
    if (m_locked) {
        if (m_activateNext)
            m_activateNext(this);
        event->ignore();
        return;
    }
    m_isUnloading = true;
    // The control goes before the next window comes to the front: restoring
    // this window from maximized, as the switch does, would otherwise hide
    // and show again every widget of a window about to go.
    ReleaseControl();
    if (m_activateNext)
        m_activateNext(this);
    event->accept();
}

void BaseChild::ReleaseControl()
{
    if (m_control && m_controlName == QLatin1String("ctl1")) {
        // Not deleted at once: the close may run inside one of the control's
        // own hub deliveries.
        auto* widget = qobject_cast<QWidget*>(m_control.data());
        if (widget)
            widget->hide();
        connect(m_control, &QObject::destroyed, QCoreApplication::instance(), &ReturnFreedMemory);
        // A control that tears itself down over several turns of the event
        // loop (a run's panels) outlives this window, which goes now: the
        // main window keeps it meanwhile, hidden, and deletes it with itself
        // should it close first.
        QWidget* keeper = parentWidget() ? window() : nullptr;
        if (widget && keeper && keeper != this
            && m_control->metaObject()->indexOfMethod("ReleaseInTurns()") >= 0) {
            widget->setParent(keeper);
            automation::Call(m_control, QStringLiteral("ReleaseInTurns"));
        } else {
            m_control->deleteLater();
        }
    }
    m_control = nullptr;
    m_docType.reset();
}

} // namespace shell
