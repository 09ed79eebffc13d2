/*
 * Works out starting paths for dialogs from the saved settings and the documents folder, without
 * checking that the resulting path exists.
 */
#include "shell/ShellFolders.h"

#include "shell/UserSettings.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace shell::ShellFolders {

QString GetDefaultFolder(const UserSettings& settings, const QString& name)
{
    const QString last = settings.Get(QStringLiteral("Folders"), QStringLiteral("LASTPATH"));
    if (!last.isEmpty())
        return last;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Without this check an unknown documents folder would give "/name", a path at the file
    // system's root.
    if (documents.isEmpty())
        return QString();
    return documents + QLatin1Char('/') + name;
}

QString GetLongFileName(const QString& path)
{
    if (path.isEmpty())
        return QString();
    return QFileInfo(path).absoluteFilePath();
}

} // namespace shell::ShellFolders
