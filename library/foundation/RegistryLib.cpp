/*
 * Keeps string settings under one fixed application name and builds the recent lists on top of
 * them. The list methods hold nothing in memory: AddToRecentList reads and writes its entries
 * through GetSettingValue and SaveSettingValue, looks for duplicates with FindInRecentList and
 * makes room with ShiftRecentList.
 */
#include "library/foundation/RegistryLib.h"

#include "platform/shellbase/SettingsStore.h"

#include <QSettings>
#include <algorithm>

namespace foundation {

namespace {

const QString& App()
{
    static const QString name = QString::fromLatin1(RegistryLib::Application);
    return name;
}

// Keeps the bookkeeping values from being found as entries: a search for "5" must not hit a
// MaxValues of 5.
bool IsListKey(const QString& key) { return key != QLatin1String("Pointer") && key != QLatin1String("MaxValues"); }

} // namespace

QString RegistryLib::GetSettingValue(const QString& section, const QString& key, const QString& fallback)
{
    return shellbase::SettingsStore::Get(App(), section, key, fallback);
}

void RegistryLib::SaveSettingValue(const QString& section, const QString& key, const QString& value)
{
    shellbase::SettingsStore::Save(App(), section, key, value);
}

RegistryLib::Pairs RegistryLib::GetAllSettingValues(const QString& section)
{
    auto values = shellbase::SettingsStore::Section(App(), section);
    // Two numbered keys are compared as numbers, so "10" comes after "9" and not right after "1".
    std::stable_sort(values.begin(), values.end(), [](const auto& left, const auto& right) {
        const QString& a = left.first;
        const QString& b = right.first;
        bool aNumber = false;
        bool bNumber = false;
        const long long an = a.toLongLong(&aNumber);
        const long long bn = b.toLongLong(&bNumber);
        if (aNumber != bNumber)
            return !aNumber;
        return aNumber ? an < bn : a < b;
    });
    Pairs pairs;
    for (const auto& [key, value] : values)
        pairs.emplace_back(key, value.toString());
    return pairs;
}

bool RegistryLib::IsMenuChecked()
{
    // Text that is not a number reads as 0 and so counts as unchecked.
    return GetSettingValue(QStringLiteral("CheckedMenus"), QStringLiteral("1049"), QStringLiteral("1")).toDouble() != 0;
}

bool RegistryLib::IsMenuUnchecked()
{
    return GetSettingValue(QStringLiteral("CheckedMenus"), QStringLiteral("1049"), QStringLiteral("1")).toDouble() == 0;
}

long RegistryLib::FindInRecentList(const QString&, const QString& section, const QString& value)
{
    const Pairs pairs = GetAllSettingValues(section);
    // The index counts the named keys too: with MaxValues and Pointer in front, entry "1" has
    // index 2.
    for (std::size_t i = 0; i < pairs.size(); ++i)
        if (IsListKey(pairs[i].first) && !pairs[i].second.isEmpty() && pairs[i].second == value)
            return static_cast<long>(i);
    return -1;
}

void RegistryLib::ShiftRecentList(const QString& section, long capacity)
{
    // The order must be ascending: going down, the last entry would be copied into all the lower
    // ones.
    for (long i = 1; i < capacity; ++i)
        SaveSettingValue(section, QString::number(i), GetSettingValue(section, QString::number(i + 1)));
    if (capacity >= 1)
        SaveSettingValue(section, QString::number(capacity), QString());
}

void RegistryLib::AddToRecentList(const QString& applicationTitle, const QString& section, const QString& value,
                                  long capacity)
{
    if (value.isEmpty())
        return;
    const QString pointer = GetSettingValue(section, QStringLiteral("Pointer"), QStringLiteral("-1"));
    if (pointer == QLatin1String("-1")) {
        SaveSettingValue(section, QStringLiteral("Pointer"), QStringLiteral("1"));
        SaveSettingValue(section, QStringLiteral("MaxValues"), QString::number(capacity));
        SaveSettingValue(section, QStringLiteral("1"), value);
        for (long i = 2; i <= capacity; ++i)
            SaveSettingValue(section, QString::number(i), QString());
        return;
    }
    // A value already in the list keeps its place and does not become the newest.
    if (FindInRecentList(applicationTitle, section, value) >= 0)
        return;
    // With capacity 4, a Pointer of 2 gives slot 3; a Pointer of 4 gives 5, so the list shifts and
    // the value takes slot 4.
    long slot = pointer.toLong() + 1;
    if (slot > capacity) {
        ShiftRecentList(section, capacity);
        slot = capacity;
    }
    SaveSettingValue(section, QString::number(slot), value);
    SaveSettingValue(section, QStringLiteral("Pointer"), QString::number(slot));
}

} // namespace foundation
