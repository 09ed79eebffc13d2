#include "platform/shellbase/SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutex>
#include <QStandardPaths>
#include <QThread>

#include <condition_variable>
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
    Writer& writer = TheWriter();
    {
        std::lock_guard<std::mutex> guard(writer.Lock);
        ++writer.Pending;
    }
    QSettings* moved = settings.release();
    moved->moveToThread(thread);
    QMetaObject::invokeMethod(
        moved,
        [moved] {
            moved->sync();
            delete moved;
            Writer& w = TheWriter();
            {
                std::lock_guard<std::mutex> guard(w.Lock);
                --w.Pending;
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
    Commit(std::move(settings));
}

} // namespace shellbase
