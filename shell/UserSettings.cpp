#include "shell/UserSettings.h"

#include <QSettings>

namespace shell {
namespace {

// QSettings treats "/" and "\" in keys as group separators; a section such as
// "Controls.State" is kept as one group.
QString KeyOf(const QString& section, const QString& key)
{
    return section + QLatin1Char('/') + key;
}

} // namespace

QString UserSettings::Get(const QString& section, const QString& key, const QString& fallback) const
{
    QSettings store(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Morvane"), m_appName);
    const QVariant value = store.value(KeyOf(section, key));
    return value.isValid() ? value.toString() : fallback;
}

void UserSettings::Save(const QString& section, const QString& key, const QString& value)
{
    QSettings store(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Morvane"), m_appName);
    store.setValue(KeyOf(section, key), value);
}

std::vector<std::pair<QString, QString>> UserSettings::GetAll(const QString& section) const
{
    QSettings store(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Morvane"), m_appName);
    store.beginGroup(section);
    std::vector<std::pair<QString, QString>> values;
    for (const QString& key : store.childKeys())
        values.emplace_back(key, store.value(key).toString());
    return values;
}

} // namespace shell
