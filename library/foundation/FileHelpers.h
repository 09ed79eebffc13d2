#pragma once
#include <QString>

#include <functional>

class QIODevice;

class IAppPaths;
class IFileHelper;

namespace foundation {

// Small file-system services of the control library. Paths are split at "/"
// and at "\" (paths stored by the Windows versions of the program). Text
// files are read and written in the system's 8-bit encoding.
class FileHelpers final {
public:
    FileHelpers() = delete;

    // The process's application-paths and file-helper services
    // (Utility::GetAppPaths and Utility::GetFileHelper of the callers).
    static IAppPaths& GetAppPaths();
    static IFileHelper& GetFileHelper();

    // The path of a special folder by its number: 0 desktop, 5 documents,
    // 26 application data, 28 local application data, 32 cache, 39 pictures,
    // 13 music, 14 videos. Raises MrvnError 513 ("The folder path could not be
    // detected", source "SpecialFolder") for any other number or an empty path.
    static QString GetSpecialFolder(long folder);

    // A new, empty temporary file "ZEB<process id>XXXXXX.tmp", created in one
    // step with owner-only permissions; the caller owns it. Raises MrvnError
    // 2600 ("Error creating temporary file.").
    static QString GetTempFileName();
    static QString GetTempFilePath() { return GetTempFileName(); }
    // A new temporary file holding the text.
    static QString WriteTempFile(const QString& text);
    // Creates or truncates the file and writes the text unchanged; deleteFirst
    // removes an existing file first. Raises MrvnError 75 when the file cannot
    // be written.
    static void WriteTextFile(const QString& text, const QString& path, bool deleteFirst);
    // Writes a file through a temporary file in the same folder, renamed
    // over the target once write answered no reason (the empty text); false
    // with the reason in error, an existing file then untouched.
    static bool SaveFile(const QString& path, const std::function<QString(QIODevice& file)>& write, QString& error);
    // SaveFile of the text as UTF-8.
    static bool SaveTextFile(const QString& path, const QString& text, QString& error);
    // The whole file; on failure the empty text and the failure's number in
    // errorNumber (0 on success).
    static QString ReadBinaryFile(const QString& path, int& errorNumber);
    // False when no file is found (text untouched); else True when it was
    // read.
    static bool TryReadFile(const QString& path, QString& text);
    // The whole file; empty when there is no file. Raises MrvnError 75 when
    // an existing file cannot be read.
    static QString ReadAllText(const QString& path);
    // The first n lines, each followed by "\n" (fewer when the file ends
    // first); empty when there is no file.
    static QString ReadLines(const QString& path, long n);
    static QString ReadFirstLine(const QString& path) { return ReadLines(path, 1); }
    // The path up to and including its last separator; empty without one.
    static QString GetDirectory(const QString& path);
    // The part after the last separator; the whole path without one.
    static QString GetFileName(const QString& path);
    // A regular file exists at the path; False for a folder or an empty path.
    static bool FileExists(const QString& path);
};

} // namespace foundation
