#include "platform/wizard/ChangeSetWiz.h"

#include "platform/automation/ClassRegistry.h"
#include "platform/wizard/frmChangeSet.h"

namespace wizard {

ChangeSetWiz::ChangeSetWiz(QObject* parent)
    : QObject(parent)
{
}

bool ChangeSetWiz::ChangeSetFile(const QString& runPath, int whatDataSet, int dataSourceType, bool* discardModels)
{
    if (discardModels)
        *discardModels = false;
    frmChangeSet dialog(runPath, whatDataSet, dataSourceType, m_owner);
    emit DialogShown(&dialog);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    if (discardModels)
        *discardModels = dialog.DiscardModels();
    return true;
}

namespace {
const bool registered = [] {
    automation::ClassRegistry::Instance().Register(
        QStringLiteral("MRVN5RunWizard.ChangeSetWiz"), [](QObject* parent) { return new ChangeSetWiz(parent); });
    return true;
}();
} // namespace

} // namespace wizard
