// Opening, creating and saving run files and the windows that show them.
#include "shell/MainForm.h"

#include "interfaces/IAppPaths.h"
#include "interfaces/IDocumentCreator.h"
#include "interfaces/IEventArgs.h"
#include "interfaces/IFileHelper.h"
#include "interfaces/IHub.h"
#include "interfaces/IMRUList.h"
#include "interfaces/MrvnError.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/controls/CommandBarControl.h"
#include "platform/controls/TabWorkspace.h"
#include "shell/BaseChild.h"
#include "shell/DefaultPrompt.h"
#include "shell/Document.h"
#include "shell/DocumentType.h"
#include "shell/FileDialogs.h"
#include "shell/InterfaceHelpers.h"
#include "shell/MDIParentHelper.h"
#include "shell/MsgBoxHelper.h"
#include "shell/PipelineModule.h"
#include "shell/ShellContext.h"
#include "shell/ShellFolders.h"
#include "shell/UserSettings.h"
#include "shell/WindowRegistration.h"
#include "interfaces/HubEvents.h"
#include "interfaces/CommandIds.h"
#include "platform/shellbase/SampleCopies.h"
#include "platform/shellbase/ScopeGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cstdio>

namespace shell {
namespace {

// A file error while a new document is moved to its chosen place.
constexpr long kFileError = 75;

// Puts the file at source in place of target without ever leaving the user
// without one of them: the new file is written beside the target first and
// then renamed over it in one step, so an existing target is replaced only
// once the new file is complete.
void MoveReplacing(const QString& source, const QString& target)
{
    // Absolute paths are compared, so a relative and a full spelling of one file count as the same
    // and a file already at its target is left alone.
    if (QFileInfo(source).absoluteFilePath() == QFileInfo(target).absoluteFilePath())
        return;
    // Any failure of the rename, not just a different file system, falls through to the copy
    // below, which then reports its own reason if it fails as well.
    if (std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0)
        return;
    // Another file system: copy beside the target, then swap in.
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw MrvnError(kFileError, "NewDocumentSaveAs",
                        ("Cannot read " + source + ": " + in.errorString()).toStdString());
    // QSaveFile writes to a temporary file in the target's folder; the target itself is not
    // touched before commit().
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        throw MrvnError(kFileError, "NewDocumentSaveAs",
                        ("Cannot write " + target + ": " + out.errorString()).toStdString());
    // Copies in blocks of 1 << 20 bytes, which is 1 MiB, so a large run is never held in memory
    // whole: a file of 2.5 MiB takes three rounds of 1, 1 and 0.5 MiB.
    while (!in.atEnd()) {
        const QByteArray block = in.read(1 << 20);
        // A failed read gives an empty block while atEnd() may stay false, so the loop must be
        // left here; the check after it turns the error into an exception.
        if (block.isEmpty() && in.error() != QFile::NoError)
            break;
        if (out.write(block) != block.size()) {
            out.cancelWriting();
            throw MrvnError(kFileError, "NewDocumentSaveAs", ("Cannot write " + target).toStdString());
        }
    }
    // A read error must be caught before the commit, or a shortened copy would replace the target.
    if (in.error() != QFile::NoError) {
        out.cancelWriting();
        throw MrvnError(kFileError, "NewDocumentSaveAs", ("Cannot read " + source).toStdString());
    }
    // The source is removed only after the commit succeeded. Every throw above therefore leaves
    // the source in place, which lets NewDocumentSaveAs offer another try.
    if (!out.commit())
        throw MrvnError(kFileError, "NewDocumentSaveAs",
                        ("Cannot write " + target + ": " + out.errorString()).toStdString());
    in.close();
    QFile::remove(source);
}

} // namespace

// Looks the type up by the extension alone; the file is not opened. Without a file helper the
// suffix is what follows the last dot, so "a.b.c" is looked up as "c".
std::shared_ptr<DocumentType> MainForm::TypeOfPath(const QString& path) const
{
    const QString extension = m_context.FileHelper ? m_context.FileHelper->Extension(path) : QFileInfo(path).suffix();
    return m_types.GetByExtension(extension);
}

// Tells whether one more document fits under the configured limit, and informs the user if not.
// With a limit of 10, nine open documents pass and ten are refused. OpenDocument does not check
// the limit itself, so ShowOpenDialog and OpenMruItem ask here first.
bool MainForm::CanOpenMoreRuns()
{
    const long most = SettingLong(QStringLiteral("App.MaxRunsPerSession"));
    if (m_documents.Count() > most - 1) {
        if (m_context.Prompt)
            m_context.Prompt->PromptInfo(QStringLiteral("The maximum number of runs Morvane can open per session is ")
                                         + QString::number(most) + QStringLiteral(".\r\n\r\n")
                                         + QStringLiteral("Please either close one or more runs or use a different "
                                                          "instance of Morvane."));
        return false;
    }
    return true;
}

// Checks the limit before showing the dialog, so the user does not pick a file only to be turned
// away. Exceptions end here and are logged.
void MainForm::ShowOpenDialog()
{
    if (!CanOpenMoreRuns())
        return;
    try {
        QString start;
        // Without settings the start folder stays empty and the choice of folder is left to the
        // dialog.
        if (m_context.Settings)
            start = ShellFolders::GetDefaultFolder(*m_context.Settings, Setting(QStringLiteral("FileOpen.Filter")));
        if (!m_context.Dialogs)
            return;
        const QString path = m_context.Dialogs->OpenFile(this, ResourceText(QStringLiteral("OPEN")),
                                                         Setting(QStringLiteral("FileOpen.Pattern")), start);
        if (path.isEmpty())
            return;
        // A file may have only one window, so a path already listed is reported and not opened
        // again.
        if (m_documents.ContainsPath(path)) {
            if (m_context.Prompt)
                m_context.Prompt->PromptInfoRes(QStringLiteral("FILE_ALREADY_OPEN"));
            return;
        }
        OpenDocument(path, TypeOfPath(path));
    } catch (const std::exception& e) {
        m_context.Log(QStringLiteral("ShowOpenDialog"), QString::fromUtf8(e.what()));
    }
}

// The result tells whether the id belongs to the recent files list, not whether a document was
// opened. The ids form a half-open range: with MRU.MaxItems at 4, kMruFirstId to kMruFirstId + 3
// are accepted and kMruFirstId + 4 is not.
bool MainForm::OpenMruItem(long id, controls::CommandBarControl* control)
{
    const long count = SettingLong(QStringLiteral("MRU.MaxItems"));
    if (!(kMruFirstId <= id && id < kMruFirstId + count))
        return false;
    // Still true, because the command was a recent file entry even though the limit kept it from
    // opening.
    if (!CanOpenMoreRuns())
        return true;
    // The id only shows that this is a recent file; which one is read from the parameter of the
    // clicked control.
    const QString path = control ? control->Parameter() : QString();
    if (m_documents.ContainsPath(path)) {
        if (m_context.Prompt)
            m_context.Prompt->PromptInfoRes(QStringLiteral("FILE_ALREADY_OPEN"));
    } else {
        OpenDocument(path, TypeOfPath(path));
    }
    return true;
}

// Tests for the file before calling OpenDocument, so that a wrong argument gets a message of its
// own and does not go through the recent files cleanup there. A file that is already open is
// passed over silently.
void MainForm::OpenCommandLineFile(const QString& path)
{
    const bool exists = m_context.FileHelper ? m_context.FileHelper->FileExists(path) : QFileInfo(path).isFile();
    if (!exists) {
        m_context.Log(QStringLiteral("OpenCommandLineFile"), QStringLiteral("Not found: ") + path);
        if (m_context.Prompt)
            m_context.Prompt->PromptInfoResFormat(QStringLiteral("COMMAND_LINE_FILE_NOT_FOUND"), {path});
        return;
    }
    if (!m_documents.ContainsPath(path))
        OpenDocument(path, TypeOfPath(path));
}

// Asks only when the answer makes a difference: if the user's copy is unchanged, or there is no
// way to compare or to ask, the user's copy is chosen without a question.
MainForm::SampleChoice MainForm::AskWhichSampleCopy(const QString& sample)
{
    if (!m_context.AppPaths || !shellbase::SampleCopies::UserCopyChanged(sample, *m_context.AppPaths))
        return SampleChoice::Users;
    if (!m_context.Prompt)
        return SampleChoice::Users;
    const QString name = QFileInfo(sample).fileName();
    const QString question =
        QStringLiteral("Your copy of the sample %1 holds changes you saved.\n\n"
                       "Yes: open your copy, with your changes.\n"
                       "No: open a fresh copy of the sample as it was installed (your copy stays as it is).\n"
                       "Cancel: open nothing.")
            .arg(name);
    switch (m_context.Prompt->PromptShow(question, MsgBoxHelper::YesNoCancel + MsgBoxHelper::Question)) {
    case MsgBoxHelper::AnswerYes: return SampleChoice::Users;
    case MsgBoxHelper::AnswerNo: return SampleChoice::Fresh;
    // Any answer other than Yes or No counts as Cancel, so an unexpected result opens nothing.
    default: return SampleChoice::Cancel;
    }
}

// Opens by a round trip over the hub: the path goes out in a File_Open event, the handler answers
// with a window handle, and the window found by that handle is entered in m_documents and the
// recent files. Failures are logged and not passed on, so callers cannot tell from the call
// whether a document was opened.
void MainForm::OpenDocument(const QString& requested, std::shared_ptr<DocumentType> type)
{
    // The guard clears the busy state on every way out, including the early returns and exceptions
    // below.
    shellbase::ScopeGuard busy([this] { SetBusy(true); }, [this] { SetBusy(false); });
    try {
        m_context.Log(QStringLiteral("OpenDocument"), requested);
        // A shipped sample opens as the user's own copy.
        QString path = requested;
        // From here on path may differ from requested. All later steps, the recent files entry
        // included, use path, so the shipped file itself is never the one opened.
        if (m_context.AppPaths && shellbase::SampleCopies::IsShippedSample(requested, *m_context.AppPaths)) {
            QString reason;
            switch (AskWhichSampleCopy(requested)) {
            case SampleChoice::Cancel: return;
            case SampleChoice::Fresh:
                // The callback lets the copy code see which paths are already taken by open
                // documents.
                path = shellbase::SampleCopies::FreshCopyFor(
                    requested, *m_context.AppPaths, [this](const QString& p) { return m_documents.ContainsPath(p); },
                    &reason);
                break;
            case SampleChoice::Users:
                path = shellbase::SampleCopies::UserPathFor(requested, *m_context.AppPaths, &reason);
                break;
            }
            // Both ways of getting a copy report failure by an empty path, with the cause in
            // reason.
            if (path.isEmpty()) {
                m_context.Log(QStringLiteral("OpenDocument"), QStringLiteral("Sample not copied: ") + reason);
                if (m_context.Prompt)
                    m_context.Prompt->PromptInfo(
                        QStringLiteral("The sample %1 could not be copied to your samples folder %2 (%3).")
                            .arg(QFileInfo(requested).fileName(), shellbase::SampleCopies::Folder(), reason));
                return;
            }
            // Callers tested only the path they asked for. The path of the copy is known just now
            // and may already be open, so it has to be tested here.
            if (m_documents.ContainsPath(path)) {
                if (m_context.Prompt)
                    m_context.Prompt->PromptInfoRes(QStringLiteral("FILE_ALREADY_OPEN"));
                return;
            }
        }
        const bool exists = m_context.FileHelper ? m_context.FileHelper->FileExists(path) : QFileInfo(path).isFile();
        if (!exists) {
            // The entry is taken out before the event goes out, so listeners that rebuild their
            // menus from the list no longer find the missing file.
            if (m_context.MruList)
                m_context.MruList->Remove(path);
            auto mru = CreateArgs(hubevent::kMruChanged, QStringLiteral("MRU"));
            SendEvent(*mru);
            if (m_context.Prompt)
                m_context.Prompt->PromptInfoResFormat(QStringLiteral("MAIN_OPEN_DOCUMENT_NOT_FOUND"), {path});
            // Sent last, after the user has been told, so that other listeners can react to the
            // missing path too.
            auto missing = CreateArgs(hubevent::kDocumentNotFound, QStringLiteral("Document_Not_Found"),
                                      QStringLiteral("Path"), path);
            SendEvent(*missing);
            return;
        }
        auto args = CreateArgs(cmd::kOpen, QStringLiteral("File_Open"), QStringLiteral("PATH"), path);
        m_context.Log(QStringLiteral("OpenDocument"), QStringLiteral("Send File Open Event"));
        SendEvent(*args);
        m_context.Log(QStringLiteral("OpenDocument"),
                      QStringLiteral("After Event: RetValue=") + args->RetValue().toString());
        // Without a window handle as the answer there is nothing to list, so neither m_documents
        // nor the recent files are changed.
        if (args->RetValueType() != QLatin1String("HWND"))
            return;
        BaseChild* window = MDIParentHelper::ChildByHandle(args->RetValue().toLongLong(), ChildForms());
        if (!window)
            return;
        const QString name = m_context.FileHelper ? m_context.FileHelper->FileName(path) : QFileInfo(path).fileName();
        // The document is listed only now that its window is known. This entry is what the
        // ContainsPath tests and SaveDocumentAs rely on later.
        m_documents.AddNew(name, path, window, type);
        if (m_context.MruList)
            m_context.MruList->Add(name, path);
        auto mru = CreateArgs(hubevent::kMruChanged, QStringLiteral("MRU"));
        SendEvent(*mru);
        if (m_context.Pipeline)
            m_context.Pipeline->Pipeline(window);
    } catch (const MrvnError& e) {
        m_context.Log(QStringLiteral("OpenDocument"), QString::fromStdString(e.Description()));
    } catch (const std::exception& e) {
        m_context.Log(QStringLiteral("OpenDocument"), QString::fromUtf8(e.what()));
    }
}

// Appends the extension unless the name already ends in it, ignoring case. With "abc", "run"
// becomes "run.abc", "run.ABC" stays as it is, and "run.v2" becomes "run.v2.abc", since "v2" is a
// different suffix.
QString MainForm::WithExtension(const QString& path, const QString& extension)
{
    if (extension.isEmpty() || QFileInfo(path).suffix().compare(extension, Qt::CaseInsensitive) == 0)
        return path;
    return path + QLatin1Char('.') + extension;
}

// Returns the name to save under, or an empty string when the user declines to replace an existing
// file. Both callers take the empty string as a reason to show the dialog again, not as a cancel.
QString MainForm::CompleteSaveName(const QString& answer, const QString& extension)
{
    // A name typed without the extension would make a file that the Open
    // dialog does not list. The dialog confirmed replacing the name it was
    // given, not the completed one: ask again when that one exists.
    const QString completed = WithExtension(answer, extension);
    if (completed == answer || !QFileInfo::exists(completed) || !m_context.Prompt)
        return completed;
    const QString question = QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(completed);
    return m_context.Prompt->PromptShow(question, MsgBoxHelper::YesNo + MsgBoxHelper::Exclamation)
                   == MsgBoxHelper::AnswerYes
               ? completed
               : QString();
}

// Chooses a new place for the active document and changes its entry to match. It writes no file:
// the caller gets the chosen path back, or an empty string if the dialog was cancelled or the
// active window has no listed document.
QString MainForm::SaveDocumentAs(bool skipOpenTest)
{
    BaseChild* active = ActiveChild();
    if (!active || !m_documents.ContainsHandle(active->hWnd()))
        return QString();
    // Documents are keyed by their window handle written as a decimal number.
    auto document = m_documents.Item(QString::number(active->hWnd()));
    if (!m_context.Dialogs)
        return QString();
    // Only a cancelled dialog or an accepted name leaves this loop; a declined replacement or a
    // name in use brings the dialog back.
    for (;;) {
        const QString answer =
            m_context.Dialogs->SaveFile(this, ResourceText(QStringLiteral("SAVEAS")),
                                        Setting(QStringLiteral("FileOpen.Pattern")), QString(), document->Path());
        if (answer.isEmpty())
            return QString();
        // The type of the window decides the extension; if it names none, the document keeps the
        // suffix of its present path.
        QString extension = active->DocType() ? active->DocType()->Extension() : QString();
        if (extension.isEmpty())
            extension = QFileInfo(document->Path()).suffix();
        const QString chosen = CompleteSaveName(answer, extension);
        if (chosen.isEmpty())
            continue;
        // The two tests differ in how they treat the document's own path. With skipOpenTest false,
        // saving under its present name is refused, because that path is itself in the list; with
        // true it is allowed, and only the paths of other documents are refused.
        bool refused = false;
        if (!skipOpenTest) {
            refused = m_documents.ContainsPath(chosen);
        } else {
            // Even a conversion may not write over a file that another window
            // has open: two documents would end up on one file.
            for (const auto& entry : m_documents)
                if (entry.Doc != document && entry.Doc->Path() == chosen)
                    refused = true;
        }
        if (refused) {
            if (m_context.Prompt)
                m_context.Prompt->PromptInfoRes(QStringLiteral("FILE_IS_OPEN"));
            continue;
        }
        // Path and name change together, and before the event, so that listeners already see the
        // new values.
        document->SetPath(chosen);
        document->SetName(m_context.FileHelper ? m_context.FileHelper->FileName(chosen) : QFileInfo(chosen).fileName());
        auto mru = CreateArgs(hubevent::kMruChanged, QStringLiteral("MRU"));
        SendEvent(*mru);
        return chosen;
    }
}

// Answers an event by making a window for it: the type is built from the event's name and value
// type, the new window's handle goes back in args, and the same event is then handed to the window
// to act on.
void MainForm::CreateDocumentWindow(QObject* sender, IEventArgs& args)
{
    auto type = std::make_shared<DocumentType>();
    type->Init2(args.EventName(), args.ValueType());
    type->SetCanClose(true);
    BaseChild* child = CreateChild(type);
    // CreateChild also gives null after an error it has logged. There is then no handle to return,
    // so the event has to end in an exception.
    if (!child)
        throw MrvnError(91, "MainForm::CreateDocumentWindow", "Object variable not set: no document window was made");
    args.SetRetValueType(QStringLiteral("hwnd"));
    args.SetRetValue(QVariant::fromValue(static_cast<int>(child->hWnd())));
    InterfaceHelpers::HandleEvent(child, sender, args);
}

// Finds a window by caption or by handle and brings it to the front. The kind is compared in upper
// case, so "Caption" works like "CAPTION"; with an unknown kind or no match args is left
// unhandled.
void MainForm::ActivateChild(QObject*, IEventArgs& args)
{
    const QString kind = args.ValueType().toUpper();
    BaseChild* child = nullptr;
    if (kind == QLatin1String("CAPTION"))
        child = MDIParentHelper::ChildByCaption(args.Value().toString(), ChildForms());
    else if (kind == QLatin1String("HWND"))
        child = MDIParentHelper::ChildByHandle(args.Value().toLongLong(), ChildForms());
    if (!child)
        return;
    // Only a window placed directly in an MDI subwindow can be activated this way; otherwise it
    // just receives the focus.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(child->parentWidget()))
        m_mdiArea->setActiveSubWindow(sub);
    child->FocusView();
    args.SetHandled(true);
}

void MainForm::ShowChild(BaseChild* child)
{
    child->OnReady();
    child->show();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(child->parentWidget())) {
        sub->showMaximized();
        m_mdiArea->setActiveSubWindow(sub);
    }
    // The keys the user types next go to the view of the window shown.
    child->FocusView();
}

// Works in two ways. A type with IsNewLoader() gets a BaseChild, which is returned. For other
// types a creator object makes a file, the user chooses where to keep it, and OpenDocument opens
// it; the result is then null even on success. Null is also returned for a missing type and after
// a logged error.
BaseChild* MainForm::CreateChild(std::shared_ptr<DocumentType> type)
{
    m_context.Log(QStringLiteral("CreateChild"), QStringLiteral("pBc Is Nothing: ") + (type ? "NO" : "YES"));
    if (!type)
        return nullptr;
    BaseChild* result = nullptr;
    // A document a creator made and the user saved: opened as any other,
    // once the window is unlocked and the creator gone.
    QString made;
    {
        // The guard lives in this inner block, so the main window is unlocked before OpenDocument
        // runs below, whether or not an exception was caught.
        shellbase::ScopeGuard lock([this] { SetLocked(true); }, [this] { SetLocked(false); });
        try {
            if (type->IsNewLoader()) {
                auto* child = new BaseChild(m_context);
                m_context.Log(QStringLiteral("CreateChild"), QStringLiteral("Entering BaseChild::Init"));
                child->Init(m_hwndClient, type, nullptr);
                // Closing goes through the main form's CloseChild, which keeps the decision with
                // the form that lists the window.
                child->SetCloseHandler([this](const QString& handle, bool childIsCalling, int reason) {
                    return CloseChild(handle, childIsCalling, reason);
                });
                child->SetActivateNext([this](BaseChild*) { m_mdiArea->activateNextSubWindow(); });
                AddForm(child);
                FollowTitleOf(child);
                if (m_workspace)
                    m_workspace->AddWindow(child);
                else
                    m_mdiArea->addSubWindow(child);
                if (m_context.Pipeline)
                    m_context.Pipeline->Pipeline(child);
                m_context.Log(QStringLiteral("CreateChild"), QStringLiteral("Show the new child"));
                // Only the Home window is shown at once. Another one stays hidden here and is
                // remembered in m_pendingChild.
                if (child->Caption() == QLatin1String("Home"))
                    ShowChild(child);
                else
                    m_pendingChild = child;
                result = child;
            } else {
                m_context.Log(QStringLiteral("CreateChild"), QStringLiteral("Creating Class: ") + type->LoaderClass());
                QObject* object = automation::ClassRegistry::Instance().Create(type->LoaderClass(), nullptr);
                // The cast gives null both when no object was made and when its class is not a
                // document creator. Deleting a null pointer does nothing, so one branch covers
                // both.
                auto* creator = dynamic_cast<IDocumentCreator*>(object);
                if (!creator) {
                    delete object;
                    throw MrvnError(429, "CreateChild",
                                    "ActiveX component can't create object: " + type->LoaderClass().toStdString());
                }
                // Owns the creator from here on. creator points into the same object, so it must
                // not be used outside this block.
                std::unique_ptr<QObject> owner(object);
                if (m_context.Pipeline)
                    m_context.Pipeline->Pipeline(object);
                // Qt keeps override cursors on a stack and this takes one off, so that a waiting
                // cursor does not stay over the creator's form.
                QGuiApplication::restoreOverrideCursor();
                m_context.Log(QStringLiteral("CreateChild"), QStringLiteral("iStart.Init"));
                if (auto* form = qobject_cast<QWidget*>(object))
                    MDIParentHelper::CenterOver(form, this);
                // Declared after owner and so destroyed before it: the registration ends while the
                // creator still exists. It lasts through Run and the save dialog.
                WindowRegistration registration(m_hub);
                if (creator->Run(this)) {
                    // A copy, because NewDocumentSaveAs overwrites it with the chosen place, while
                    // creator->Path() is still needed to remove the file if the user cancels.
                    QString path = creator->Path();
                    m_context.Log(QStringLiteral("CreateChild"), QStringLiteral("Entering NewDocumentSaveAs"));
                    const QString proposed = creator->Name() + QLatin1Char('.') + type->Extension();
                    if (!NewDocumentSaveAs(path, proposed))
                        QFile::remove(creator->Path());
                    else
                        made = path;
                }
            }
            // Compared by pointer, so this very type object is added only once. An exception above
            // skips this step.
            if (!m_types.Contains(type.get()))
                m_types.Add(type);
        } catch (const MrvnError& e) {
            m_context.Log(QStringLiteral("CreateChild"), QString::fromStdString(e.Source()) + QStringLiteral(" - ")
                                                             + QString::fromStdString(e.Description()));
        } catch (const std::exception& e) {
            m_context.Log(QStringLiteral("CreateChild"), QString::fromUtf8(e.what()));
        }
    }
    if (!made.isEmpty()) {
        m_context.Log(QStringLiteral("CreateChild"), QStringLiteral("Entering OpenDocument"));
        OpenDocument(made, type);
    }
    return result;
}

// On entry path names the file the creator made; on true it names the place the file was moved to.
// On false path is unchanged, and CreateChild then removes the file.
bool MainForm::NewDocumentSaveAs(QString& path, const QString& proposedName)
{
    if (!m_context.Dialogs)
        return false;
    QString last;
    // LASTPATH is stored further down as a whole file path, which is why only its folder part is
    // used afterwards.
    if (m_context.Settings)
        last = m_context.Settings->Get(QStringLiteral("Folders"), QStringLiteral("LASTPATH"),
                                       ShellFolders::GetDefaultFolder(*m_context.Settings, QStringLiteral("*.*")));
    QString folder = m_context.FileHelper ? m_context.FileHelper->FolderName(last) : QFileInfo(last).path();
    // The program's own folders are not the user's: a last path there (a
    // shipped sample opened by an older version) gives the documents folder.
    if (m_context.AppPaths) {
        // The slash at the end makes the comparison work on whole folder names:
        // "/opt/app/samples/" lies under "/opt/app/", but "/opt/app2/" does not. An empty own path
        // is skipped, since it would become "/" and match every absolute Unix path.
        const QString cleaned = QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) + QLatin1Char('/');
        for (const QString& own : {m_context.AppPaths->AppPath(), m_context.AppPaths->DataPath()})
            if (!own.isEmpty() && cleaned.startsWith(QDir::cleanPath(own) + QLatin1Char('/')))
                folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    }
    for (;;) {
        const QString answer =
            m_context.Dialogs->SaveFile(this, ResourceText(QStringLiteral("SAVEAS")),
                                        Setting(QStringLiteral("FileOpen.Pattern")), folder, proposedName);
        if (answer.isEmpty())
            return false;
        const QString chosen = CompleteSaveName(answer, QFileInfo(proposedName).suffix());
        if (chosen.isEmpty())
            continue;
        // Moving the file onto the path of an open document would replace the file beneath its
        // window, so another name is asked for.
        if (m_documents.ContainsPath(chosen)) {
            if (m_context.Prompt)
                m_context.Prompt->PromptInfo(
                    QStringLiteral("This file already exists and is open. Please choose a different name."));
            continue;
        }
        // Stored before the move, so a later new document starts in this folder even if the move
        // fails. The loop here keeps using the folder worked out above.
        if (m_context.Settings)
            m_context.Settings->Save(QStringLiteral("Folders"), QStringLiteral("LASTPATH"), chosen);
        try {
            MoveReplacing(path, chosen);
        } catch (const MrvnError& e) {
            m_context.Log(QStringLiteral("NewDocumentSaveAs"), QString::fromStdString(e.Description()));
            // The file is still at path after a failed move, so a Yes can go round again with
            // another name. Any other answer, or having no prompt, gives up.
            if (m_context.Prompt
                && m_context.Prompt->PromptShowRes(QStringLiteral("SAVEAS_ERROR"), MsgBoxHelper::YesNo)
                       == MsgBoxHelper::AnswerYes)
                continue;
            return false;
        }
        path = chosen;
        return true;
    }
}

} // namespace shell
