#pragma once
#include <functional>
#include <memory>

class IRun;
class QWidget;

namespace deploy {

class frmDeployModelToExcel;
class frmDeployEmsembleToExcel;

// The run document's request to deploy the current model: the dialog, the
// target file, the lock test, a fresh test of the model, the deployment and,
// on request, opening the workbook. Failures are told to the user; nothing
// is raised.
void DeploySelectedModelToExcel(const std::shared_ptr<IRun>& run, QWidget* owner);

// Tests show the dialog their own way (true: it was accepted).
using DialogHook = std::function<void(frmDeployModelToExcel&)>;
void SetDialogHook(DialogHook hook);

// The request to deploy an ensemble: the ensemble dialog (for a run with at
// least 2 models), the target file, the lock test, the deployment and, on
// request, opening the workbook.
void DeploySelectedEnsembleToExcel(const std::shared_ptr<IRun>& run, QWidget* owner);

using EnsembleDialogHook = std::function<void(frmDeployEmsembleToExcel&)>;
void SetEnsembleDialogHook(EnsembleDialogHook hook);

inline constexpr const char* kTooFewModels = "You must have at least 2 models before you can deploy an ensemble to Excel.";

} // namespace deploy
