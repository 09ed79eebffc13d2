#pragma once
#include <QObject>
#include <QPointer>

class IHookSink;
class QWidget;

namespace shell {

// Watches the messages of a window the shell does not own (the MDI client)
// and routes them to a sink. On this platform the hook is an event filter:
// it holds the sink through a guarded pointer, so a sink that goes away
// simply stops receiving, and the filter ends with the window.
//
// Message numbers as the sink knows them: 546 when a child window is being
// activated, 1024 for a message posted by a back end (PostBackendMessage).
class MHookMe final : public QObject {
    Q_OBJECT
public:
    static constexpr long WM_MDIACTIVATE = 546;
    static constexpr long WM_USER = 1024;

    // Hooks the window with the sink (a QObject that implements IHookSink).
    static MHookMe* HookWindow(QWidget* window, QObject* sink);
    // What a back end calls to reach the hooked window (posted, not sent).
    static void PostBackendMessage(QWidget* window, long wParam);

    long LastResult() const { return m_lastResult; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MHookMe(QWidget* window, QObject* sink);
    long Route(long message, long wParam);

    QPointer<QWidget> m_window;
    QPointer<QObject> m_sink;
    long m_lastResult = 0;
};

} // namespace shell
