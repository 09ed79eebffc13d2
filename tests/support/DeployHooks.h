#pragma once
// Deploys without a person at the dialogs: the deployment dialog is
// answered with its Deploy button (the ensemble's with every model picked),
// the workbook goes to `target` and is not opened afterwards. For the
// journeys and the GUI benchmark.
#include "library/deploy/DeploymentRequests.h"
#include "library/deploy/TargetWorkbook.h"
#include "library/deploy/frmDeployEmsembleToExcel.h"
#include "library/deploy/frmDeployModelToExcel.h"

#include <QPushButton>
#include <QString>
#include <QTreeWidget>

#include <functional>

namespace testsupport {

// `noDeployButton` is called when the dialog shows no Deploy button.
inline void DeployWithoutDialogs(const QString& target, std::function<void()> noDeployButton = {})
{
    const auto clickDeploy = [noDeployButton](QWidget& dialog) {
        for (QPushButton* button : dialog.findChildren<QPushButton*>())
            if (button->text().remove(QLatin1Char('&')) == QLatin1String("Deploy")) {
                button->click();
                return;
            }
        if (noDeployButton)
            noDeployButton();
    };
    deploy::SetDialogHook([clickDeploy](deploy::frmDeployModelToExcel& dialog) { clickDeploy(dialog); });
    deploy::SetEnsembleDialogHook([clickDeploy](deploy::frmDeployEmsembleToExcel& dialog) {
        if (auto* models = dialog.findChild<QTreeWidget*>())
            models->selectAll();
        clickDeploy(dialog);
    });
    deploy::TargetWorkbook::SetAskHook([target](const QString&, const QString&) { return target; });
    deploy::TargetWorkbook::SetOpenHook([](const QString&) {});
}

// Gives the dialogs back to the person.
inline void DeployWithDialogs()
{
    deploy::SetDialogHook(nullptr);
    deploy::SetEnsembleDialogHook(nullptr);
    deploy::TargetWorkbook::SetAskHook(nullptr);
    deploy::TargetWorkbook::SetOpenHook(nullptr);
}

} // namespace testsupport
