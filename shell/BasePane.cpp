/*
 * Loads a form by class name through a loader class, shows it in a docking pane and hands it to
 * the pipeline.
 */
#include "shell/BasePane.h"

#include "interfaces/MrvnError.h"
#include "platform/controls/DockingPane.h"
#include "shell/InterfaceHelpers.h"
#include "shell/PipelineModule.h"

namespace shell {

void BasePane::Init(controls::DockingPane* pane, const QString& formClass, const QString& loaderClass,
                    QWidget* mainWindow, PipelineModule* pipeline)
{
    // Set before the load, so pane and class names stay readable even when no form comes back and
    // Init raises.
    m_pane = pane;
    m_formClass = formClass;
    m_loaderClass = loaderClass;
    QWidget* form = InterfaceHelpers::LoadForm(formClass, loaderClass, mainWindow, false);
    if (!form)
        throw MrvnError(91, "BasePane::Init",
                        "The form loader " + loaderClass.toStdString() + " gave no form " + formClass.toStdString());
    m_form = form;
    // Pane and pipeline are each optional; the form is kept either way.
    if (m_pane)
        m_pane->SetHandle(form);
    if (pipeline)
        pipeline->Pipeline(form);
}

} // namespace shell
