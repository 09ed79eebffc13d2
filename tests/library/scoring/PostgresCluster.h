#pragma once
// A throwaway PostgreSQL server for the database-source tests: a cluster made
// by initdb in a scratch folder, listening only on a socket in that folder
// (on a private port number), started and stopped by pg_ctl. Run as root (as
// CI does) it runs the server as the unprivileged "postgres" user, since
// initdb refuses root.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <unistd.h>

#include <string>

namespace scoringtest {

class PostgresCluster {
public:
    PostgresCluster() = default;
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;
    ~PostgresCluster() { Stop(); }

    // The folder of initdb and pg_ctl; empty when the server is not installed.
    static QString BinFolder()
    {
        const QString onPath = QStandardPaths::findExecutable(QStringLiteral("initdb"));
        if (!onPath.isEmpty())
            return QFileInfo(onPath).absolutePath();
        QDir versions(QStringLiteral("/usr/lib/postgresql"));
        const QStringList found = versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed);
        for (const QString& v : found)
            if (QFileInfo::exists(versions.filePath(v + QStringLiteral("/bin/initdb"))))
                return versions.filePath(v + QStringLiteral("/bin"));
        return {};
    }

    // Makes and starts the cluster; false with the reason.
    bool Start(std::string& error)
    {
        const QString bin = BinFolder();
        if (bin.isEmpty()) {
            error = "the PostgreSQL server (initdb, pg_ctl) is not installed";
            return false;
        }
        if (!m_dir.isValid()) {
            error = "no scratch folder";
            return false;
        }
        m_data = m_dir.filePath(QStringLiteral("data"));
        m_socket = m_dir.path();
        // A private port number: it only names the socket file here.
        Port = 20000 + static_cast<int>(::getpid() % 20000);
        if (::geteuid() == 0) {
            // The server's user must reach its folder.
            QProcess::execute(QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("postgres"), m_dir.path()});
            QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                    | QFileDevice::ExeOwner | QFileDevice::ExeGroup
                                                    | QFileDevice::ExeOther);
        }
        if (!Run(bin + QStringLiteral("/initdb"),
                 {QStringLiteral("-D"), m_data, QStringLiteral("-U"), QStringLiteral("postgres"), QStringLiteral("-A"),
                  QStringLiteral("trust"), QStringLiteral("--no-sync"), QStringLiteral("--no-instructions"),
                  QStringLiteral("--locale=C"), QStringLiteral("-E"), QStringLiteral("UTF8")},
                 error))
            return false;
        const QString options = QStringLiteral("-p %1 -k %2 -c listen_addresses= -c fsync=off").arg(Port).arg(m_socket);
        if (!Run(bin + QStringLiteral("/pg_ctl"),
                 {QStringLiteral("-D"), m_data, QStringLiteral("-o"), options, QStringLiteral("-w"),
                  QStringLiteral("-l"), m_dir.filePath(QStringLiteral("server.log")), QStringLiteral("start")},
                 error))
            return false;
        m_running = true;
        return true;
    }

    void Stop()
    {
        if (!m_running)
            return;
        std::string ignored;
        Run(BinFolder() + QStringLiteral("/pg_ctl"),
            {QStringLiteral("-D"), m_data, QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("-w"),
             QStringLiteral("stop")},
            ignored);
        m_running = false;
    }

    // Where a client connects: the socket's folder as its host.
    QString Host() const { return m_socket; }
    int Port = 0;

private:
    // Runs a server program, as the postgres user when this is root.
    static bool Run(const QString& program, const QStringList& arguments, std::string& error)
    {
        QProcess p;
        if (::geteuid() == 0)
            p.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), QStringLiteral("postgres"),
                                                           QStringLiteral("--"), program}
                                                   + arguments);
        else
            p.start(program, arguments);
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            error = (QFileInfo(program).fileName() + QStringLiteral(" failed: ")
                     + QString::fromLocal8Bit(p.readAllStandardError() + p.readAllStandardOutput()) + p.errorString())
                        .toStdString();
            return false;
        }
        return true;
    }

    QTemporaryDir m_dir;
    QString m_data;
    QString m_socket;
    bool m_running = false;
};

} // namespace scoringtest
