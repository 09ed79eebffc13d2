#pragma once
#include <QSettings>
#include <QString>
#include <memory>

namespace shellbase {

// The per-user settings store: one INI file per application name under the
// user's configuration folder ("~/.config/Morvane/<application>.ini"); a
// section is an INI group and every value is a string. The shell stores under
// its title and the control library under "Morvane 5.0", so the two meet when
// the title is that name.
class SettingsStore final {
public:
    SettingsStore() = delete;

    static std::unique_ptr<QSettings> Open(const QString& application);

    // The folder of the files; tests point it at a temporary folder.
    // MRVN_SETTINGS_DIR overrides the default too.
    static void SetRoot(const QString& folder);
    static QString Root();

    static QString Get(const QString& application, const QString& section, const QString& key,
                       const QString& fallback = QString());
    static void Save(const QString& application, const QString& section, const QString& key, const QString& value);

    // Writes what was set in settings to its file. The values are seen at
    // once by every QSettings of the process on that file; the file itself
    // (a locked, synced replacement, which waits for the disk) is written on
    // a thread of the store's own when called on the window's thread, in the
    // order of the calls. Elsewhere, or without an application object, it
    // is written before the call returns.
    static void Commit(std::unique_ptr<QSettings> settings);
    // Waits until every file handed to Commit is written. The application
    // object's end waits too.
    static void WaitForWrites();
};

} // namespace shellbase
