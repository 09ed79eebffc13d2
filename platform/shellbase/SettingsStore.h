#pragma once
#include <QSettings>
#include <QString>
#include <QVariant>
#include <memory>
#include <utility>
#include <vector>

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

    // The keys of a section (without the section's name) with their values,
    // in the file's order of keys.
    using Values = std::vector<std::pair<QString, QVariant>>;
    static Values Section(const QString& application, const QString& section);

    // A change of a file: the keys of one section removed (none when empty),
    // then values set, each key with its section ("Section/Key").
    struct Change {
        QString RemovedSection;
        Values Set;
    };
    // Makes a change. The values are seen at once by every reader of the
    // store. On the window's thread the file (a locked, synced replacement,
    // which waits for the disk) is written on a thread of the store's own,
    // in the order of the changes, and the window's thread never opens a
    // file while it is written: the change is made to the values the file
    // will hold. Elsewhere, or without an application object, the file is
    // written before the call returns.
    static void Apply(const QString& application, const Change& change);

    // Waits until every change handed to the writer is in its file. The application
    // object's end waits too.
    static void WaitForWrites();
};

} // namespace shellbase
