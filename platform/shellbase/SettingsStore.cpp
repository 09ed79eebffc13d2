/*
 * Keeps settings in one INI file per application and moves the slow writes off the window's
 * thread. Apply changes an in-memory picture of the file under the writer's lock, then queues the
 * same change for the writer thread. Get and Section look for that picture first and open the file
 * only when there is none. The picture goes away with the last queued write of its file. Where
 * both locks are needed, the writer's is taken before g_rootMutex, because building a file's path
 * asks for the root.
 */
#include "platform/shellbase/SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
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
    // "A/B" becomes "A_B", so the two names share one file; an empty name, "." and ".." become
    // "_".
    application.replace(QLatin1Char('/'), QLatin1Char('_'));
    application.replace(QLatin1Char('\\'), QLatin1Char('_'));
    if (application.isEmpty() || application == QLatin1String(".") || application == QLatin1String(".."))
        application = QStringLiteral("_");
    return application;
}

// The thread that writes the changes of the files, and how many it has
// still to write.
struct Writer {
    // Guards all the other members; the file writes themselves run without it.
    std::mutex Lock;
    std::condition_variable Idle;
    // Writes outstanding over all files, which WaitForWrites watches; the count in Written is for
    // one file and decides when its entry goes.
    long Pending = 0;
    QThread* Thread = nullptr;
    // What the files being written will hold: a QSettings on a file waits
    // while the writer syncs it (the disk's flush included), so reads of
    // such a file come from here.
    struct Written {
        QHash<QString, QVariant> Values;
        long Pending = 0;
    };
    // By absolute file path. An entry exists only while its file has writes outstanding.
    std::map<QString, Written> Files;
};

Writer& TheWriter()
{
    static Writer writer;
    return writer;
}

void StopWriter()
{
    // Has to come before quit, which would end the event loop with queued writes still undone.
    SettingsStore::WaitForWrites();
    Writer& writer = TheWriter();
    QThread* thread = nullptr;
    {
        std::lock_guard<std::mutex> guard(writer.Lock);
        // Only the pointer is taken under the lock. Waiting for the thread while holding it could
        // block for good, as a write needs the lock to finish.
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
    // Only the application object's thread hands over writes, so the order of posting is the order
    // of the changes.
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

void SettingsStore::WaitForWrites()
{
    Writer& writer = TheWriter();
    std::unique_lock<std::mutex> guard(writer.Lock);
    // Returns at once when nothing is queued. Calling it on the writer thread would never return,
    // since that thread is the one that brings the count down.
    writer.Idle.wait(guard, [&] { return writer.Pending == 0; });
}

void SettingsStore::SetRoot(const QString& folder)
{
    // What was handed to the writer goes to the folder it was meant for.
    WaitForWrites();
    QMutexLocker lock(&g_rootMutex);
    // An empty folder brings back the environment variable or the default location.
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

// The name the writer knows a file by.
QString WrittenName(const QString& application) { return QFileInfo(FilePath(application)).absoluteFilePath(); }

QHash<QString, QVariant> AllValues(QSettings& settings)
{
    // allKeys is relative to the open group, so all groups are closed to get full names such as
    // "Section/Key".
    while (!settings.group().isEmpty())
        settings.endGroup();
    QHash<QString, QVariant> values;
    for (const QString& key : settings.allKeys())
        values.insert(key, settings.value(key));
    return values;
}

void ApplyTo(QSettings& settings, const SettingsStore::Change& change)
{
    while (!settings.group().isEmpty())
        settings.endGroup();
    // The test matters: QSettings::remove with an empty name at the top level would remove every
    // key of the file.
    if (!change.RemovedSection.isEmpty())
        settings.remove(change.RemovedSection);
    // Set after the removal, so one change can replace a whole section.
    for (const auto& [key, value] : change.Set)
        settings.setValue(key, value);
}

void ApplyTo(QHash<QString, QVariant>& values, const SettingsStore::Change& change)
{
    if (!change.RemovedSection.isEmpty()) {
        // The slash keeps sections with a common beginning apart: removing "Recent" leaves
        // "RecentDocuments/Count" alone. A key named exactly like the section goes too, as with
        // QSettings::remove.
        const QString prefix = change.RemovedSection + QLatin1Char('/');
        values.removeIf([&](const QHash<QString, QVariant>::iterator& it) {
            return it.key() == change.RemovedSection || it.key().startsWith(prefix);
        });
    }
    for (const auto& [key, value] : change.Set)
        values.insert(key, value);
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
            const auto written = writer.Files.find(WrittenName(application));
            if (written != writer.Files.end()) {
                const QVariant value =
                    written->second.Values.value(section.isEmpty() ? key : section + QLatin1Char('/') + key);
                // The entry holds all values of the file, so a key missing here is missing
                // altogether and the file need not be asked.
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
    Apply(application, Change{{}, {{section.isEmpty() ? key : section + QLatin1Char('/') + key, value}}});
}

SettingsStore::Values SettingsStore::Section(const QString& application, const QString& section)
{
    Values values;
    {
        Writer& writer = TheWriter();
        std::lock_guard<std::mutex> guard(writer.Lock);
        const auto written = writer.Files.find(WrittenName(application));
        if (written != writer.Files.end()) {
            const QString prefix = section.isEmpty() ? QString() : section + QLatin1Char('/');
            for (auto it = written->second.Values.cbegin(); it != written->second.Values.cend(); ++it) {
                if (!it.key().startsWith(prefix))
                    continue;
                const QString key = it.key().mid(prefix.size());
                // Keys of nested groups are left out, as childKeys does below: for section "A",
                // "A/x" gives "x", while "A/B/y" is skipped.
                if (!key.contains(QLatin1Char('/')))
                    values.emplace_back(key, it.value());
            }
            // A QHash has no order of its own. The sort is by text, so "10.Name" comes before
            // "2.Name".
            std::sort(values.begin(), values.end(),
                      [](const auto& a, const auto& b) { return a.first < b.first; });
            return values;
        }
    }
    auto settings = Open(application);
    settings->beginGroup(section);
    for (const QString& key : settings->childKeys())
        values.emplace_back(key, settings->value(key));
    return values;
}

void SettingsStore::Apply(const QString& application, const Change& change)
{
    QThread* thread = WriterThread();
    if (!thread) {
        auto settings = Open(application);
        ApplyTo(*settings, change);
        settings->sync();
        return;
    }
    const QString file = WrittenName(application);
    Writer& writer = TheWriter();
    {
        std::lock_guard<std::mutex> guard(writer.Lock);
        auto written = writer.Files.find(file);
        // Only the first of several pending changes reads the file; later ones build on the entry,
        // which already holds what is still unwritten.
        if (written == writer.Files.end()) {
            // Nothing is writing the file: it reads at once.
            auto settings = Open(application);
            written = writer.Files.emplace(file, Writer::Written{AllValues(*settings), 0}).first;
        }
        ApplyTo(written->second.Values, change);
        // Counted before the write is posted, so a WaitForWrites right after Apply already waits
        // for it.
        ++written->second.Pending;
        ++writer.Pending;
    }
    // A queued call runs on the thread its context object lives on, so each write gets an object
    // moved to the writer thread, which deletes it there.
    auto* context = new QObject;
    context->moveToThread(thread);
    QMetaObject::invokeMethod(
        context,
        [context, file, change] {
            {
                // The path was worked out when the change was made. The inner scope closes the
                // settings before the counts drop, so a reader that finds no entry opens a
                // finished file.
                QSettings settings(file, QSettings::IniFormat);
                ApplyTo(settings, change);
                settings.sync();
            }
            delete context;
            Writer& w = TheWriter();
            {
                std::lock_guard<std::mutex> guard(w.Lock);
                --w.Pending;
                const auto written = w.Files.find(file);
                // With two changes queued, the first write lowers the count from 2 to 1 and the
                // entry stays; the second brings it to 0 and removes it.
                if (written != w.Files.end() && --written->second.Pending == 0)
                    w.Files.erase(written);
            }
            w.Idle.notify_all();
        },
        Qt::QueuedConnection);
}

} // namespace shellbase
