#include "platform/wizard/NewRunWiz.h"

#include "platform/automation/ClassRegistry.h"
#include "platform/wizard/frmNewRun.h"

#include <QDir>
#include <QTemporaryDir>

namespace wizard {

NewRunWiz::NewRunWiz(QObject* parent) : QObject(parent) {}

NewRunWiz::~NewRunWiz() { RemoveTemporaryFolder(); }

void NewRunWiz::RemoveTemporaryFolder()
{
    if (!m_temporaryFolder.isEmpty())
        QDir(m_temporaryFolder).removeRecursively();
    m_temporaryFolder.clear();
}

bool NewRunWiz::Run(QWidget* owner)
{
    m_path.clear();
    m_name.clear();
    RemoveTemporaryFolder();
    QString folder = m_outputFolder;
    if (folder.isEmpty()) {
        QTemporaryDir dir(QDir::temp().filePath(QStringLiteral("Morvane5-NewRun-XXXXXX")));
        if (!dir.isValid())
            return false;
        dir.setAutoRemove(false); // the file must outlive Run: the shell moves it out later
        folder = dir.path();
        m_temporaryFolder = folder;
    }
    frmNewRun form(folder, owner);
    emit WizardShown(&form);
    if (form.exec() != QDialog::Accepted || form.CreatedPath().isEmpty()) {
        RemoveTemporaryFolder();
        return false;
    }
    m_path = form.CreatedPath();
    m_name = form.RunName();
    return true;
}

namespace {
const bool registered = [] {
    automation::ClassRegistry::Instance().Register(QStringLiteral("MRVN5RunWizard.NewRunWiz"),
                                                   [](QObject* parent) { return new NewRunWiz(parent); });
    return true;
}();
} // namespace

} // namespace wizard
