#pragma once
#include "interfaces/IFileHelper.h"

namespace shellbase {

// File-name helpers and the temporary-file service of one deliverable.
// Paths are split at "/" and, for texts that come from Windows run files, at
// "\" as well.
class FileHelper final : public IFileHelper {
public:
    QString FileName(const QString& path) const override;
    QString FolderName(const QString& path) const override;
    QString Extension(const QString& path) const override;
    bool FileExists(const QString& path) const override;
    QString TempPath() const override;

    // The process's instance, created at first use.
    static FileHelper& Instance();

    // Creates a new, empty, user-private file "<temp folder>/<prefix>XXXXXX<suffix>"
    // in one step and returns its path; the caller owns the file. Raises
    // MrvnError 2600 ("Error creating temporary file.") with the given
    // source when no file can be created.
    static QString CreateTempFile(const QString& prefix, const QString& suffix, const char* source);

    // The position of the last separator, or -1.
    static int LastSeparator(const QString& path);
};

} // namespace shellbase
