#pragma once
#include <QString>
#include <utility>
#include <vector>

namespace shell {

// The per-user settings store: values by application name, section and key,
// kept in an INI file per application name under the user's configuration
// folder (organisation "Morvane"). The control library writes the same store,
// so both deliverables must use the same application name ("Morvane 5.0").
class UserSettings final {
public:
    explicit UserSettings(QString appName) : m_appName(std::move(appName)) {}

    QString AppName() const { return m_appName; }
    QString Get(const QString& section, const QString& key, const QString& fallback = QString()) const;
    void Save(const QString& section, const QString& key, const QString& value);
    // Every value of a section, in the store's order.
    std::vector<std::pair<QString, QString>> GetAll(const QString& section) const;

private:
    QString m_appName;
};

} // namespace shell
