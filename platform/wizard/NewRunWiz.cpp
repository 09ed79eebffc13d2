#include "platform/wizard/NewRunWiz.h"

#include "platform/automation/ClassRegistry.h"
#include "platform/wizard/frmNewRun.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cerrno>
#include <limits>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wizard {

namespace {
// A new run's folder carries the id of the process that made it, so that a
// later session can tell a leftover of a crashed or killed one from a
// folder in use.
constexpr const char* kFolderPrefix = "Morvane5-NewRun-";

bool ProcessAlive(qint64 pid)
{
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}
} // namespace

void NewRunWiz::RemoveStaleFolders(const QString& folder)
{
    static const QRegularExpression pattern(QStringLiteral("^%1([0-9]+)-[A-Za-z0-9]{6}$").arg(kFolderPrefix));
    const QDir dir(folder.isEmpty() ? QDir::tempPath() : folder);
    const QStringList names =
        dir.entryList({QLatin1String(kFolderPrefix) + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::NoSymLinks);
    for (const QString& name : names) {
        const QRegularExpressionMatch m = pattern.match(name);
        bool ok = false;
        const qint64 pid = m.hasMatch() ? m.captured(1).toLongLong(&ok) : 0;
        if (!ok || ProcessAlive(pid))
            continue;
        // Only this user's own folders, never through a link.
        struct stat st {};
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        QDir(dir.filePath(name)).removeRecursively();
    }
}

NewRunWiz::NewRunWiz(QObject* parent) : QObject(parent) {}

NewRunWiz::~NewRunWiz() { RemoveTemporaryFolder(); }

void NewRunWiz::RemoveTemporaryFolder()
{
    if (!m_temporaryFolder.isEmpty())
        QDir(m_temporaryFolder).removeRecursively();
    m_temporaryFolder.clear();
}

bool NewRunWiz::Run(QWidget* owner)
{
    m_path.clear();
    m_name.clear();
    RemoveTemporaryFolder();
    QString folder = m_outputFolder;
    if (folder.isEmpty()) {
        QTemporaryDir dir(
            QDir::temp().filePath(QLatin1String(kFolderPrefix) + QString::number(::getpid()) + QStringLiteral("-XXXXXX")));
        if (!dir.isValid())
            return false;
        dir.setAutoRemove(false); // the file must outlive Run: the shell moves it out later
        folder = dir.path();
        m_temporaryFolder = folder;
    }
    frmNewRun form(folder, owner);
    emit WizardShown(&form);
    if (form.exec() != QDialog::Accepted || form.CreatedPath().isEmpty()) {
        RemoveTemporaryFolder();
        return false;
    }
    m_path = form.CreatedPath();
    m_name = form.RunName();
    return true;
}

namespace {
const bool registered = [] {
    automation::ClassRegistry::Instance().Register(QStringLiteral("MRVN5RunWizard.NewRunWiz"),
                                                   [](QObject* parent) { return new NewRunWiz(parent); });
    return true;
}();
} // namespace

} // namespace wizard
