// Closing and saving run windows, and the last session.
#include "shell/MainForm.h"

#include "interfaces/IEventArgs.h"
#include "interfaces/IEventSink.h"
#include "interfaces/IFileHelper.h"
#include "interfaces/IHub.h"
#include "interfaces/IResources.h"
#include "interfaces/MrvnError.h"
#include "shell/BaseChild.h"
#include "shell/Document.h"
#include "shell/MsgBoxHelper.h"
#include "platform/shellbase/LockHolds.h"
#include "shell/ShellContext.h"
#include "shell/UserSettings.h"
#include "shell/frmCloseAllQuestion.h"
#include "interfaces/HubEvents.h"
#include "interfaces/CommandIds.h"
#include "platform/shellbase/ScopeGuard.h"

#include <QFileInfo>

namespace shell {
namespace {

// The reply that confirms a close. CloseChild and CloseAllChildren compare against it, and with
// any other reply, or none, the window stays.
const QString kDocumentClosed = QStringLiteral("DOCUMENT_CLOSED");

// The question asked, while all runs close, for a run with unsaved changes.
QString SaveChangesQuestion(const QString& runName)
{
    // A run named "Trial" gives "Do you want to save Trial before closing?"; a run without a name
    // is called "the run".
    const QString name = runName.isEmpty() ? QStringLiteral("the run") : runName;
    return QStringLiteral("Do you want to save ") + name + QStringLiteral(" before closing?");
}

} // namespace

// Checks the program-wide lock first and asks the listeners only when it is free. When no listener
// sets a reply the value stays invalid, which counts as not busy.
bool MainForm::SomethingIsBusy()
{
    // Long work behind a progress form (a deployment, Test All) holds the
    // lock without a run evolving: its run is as busy as an evolving one.
    if (shellbase::LockHolds::Program().Held())
        return true;
    auto args = CreateArgs(hubevent::kQueryAnyRunBusy, QStringLiteral("QueryAnyRunBusy"));
    SendEvent(*args);
    return args->RetValue().isValid() && args->RetValue().toBool();
}

// Counts only child forms that are BaseChild windows and are registered in m_documents, so docking
// pane forms and other windows are left out.
long MainForm::CountDocuments() const
{
    long count = 0;
    for (QWidget* form : ChildForms())
        if (auto* child = qobject_cast<BaseChild*>(form))
            if (m_documents.ContainsHandle(child->hWnd()))
                ++count;
    return count;
}

// Without a message box helper the call does nothing; without resources the box appears with an
// empty text.
void MainForm::ShowBusyMessage()
{
    if (!m_context.MessageBoxes)
        return;
    const QString text = m_context.Resources ? m_context.Resources->Text(QStringLiteral("ChildIsBusy")) : QString();
    m_context.MessageBoxes->ShowMessage(text, MsgBoxHelper::Information, m_context.AppTitle);
}

// Takes a window apart in order: dispose it, unsubscribe its data source from the hub, remove the
// document, then unload. Callers come here only after the listeners have confirmed the close. With
// a null window just the document entry is removed.
void MainForm::ReleaseDocumentWindow(const QString& handle, BaseChild* window, bool unload)
{
    if (window) {
        window->Dispose(true);
        // A window whose control could not be made has nothing subscribed.
        if (auto* sink = dynamic_cast<IEventSink*>(window->DataSource()); sink && m_hub && !sink->key().isEmpty()) {
            // A failed unsubscribe is logged and the teardown goes on; otherwise the document
            // would stay registered after its run was closed.
            try {
                m_hub->Unsubscribe(sink);
            } catch (const MrvnError& e) {
                m_context.Log(QStringLiteral("CloseChild"), QString::fromStdString(e.Description()));
            }
        }
    }
    m_documents.Remove(handle);
    if (unload && window)
        window->Unload(BaseChild::ProgramClose);
}

// Closes one run in two stages: the listeners get the close event, and the window is released only
// if they answer that the document was closed. It returns false while something is busy or when
// the close was not confirmed.
bool MainForm::CloseChild(const QString& handle, bool childIsCalling, int)
{
    if (SomethingIsBusy()) {
        ShowBusyMessage();
        return false;
    }
    auto args = CreateArgs(cmd::kClose, QStringLiteral("MainBar_CloseChild"), QStringLiteral("HWND"), handle);
    SendEvent(*args);
    if (args->RetValue().toString() != kDocumentClosed)
        return false;
    auto document = m_documents.Item(handle);
    // A window that calls this itself is already on its way out, so it is not unloaded a second
    // time.
    ReleaseDocumentWindow(handle, document->Window(), !childIsCalling);
    return true;
}

// Closes the registered runs one after another and returns true only if none was held back. Busy
// work, a locked window or Cancel stops the whole pass at once, while a failed save or an
// unconfirmed close skips just that run. Runs closed before a stop remain closed.
bool MainForm::CloseAllChildren()
{
    // The guard turns redrawing on again on every way out, including the early returns below.
    shellbase::ScopeGuard redraw([this] { SetClientRedraw(false); }, [this] { SetClientRedraw(true); });
    bool result = true;
    try {
        if (SomethingIsBusy()) {
            ShowBusyMessage();
            return false;
        }
        // The session event goes out before the first close, while the runs are still open.
        auto session = CreateArgs(hubevent::kSaveSession, QStringLiteral("SaveSession"));
        SendEvent(*session);

        // The windows are collected first because closing them changes the set of child forms.
        // QPointer turns null if an event destroys a window, and the loop then skips it.
        std::vector<QPointer<BaseChild>> windows;
        for (QWidget* form : ChildForms())
            if (auto* child = qobject_cast<BaseChild*>(form))
                if (m_documents.ContainsHandle(child->hWnd()))
                    windows.emplace_back(child);

        // A single run goes through CloseChild, so the "to all" question of the loop below is not
        // used for it.
        if (windows.size() == 1)
            return CloseChild(QString::number(windows.front()->hWnd()), false, 1);

        frmCloseAllQuestion question(this);
        // Both variables live across the loop. After "Yes to all" on the second of five runs, ask
        // is false and answer stays YesToAll, so later runs with changes are saved without a
        // question.
        bool ask = true;
        int answer = frmCloseAllQuestion::NotAnswered;
        for (const auto& window : windows) {
            if (!window)
                continue;
            if (window->Locked()) {
                ShowBusyMessage();
                return false;
            }
            // The handle is copied now because the window may be gone after the close event.
            const long hWnd = window->hWnd();
            const QVariant handleValue = QVariant::fromValue(static_cast<int>(hWnd));
            auto dirty =
                CreateArgs(hubevent::kDocumentIsDirty, QStringLiteral("Document_Is_Dirty"), QString(), handleValue);
            // The reply starts at 0, so a run for which nobody answers counts as having no unsaved
            // changes.
            dirty->SetRetValue(QVariant::fromValue(0));
            SendEvent(*dirty);
            const QString runName = dirty->EventName();
            auto save = CreateArgs(cmd::kSave, QStringLiteral("SaveRunFromCloseAll"), QString(), handleValue);
            auto close = CreateArgs(cmd::kClose, QStringLiteral("CloseRunFromCloseAll"), QString(), handleValue);

            bool sendClose = true;
            bool saveFailed = false;
            if (dirty->RetValue().toInt() == 1) {
                if (ask) {
                    question.SetQuestion(SaveChangesQuestion(runName));
                    question.exec();
                    answer = question.Result();
                    if (answer == frmCloseAllQuestion::Cancel)
                        return false;
                }
                const bool saveFirst = answer == frmCloseAllQuestion::Yes || answer == frmCloseAllQuestion::YesToAll;
                if (answer == frmCloseAllQuestion::YesToAll || answer == frmCloseAllQuestion::NoToAll)
                    ask = false;
                // An answer that is none of the four yes or no choices leaves this false: the run
                // stays open, the result becomes false, and the next changed run is asked about
                // again.
                sendClose = saveFirst || answer == frmCloseAllQuestion::No || answer == frmCloseAllQuestion::NoToAll;
                if (saveFirst) {
                    SendEvent(*save);
                    // The save has no reply of its own: ask again whether the
                    // run still has unsaved changes. A run whose save failed
                    // must stay open, or its changes are lost.
                    auto still = CreateArgs(hubevent::kDocumentIsDirty, QStringLiteral("Document_Is_Dirty"), QString(),
                                            handleValue);
                    still->SetRetValue(QVariant::fromValue(0));
                    SendEvent(*still);
                    saveFailed = still->RetValue().toInt() == 1;
                }
            }
            if (saveFailed) {
                result = false;
                if (m_context.MessageBoxes)
                    m_context.MessageBoxes->ShowMessage(runName
                                                            + QStringLiteral(" could not be saved. Its window stays "
                                                                             "open so that no change is lost."),
                                                        MsgBoxHelper::Exclamation, m_context.AppTitle);
                continue;
            }
            if (!sendClose) {
                result = false;
                continue;
            }
            SendEvent(*close);
            // Only a run the pane really closed loses its window.
            if (close->RetValue().toString() != kDocumentClosed) {
                result = false;
                continue;
            }
            // The close event may have destroyed the window itself, so the pointer is tested once
            // more before use.
            if (window)
                ReleaseDocumentWindow(QString::number(hWnd), window, true);
        }
    } catch (const std::exception& e) {
        m_context.Log(QStringLiteral("CloseAllChildren"), QString::fromUtf8(e.what()));
        result = false;
    }
    return result;
}

// Sends the save event once for each registered run, reusing one args object with a new handle
// each time. The guard keeps the form busy and locked meanwhile and releases it even after an
// exception, which ends the loop before the remaining runs.
void MainForm::SaveAllChildren()
{
    shellbase::ScopeGuard lock(
        [this] {
            SetBusy(true);
            SetLocked(true);
        },
        [this] {
            SetBusy(false);
            SetLocked(false);
        });
    try {
        auto args = CreateArgs(cmd::kSaveAll, QStringLiteral("MainBar_SaveAllChildren"));
        for (QWidget* form : ChildForms()) {
            auto* child = qobject_cast<BaseChild*>(form);
            if (!child || !m_documents.ContainsHandle(child->hWnd()))
                continue;
            args->SetValueType(QStringLiteral("HWND"));
            args->SetValue(QVariant::fromValue(static_cast<int>(child->hWnd())));
            SendEvent(*args);
        }
    } catch (const std::exception& e) {
        m_context.Log(QStringLiteral("SaveAllChildren"), QString::fromUtf8(e.what()));
    }
}

// Uses the same stored value as RestoreLastSession. InitCommandsPopup enables the reopen command
// by it.
bool MainForm::HasLastSession() const
{
    return m_context.Settings && !m_context.Settings->Get(QStringLiteral("Sessions"), QStringLiteral("Last")).isEmpty();
}

// Opens the files of the stored, tab-separated list. Empty parts, paths that are already open and
// files that no longer exist are passed over without a message, so one missing file does not keep
// the rest from opening.
void MainForm::RestoreLastSession()
{
    if (!m_context.Settings)
        return;
    const QString last = m_context.Settings->Get(QStringLiteral("Sessions"), QStringLiteral("Last"));
    if (last.isEmpty())
        return;
    for (const QString& path : last.split(QLatin1Char('\t'))) {
        if (path.isEmpty() || m_documents.ContainsPath(path))
            continue;
        const bool exists = m_context.FileHelper ? m_context.FileHelper->FileExists(path) : QFileInfo(path).isFile();
        if (!exists)
            continue;
        OpenDocument(path, TypeOfPath(path));
    }
}

} // namespace shell
