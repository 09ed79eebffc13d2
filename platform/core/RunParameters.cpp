/*
 * Keeps typed parameters under "Section#Name" keys in insertion order and carries them between
 * file rows and variants. LoadRows fills the store, Add and Update go through Store, which coerces
 * the value to its type code, and ToRows hands the rows back. Three members must move together:
 * m_entries and m_loaded share positions, and m_index maps a key to that position. A filled
 * m_loaded slot means the row still stands as the file held it, and ToRows then returns that row
 * instead of rebuilding it. Exists remembers its hit in m_lastFound, which Item reads afterwards.
 */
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

// 2^63: the first double beyond a 64-bit whole number.
constexpr double kBeyond64 = 9223372036854775808.0;

// Each type listed here fits into a qlonglong, so callers may use toLongLong without a range
// check. An unsigned 64-bit value is not listed and takes the path through double, where the range
// is tested.
bool IsWholeType(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UInt:
    case QMetaType::UShort: return true;
    default: return false;
    }
}

// A whole number as an int where it fits, else at 64 bits.
QVariant WholeVariant(qlonglong value)
{
    // The variant's type matters as well as its number: Store compares typeId, so 7 read from a
    // file and 7 coerced later must both come out as int to count as the same value.
    if (value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max())
        return QVariant(static_cast<int>(value));
    return QVariant(value);
}

// Returns false when the value is no number, which includes an empty text.
bool ToNumber(const QVariant& value, double& number)
{
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        bool ok = false;
        // Stored numbers use the fixed format; typed ones may use the user's.
        number = QLocale::c().toDouble(text, &ok);
        // The user's locale is only the second try, so a stored "1.5" reads the same under every
        // locale, while "1,5" is still accepted where the comma is the decimal sign.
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

// Splits at the first '#', so "A#B#C" gives section "A" and name "B#C". An empty section or name
// passes here; Add and MakeKey refuse those themselves.
RunParameterKey RunParameters::SplitKey(const QString& key)
{
    const int hash = key.indexOf(QLatin1Char('#'));
    if (key.isEmpty() || hash < 0)
        throw MrvnError(25474, kSource, "Invalid key: " + key.toStdString());
    return {key.left(hash), key.mid(hash + 1)};
}

// Returns the value in the form its type code calls for, or raises 13 when it cannot be read so
// and 6 when a whole number is out of range. An unknown type code leaves the value as it is.
QVariant RunParameters::Coerce(const QVariant& value, long type, const QString& key)
{
    switch (type) {
    case kParamInteger:
    case kParamLong: {
        // A Long is held at 64 bits, as the file holds it: a value read from
        // the file and stored again is never refused nor changed.
        if (type == kParamLong && IsWholeType(value))
            return WholeVariant(value.toLongLong());
        // Other values go through double, which is exact only up to 2^53; that is why whole types
        // bound for a Long returned above.
        double d = 0;
        if (!ToNumber(value, d) || !std::isfinite(d))
            TypeMismatch(key);
        // Whole-number conversion rounds halves to even.
        const double r = automation::NumberText::RoundHalfEven(d);
        // The range is tested after rounding: 32766.5 becomes 32766 and fits an Integer, while
        // 32767.5 becomes 32768 and overflows. For a Long the test also keeps the cast below
        // defined, as 2^63 itself has no qlonglong.
        if (type == kParamInteger ? (r > 32767.0 || r < -32768.0) : !(r < kBeyond64 && r >= -kBeyond64))
            throw MrvnError(6, kSource, "Overflow: " + key.toStdString());
        return WholeVariant(static_cast<qlonglong>(r));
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
        // Texts other than true and false must be numbers: "2" gives true, "0" gives false, and
        // "yes" raises a type mismatch.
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

// A hit becomes the entry that Item returns. A miss leaves the earlier hit in place, so Item is
// meaningful only after a true result.
bool RunParameters::Exists(const QString& key)
{
    const int i = Find(key);
    if (i < 0)
        return false;
    m_lastFound = i;
    return true;
}

// Goes through Exists, so it too changes what Item returns.
bool RunParameters::ContainsKey(const RunParameterKey& key)
{
    return Exists(key.Section + QLatin1Char('#') + key.Name);
}

RunParameter RunParameters::Item() const
{
    // Entries are only appended between resets, so a remembered position stays right until Remove
    // or LoadRows clears it.
    if (!m_lastFound || *m_lastFound >= static_cast<int>(m_entries.size()))
        throw MrvnError(91, kSource, "No parameter was looked up.");
    return m_entries[*m_lastFound];
}

// Looks the key up without touching m_lastFound, so a pending Exists and Item pair is not
// disturbed.
RunParameter RunParameters::ItemByKey(const QString& key) const
{
    const int i = Find(key);
    if (i < 0)
        throw MrvnError(5, kSource, "Parameter not found: " + key.toStdString());
    return m_entries[i];
}

// Inserts or overwrites. Coerce runs before anything is modified, so a refused value leaves the
// entry, its row and the changed flag as they were.
void RunParameters::Store(const QString& key, const QVariant& value, long type)
{
    const int i = Find(key);
    // The value the entry holds, stored again under its type, stays as it
    // is (a fraction or a text the file holds in a Long row included).
    if (i >= 0 && m_entries[i].Type == type && m_entries[i].Value.typeId() == value.typeId()
        && m_entries[i].Value == value) {
        m_changed = true;
        return;
    }
    const QVariant coerced = Coerce(value, type, key);
    if (i >= 0) {
        // The same value stored again leaves the row as the file held it.
        const bool same = m_entries[i].Type == type && m_entries[i].Value == coerced
                          && m_entries[i].Value.typeId() == coerced.typeId();
        // Dropping the loaded row makes ToRows build a new one. Storing the text "5" over a Long
        // that holds 5 coerces to the same int, so the row is kept.
        if (!same)
            m_loaded[i].reset();
        m_entries[i].Value = coerced;
        m_entries[i].Type = type;
    } else {
        m_index.insert(key, static_cast<int>(m_entries.size()));
        m_entries.push_back({key, coerced, type});
        // An empty slot keeps m_loaded in step with m_entries and marks the entry as not read from
        // a file.
        m_loaded.emplace_back();
    }
    m_changed = true;
}

// Replaces the entry when the key is already there; a duplicate is no error.
void RunParameters::Add(const RunParameterKey& key, const RunParameterValue& value)
{
    const QString k = key.Section + QLatin1Char('#') + key.Name;
    SplitKey(k);
    if (key.Section.isEmpty() || key.Name.isEmpty())
        throw MrvnError(25474, kSource, "Invalid key: " + k.toStdString());
    Store(k, value.Value, value.Type);
}

void RunParameters::UpdateRecord(const RunParameterKey& key, const RunParameterValue& value) { Add(key, value); }

// Unlike UpdateRecord, this never creates an entry: an absent key raises 5, and a key without '#'
// raises 25474 first.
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
    m_loaded.erase(m_loaded.begin() + i);
    // Every entry behind the removed one moves down a place, so its indexed position is stale:
    // with three entries, removing position 1 turns 2 into 1. The remembered hit could name the
    // wrong entry for the same reason.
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

// Reads without rounding, unlike Coerce: the text "3" gives 3 and true gives 1, while 1.5,
// infinities and numbers beyond 64 bits return false and leave whole unset.
bool RunParameters::WholeValue(const QVariant& value, qlonglong& whole)
{
    if (IsWholeType(value)) {
        whole = value.toLongLong();
        return true;
    }
    if (value.typeId() == QMetaType::Bool) {
        whole = value.toBool() ? 1 : 0;
        return true;
    }
    double d = 0;
    // A fraction is no whole number: 1.5 reads neither as 1 nor as 2.
    if (!ToNumber(value, d) || !std::isfinite(d) || d != std::trunc(d) || d >= kBeyond64 || d < -kBeyond64)
        return false;
    whole = static_cast<qlonglong>(d);
    return true;
}

// kMissingLong stands both for an absent key and for a value that is no whole number.
long RunParameters::GetParamLong(const QString& key) const
{
    const int i = Find(key);
    qlonglong whole = 0;
    if (i < 0 || !WholeValue(m_entries[i].Value, whole))
        return kMissingLong;
    return static_cast<long>(whole);
}

// The fallback serves only an absent key. A row still as loaded is passed on with its stored
// cells; otherwise a row with empty section and name is built just to carry the value.
runfile::limits::StoredSetting RunParameters::SizedSetting(const QString& key, double fallback) const
{
    const int i = Find(key);
    if (i < 0)
        return fallback;
    if (m_loaded[static_cast<std::size_t>(i)])
        return runfile::limits::ReadSetting(*m_loaded[static_cast<std::size_t>(i)]);
    const RunParameter& e = m_entries[static_cast<std::size_t>(i)];
    return runfile::limits::ReadSetting({{}, {}, ToStored(e.Value, e.Type), std::nullopt});
}

QStringList RunParameters::Keys() const
{
    QStringList keys;
    for (const auto& e : m_entries)
        keys << e.Key;
    return keys;
}

// Within this code it receives only entries without a loaded row, whose values have been through
// Coerce, so the whole-number cases convert without loss.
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
        // Seventeen significant digits are enough for a double to read back as exactly the same
        // number.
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
    case kParamLong:
        // At its own width; a fraction or a number beyond 64 bits as it is.
        if (value.IntReal)
            return std::isnan(*value.IntReal) ? QVariant(QString()) : QVariant(*value.IntReal);
        return WholeVariant(value.Int);
    case kParamDouble: return QVariant(value.Float);
    case kParamBoolean: return QVariant(value.AsBool(false));
    default: return QVariant(QString::fromStdString(value.Text));
    }
}

namespace {
// The value of a row read from a file; a text that stands where a whole
// number belongs reads as that text.
QVariant ValueOf(const runfile::ParamEntry& row)
{
    // A blob where a number belongs reads as SQL writes it (X'00FF'): its
    // bytes are no text.
    const auto text = [](const runfile::StoredCell& cell) {
        return QString::fromStdString(cell.Blob ? runfile::CellLiteral(cell) : cell.Characters);
    };
    // NaN in IntReal marks a cell that held no number. FromStored alone would turn it into an
    // empty text, so the cell's own content is fetched here first.
    if (row.Value.IntReal && std::isnan(*row.Value.IntReal) && row.Stored)
        return QVariant(text(row.Stored->IntValue));
    return RunParameters::FromStored(row.Value);
}
} // namespace

// Replaces the whole content, and the store then counts as unchanged.
void RunParameters::LoadRows(const std::vector<runfile::ParamEntry>& rows)
{
    m_entries.clear();
    m_loaded.clear();
    m_index.clear();
    m_lastFound.reset();
    for (const auto& row : rows) {
        const QString key = QString::fromStdString(row.Key());
        const QVariant value = ValueOf(row);
        const int i = Find(key);
        // When a key occurs twice, the later row wins but keeps the earlier one's position, so
        // ToRows gives back a single row for it.
        if (i >= 0) {
            m_entries[i] = {key, value, row.Value.Type};
            m_loaded[i] = row;
        } else {
            m_index.insert(key, static_cast<int>(m_entries.size()));
            m_entries.push_back({key, value, row.Value.Type});
            m_loaded.emplace_back(row);
        }
    }
    m_changed = false;
}

// Rows come out in entry order: loaded ones first, as they were read, then those added since.
std::vector<runfile::ParamEntry> RunParameters::ToRows() const
{
    std::vector<runfile::ParamEntry> rows;
    rows.reserve(m_entries.size());
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        // A row nobody changed goes back as it was read.
        if (m_loaded[i]) {
            rows.push_back(*m_loaded[i]);
            continue;
        }
        const auto& e = m_entries[i];
        const auto key = SplitKey(e.Key);
        rows.push_back({key.Section.toStdString(), key.Name.toStdString(), ToStored(e.Value, e.Type), std::nullopt});
    }
    return rows;
}

} // namespace core
