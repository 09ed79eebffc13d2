#pragma once
#include "interfaces/RunParameter.h"
#include <QString>
#include <QStringList>

// The run's typed parameters, addressed by section#name. An empty key, or a
// key without "#", raises MrvnError 25474 "Invalid key: " + key. A value that
// cannot be converted to its type code raises MrvnError 13 "Type mismatch".
class IRunParameters {
public:
    // What GetParamLong answers for a missing or non-numeric parameter.
    static constexpr long kMissingLong = -999999;

    virtual ~IRunParameters() = default;

    // True when the key exists; positions Item on it.
    virtual bool Exists(const QString& key) = 0;
    virtual bool ContainsKey(const RunParameterKey& key) = 0;
    // The entry found by the last successful Exists or ContainsKey; raises
    // when there was none.
    virtual RunParameter Item() const = 0;
    // The entry of a key; raises 5 "Parameter not found: " + key when missing.
    virtual RunParameter ItemByKey(const QString& key) const = 0;
    // Adds a parameter; an existing one is replaced.
    virtual void Add(const RunParameterKey& key, const RunParameterValue& value) = 0;
    // Stores the value whether or not the key exists.
    virtual void UpdateRecord(const RunParameterKey& key, const RunParameterValue& value) = 0;
    // Replaces value and type of an existing parameter; raises when missing.
    virtual void Update(const QString& key, long type, const QVariant& value) = 0;
    virtual bool Remove(const QString& key) = 0;
    virtual RunParameterKey MakeKey(const QString& section, const QString& name) const = 0;
    // The value as a whole number, or kMissingLong when the key is missing or
    // its value is not numeric.
    virtual long GetParamLong(const QString& key) const = 0;
    virtual int Count() const = 0;
    // Keys in the order they were stored.
    virtual QStringList Keys() const = 0;
    virtual bool Changed() const = 0;
    virtual void SetChanged(bool changed) = 0;
};
