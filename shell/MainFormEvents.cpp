// The main window's side of the hub protocol.
#include "shell/MainForm.h"
#include "platform/shellbase/LockHolds.h"

#include "interfaces/IConfiguration.h"
#include "interfaces/IEventArgs.h"
#include "interfaces/IHub.h"
#include "interfaces/IStateManager.h"
#include "interfaces/MrvnError.h"
#include "shell/BaseChild.h"
#include "shell/DefaultPrompt.h"
#include "shell/DocumentType.h"
#include "shell/MsgBoxHelper.h"
#include "shell/ShellContext.h"
#include "shell/WaitCursor.h"
#include "interfaces/HubEvents.h"
#include "interfaces/CommandIds.h"

#include <QGuiApplication>
#include <QMdiSubWindow>

namespace shell {
namespace {

// The error number by which Handle tells a cancelled dialog from a real failure.
constexpr long kDialogCancelled = 32755;

} // namespace

// Runs one hub event and answers through args: the handled flag, or for a message box the return
// value. The window's own events are ignored. A MrvnError other than a cancelled dialog goes on to
// the caller.
void MainForm::Handle(QObject* sender, IEventArgs& args)
{
    if (sender == this)
        return;
    WaitCursor wait;
    if (args.Sequence() == m_lastSequence)
        return;
    // Recorded before the event is worked on, so the same event arriving again meanwhile, or after
    // a failure, is dropped.
    m_lastSequence = args.Sequence();
    try {
        switch (args.EventId()) {
        case hubevent::kOpenSystem:
            if (args.EventName() == QLatin1String("OpenSystem"))
                SetCaption(Setting(QStringLiteral("MainForm.Caption")) + args.Value().toString());
            break;
        case hubevent::kCreateDocumentWindow: CreateDocumentWindow(sender, args); break;
        case hubevent::kApplyState:
            if (m_context.StateManager)
                m_context.StateManager->ApplyState(args.Value().toString());
            // The lock is imposed after the state so that it has the last word on the commands.
            ImposeCommandLock();
            break;
        case hubevent::kCopyStatusChanged:
            UpdateCopyCommand();
            ImposeCommandLock();
            break;
        case hubevent::kChangeFocus: ActivateChild(sender, args); break;
        // The home page's links and a run file dropped on the run tree ask
        // for what New, Open and the recent files do: the lock decides alike.
        case hubevent::kChildRequestNew:
            if (!LockAllows(cmd::kNewRun))
                break;
            // The value is the id of a New menu command; an id no document type answers to creates
            // nothing.
            if (auto type = m_types.GetByMenuNewId(args.Value().toLongLong()))
                CreateChild(type);
            break;
        case hubevent::kChildRequestOpen:
            if (LockAllows(cmd::kOpen))
                ShowOpenDialog();
            break;
        case hubevent::kOpenPath: {
            const QString path = args.Value().toString();
            // A refused path still counts as handled, as does one already open or over the limit
            // on runs.
            if (!LockAllows(cmd::kOpen)) {
                args.SetHandled(true);
                break;
            }
            if (CanOpenMoreRuns()) {
                if (m_documents.ContainsPath(path)) {
                    if (m_context.Prompt)
                        m_context.Prompt->PromptInfoRes(QStringLiteral("FILE_ALREADY_OPEN"));
                } else {
                    OpenDocument(path, TypeOfPath(path));
                }
            }
            args.SetHandled(true);
            break;
        }
        // The hub counts the locks before anyone hears them: an Unlock that
        // leaves another lock in force (a step inside a run) shows that one.
        case hubevent::kLockAll: EnableCommands(0); break;
        case hubevent::kUnlock: EnableCommands(shellbase::LockHolds::Program().Held() ? 0 : 1); break;
        case hubevent::kProcessAction:
            args.SetHandled(m_actions->RunContext(args.Value().toString(), *this));
            ImposeCommandLock();
            break;
        case hubevent::kStatusText:
            SetStatusText(args);
            args.SetHandled(true);
            break;
        case hubevent::kShowMessage: {
            // The box style travels in the value type; text that is no number gives 0, which
            // MsgBoxHelper's Qt box shows as a plain OK box. The answer goes back as decimal text,
            // "6" for Yes, or "0" without a message box helper.
            const long style = args.ValueType().toLong();
            const long answer = m_context.MessageBoxes ? m_context.MessageBoxes->ShowMessage(args.Value().toString(),
                                                                                             style, m_context.AppTitle)
                                                       : 0;
            args.SetRetValueType(QString::number(answer));
            break;
        }
        case hubevent::kChildReady:
            if (BaseChild* pending = m_pendingChild) {
                // Cleared before the child is shown, so a further ready event finds nothing
                // pending and cannot show it twice.
                m_pendingChild = nullptr;
                ShowChild(pending);
            }
            break;
        case cmd::kReopenLastSession:
            if (LockAllows(cmd::kReopenLastSession))
                RestoreLastSession();
            break;
        // An id without a case goes to HandleMenuCheck, whose result becomes the handled flag.
        default: args.SetHandled(HandleMenuCheck(args, args.Value().toLongLong())); break;
        }
    } catch (const MrvnError& e) {
        // Cancelling a dialog is an ordinary choice, so it ends the event quietly; the sequence
        // number stays recorded.
        if (e.Number() == kDialogCancelled)
            return;
        throw;
    }
}

} // namespace shell
