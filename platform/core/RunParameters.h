#pragma once
#include "interfaces/IRunParameters.h"
#include "platform/core/runfile/RunFileData.h"
#include "platform/core/runfile/SettingLimits.h"

#include <QHash>
#include <QStringList>
#include <optional>
#include <vector>

namespace core {

// The run's parameter store: an ordered list of typed entries keyed by
// section#name (keys compare case-sensitively, as the file stores them).
// Values are converted to their type code when stored, so a Long parameter
// always reads back as a 64-bit whole number. A row read from the file and
// not changed since is written back as the file held it.
class RunParameters final : public IRunParameters {
public:
    RunParameters() = default;

    bool Exists(const QString& key) override;
    bool ContainsKey(const RunParameterKey& key) override;
    RunParameter Item() const override;
    RunParameter ItemByKey(const QString& key) const override;
    void Add(const RunParameterKey& key, const RunParameterValue& value) override;
    void UpdateRecord(const RunParameterKey& key, const RunParameterValue& value) override;
    void Update(const QString& key, long type, const QVariant& value) override;
    bool Remove(const QString& key) override;
    RunParameterKey MakeKey(const QString& section, const QString& name) const override;
    long GetParamLong(const QString& key) const override;
    int Count() const override { return static_cast<int>(m_entries.size()); }
    QStringList Keys() const override;
    bool Changed() const override { return m_changed; }
    void SetChanged(bool changed) override { m_changed = changed; }

    // Splits section#name at the first "#"; raises 25474 for an empty key
    // or one without "#".
    static RunParameterKey SplitKey(const QString& key);
    // The value converted to its type code; raises 13 "Type mismatch".
    static QVariant Coerce(const QVariant& value, long type, const QString& key);

    void LoadRows(const std::vector<runfile::ParamEntry>& rows);
    std::vector<runfile::ParamEntry> ToRows() const;
    static runfile::ParamValue ToStored(const QVariant& value, long type);
    static QVariant FromStored(const runfile::ParamValue& value);
    // A value as a whole number of 64 bits: false for no number, a fraction
    // or a number beyond 64 bits. The one reading of a whole number that
    // GetParamLong and the library's readers share.
    static bool WholeValue(const QVariant& value, qlonglong& whole);
    // A setting that sizes the engine's memory, read as the engine reads it
    // from the file (runfile::limits::ReadSetting): a row nobody changed as
    // the file holds it; `fallback` when the run has no such key.
    runfile::limits::StoredSetting SizedSetting(const QString& key, double fallback) const;

private:
    int Find(const QString& key) const;
    void Store(const QString& key, const QVariant& value, long type);

    std::vector<RunParameter> m_entries;
    // Beside each entry: its row as read from the file, until it changes.
    std::vector<std::optional<runfile::ParamEntry>> m_loaded;
    QHash<QString, int> m_index;
    std::optional<int> m_lastFound;
    bool m_changed = false;
};

} // namespace core
