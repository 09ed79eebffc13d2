#include "platform/core/RunParameters.h"

#include "interfaces/MrvnError.h"
#include "platform/automation/NumberText.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace core {

namespace {
constexpr const char* kSource = "RunParameters";

[[noreturn]] void TypeMismatch(const QString& key)
{
    throw MrvnError(13, kSource, "Type mismatch: " + key.toStdString());
}

bool ToNumber(const QVariant& value, double& number)
{
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        bool ok = false;
        // Stored numbers use the fixed format; typed ones may use the user's.
        number = QLocale::c().toDouble(text, &ok);
        if (!ok)
            number = QLocale().toDouble(text, &ok);
        return ok;
    }
    if (value.typeId() == QMetaType::Bool) {
        number = value.toBool() ? 1.0 : 0.0;
        return true;
    }
    bool ok = false;
    number = value.toDouble(&ok);
    return ok;
}
} // namespace

RunParameterKey RunParameters::SplitKey(const QString& key)
{
    const int hash = key.indexOf(QLatin1Char('#'));
    if (key.isEmpty() || hash < 0)
        throw MrvnError(25474, kSource, "Invalid key: " + key.toStdString());
    return {key.left(hash), key.mid(hash + 1)};
}

QVariant RunParameters::Coerce(const QVariant& value, long type, const QString& key)
{
    switch (type) {
    case kParamInteger:
    case kParamLong: {
        double d = 0;
        if (!ToNumber(value, d) || !std::isfinite(d))
            TypeMismatch(key);
        // Whole-number conversion rounds halves to even.
        const double r = automation::NumberText::RoundHalfEven(d);
        const double limit = type == kParamInteger ? 32767.0 : 2147483647.0;
        if (r > limit || r < -limit - 1)
            throw MrvnError(6, kSource, "Overflow: " + key.toStdString());
        return QVariant(static_cast<int>(r));
    }
    case kParamDouble: {
        double d = 0;
        if (!ToNumber(value, d))
            TypeMismatch(key);
        return QVariant(d);
    }
    case kParamBoolean: {
        if (value.typeId() == QMetaType::QString) {
            const QString t = value.toString().trimmed();
            if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
                return QVariant(true);
            if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
                return QVariant(false);
        }
        double d = 0;
        if (!ToNumber(value, d))
            TypeMismatch(key);
        return QVariant(d != 0.0);
    }
    case kParamString: return QVariant(value.toString());
    default: return value;
    }
}

int RunParameters::Find(const QString& key) const
{
    const auto it = m_index.constFind(key);
    return it == m_index.constEnd() ? -1 : *it;
}

bool RunParameters::Exists(const QString& key)
{
    const int i = Find(key);
    if (i < 0)
        return false;
    m_lastFound = i;
    return true;
}

bool RunParameters::ContainsKey(const RunParameterKey& key)
{
    return Exists(key.Section + QLatin1Char('#') + key.Name);
}

RunParameter RunParameters::Item() const
{
    if (!m_lastFound || *m_lastFound >= static_cast<int>(m_entries.size()))
        throw MrvnError(91, kSource, "No parameter was looked up.");
    return m_entries[*m_lastFound];
}

RunParameter RunParameters::ItemByKey(const QString& key) const
{
    const int i = Find(key);
    if (i < 0)
        throw MrvnError(5, kSource, "Parameter not found: " + key.toStdString());
    return m_entries[i];
}

void RunParameters::Store(const QString& key, const QVariant& value, long type)
{
    const QVariant coerced = Coerce(value, type, key);
    const int i = Find(key);
    if (i >= 0) {
        m_entries[i].Value = coerced;
        m_entries[i].Type = type;
    } else {
        m_index.insert(key, static_cast<int>(m_entries.size()));
        m_entries.push_back({key, coerced, type});
    }
    m_changed = true;
}

void RunParameters::Add(const RunParameterKey& key, const RunParameterValue& value)
{
    const QString k = key.Section + QLatin1Char('#') + key.Name;
    SplitKey(k);
    if (key.Section.isEmpty() || key.Name.isEmpty())
        throw MrvnError(25474, kSource, "Invalid key: " + k.toStdString());
    Store(k, value.Value, value.Type);
}

void RunParameters::UpdateRecord(const RunParameterKey& key, const RunParameterValue& value) { Add(key, value); }

void RunParameters::Update(const QString& key, long type, const QVariant& value)
{
    SplitKey(key);
    if (Find(key) < 0)
        throw MrvnError(5, kSource, "Parameter not found: " + key.toStdString());
    Store(key, value, type);
}

bool RunParameters::Remove(const QString& key)
{
    const int i = Find(key);
    if (i < 0)
        return false;
    m_entries.erase(m_entries.begin() + i);
    m_index.clear();
    for (int j = 0; j < static_cast<int>(m_entries.size()); ++j)
        m_index.insert(m_entries[j].Key, j);
    m_lastFound.reset();
    m_changed = true;
    return true;
}

RunParameterKey RunParameters::MakeKey(const QString& section, const QString& name) const
{
    if (section.isEmpty() || name.isEmpty())
        throw MrvnError(25474, kSource, "Invalid key: " + (section + QLatin1Char('#') + name).toStdString());
    return {section, name};
}

long RunParameters::GetParamLong(const QString& key) const
{
    const int i = Find(key);
    if (i < 0)
        return kMissingLong;
    double d = 0;
    // Beyond the range of a long no setting is meaningful, and the
    // conversion would be undefined: such a value reads as missing.
    constexpr double kLimit = 9.0e18;
    if (!ToNumber(m_entries[i].Value, d) || !std::isfinite(d) || std::fabs(d) > kLimit)
        return kMissingLong;
    return static_cast<long>(automation::NumberText::RoundHalfEven(d));
}

QStringList RunParameters::Keys() const
{
    QStringList keys;
    for (const auto& e : m_entries)
        keys << e.Key;
    return keys;
}

runfile::ParamValue RunParameters::ToStored(const QVariant& value, long type)
{
    switch (type) {
    case kParamInteger:
    case kParamLong: return runfile::ParamValue::FromLong(value.toLongLong(), type);
    case kParamDouble: return runfile::ParamValue::FromDouble(value.toDouble());
    case kParamBoolean: return runfile::ParamValue::FromBool(value.toBool());
    default: {
        // Numbers of other type codes are stored in the fixed format.
        QString text = value.toString();
        if (value.typeId() == QMetaType::Double)
            text = QLocale::c().toString(value.toDouble(), 'g', 17);
        return runfile::ParamValue::FromText(text.toStdString(), type);
    }
    }
}

QVariant RunParameters::FromStored(const runfile::ParamValue& value)
{
    switch (value.Type) {
    case kParamInteger:
    case kParamLong: return QVariant(static_cast<int>(value.Int));
    case kParamDouble: return QVariant(value.Float);
    case kParamBoolean: return QVariant(value.AsBool(false));
    default: return QVariant(QString::fromStdString(value.Text));
    }
}

void RunParameters::LoadRows(const std::vector<runfile::ParamEntry>& rows)
{
    m_entries.clear();
    m_index.clear();
    m_lastFound.reset();
    for (const auto& row : rows) {
        const QString key = QString::fromStdString(row.Key());
        const QVariant value = FromStored(row.Value);
        const int i = Find(key);
        if (i >= 0) {
            m_entries[i] = {key, value, row.Value.Type};
        } else {
            m_index.insert(key, static_cast<int>(m_entries.size()));
            m_entries.push_back({key, value, row.Value.Type});
        }
    }
    m_changed = false;
}

std::vector<runfile::ParamEntry> RunParameters::ToRows() const
{
    std::vector<runfile::ParamEntry> rows;
    rows.reserve(m_entries.size());
    for (const auto& e : m_entries) {
        const auto key = SplitKey(e.Key);
        rows.push_back({key.Section.toStdString(), key.Name.toStdString(), ToStored(e.Value, e.Type)});
    }
    return rows;
}

} // namespace core
