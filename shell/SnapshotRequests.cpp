/*
 * Plays requests from a file against the live window, one line per timer tick. Poll fills the
 * pending list from the file when the list is empty, takes one line, hands it to Run and starts
 * the timer again, so the event loop gets its turn between two requests. The file is renamed only
 * after its last line was handled, which is the script's sign to go on.
 */
#include "shell/SnapshotRequests.h"

#include "platform/controls/CommandBarControl.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace shell {

namespace {
constexpr int kPollMs = 150;
constexpr int kLongestWaitMs = 600000;
} // namespace

SnapshotRequests* SnapshotRequests::StartFromEnvironment(QWidget* window)
{
    const QString folder = qEnvironmentVariable("MRVN_SNAPSHOT_DIR");
    if (folder.isEmpty() || !window || !QDir(folder).exists())
        return nullptr;
    return new SnapshotRequests(folder, window);
}

// The window is the parent of this object, and this object that of the timer, so polling ends with
// the window.
SnapshotRequests::SnapshotRequests(const QString& folder, QWidget* window)
    : QObject(window), m_folder(folder), m_window(window), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &SnapshotRequests::Poll);
    m_timer->start(kPollMs);
}

void SnapshotRequests::Poll()
{
    QDir dir(m_folder);
    int next = kPollMs;
    if (m_pending.isEmpty()) {
        QFile file(dir.filePath(QStringLiteral("requests")));
        if (file.exists() && file.open(QIODevice::ReadOnly)) {
            m_pending = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            file.close();
            // An empty file still counts as a batch: the blank entry runs nothing but leads to the
            // rename below.
            if (m_pending.isEmpty())
                m_pending << QString();
        }
    }
    if (!m_pending.isEmpty()) {
        const QString line = m_pending.takeFirst().trimmed();
        if (line.startsWith(QLatin1String("wait "))) {
            // "wait 2000" puts the next tick 2000 ms ahead. Text that is no number gives 0, and
            // longer waits are cut to 600000 ms, ten minutes.
            next = std::clamp(line.mid(5).toInt(), 0, kLongestWaitMs);
        } else if (!line.isEmpty() && !Run(line)) {
            qWarning("Snapshot request not understood: %s", qPrintable(line));
        }
        if (m_pending.isEmpty()) {
            // QDir's rename does not replace an existing file, so the one left by the batch before
            // has to go first.
            dir.remove(QStringLiteral("requests.done"));
            dir.rename(QStringLiteral("requests"), QStringLiteral("requests.done"));
        }
    }
    // The timer fires once per start, so starting it last keeps a second Poll from beginning while
    // this one is at work.
    m_timer->start(next);
}

bool SnapshotRequests::Run(const QString& line)
{
    if (line == QLatin1String("dismiss")) {
        // Closes the message box or dialog in front, as its Cancel or Close.
        if (QWidget* modal = QApplication::activeModalWidget())
            QTimer::singleShot(0, modal, [modal] { modal->close(); });
        return true;
    }
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() != 2)
        return false;
    if (words[0] == QLatin1String("command")) {
        bool ok = false;
        const long id = words[1].toLong(&ok);
        return ok && RunCommand(id);
    }
    if (words[0] == QLatin1String("shot"))
        return Shoot(words[1]);
    return false;
}

bool SnapshotRequests::RunCommand(long id)
{
    // The first control with this id and an action is used; others with the same id are not
    // triggered as well.
    for (controls::CommandBarControl* control : m_window->findChildren<controls::CommandBarControl*>()) {
        if (control->Id() != id || !control->Action())
            continue;
        // Posted, so a command that opens a dialog does not hold the
        // requests up: the next ones run inside the dialog's own loop.
        QPointer<QAction> action = control->Action();
        // The action may be deleted before the posted call runs; the guarded pointer is then null
        // and nothing happens.
        QTimer::singleShot(0, this, [action] {
            if (action)
                action->trigger();
        });
        return true;
    }
    return false;
}

bool SnapshotRequests::Shoot(const QString& name)
{
    // The name becomes part of a path, so dots and slashes, which could lead out of the folder,
    // are refused.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_-]+$"));
    if (!plainName.match(name).hasMatch())
        return false;
    QPixmap picture;
    if (QScreen* screen = QGuiApplication::primaryScreen())
        picture = screen->grabWindow(0);
    // A null picture means the screen could not be grabbed; the modal dialog in front, or else the
    // window, is then drawn by itself.
    if (picture.isNull()) {
        QWidget* shown = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : m_window;
        picture = shown->grab();
    }
    return picture.save(QDir(m_folder).filePath(name + QStringLiteral(".png")));
}

} // namespace shell
