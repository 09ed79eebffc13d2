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
// "(*.xlsx)"), proposing the run's name in `folder` (the run's folder); empty
// when cancelled. The chosen path comes with the workbook's extension
// (WithExtension).
QString AskDeploymentFileName(const QString& defaultName, bool embedModel, QWidget* parent,
                              const QString& folder = {});
// The extension of a deployment's workbook.
QString Extension(bool embedModel);
// `path` with the extension the workbook needs: kept when typed (in any
// case), a workbook extension that does not fit the workbook (".xlsx" for
// an embedded model, ".xlsm" without, ".xls") replaced, added otherwise.
QString WithExtension(const QString& path, bool embedModel);
// The folder a deployment's file is proposed in: the run's own, else the
// folder the program proposes for files.
QString StartFolder(const QString& runFile);
// What the user is told after a deployment that is not opened for them.
QString SavedMessage(const QString& path);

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
