// Command dispatch and the refresh of popups before they open.
#include "shell/MainForm.h"
#include "shell/Document.h"
#include "interfaces/StatusTexts.h"

#include "interfaces/IAppPaths.h"
#include "interfaces/IConfiguration.h"
#include "interfaces/IEventArgs.h"
#include "interfaces/IFileHelper.h"
#include "interfaces/IHub.h"
#include "interfaces/IMRUList.h"
#include "interfaces/IStateManager.h"
#include "interfaces/MrvnError.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/automation/LateBinding.h"
#include "platform/controls/CommandBar.h"
#include "platform/controls/CommandBarControl.h"
#include "platform/controls/CommandBars.h"
#include "platform/controls/ControlProperty.h"
#include "platform/controls/StatusBar.h"
#include "platform/controls/TabWorkspace.h"
#include "platform/controls/XTPHelper.h"
#include "platform/shellbase/DesktopOpener.h"
#include "shell/BaseChild.h"
#include "shell/DefaultPrompt.h"
#include "shell/DocumentType.h"
#include "shell/FileDialogs.h"
#include "shell/MDIParentHelper.h"
#include "shell/MenuGroup.h"
#include "shell/SafeOpen.h"
#include "shell/ShellContext.h"
#include "interfaces/HubEvents.h"
#include "interfaces/HubReplies.h"
#include "interfaces/CommandIds.h"

#include <QDir>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>

namespace shell {

// Runs the command of a menu entry or button. Commands with a case of their own are finished
// inside the switch and return; the rest fall through to the check marks, the recent files and at
// last the listeners. Nothing runs without a control or a hub, or while the form is busy.
void MainForm::Execute(controls::CommandBarControl* control)
{
    if (!control || IsBusy() || !m_hub)
        return;
    // A key or a button the lock left behind runs nothing it does not allow.
    if (!LockAllows(control->Id()))
        return;
    try {
        const long id = control->Id();
        // This one args object serves the whole command; the Save As helper below captures it by
        // reference and fills in the new path.
        auto args = CreateArgs(id, QStringLiteral("MainBar_Execute"));
        BaseChild* active = ActiveChild();
        m_context.Log(QStringLiteral("MainBar_Execute"),
                      QString::number(id) + QStringLiteral(" - ") + args->EventName());
        // Save As and its converting forms tell the listeners the new path.
        // The document keeps the new path only when the library says the
        // run was saved there: a save that failed or was stopped leaves the
        // run, and so its window, on the old file.
        const auto saveAsAndSend = [&](bool converting) {
            // The document and its old path and name are taken before SaveDocumentAs runs, since
            // they are what a failed save is rolled back to. Without an active registered document
            // there is nothing to roll back.
            const auto document = active && m_documents.ContainsHandle(active->hWnd())
                                      ? m_documents.Item(QString::number(active->hWnd()))
                                      : nullptr;
            const QString oldPath = document ? document->Path() : QString();
            const QString oldName = document ? document->Name() : QString();
            const QString path = SaveDocumentAs(converting);
            // An empty path means that no target was given, so the listeners hear nothing and the
            // document is left as it is.
            if (path.isEmpty())
                return;
            args->SetValueType(QStringLiteral("NEWPATH"));
            args->SetValue(path);
            SendEvent(*args);
            if (document && args->RetValue().toString() != QLatin1String(hubreply::kDocumentSaved)) {
                document->SetPath(oldPath);
                document->SetName(oldName);
                // After the rollback the listeners are told that the recent files changed, because
                // the path they were just given no longer holds.
                auto mru = CreateArgs(hubevent::kMruChanged, QStringLiteral("MRU"));
                SendEvent(*mru);
            }
        };
        switch (id) {
        case cmd::kHelpTopics: {
            auto help = CreateArgs(cmd::kHelpTopics, QStringLiteral("ShowHelp"));
            SendEvent(*help);
            return;
        }
        case cmd::kAbout: {
            const QString aboutClass = Setting(QStringLiteral("App.About"));
            if (aboutClass.isEmpty())
                return;
            // The class is chosen by name in the settings and called through late binding. An
            // empty setting or an unknown class ends the command quietly, and an error from Show
            // is logged.
            QObject* about = automation::ClassRegistry::Instance().Create(aboutClass, this);
            if (!about)
                return;
            try {
                automation::Call(about, QStringLiteral("Show"), {1, QVariant::fromValue<QObject*>(this)});
            } catch (const MrvnError& e) {
                m_context.Log(QStringLiteral("MainBar_Execute"), QString::fromStdString(e.Description()));
            }
            return;
        }
        case cmd::kCloseAll: CloseAllChildren(); return;
        case cmd::kSaveAll: SaveAllChildren(); return;
        case cmd::kConvertToLogisticRegression:
        case cmd::kConvertToClassification: {
            // The listeners must agree to the conversion before the file dialog step starts; a
            // refusal leaves the run and its path untouched.
            if (BeforeConversion(id))
                saveAsAndSend(true);
            return;
        }
        case cmd::kLogisticRegressionHelp: ShowLogisticRegressionHelp(); return;
        case cmd::kReopenLastSession: RestoreLastSession(); return;
        case cmd::kNewRun: {
            if (!CanOpenMoreRuns())
                return;
            auto type = m_types.GetByMenuNewId(cmd::kNewRun);
            if (!type)
                return;
            // Exactly one event follows an attempt: the cancel event if no window was made, or the
            // new run command itself once the window exists to receive it.
            if (!CreateChild(type)) {
                auto cancelled = CreateArgs(hubevent::kFileNewCancelled, QStringLiteral("FileNewCancelled"));
                SendEvent(*cancelled);
            } else {
                SendEvent(*args);
            }
            return;
        }
        case cmd::kOpen: ShowOpenDialog(); return;
        case cmd::kClose:
            // The type's CanClose is tested here as well, because the command can arrive without
            // the tab's close button. Passing false says that the window is not the caller, so
            // CloseChild unloads it.
            if (active && active->DocType() && active->DocType()->CanClose())
                CloseChild(QString::number(active->hWnd()), false, 1);
            return;
        case cmd::kSave: SendEvent(*args); return;
        case cmd::kSaveAs: saveAsAndSend(false); return;
        case cmd::kPrint: PrintActiveChild(); return;
        case cmd::kExit: RequestExit(); return;
        case kStatusBarCommand: {
            // The check says what the bar shows, so the two cannot drift.
            const bool show = !control->Checked();
            m_mainBar->GetStatusBar()->SetVisible(show);
            HandleMenuCheck(*args, show ? 0 : 1);
            return;
        }
        case hubevent::kApplyState:
            if (m_context.StateManager)
                m_context.StateManager->ApplyState(args->Value().toString());
            return;
        default: break;
        }
        // A checked menu or a group member gets its check mark here and goes
        // on to the panels that act on it (the Settings panel's model
        // management, strategy and constants switch).
        HandleMenuCheck(*args, control->Checked() ? 1 : 0);
        // Once a listener or helper has marked the event as handled it goes no further.
        if (args->Handled())
            return;
        // A recent file entry is dealt with here and is not sent on to the listeners as a command.
        if (OpenMruItem(id, control))
            return;
        // The remaining commands go to the hub under their id, with the caption shown in the menu
        // as the event name.
        args->SetEventName(control->Caption());
        SendEvent(*args);
    } catch (const std::exception& e) {
        // A failing command simply has no effect; the log keeps why.
        m_context.Log(QStringLiteral("MainBar_Execute"), QString::fromUtf8(e.what()));
    }
}

// Refreshes a popup just before it opens. The general states are applied first, then the more
// specific answers for session, print, copy and groups, so those can override them. An exception
// skips the remaining answers, but the lock is still imposed because that call stands outside the
// try block.
void MainForm::InitCommandsPopup(controls::CommandBar* popup)
{
    if (!popup)
        return;
    try {
        ApplyStates();
        // Only the File popup carries the recent files and the reopen command.
        if (popup->BarId() == kFilePopupBarId) {
            FillRecentFiles(popup);
            if (auto* session = popup->Find(cmd::kReopenLastSession, false))
                session->SetEnabled(HasLastSession());
        }
        UpdatePrintCommand();
        UpdateCopyCommand();
        UpdateMenuGroupChecks(popup);
    } catch (const std::exception& e) {
        m_context.Log(QStringLiteral("MainBar_InitCommandsPopup"), QString::fromUtf8(e.what()));
    }
    // The recent files, print and copy are set by the answers above: the
    // lock has the last word.
    ImposeCommandLock();
}

// Hides all recent file entries, then shows and fills as many as the list supplies, starting at
// the first one. Entries of a list that has become shorter therefore do not linger from the last
// time.
void MainForm::FillRecentFiles(controls::CommandBar* popup)
{
    // 0 stands for "no such entry"; the popup then gets no tooltips and the filling is skipped.
    int firstIndex = 0;
    for (auto* control : popup->Controls())
        if (control->Tag() == QLatin1String("MRU")) {
            control->SetVisible(false);
            if (firstIndex == 0)
                firstIndex = control->Index();
        }
    if (firstIndex != 0 && popup->Menu())
        popup->Menu()->setToolTipsVisible(true);
    if (firstIndex != 0 && m_context.MruList) {
        const long limit = SettingLong(QStringLiteral("MRU.MaxPathBeforeCompaction"));
        // The list is read through a cursor, so it has to be rewound each time the popup opens.
        m_context.MruList->Reset();
        QString name;
        QString path;
        QVariant extra;
        int n = 1;
        int index = firstIndex;
        // Filling ends at whichever comes first: the end of the popup, the end of the list, or a
        // control without the tag. That last test keeps the captions of other commands from being
        // overwritten.
        while (index < popup->Count() && m_context.MruList->NextItem(name, path, extra)) {
            controls::CommandBarControl* control = popup->Control(index);
            if (!control || control->Tag() != QLatin1String("MRU"))
                break;
            // The full path is kept on the control, since the caption may be shortened and cannot
            // be turned back into a path.
            control->SetParameter(path);
            control->SetVisible(true);
            QString caption;
            // With a limit of 40, a path of 39 characters is shown in full and one of 40 is
            // shortened.
            if (path.size() < limit) {
                caption = path;
            } else {
                // The separator follows the path's own style. "C:\Data\Trials\run.txt" becomes
                // "C:\...\run.txt": the first three characters, three dots, the separator and the
                // file name.
                const QChar separator = path.contains(QLatin1Char('\\')) ? QLatin1Char('\\') : QLatin1Char('/');
                const QString fileName =
                    m_context.FileHelper ? m_context.FileHelper->FileName(path) : path.section(separator, -1);
                caption = path.left(3) + QStringLiteral("...") + separator + fileName;
            }
            // An "&" of the path is shown as itself, not taken as the
            // entry's key letter.
            control->SetCaption(QStringLiteral("&") + QString::number(n) + QLatin1Char(' ')
                                + QString(caption).replace(QLatin1Char('&'), QStringLiteral("&&")));
            // A compacted caption leaves out the folders: the tooltip names
            // the whole path.
            control->SetToolTip(QDir::toNativeSeparators(path));
            ++n;
            ++index;
        }
    }
    // The listeners get the popup itself in the event, after the recent files are in place. This
    // is sent even when the popup has no recent file entries.
    auto args = CreateArgs(popup->BarId(), QStringLiteral("MainBar_InitCommandsPopup"));
    args->SetExt(QVariant::fromValue<QObject*>(popup));
    SendEvent(*args);
}

// Asks the listeners twice: whether printing is possible, and what the entry should be called. An
// answer counts only if its type repeats the name of the query. Without one the command is
// disabled and gets the standard caption from the resources.
void MainForm::UpdatePrintCommand()
{
    auto status = CreateArgs(hubevent::kQueryPrintStatus, QStringLiteral("BM_QUERY_PRINT_STATUS"));
    SendEvent(*status);
    const bool canPrint =
        status->RetValueType() == QLatin1String("BM_QUERY_PRINT_STATUS") && status->RetValue().toBool();
    controls::XTPHelper::SetControlProperty(cmd::kPrint, controls::ControlProperty::State, canPrint, m_mainBar);

    auto caption = CreateArgs(hubevent::kQueryPrintCaption, QStringLiteral("BM_QUERY_PRINT_CAPTION"));
    SendEvent(*caption);
    const QString text = caption->RetValueType() == QLatin1String("BM_QUERY_PRINT_CAPTION")
                             ? caption->RetValue().toString()
                             : ResourceText(QStringLiteral("FILE_MENU_PRINT"));
    controls::XTPHelper::SetControlProperty(cmd::kPrint, controls::ControlProperty::Text, text, m_mainBar);
}

// Works like the status half of UpdatePrintCommand: without a matching reply, or with a false one,
// Copy is disabled.
void MainForm::UpdateCopyCommand()
{
    auto status = CreateArgs(hubevent::kQueryCopyStatus, QStringLiteral("BM_QUERY_COPY_STATUS"));
    SendEvent(*status);
    const bool canCopy = status->RetValueType() == QLatin1String("BM_QUERY_COPY_STATUS") && status->RetValue().toBool();
    controls::XTPHelper::SetControlProperty(cmd::kCopy, controls::ControlProperty::State, canCopy, m_mainBar);
}

// Asks the listeners which member of each group is current and moves the check there. The popup
// must not be null; InitCommandsPopup has tested that.
void MainForm::UpdateMenuGroupChecks(controls::CommandBar* popup)
{
    for (auto& group : m_menuGroups) {
        for (auto* control : popup->Controls()) {
            // Disabled members are neither asked about nor cleared, so they keep their check mark.
            if (!control->Enabled() || !group->Contains(control->Id()))
                continue;
            control->SetChecked(false);
            auto query =
                CreateArgs(hubevent::kQueryCheckboxGroupStatus, QStringLiteral("BM_QUERY_CHECKBOX_GROUP_STATUS"),
                           QStringLiteral("3"), QVariant::fromValue(static_cast<int>(control->Id())));
            // The list is shared with the listeners through the event's reference value, so what
            // they append can be read here after SendEvent returns.
            auto answers = std::make_shared<QVariantList>();
            query->SetRefValue(ObjectToVariant<QVariantList>(answers));
            SendEvent(*query);
            // Only a single answer is taken. With none or several, the loop goes on to the next
            // member, and the member just asked about stays unchecked.
            if (answers->size() == 1) {
                // The answer is the id to select and need not be the member that was asked about.
                // The group is then settled, so the break moves on to the next one.
                group->SelectMenu(answers->front().toLongLong());
                break;
            }
        }
    }
}

// Explains in status pane 0 why the click did nothing. If the active child is in the running state
// the text speaks of the evolving run; otherwise it says that another window is busy.
void MainForm::Workspace_DisabledTabClicked(QMdiSubWindow*)
{
    BaseChild* child = ActiveChild();
    const bool evolving = child && child->CurrentStates().contains(QLatin1String(kRunningState));
    m_mainBar->GetStatusBar()->SetPaneText(
        0, evolving ? QString::fromLatin1(statustext::kRunEvolving)
                    : QStringLiteral("Another window is busy: wait until its work ends before switching windows."));
}

// Gives a new tab its close button according to the document type. A tab whose widget is no
// BaseChild, or has no type yet, is left as the workspace made it.
void MainForm::Workspace_NewItem(QMdiSubWindow* item)
{
    if (!item)
        return;
    auto* child = qobject_cast<BaseChild*>(item->widget());
    if (!child || !child->DocType() || !m_workspace)
        return;
    m_workspace->SetClosable(item, child->DocType()->CanClose());
}

// Asks the listeners for permission and passes the command id, so they can tell the two
// conversions apart. No reply counts as a refusal, and Execute then leaves the run as it is.
bool MainForm::BeforeConversion(long id)
{
    auto args = CreateArgs(hubevent::kBeforeConversion, QStringLiteral("MainBar_BeforeConversion"),
                           QStringLiteral("ProblemCategoryEnum"), QVariant::fromValue(static_cast<int>(id)));
    SendEvent(*args);
    return args->RetValue().isValid() && args->RetValue().toBool();
}

// The dialog fills in the printer and the number of copies; if it returns false nothing is
// printed.
void MainForm::PrintActiveChild()
{
    if (!m_context.Dialogs)
        return;
    int copies = 1;
    if (!m_context.Dialogs->Print(this, m_printer, copies))
        return;
    // One print event is sent per copy, so 3 copies mean three events. Each carries a pointer to
    // the form's own printer, which outlives the calls.
    for (int i = 0; i < copies; ++i) {
        auto args = CreateArgs(cmd::kPrint, QStringLiteral("PrintActiveChild"), QStringLiteral("3"),
                               QVariant::fromValue<QPrinter*>(&m_printer));
        SendEvent(*args);
    }
}

// Builds the page path from the program folder and a setting, then hands it to SafeOpen. Problems
// while building the path end in the catch block, while a failure to open the page is reported
// through the callback.
void MainForm::ShowLogisticRegressionHelp()
{
    try {
        const QString appPath = m_context.AppPaths ? m_context.AppPaths->AppPath() : QString();
        const QString folder = appPath + Setting(QStringLiteral("App.Help.LogisticRegression"));
        const QString page = QDir::cleanPath(QDir(folder).filePath(QStringLiteral("default.htm")));
        // A page that is missing, or no browser to show it: the user is told
        // which page, not only the log.
        QPointer<MainForm> self(this);
        // The callback holds a guarded pointer instead of relying on this, so a report that comes
        // after the form is gone does nothing.
        SafeOpen::Open(page, [self, page](const QString& reason) {
            if (!self)
                return;
            // The reason goes to the log first, so it is kept even when there is no prompt to show
            // the user.
            self->m_context.Log(QStringLiteral("ShowLogisticRegressionHelp"), reason);
            if (self->m_context.Prompt)
                self->m_context.Prompt->PromptInfo(shellbase::DesktopOpener::FailureMessage(
                    QStringLiteral("The help page ") + page, reason,
                    QStringLiteral("Open the page in a web browser of your choice; if it is missing, "
                                   "reinstall the program.")));
        });
    } catch (const std::exception& e) {
        m_context.Log(QStringLiteral("ShowLogisticRegressionHelp"), QString::fromUtf8(e.what()));
    }
}

} // namespace shell
