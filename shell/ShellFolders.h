#pragma once
#include <QString>

namespace shell {

class UserSettings;

// Folders and paths the shell's dialogs start from.
namespace ShellFolders {

// The last folder used ("Folders"/"LASTPATH") unchanged, or else the user's
// documents folder followed by the name.
QString GetDefaultFolder(const UserSettings& settings, const QString& name);
// The full form of a path; empty for an empty path.
QString GetLongFileName(const QString& path);

} // namespace ShellFolders
} // namespace shell
