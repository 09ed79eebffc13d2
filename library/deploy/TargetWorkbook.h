#pragma once
#include <QString>

#include <functional>

class QWidget;

namespace deploy {

// The target file of a deployment: the user's choice, the test that it is
// not open in a spreadsheet program, and opening it for the user.
namespace TargetWorkbook {

inline constexpr const char* kDialogTitle = "Excel File for Deployment";
inline constexpr const char* kLockedMessage =
    "The selected file is currently open in Excel. Please close it or choose a different name.";

// The save dialog ("EXCEL files (*.xlsm)" when the model is embedded, else
// "(*.xlsx)"), the run's name as the proposed file; empty when cancelled.
// The chosen path keeps or gets the extension.
QString AskDeploymentFileName(const QString& defaultName, bool embedModel, QWidget* parent);
// The extension of a deployment's workbook.
QString Extension(bool embedModel);

// True when a spreadsheet program holds the file: LibreOffice's lock file
// ".~lock.<name>#" or Excel's owner file "~$<name>" beside it, or the file
// cannot be opened for writing. A missing file is not locked.
bool IsFileLocked(const QString& path);

// Opens the workbook with the desktop's handler for its type; nothing when
// there is no file. When the desktop has no program for it the user is
// told, with the workbook's path.
void OpenInExcel(const QString& path);

// Tests replace the dialog and the desktop call.
using AskHook = std::function<QString(const QString& proposed, const QString& filter)>;
void SetAskHook(AskHook hook);
using OpenHook = std::function<void(const QString& path)>;
void SetOpenHook(OpenHook hook);

} // namespace TargetWorkbook
} // namespace deploy
