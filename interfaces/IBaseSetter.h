#pragma once
#include <QString>
#include <QVariant>

// Named access to the properties and methods of a form.
class IBaseSetter {
public:
    // Call types; several may be or-ed where a member has more than one.
    enum CallType : long {
        CallMethod = 1,
        CallGet = 2,
        CallLet = 4,
        CallSet = 8
    };

    virtual ~IBaseSetter() = default;

    // When callType is not 0, applies the named member with value as its one
    // argument.
    virtual void SetValue(const QString& name, const QVariant& value, long callType,
                          const QVariant& args = QVariant()) = 0;
    // CallGet: the property's value; CallMethod: the method's result, called
    // with args (or no argument when args is empty); otherwise empty.
    virtual QVariant GetValue(const QString& name, long callType, const QVariant& args = QVariant()) = 0;
    // False when callType is 0.
    virtual bool Exists(const QString& name, long callType) = 0;
};
