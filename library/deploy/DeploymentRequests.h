#pragma once
#include <functional>
#include <memory>

class IRun;
class QWidget;

namespace deploy {

class frmDeployModelToExcel;

// The run document's request to deploy the current model: the dialog, the
// target file, the lock test, a fresh test of the model, the deployment and,
// on request, opening the workbook. Failures are told to the user; nothing
// is raised.
void DeploySelectedModelToExcel(const std::shared_ptr<IRun>& run, QWidget* owner);

// Tests show the dialog their own way (true: it was accepted).
using DialogHook = std::function<void(frmDeployModelToExcel&)>;
void SetDialogHook(DialogHook hook);

} // namespace deploy
