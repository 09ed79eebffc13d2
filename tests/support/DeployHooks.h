#pragma once
// Deploys without a person at the dialogs: the deployment dialog is
// answered with its Deploy button, the workbook goes to `target` and is not
// opened afterwards. For the journeys and the GUI benchmark.
#include "library/deploy/TargetWorkbook.h"
#include "library/deploy/frmDeployModelToExcel.h"

#include <QPushButton>
#include <QString>

#include <functional>

namespace testsupport {

// `noDeployButton` is called when the dialog shows no Deploy button.
inline void DeployWithoutDialogs(const QString& target, std::function<void()> noDeployButton = {})
{
    deploy::SetDialogHook([noDeployButton](deploy::frmDeployModelToExcel& dialog) {
        for (QPushButton* button : dialog.findChildren<QPushButton*>())
            if (button->text().remove(QLatin1Char('&')) == QLatin1String("Deploy")) {
                button->click();
                return;
            }
        if (noDeployButton)
            noDeployButton();
    });
    deploy::TargetWorkbook::SetAskHook([target](const QString&, const QString&) { return target; });
    deploy::TargetWorkbook::SetOpenHook([](const QString&) {});
}

// Gives the dialogs back to the person.
inline void DeployWithDialogs()
{
    deploy::SetDialogHook(nullptr);
    deploy::TargetWorkbook::SetAskHook(nullptr);
    deploy::TargetWorkbook::SetOpenHook(nullptr);
}

} // namespace testsupport
