/*
 * Turns an MDI child's activation and a posted back-end event into numbered messages for the
 * sink's WindowProc. The first arrives by signal, the second through the event filter, and both go
 * through Route.
 */
#include "shell/MHookMe.h"

#include "interfaces/IHookSink.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

namespace shell {
namespace {

// The event a back end posts to the hooked window.
class BackendMessageEvent final : public QEvent {
public:
    static QEvent::Type TypeId()
    {
        // Registered once: a new number per call would never match in the filter.
        static const int type = QEvent::registerEventType();
        return static_cast<QEvent::Type>(type);
    }
    explicit BackendMessageEvent(long wParam) : QEvent(TypeId()), WParam(wParam) {}
    long WParam;
};

} // namespace

MHookMe::MHookMe(QWidget* window, QObject* sink) : QObject(window), m_window(window), m_sink(sink)
{
    window->installEventFilter(this);
    if (auto* area = qobject_cast<QMdiArea*>(window))
        connect(area, &QMdiArea::subWindowActivated, this, [this] { Route(WM_MDIACTIVATE, 0); });
}

MHookMe* MHookMe::HookWindow(QWidget* window, QObject* sink)
{
    if (!window)
        return nullptr;
    return new MHookMe(window, sink);
}

void MHookMe::PostBackendMessage(QWidget* window, long wParam)
{
    if (window)
        QCoreApplication::postEvent(window, new BackendMessageEvent(wParam));
}

long MHookMe::Route(long message, long wParam)
{
    auto* sink = dynamic_cast<IHookSink*>(m_sink.data());
    // Null for a destroyed sink or one without the interface; m_lastResult then keeps its earlier
    // value.
    if (!sink)
        return 0;
    // Keeps the low 31 bits, so the handle fits a 32-bit long without turning negative: 0x89abcdef
    // becomes 0x09abcdef.
    m_lastResult = sink->WindowProc(reinterpret_cast<quintptr>(m_window.data()) & 0x7fffffff, message, wParam, 0);
    return m_lastResult;
}

bool MHookMe::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == BackendMessageEvent::TypeId()) {
        Route(WM_USER, static_cast<BackendMessageEvent*>(event)->WParam);
        // Consumed even when no sink took it.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace shell
