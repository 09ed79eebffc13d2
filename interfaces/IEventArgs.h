#pragma once
#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>

// The record that travels with every hub event. Properties are read with
// X() and written with SetX(v); it returns what was last set into each.
//
// Payloads are QVariant. Objects travel in the object members (RefValue, Ext)
// and, where a protocol says so, in Value, by one convention that every hub
// user relies on:
//  - a QObject (a window, a control, a panel) travels as QObject*:
//      QVariant::fromValue<QObject*>(obj) and qvariant_cast<QObject*>(v);
//  - any other shared object (the run, a collection) travels as
//    std::shared_ptr of the interface the protocol names, never of the
//    implementing class: ObjectToVariant<IRun>(run) and
//    VariantToObject<IRun>(v). The sender and the receiver must name the same
//    interface type, because a QVariant only gives back the exact type stored.
// An empty QVariant means "no value" / "no object".
class IEventArgs {
public:
    virtual ~IEventArgs() = default;

    virtual long EventId() const = 0;
    virtual void SetEventId(long value) = 0;
    virtual QString EventName() const = 0;
    virtual void SetEventName(const QString& value) = 0;
    virtual QString ValueType() const = 0;
    virtual void SetValueType(const QString& value) = 0;
    virtual QVariant Value() const = 0;
    virtual void SetValue(const QVariant& value) = 0;
    virtual QString RetValueType() const = 0;
    virtual void SetRetValueType(const QString& value) = 0;
    virtual QVariant RetValue() const = 0;
    virtual void SetRetValue(const QVariant& value) = 0;
    virtual QVariant RefValue() const = 0;
    virtual void SetRefValue(const QVariant& value) = 0;
    virtual bool Handled() const = 0;
    virtual void SetHandled(bool value) = 0;
    // Stamped by IHub::SendEvent; subscribers compare it to drop repeats.
    virtual long Sequence() const = 0;
    virtual void SetSequence(long value) = 0;
    virtual QVariant Ext() const = 0;
    virtual void SetExt(const QVariant& value) = 0;
};

// Wraps a shared object for an event payload (see the convention above).
template <class T>
QVariant ObjectToVariant(std::shared_ptr<T> object)
{
    if (!object)
        return QVariant();
    return QVariant::fromValue(std::move(object));
}

// Unwraps a shared object stored with ObjectToVariant<T>; empty when the
// variant holds nothing or another type.
template <class T>
std::shared_ptr<T> VariantToObject(const QVariant& value)
{
    if (!value.isValid() || value.metaType() != QMetaType::fromType<std::shared_ptr<T>>())
        return nullptr;
    return value.value<std::shared_ptr<T>>();
}

// Unwraps a QObject payload; nullptr when the variant holds no QObject.
inline QObject* VariantToQObject(const QVariant& value)
{
    return value.isValid() ? qvariant_cast<QObject*>(value) : nullptr;
}
