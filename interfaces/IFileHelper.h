#pragma once
#include <QString>

// File-name helpers and the temporary-file service.
class IFileHelper {
public:
    virtual ~IFileHelper() = default;

    // The part after the last separator.
    virtual QString FileName(const QString& path) const = 0;
    // The part before the last separator, with the separator.
    virtual QString FolderName(const QString& path) const = 0;
    // The extension without its dot; empty when none.
    virtual QString Extension(const QString& path) const = 0;
    // A regular file exists at the path (a folder does not count).
    virtual bool FileExists(const QString& path) const = 0;
    // A new temporary file, created empty and private to the user before it
    // is returned, so no other process can take the name. The caller owns it:
    // overwrite it (std::filesystem::copy_file with overwrite_existing, or
    // open for writing) and delete it when done. Raises MrvnError 2600 when
    // no file can be created.
    virtual QString TempPath() const = 0;
};
