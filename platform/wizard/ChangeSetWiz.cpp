/*
 * Lets the user change a run's data set through a dialog and then has the run read its new
 * records. ChangeSet builds on ChangeSetFile, which shows the dialog and works from a path alone;
 * both return false when the user cancels.
 */
#include "platform/wizard/ChangeSetWiz.h"

#include "interfaces/IRun.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/wizard/WorkOffThread.h"
#include "platform/wizard/frmChangeSet.h"

#include <QApplication>

namespace wizard {

ChangeSetWiz::ChangeSetWiz(QObject* parent) : QObject(parent) {}

bool ChangeSetWiz::ChangeSetFile(const QString& runPath, int whatDataSet, int dataSourceType, bool* discardModels)
{
    if (discardModels)
        *discardModels = false;
    frmChangeSet dialog(runPath, whatDataSet, dataSourceType, m_owner ? m_owner.data() : QApplication::activeWindow());
    // Sent before exec, which does not return until the dialog is closed.
    emit DialogShown(&dialog);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    if (discardModels)
        *discardModels = dialog.DiscardModels();
    return true;
}

bool ChangeSetWiz::ChangeSet(std::shared_ptr<IRun>& run, long whatDataSet, long dataSourceType, bool& discardModels)
{
    discardModels = false;
    if (!run)
        return false;
    if (!ChangeSetFile(run->Path(), static_cast<int>(whatDataSet), static_cast<int>(dataSourceType), &discardModels))
        return false;
    // The new records are read off the window's thread where the run can
    // split its reading.
    std::unique_ptr<IDataSetsRead> read = run->BeginReloadDataSets();
    // No separate reader means the run reloads by itself, on the calling thread.
    if (!read) {
        run->ReloadDataSets();
        return true;
    }
    RunOffThread(m_owner ? m_owner.data() : QApplication::activeWindow(), tr("Reading the new records..."), false,
                 [&read](const std::function<bool(double)>&) { read->Read(); });
    // Only the reading is done off the thread; the result is adopted here on the caller's thread,
    // once the read is over.
    read->Adopt();
    return true;
}

namespace {
// The initialiser registers the class while the program's static objects are set up, so no
// start-up call is needed.
const bool registered = [] {
    automation::ClassRegistry::Instance().Register(QStringLiteral("MRVN5RunWizard.ChangeSetWiz"),
                                                   [](QObject* parent) { return new ChangeSetWiz(parent); });
    return true;
}();
} // namespace

} // namespace wizard
