/*
 * Gives a test a private database server that lives no longer than one MariaDbServer object. Start
 * runs the installer to its end, launches the server and polls until the socket file appears; Stop
 * ends the process, and the destructor calls it. Socket() is meant to be read after Start has
 * returned true, since the path is set before the server is up.
 */
#pragma once
// A throwaway MariaDB server for the database-source tests: a data folder made
// by mariadb-install-db in a scratch folder, a server on a socket file in that
// folder only (no network), stopped by a signal at the end.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <unistd.h>

#include <string>

namespace scoringtest {

class MariaDbServer {
public:
    MariaDbServer() = default;
    MariaDbServer(const MariaDbServer&) = delete;
    MariaDbServer& operator=(const MariaDbServer&) = delete;
    ~MariaDbServer() { Stop(); }

    // The fixed path is tried second because /usr/sbin is often not on the search path of an
    // ordinary user. Empty when neither place has the server.
    static QString Server()
    {
        const QString onPath = QStandardPaths::findExecutable(QStringLiteral("mariadbd"));
        if (!onPath.isEmpty())
            return onPath;
        return QFileInfo::exists(QStringLiteral("/usr/sbin/mariadbd")) ? QStringLiteral("/usr/sbin/mariadbd") : QString();
    }
    static bool Installed()
    {
        return !Server().isEmpty() && !QStandardPaths::findExecutable(QStringLiteral("mariadb-install-db")).isEmpty();
    }

    // Makes the data folder and starts the server; false with the reason.
    bool Start(std::string& error)
    {
        if (!Installed()) {
            error = "the MariaDB server (mariadbd, mariadb-install-db) is not installed";
            return false;
        }
        const QString data = m_dir.filePath(QStringLiteral("data"));
        m_socket = m_dir.filePath(QStringLiteral("socket"));
        // These options go to both programs and stand first in each call, as --no-defaults is only
        // accepted as the first option.
        QStringList common{QStringLiteral("--no-defaults"), QStringLiteral("--datadir=") + data};
        // The server refuses to run as root unless it is told to by name.
        if (::geteuid() == 0)
            common << QStringLiteral("--user=root");
        QProcess install;
        install.start(QStandardPaths::findExecutable(QStringLiteral("mariadb-install-db")),
                      common + QStringList{QStringLiteral("--auth-root-authentication-method=normal"),
                                           QStringLiteral("--skip-test-db")});
        if (!install.waitForFinished(60000) || install.exitCode() != 0) {
            error = "mariadb-install-db failed: " + install.readAll().toStdString() + install.errorString().toStdString();
            return false;
        }
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        m_server.start(Server(), common + QStringList{QStringLiteral("--socket=") + m_socket,
                                                      QStringLiteral("--skip-networking"),
                                                      QStringLiteral("--innodb-buffer-pool-size=16M"),
                                                      QStringLiteral("--innodb-log-file-size=8M"),
                                                      QStringLiteral("--log-error=") + m_dir.filePath("server.log"),
                                                      QStringLiteral("--pid-file=") + m_dir.filePath("server.pid")});
        if (!m_server.waitForStarted(10000)) {
            error = "mariadbd did not start: " + m_server.errorString().toStdString();
            return false;
        }
        // Ready when its socket is there.
        for (int i = 0; i < 300 && !QFileInfo::exists(m_socket); ++i) {
            // Having started does not mean being ready, so this waits up to 300 times 100 ms, or
            // 30 seconds, and gives up early if the process has ended.
            if (m_server.state() == QProcess::NotRunning)
                break;
            QThread::msleep(100);
        }
        // The loop also ends on a timeout or a dead server, so the file is checked again. The end
        // of the log gives the reason, and Stop ends a server that is still running.
        if (!QFileInfo::exists(m_socket)) {
            QFile log(m_dir.filePath(QStringLiteral("server.log")));
            log.open(QIODevice::ReadOnly);
            error = "mariadbd did not open its socket: " + log.readAll().right(2000).toStdString();
            Stop();
            return false;
        }
        return true;
    }

    void Stop()
    {
        // Makes a second call harmless, such as the destructor's after a Stop by hand.
        if (m_server.state() == QProcess::NotRunning)
            return;
        // Asks for an orderly shutdown and kills the process only after 20 seconds. The last wait
        // collects a killed process.
        m_server.terminate();
        if (!m_server.waitForFinished(20000))
            m_server.kill();
        m_server.waitForFinished(5000);
    }

    // Where a client connects: the socket file as its host.
    QString Socket() const { return m_socket; }

private:
    // Declared before the process, so it is destroyed after it: the folder is removed only when
    // the server is gone.
    QTemporaryDir m_dir;
    QString m_socket;
    QProcess m_server;
};

} // namespace scoringtest
