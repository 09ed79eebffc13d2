/*
 * Settles the file a deployment is written to, from the proposed name to opening the finished
 * workbook. The answer of the save dialog passes through WithExtension, so the name always fits
 * the choice of embedding the model. Two hooks shared by the whole process take the place of the
 * dialog and the desktop call when they are set.
 */
#include "library/deploy/TargetWorkbook.h"

#include "platform/shellbase/DesktopOpener.h"
#include "library/foundation/FileHelpers.h"
#include "library/foundation/Logger.h"
#include "library/foundation/UserPromptLib.h"
#include "library/foundation/shFolderWrapper.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>

namespace deploy {
namespace TargetWorkbook {

namespace {
// An empty hook means that the real dialog is shown.
AskHook& Ask()
{
    static AskHook hook;
    return hook;
}
OpenHook& Open()
{
    static OpenHook hook;
    return hook;
}
} // namespace

void SetAskHook(AskHook hook) { Ask() = std::move(hook); }
void SetOpenHook(OpenHook hook) { Open() = std::move(hook); }

QString Extension(bool embedModel) { return embedModel ? QStringLiteral(".xlsm") : QStringLiteral(".xlsx"); }

QString WithExtension(const QString& path, bool embedModel)
{
    const QString extension = Extension(embedModel);
    if (path.endsWith(extension, Qt::CaseInsensitive))
        return path;
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    const int separator = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    // The dot must belong to the file name and not be its first character. For an embedded model
    // "a.xls" becomes "a.xlsm", while "report.v2" keeps its ending and becomes "report.v2.xlsm".
    if (dot > separator + 1) {
        const QString typed = path.mid(dot).toLower();
        if (typed == QLatin1String(".xlsx") || typed == QLatin1String(".xlsm") || typed == QLatin1String(".xls"))
            return path.left(dot) + extension;
    }
    return path + extension;
}

QString StartFolder(const QString& runFile)
{
    // Only the folder has to exist, not the run file itself.
    if (!runFile.isEmpty()) {
        const QFileInfo run(runFile);
        if (run.absoluteDir().exists())
            return run.absolutePath();
    }
    const QString fallback = foundation::FileHelpers::GetDirectory(
        foundation::shFolderWrapper::GetDefaultFolder(QStringLiteral("*.*")));
    // A trailing slash is dropped, except from the root "/".
    return fallback.endsWith(QLatin1Char('/')) && fallback.size() > 1 ? fallback.chopped(1) : fallback;
}

QString SavedMessage(const QString& path)
{
    return QStringLiteral("The workbook was saved as ") + QDir::toNativeSeparators(path) + QLatin1Char('.');
}

QString AskDeploymentFileName(const QString& defaultName, bool embedModel, QWidget* parent, const QString& folder)
{
    const QString extension = Extension(embedModel);
    const QString filter = QStringLiteral("EXCEL files (*%1)").arg(extension);
    const QString proposed = folder.isEmpty() ? defaultName + extension : QDir(folder).filePath(defaultName + extension);
    QString path;
    if (Ask())
        path = Ask()(proposed, filter);
    else
        path = QFileDialog::getSaveFileName(parent, QString::fromLatin1(kDialogTitle), proposed, filter);
    // A cancelled dialog must leave here, or WithExtension would turn the empty path into a bare
    // extension.
    if (path.isEmpty())
        return {};
    return WithExtension(path, embedModel);
}

bool IsFileLocked(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    const QDir dir = info.dir();
    const QString name = info.fileName();
    if (QFileInfo::exists(dir.filePath(QStringLiteral(".~lock.") + name + QLatin1Char('#'))))
        return true;
    // The owner file may also replace the first two characters of the name: "report.xlsx" then has
    // "~$port.xlsx" beside it.
    if (QFileInfo::exists(dir.filePath(QStringLiteral("~$") + name))
        || (name.size() > 2 && QFileInfo::exists(dir.filePath(QStringLiteral("~$") + name.mid(2)))))
        return true;
    // Opening for reading and writing keeps the contents. It would create a missing file, which
    // the test for existence above rules out.
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return true;
    file.close();
    return false;
}

void OpenInExcel(const QString& path)
{
    if (!QFileInfo::exists(path))
        return;
    if (Open()) {
        Open()(path);
        return;
    }
    const QString name = QDir::toNativeSeparators(path);
    // The callback holds its own copy of the name, so it does not depend on the caller's path. It
    // writes the log first because the prompt may throw.
    shellbase::DesktopOpener::Open(QUrl::fromLocalFile(path), [name](const QString& reason) {
        foundation::Logger::Log(QStringLiteral("OpenInExcel"), QStringLiteral("Workbook not opened: ") + reason);
        try {
            foundation::UserPromptLib::PromptInfo(shellbase::DesktopOpener::FailureMessage(
                QStringLiteral("The workbook was written to ") + name + QStringLiteral(", but it"), reason,
                QStringLiteral("No spreadsheet program seems to be set up for this kind of file. Open the "
                               "workbook in Excel or LibreOffice Calc yourself.")));
        } catch (const std::exception&) {
            // Without a hub the line in the log is all that can be done.
        }
    });
}

} // namespace TargetWorkbook
} // namespace deploy
