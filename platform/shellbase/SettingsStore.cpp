#include "platform/shellbase/SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QStandardPaths>
#include <QThread>

#include <condition_variable>
#include <map>
#include <mutex>
#include <utility>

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

// The thread that writes the files handed to Commit, and how many it has
// still to write.
struct Writer {
    std::mutex Lock;
    std::condition_variable Idle;
    long Pending = 0;
    QThread* Thread = nullptr;
    // What the files being written will hold: a QSettings on a file waits
    // while the writer syncs it (the disk's flush included), so reads of
    // such a file come from here.
    struct Written {
        QHash<QString, QVariant> Values;
        long Pending = 0;
    };
    std::map<QString, Written> Files;
};

Writer& TheWriter()
{
    static Writer writer;
    return writer;
}

void StopWriter()
{
    SettingsStore::WaitForWrites();
    Writer& writer = TheWriter();
    QThread* thread = nullptr;
    {
        std::lock_guard<std::mutex> guard(writer.Lock);
        thread = std::exchange(writer.Thread, nullptr);
    }
    if (thread) {
        thread->quit();
        thread->wait();
        delete thread;
    }
}

// The writer thread, started on first use; nullptr when the file is to be
// written by the caller.
QThread* WriterThread()
{
    auto* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return nullptr;
    Writer& writer = TheWriter();
    std::lock_guard<std::mutex> guard(writer.Lock);
    if (!writer.Thread) {
        writer.Thread = new QThread;
        writer.Thread->setObjectName(QStringLiteral("SettingsWriter"));
        writer.Thread->start();
        // Pending writes end before the application object does.
        qAddPostRoutine(&StopWriter);
    }
    return writer.Thread;
}

} // namespace

void SettingsStore::Commit(std::unique_ptr<QSettings> settings)
{
    if (!settings)
        return;
    QThread* thread = WriterThread();
    if (!thread) {
        settings->sync();
        return;
    }
    // Every value the file will hold, whatever group the caller left open.
    while (!settings->group().isEmpty())
        settings->endGroup();
    QHash<QString, QVariant> values;
    for (const QString& key : settings->allKeys())
        values.insert(key, settings->value(key));
    const QString file = settings->fileName();
    Writer& writer = TheWriter();
    {
        std::lock_guard<std::mutex> guard(writer.Lock);
        ++writer.Pending;
        Writer::Written& written = writer.Files[file];
        written.Values = std::move(values);
        ++written.Pending;
    }
    QSettings* moved = settings.release();
    moved->moveToThread(thread);
    QMetaObject::invokeMethod(
        moved,
        [moved, file] {
            moved->sync();
            delete moved;
            Writer& w = TheWriter();
            {
                std::lock_guard<std::mutex> guard(w.Lock);
                --w.Pending;
                const auto written = w.Files.find(file);
                if (written != w.Files.end() && --written->second.Pending == 0)
                    w.Files.erase(written);
            }
            w.Idle.notify_all();
        },
        Qt::QueuedConnection);
}

void SettingsStore::WaitForWrites()
{
    Writer& writer = TheWriter();
    std::unique_lock<std::mutex> guard(writer.Lock);
    writer.Idle.wait(guard, [&] { return writer.Pending == 0; });
}

void SettingsStore::SetRoot(const QString& folder)
{
    // What was handed to the writer goes to the folder it was meant for.
    WaitForWrites();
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

namespace {
QString FilePath(const QString& application)
{
    return SettingsStore::Root() + QLatin1Char('/') + SafeFileName(application) + QStringLiteral(".ini");
}
} // namespace

std::unique_ptr<QSettings> SettingsStore::Open(const QString& application)
{
    return std::make_unique<QSettings>(FilePath(application), QSettings::IniFormat);
}

QString SettingsStore::Get(const QString& application, const QString& section, const QString& key,
                           const QString& fallback)
{
    {
        // A file the writer is writing is read from what it will hold.
        Writer& writer = TheWriter();
        std::lock_guard<std::mutex> guard(writer.Lock);
        if (!writer.Files.empty()) {
            const auto written = writer.Files.find(QFileInfo(FilePath(application)).absoluteFilePath());
            if (written != writer.Files.end()) {
                const QVariant value =
                    written->second.Values.value(section.isEmpty() ? key : section + QLatin1Char('/') + key);
                return value.isValid() ? value.toString() : fallback;
            }
        }
    }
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
    Commit(std::move(settings));
}

} // namespace shellbase
