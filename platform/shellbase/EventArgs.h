/*
 * Carries the data of one event as independent values behind the IEventArgs interface. Setters
 * only store and getters only return, so no property checks, converts or changes another. Whoever
 * fills the record must therefore keep a value and its type text in step.
 */
#pragma once
#include "interfaces/IEventArgs.h"

namespace shellbase {

// The plain record of a hub event: each property returns what was last set.
class EventArgs final : public IEventArgs {
public:
    long EventId() const override { return m_eventId; }
    void SetEventId(long value) override { m_eventId = value; }
    QString EventName() const override { return m_eventName; }
    void SetEventName(const QString& value) override { m_eventName = value; }
    QString ValueType() const override { return m_valueType; }
    // The text is not compared with the value, so setting it neither converts nor clears what
    // SetValue stored.
    void SetValueType(const QString& value) override { m_valueType = value; }
    // The variant is returned by value; changing the returned copy leaves the record as it was
    // until SetValue is called.
    QVariant Value() const override { return m_value; }
    void SetValue(const QVariant& value) override { m_value = value; }
    QString RetValueType() const override { return m_retValueType; }
    void SetRetValueType(const QString& value) override { m_retValueType = value; }
    QVariant RetValue() const override { return m_retValue; }
    void SetRetValue(const QVariant& value) override { m_retValue = value; }
    QVariant RefValue() const override { return m_refValue; }
    void SetRefValue(const QVariant& value) override { m_refValue = value; }
    bool Handled() const override { return m_handled; }
    // The flag can be set back to false; the last call decides.
    void SetHandled(bool value) override { m_handled = value; }
    long Sequence() const override { return m_sequence; }
    void SetSequence(long value) override { m_sequence = value; }
    QVariant Ext() const override { return m_ext; }
    void SetExt(const QVariant& value) override { m_ext = value; }

private:
    // The numbers and the flag need these initialisers to start defined; the strings start empty
    // and the variants invalid by themselves.
    long m_eventId = 0;
    QString m_eventName;
    QString m_valueType;
    QVariant m_value;
    QString m_retValueType;
    QVariant m_retValue;
    QVariant m_refValue;
    bool m_handled = false;
    long m_sequence = 0;
    QVariant m_ext;
};

} // namespace shellbase
