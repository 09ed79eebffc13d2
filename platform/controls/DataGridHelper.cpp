/*
 * Forwards wheel events of a window to an owner object through a relay that is both a child of the
 * window and its event filter. No separate table is kept: the helper functions find the relay
 * among the window's children, so hooking, unhooking and the IsHooked test all rest on that parent
 * link.
 */
#include "platform/controls/DataGridHelper.h"

#include <QObject>
#include <QPointer>
#include <QWheelEvent>
#include <QWidget>

namespace controls {

namespace {

constexpr const char* kRelayName = "MouseWheelRelay";

// Watches one window; a child of it, so it goes with the window.
class MouseWheelRelay final : public QObject {
public:
    MouseWheelRelay(IMouseWheelOwner* owner, QWidget* window) : QObject(window)
    {
        setObjectName(QLatin1String(kRelayName));
        SetOwner(owner);
        window->installEventFilter(this);
        ++s_active;
    }
    ~MouseWheelRelay() override { --s_active; }

    void SetOwner(IMouseWheelOwner* owner)
    {
        m_owner = owner;
        m_ownerObject = dynamic_cast<QObject*>(owner);
        // Remembers whether the owner was a QObject at all, because a null m_ownerObject alone
        // could mean either "destroyed" or "never a QObject". An owner of the second kind can't be
        // followed, so its window must be unhooked before the owner goes.
        m_followed = m_ownerObject != nullptr;
    }

    static int s_active;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Wheel && watched == parent()) {
            const auto* wheel = static_cast<QWheelEvent*>(event);
            // A destroyed owner that was a QObject is not called.
            if (m_followed && !m_ownerObject)
                return false;
            // The bits are combined: left button with Ctrl gives 0x1 | 0x8 = 9.
            long keys = 0;
            if (wheel->buttons() & Qt::LeftButton)
                keys |= 0x1;
            if (wheel->buttons() & Qt::RightButton)
                keys |= 0x2;
            if (wheel->modifiers() & Qt::ShiftModifier)
                keys |= 0x4;
            if (wheel->modifiers() & Qt::ControlModifier)
                keys |= 0x8;
            if (wheel->buttons() & Qt::MiddleButton)
                keys |= 0x10;
            const QPoint delta = wheel->angleDelta();
            // A purely sideways turn is passed on as rotation too: y = 0 and x = 120 give 120.
            const long rotation = delta.y() != 0 ? delta.y() : delta.x();
            const QPoint at = wheel->globalPosition().toPoint();
            // An exception must not pass through Qt's event dispatch, which isn't built to carry
            // one.
            try {
                m_owner->MouseWheel(keys, rotation, at.x(), at.y());
            } catch (...) {
                // The owner's failure stays with the owner; the window goes on.
            }
        }
        // The event is not consumed, so the window also gets it.
        return false;
    }

private:
    IMouseWheelOwner* m_owner = nullptr;
    QPointer<QObject> m_ownerObject;
    bool m_followed = false;
};

int MouseWheelRelay::s_active = 0;

MouseWheelRelay* FindRelay(const QWidget* window)
{
    if (!window)
        return nullptr;
    // The relay has no Q_OBJECT, so qobject_cast can't be used here.
    for (QObject* child : window->children())
        if (auto* relay = dynamic_cast<MouseWheelRelay*>(child))
            return relay;
    return nullptr;
}

} // namespace

void DataGridHelper::HookMouseWheel(IMouseWheelOwner* owner, QWidget* window)
{
    if (!owner || !window)
        return;
    if (MouseWheelRelay* relay = FindRelay(window))
        relay->SetOwner(owner);
    else
        new MouseWheelRelay(owner, window);
}

// Deleting null does nothing, and the QObject destructor detaches the relay from the window.
void DataGridHelper::UnhookMouseWheel(QWidget* window) { delete FindRelay(window); }

bool DataGridHelper::IsHooked(const QWidget* window) { return FindRelay(window) != nullptr; }

int DataGridHelper::ActiveHooks() { return MouseWheelRelay::s_active; }

} // namespace controls
