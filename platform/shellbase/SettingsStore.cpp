#include "platform/shellbase/SettingsStore.h"

#include <QDir>
#include <QMutex>
#include <QStandardPaths>

namespace shellbase {

namespace {

QMutex g_rootMutex;
QString g_root;

// An application name is a file name here; keep it inside the root.
QString SafeFileName(QString application)
{
    application.replace(QLatin1Char('/'), QLatin1Char('_'));
    application.replace(QLatin1Char('\\'), QLatin1Char('_'));
    if (application.isEmpty() || application == QLatin1String(".") || application == QLatin1String(".."))
        application = QStringLiteral("_");
    return application;
}

} // namespace

void SettingsStore::SetRoot(const QString& folder)
{
    QMutexLocker lock(&g_rootMutex);
    g_root = folder;
}

QString SettingsStore::Root()
{
    {
        QMutexLocker lock(&g_rootMutex);
        if (!g_root.isEmpty())
            return g_root;
    }
    const QString fromEnvironment = qEnvironmentVariable("MRVN_SETTINGS_DIR");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/Morvane");
}

std::unique_ptr<QSettings> SettingsStore::Open(const QString& application)
{
    const QString path = Root() + QLatin1Char('/') + SafeFileName(application) + QStringLiteral(".ini");
    return std::make_unique<QSettings>(path, QSettings::IniFormat);
}

QString SettingsStore::Get(const QString& application, const QString& section, const QString& key,
                           const QString& fallback)
{
    auto settings = Open(application);
    settings->beginGroup(section);
    const QVariant value = settings->value(key);
    return value.isValid() ? value.toString() : fallback;
}

void SettingsStore::Save(const QString& application, const QString& section, const QString& key, const QString& value)
{
    auto settings = Open(application);
    settings->beginGroup(section);
    settings->setValue(key, value);
    settings->endGroup();
    settings->sync();
}

} // namespace shellbase
