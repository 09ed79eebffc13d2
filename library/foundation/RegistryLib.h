#pragma once
#include <QString>
#include <utility>
#include <vector>

namespace foundation {

// The control library's per-user settings: string values under the fixed
// application "Morvane 5.0", by section and key. On it stands the recent
// list format: "MaxValues" (capacity), "Pointer" (the number of the newest
// entry, "-1" or missing when the list does not exist yet) and "1".."n",
// oldest first.
class RegistryLib final {
public:
    RegistryLib() = delete;

    static constexpr const char* Application = "Morvane 5.0";
    using Pairs = std::vector<std::pair<QString, QString>>;

    static QString GetSettingValue(const QString& section, const QString& key, const QString& fallback = QString());
    static void SaveSettingValue(const QString& section, const QString& key, const QString& value);
    // Every key/value pair of the section; empty when the section has none.
    // Order: the named keys alphabetically, then the numbered keys by number.
    static Pairs GetAllSettingValues(const QString& section);

    // Menu command 1049 ("CheckedMenus", default checked) asks for a
    // confirmation before the model history is deleted.
    static bool IsMenuChecked();
    static bool IsMenuUnchecked();

    // The application title argument is not used: the library's settings
    // application always is.
    static void AddToRecentList(const QString& applicationTitle, const QString& section, const QString& value,
                                long capacity);
    // The index in GetAllSettingValues order of the first entry equal to the
    // value; -1 when there is none.
    static long FindInRecentList(const QString& applicationTitle, const QString& section, const QString& value);
    // Entry i takes entry i + 1 for i = 1..capacity - 1; entry capacity empties.
    static void ShiftRecentList(const QString& section, long capacity);
};

} // namespace foundation
