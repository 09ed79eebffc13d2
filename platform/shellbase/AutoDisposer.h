#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>

class IHub;

namespace shellbase {

// Makes one registered call or property setting and withdraws a modal-window
// registration from the hub when it goes out of scope, error exits included.
// Release order: first the registered action, then the window
// unregistration. A second registration replaces the first.
class AutoDisposer final {
public:
    enum CallKind {
        NoCall = 0,
        MethodCall = 1,
        LetValue = 4
    };

    AutoDisposer() = default;
    ~AutoDisposer();

    AutoDisposer(const AutoDisposer&) = delete;
    AutoDisposer& operator=(const AutoDisposer&) = delete;

    // Calls the named method of the target by name, with no arguments.
    void AddDisposeCall(QObject* target, const QString& methodName);
    // Sets the named property of the target by name to a copy of the value.
    void AddDisposeLetValue(QObject* target, const QString& propertyName, const QVariant& value);
    // The same for a typed target that is no QObject, e.g.
    // [run] { run->SetIsBusy(false); }; the lambda keeps what it captures.
    void AddDisposeAction(std::function<void()> action);
    // Tells the hub that a modal window opens; the release tells it that it
    // closed. Raises MrvnError 91 when there is no hub yet.
    void WindowRegistration(IHub* hub);

    // Releases now; the destructor then does nothing more.
    void Release();

private:
    QPointer<QObject> m_target;
    bool m_hasTarget = false;
    QString m_member;
    CallKind m_callKind = NoCall;
    QVariant m_value;
    std::function<void()> m_action;
    IHub* m_hub = nullptr;
    bool m_windowRegistered = false;
};

} // namespace shellbase
