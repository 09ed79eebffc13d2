/*
 * Ties the shared settings store to one application name. Nothing is cached here: each call goes
 * to the store, so two objects with the same name work on the same values.
 */
#include "shell/UserSettings.h"

#include "platform/shellbase/SettingsStore.h"

#include <QSettings>

namespace shell {

QString UserSettings::Get(const QString& section, const QString& key, const QString& fallback) const
{
    return shellbase::SettingsStore::Get(m_appName, section, key, fallback);
}

void UserSettings::Save(const QString& section, const QString& key, const QString& value)
{
    shellbase::SettingsStore::Save(m_appName, section, key, value);
}

std::vector<std::pair<QString, QString>> UserSettings::GetAll(const QString& section) const
{
    std::vector<std::pair<QString, QString>> values;
    // Values are handed out as text, whatever type the store holds.
    for (const auto& [key, value] : shellbase::SettingsStore::Section(m_appName, section))
        values.emplace_back(key, value.toString());
    return values;
}

} // namespace shell
