/*
 * Splits path texts and creates temporary files. FileName, FolderName and Extension work on the
 * text alone through LastSeparator, while FileExists and CreateTempFile go to the file system.
 */
#include "platform/shellbase/FileHelper.h"

#include "interfaces/MrvnError.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace shellbase {

// In "C:\run/a.txt" the separators are at 2 and 6, so 6 wins. Without any, the result is -1 and
// FileName's mid(0) returns the whole text.
int FileHelper::LastSeparator(const QString& path)
{
    return std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
}

QString FileHelper::FileName(const QString& path) const { return path.mid(LastSeparator(path) + 1); }

QString FileHelper::FolderName(const QString& path) const
{
    const int separator = LastSeparator(path);
    // The separator stays at the end, so folder and file name joined give the path again.
    return separator < 0 ? QString() : path.left(separator + 1);
}

QString FileHelper::Extension(const QString& path) const
{
    // Searching the name alone keeps a dot in a folder out: "a.b/c" has no extension.
    const QString name = FileName(path);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

bool FileHelper::FileExists(const QString& path) const
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}

QString FileHelper::TempPath() const
{
    return CreateTempFile(QStringLiteral("ZEB"), QStringLiteral(".tmp"), "FileHelper_TempPath");
}

FileHelper& FileHelper::Instance()
{
    static FileHelper helper;
    return helper;
}

QString FileHelper::CreateTempFile(const QString& prefix, const QString& suffix, const char* source)
{
    // The name is chosen and the file created by one exclusive open, with
    // owner-only permissions, so no other process can take or replace it
    // between the choice and the use.
    QTemporaryFile file(QDir::tempPath() + QLatin1Char('/') + prefix + QStringLiteral("XXXXXX") + suffix);
    // Otherwise the file would be deleted when the local object goes out of scope, before the
    // caller could use the path.
    file.setAutoRemove(false);
    if (!file.open())
        throw MrvnError(2600, source, "Error creating temporary file.");
    const QString path = file.fileName();
    file.close();
    return path;
}

} // namespace shellbase
