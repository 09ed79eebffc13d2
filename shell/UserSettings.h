#pragma once
#include <QString>
#include <utility>
#include <vector>

namespace shell {

// The per-user settings of one application name (the shell's title): values
// by section and key in the shared settings store, which the control library
// writes too, so both deliverables must use the same name ("Morvane 5.0").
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
