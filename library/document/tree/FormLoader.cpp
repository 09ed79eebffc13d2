/*
 * Creates the run tree pane on request and passes later calls on to it by member name. The pane is
 * held in frmTree's static slot, not in the loader, so two loader objects work on the same pane.
 * Load fills the slot and Dispose empties it.
 */
#include "library/document/tree/FormLoader.h"

#include "library/document/tree/frmTree.h"
#include "library/foundation/LibraryServices.h"
#include "platform/automation/LateBinding.h"

namespace document {

FormLoader::FormLoader(QObject* parent) : QObject(parent) {}

QWidget* FormLoader::Load(const QString& className, QWidget* parent, bool show)
{
    if (className.toUpper() == QLatin1String("FRMTREE")) {
        auto* pane = new frmTree(parent);
        pane->SetMDIParent(parent);
        frmTree::SetPane(pane);
    }
    // Another class name creates nothing, yet still returns the pane already in the slot, and
    // shows it if asked.
    frmTree* pane = frmTree::Pane();
    if (pane && show)
        pane->show();
    return pane;
}

long FormLoader::hWnd() const
{
    frmTree* pane = frmTree::Pane();
    return pane ? pane->hWnd() : 0;
}

void FormLoader::Dispose(bool)
{
    if (frmTree* pane = frmTree::Pane()) {
        // The slot is emptied before the deletion is queued, so a call made before the event loop
        // deletes the pane finds null and not a dying widget.
        frmTree::SetPane(nullptr);
        pane->deleteLater();
    }
}

void FormLoader::SetValue(const QString& name, const QVariant& value, long callType, const QVariant&)
{
    if (callType == 0 || !frmTree::Pane())
        return;
    if (callType == CallMethod)
        automation::Call(frmTree::Pane(), name, {value});
    else
        automation::Let(frmTree::Pane(), name, value);
}

QVariant FormLoader::GetValue(const QString& name, long callType, const QVariant& args)
{
    frmTree* pane = frmTree::Pane();
    if (!pane)
        return {};
    if (callType == CallGet)
        return automation::Get(pane, name);
    if (callType == CallMethod)
        return args.isValid() ? automation::Call(pane, name, {args}) : automation::Call(pane, name);
    return {};
}

bool FormLoader::Exists(const QString&, long callType) { return callType != 0; }

void FormLoader::SetResources(IResources* resources) { foundation::LibraryServices::SetResources(resources); }

} // namespace document
