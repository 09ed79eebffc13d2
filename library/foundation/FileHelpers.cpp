/*
 * Reads and writes whole files as text, makes temporary files and splits paths, keeping no state
 * of its own between calls. Writing takes one of two routes: straight into the target, as in
 * WriteTextFile and WriteTempFile, or through SaveFile, which replaces the target only at its
 * final commit. Failures come back in different forms (a raised MrvnError, an error number, false
 * with a reason, or just empty text), so a caller that moves from one method to another must
 * change its error handling too.
 */
#include "library/foundation/FileHelpers.h"

#include "interfaces/MrvnError.h"
#include "platform/shellbase/AppPaths.h"
#include "platform/shellbase/FileHelper.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace foundation {

namespace {

// A link counts by what it points to, since QFileInfo follows it: a link to a folder or to nothing
// answers false.
bool IsFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}

} // namespace

IAppPaths& FileHelpers::GetAppPaths() { return shellbase::AppPaths::Instance(); }

IFileHelper& FileHelpers::GetFileHelper() { return shellbase::FileHelper::Instance(); }

QString FileHelpers::GetSpecialFolder(long folder)
{
    QString path;
    switch (folder) {
    case 0: path = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation); break;
    case 5: path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); break;
    case 13: path = QStandardPaths::writableLocation(QStandardPaths::MusicLocation); break;
    case 14: path = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation); break;
    case 26: path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation); break;
    case 28: path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation); break;
    case 32: path = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation); break;
    case 39: path = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation); break;
    default: break;
    }
    // A number without a case leaves the path empty too, so this one test covers both an unknown
    // number and a folder the system cannot name.
    if (path.isEmpty())
        throw MrvnError(513, "SpecialFolder", "The folder path could not be detected");
    return path;
}

QString FileHelpers::GetTempFileName()
{
    return shellbase::FileHelper::CreateTempFile(QStringLiteral("ZEB")
                                                     + QString::number(QCoreApplication::applicationPid()),
                                                 QStringLiteral(".tmp"), "Win32Calls_GetTempFilePath");
}

QString FileHelpers::WriteTempFile(const QString& text)
{
    // The file was created private to the user, atomically; it is written
    // where it stands, never removed and made again by its name.
    const QString path = GetTempFileName();
    QFile file(path);
    // ExistingOnly makes the open fail when the file has vanished meanwhile; without it a new file
    // would be created here with ordinary permissions.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::ExistingOnly))
        throw MrvnError(75, "FileHelpers::WriteTempFile",
                        "Path/File access error: " + path.toStdString() + ": " + file.errorString().toStdString());
    const QByteArray bytes = text.toLocal8Bit();
    if (file.write(bytes) != bytes.size())
        throw MrvnError(75, "FileHelpers::WriteTempFile",
                        "Path/File access error: " + path.toStdString() + ": " + file.errorString().toStdString());
    return path;
}

void FileHelpers::WriteTextFile(const QString& text, const QString& path, bool deleteFirst)
{
    if (deleteFirst && IsFile(path))
        QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw MrvnError(75, "FileHelpers::WriteTextFile",
                        "Path/File access error: " + path.toStdString() + ": " + file.errorString().toStdString());
    // Encoded before writing because write() counts bytes, which can be more than the characters
    // of the text.
    const QByteArray bytes = text.toLocal8Bit();
    if (file.write(bytes) != bytes.size())
        throw MrvnError(75, "FileHelpers::WriteTextFile",
                        "Path/File access error: " + path.toStdString() + ": " + file.errorString().toStdString());
}

bool FileHelpers::SaveFile(const QString& path, const std::function<QString(QIODevice& file)>& write, QString& error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return false;
    }
    const QString reason = write(file);
    if (!reason.isEmpty()) {
        error = reason;
        file.cancelWriting();
        return false;
    }
    // commit also fails when an earlier write to the file failed, even if the callback reported
    // nothing.
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

bool FileHelpers::SaveTextFile(const QString& path, const QString& text, QString& error)
{
    const QByteArray bytes = text.toUtf8();
    // A short write hands the device's error text to SaveFile as the reason, which makes it drop
    // the temporary file.
    return SaveFile(
        path, [&](QIODevice& file) { return file.write(bytes) == bytes.size() ? QString() : file.errorString(); },
        error);
}

QString FileHelpers::ReadBinaryFile(const QString& path, int& errorNumber)
{
    // An empty file and a failure both answer empty text, so only this number tells them apart: 53
    // for no file, 75 for one that cannot be opened.
    errorNumber = 0;
    QFile file(path);
    if (!IsFile(path)) {
        errorNumber = 53;
        return QString();
    }
    if (!file.open(QIODevice::ReadOnly)) {
        errorNumber = 75;
        return QString();
    }
    return QString::fromLocal8Bit(file.readAll());
}

bool FileHelpers::TryReadFile(const QString& path, QString& text)
{
    if (!IsFile(path))
        return false;
    int error = 0;
    const QString read = ReadBinaryFile(path, error);
    // Replaced even when the read failed, then by empty text; only a missing file leaves the
    // caller's text alone.
    text = read;
    return error == 0;
}

QString FileHelpers::ReadAllText(const QString& path)
{
    if (!IsFile(path))
        return QString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw MrvnError(75, "FileHelpers::ReadAllText",
                        "Path/File access error: " + path.toStdString() + ": " + file.errorString().toStdString());
    return QString::fromLocal8Bit(file.readAll());
}

QString FileHelpers::ReadLines(const QString& path, long n)
{
    if (!IsFile(path) || n <= 0)
        return QString();
    QFile file(path);
    // Unlike ReadAllText, a file that cannot be opened gives empty text here and raises nothing.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QString result;
    for (long i = 0; i < n && !file.atEnd(); ++i) {
        QByteArray line = file.readLine();
        // The file is not opened in text mode, so "a\r\n" arrives whole; it is cut to "a" and gets
        // a single "\n", as does a last line that had no line end.
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        result += QString::fromLocal8Bit(line) + QLatin1Char('\n');
    }
    return result;
}

QString FileHelpers::GetDirectory(const QString& path)
{
    const int separator = shellbase::FileHelper::LastSeparator(path);
    // The separator is kept, so a file name can be appended directly: "C:\data/run.txt" has its
    // last one at 7 and gives the first 8 characters, "C:\data/".
    return separator < 0 ? QString() : path.left(separator + 1);
}

QString FileHelpers::GetFileName(const QString& path)
{
    return path.mid(shellbase::FileHelper::LastSeparator(path) + 1);
}

bool FileHelpers::FileExists(const QString& path) { return IsFile(path); }

} // namespace foundation
