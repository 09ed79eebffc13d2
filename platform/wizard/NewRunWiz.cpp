#include "platform/wizard/NewRunWiz.h"

#include "platform/automation/ClassRegistry.h"
#include "platform/wizard/frmNewRun.h"

#include <QDir>
#include <QTemporaryDir>

namespace wizard {

NewRunWiz::NewRunWiz(QObject* parent)
    : QObject(parent)
{
}

bool NewRunWiz::Run(QWidget* owner)
{
    m_path.clear();
    m_name.clear();
    QString folder = m_outputFolder;
    if (folder.isEmpty()) {
        QTemporaryDir dir(QDir::temp().filePath(QStringLiteral("Morvane5-NewRun-XXXXXX")));
        if (!dir.isValid())
            return false;
        dir.setAutoRemove(false);   // the shell moves the file out, then may delete it
        folder = dir.path();
    }
    frmNewRun form(folder, owner);
    emit WizardShown(&form);
    if (form.exec() != QDialog::Accepted || form.CreatedPath().isEmpty()) {
        if (m_outputFolder.isEmpty())
            QDir(folder).removeRecursively();
        return false;
    }
    m_path = form.CreatedPath();
    m_name = form.RunName();
    return true;
}

namespace {
const bool registered = [] {
    automation::ClassRegistry::Instance().Register(
        QStringLiteral("MRVN5RunWizard.NewRunWiz"), [](QObject* parent) { return new NewRunWiz(parent); });
    return true;
}();
} // namespace

} // namespace wizard
