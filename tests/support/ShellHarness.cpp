/*
 * Runs the real shell inside a test process, with queued answers in place of file dialogs and
 * message boxes. Prepare sets up the scratch folders and the prompt presenter, Start builds and
 * enters the shell, and Finish takes it down; the methods that go through Form() or Hub() need a
 * started shell. Commands are run directly by id, or by clicking a menu entry or toolbar button
 * after checking that a user could. Prompts and hub events are recorded for the test to check
 * afterwards.
 */
#include "support/ShellHarness.h"
#include "tests/support/FixedSeed.h"
#include "support/ProgramFactory.h"
#include "interfaces/CommandIds.h"

#include "interfaces/IHub.h"
#include "interfaces/IRun.h"
#include "library/document/Base.h"
#include "library/document/tree/frmTree.h"
#include "library/foundation/LibraryServices.h"
#include "library/foundation/UserPromptLib.h"
#include "platform/controls/CommandBarControl.h"
#include "platform/controls/CommandBars.h"
#include "platform/controls/XTPHelper.h"
#include "platform/shellbase/AppPaths.h"
#include "platform/shellbase/SettingsStore.h"
#include "shell/BaseChild.h"
#include "shell/MainForm.h"
#include "shell/MainModule.h"

#include "platform/controls/CommandBar.h"
#include "platform/controls/StatusBar.h"
#include "interfaces/IStateManager.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

namespace shellharness {

QString ScriptedDialogs::OpenFile(QWidget*, const QString&, const QString&, const QString&)
{
    if (Opens.empty())
        return QString();
    const QString path = Opens.front();
    Opens.pop_front();
    return path;
}

QString ScriptedDialogs::SaveFile(QWidget*, const QString&, const QString&, const QString& folder,
                                  const QString& fileName)
{
    // Noted before the queue is looked at, so a dialog with no scripted answer is recorded too.
    SaveStarts.emplace_back(folder, fileName);
    if (Saves.empty())
        return QString();
    const QString path = Saves.front();
    Saves.pop_front();
    return path;
}

void HubSpy::Handle(QObject*, IEventArgs& args)
{
    Events.push_back({args.EventId(), args.EventName(), args.Value().toString()});
}

int HubSpy::Count(long id) const
{
    return static_cast<int>(std::count_if(Events.begin(), Events.end(), [id](const Seen& s) { return s.Id == id; }));
}

void ShellHarness::Prepare()
{
    ASSERT_TRUE(m_dir.isValid());
    QDir().mkpath(m_dir.filePath(QStringLiteral("settings")));
    QDir().mkpath(m_dir.filePath(QStringLiteral("log")));
    shellbase::SettingsStore::SetRoot(m_dir.filePath(QStringLiteral("settings")));
    qputenv("MRVN_LOG_DIR", m_dir.filePath(QStringLiteral("log")).toUtf8());
    // The presenter captures this object, so Finish has to reset it before the harness is
    // destroyed.
    foundation::UserPromptLib::SetPresenter(
        [this](const QString& text, long flags, const QString&) { return Answer(text, flags); });
}

// Serves both the library's prompts and the shell's, so m_prompts keeps them in one sequence. With
// m_answers holding only 6, the first prompt gets 6 and the next gets 1.
long ShellHarness::Answer(const QString& text, long flags)
{
    m_prompts.push_back({text, flags});
    if (m_answers.empty())
        return 1L;
    const long answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

void ShellHarness::Finish()
{
    // The spy leaves while the hub still exists, since resetting the module ends it.
    if (m_module && Hub())
        Hub()->Unsubscribe(&m_spy);
    m_module.reset();
    // Pending events run before the presenter is reset, so a library prompt raised by them still
    // gets a scripted answer.
    QApplication::processEvents();
    foundation::UserPromptLib::ResetPresenter();
    // The program's hub, configuration and other services went with it: the
    // library must not hand them to the next test of this process.
    foundation::LibraryServices::Clear();
}

void ShellHarness::Start()
{
    // Static because the factory keeps a pointer to it that must outlive the shell; later
    // harnesses in the process share it.
    static shellbase::AppPaths paths(QStringLiteral(MRVN_BIN_DIR), QStringLiteral(MRVN_BIN_DIR), QDir::tempPath());
    // The program's own configuration as the build installs it.
    shell::StartupFactory factory = testsupport::ProgramFactory(paths);
    factory.CreateDialogs = [this] {
        auto dialogs = std::make_unique<ScriptedDialogs>();
        // Kept before ownership passes to the shell; the pointer is good only as long as the shell
        // keeps the dialogs.
        m_dialogs = dialogs.get();
        return dialogs;
    };
    factory.MessagePresenter = [this](const QString& text, long flags, const QString&) { return Answer(text, flags); };
    m_module = std::make_unique<shell::MainModule>(std::move(factory));
    ASSERT_EQ(m_module->Main({}), 0);
    ASSERT_NE(Pane(), nullptr) << "the run tree pane was not loaded";
    // Subscribed after Main has returned, so Events holds nothing sent during start-up.
    Hub()->Subscribe(&m_spy);
}

shell::MainForm* ShellHarness::Form() const { return m_module ? m_module->Window() : nullptr; }

IHub* ShellHarness::Hub() const { return m_module ? m_module->Context().Hub : nullptr; }

document::frmTree* ShellHarness::Pane() const { return document::frmTree::Pane(); }

QString ShellHarness::Sample(const QString& name, const QString& copyName)
{
    const QString target = m_dir.filePath(copyName.isEmpty() ? name : copyName);
    // QFile::copy does not overwrite, so an earlier copy of the same name has to go first.
    QFile::remove(target);
    if (!QFile::copy(QStringLiteral(MRVN_BIN_DIR "/samples/") + name, target)) {
        ADD_FAILURE() << name.toStdString();
        return target;
    }
    // The copy takes over the sample's permissions, so a read-only sample would otherwise leave a
    // file that cannot be written.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    // What the copy evolves is the same at every run.
    testsupport::FixSeed(target.toStdString());
    return target;
}

void ShellHarness::Execute(long id)
{
    controls::CommandBars* bars = Form()->MainBar();
    // Bars are numbered from 1. The return after the first match keeps a command found on several
    // bars from running more than once.
    for (int i = 1; i <= bars->Count(); ++i)
        if (auto* control = controls::XTPHelper::FindControl(id, bars->Item(i))) {
            Form()->Execute(control);
            return;
        }
    ADD_FAILURE() << "no command " << id;
}

void ShellHarness::OpenWithCommand(const QString& path)
{
    // Queued before the command runs, since the dialog takes its answer during it. A path left
    // over in Opens would be used ahead of this one.
    m_dialogs->Opens.push_back(path);
    Execute(cmd::kOpen);
    QApplication::processEvents();
}

std::vector<shell::BaseChild*> ShellHarness::RunWindows() const
{
    std::vector<shell::BaseChild*> windows;
    for (QWidget* form : Form()->ChildForms())
        if (auto* child = qobject_cast<shell::BaseChild*>(form); child && !child->IsUnloading())
            if (qobject_cast<document::Base*>(child->DataSource()))
                windows.push_back(child);
    return windows;
}

document::Base* ShellHarness::BaseOf(shell::BaseChild* window) const
{
    return window ? qobject_cast<document::Base*>(window->DataSource()) : nullptr;
}

std::shared_ptr<IRun> ShellHarness::RunOf(shell::BaseChild* window) const
{
    document::Base* base = BaseOf(window);
    return base ? base->Run() : nullptr;
}

std::shared_ptr<IEventArgs> ShellHarness::Send(long id, const QString& name, const QString& valueType,
                                                       const QVariant& value, const QVariant& refValue)
{
    auto args = Hub()->CreateArgs(id, name, valueType, value, refValue);
    Hub()->SendEvent(&m_sender, *args);
    return args;
}

bool ShellHarness::Prompted(const QString& text) const
{
    return std::any_of(m_prompts.begin(), m_prompts.end(), [&](const Prompt& p) { return p.Text.contains(text); });
}

namespace {

// The chain of controls from the bar's top level down to the first control
// with the id; empty when the bar has none.
bool PathTo(const controls::CommandBar* bar, long id, std::vector<controls::CommandBarControl*>& path)
{
    if (!bar)
        return false;
    for (auto* control : bar->Controls()) {
        // Pushed before the search below it and popped on a miss, so path ends up with just the
        // ancestors and the match: an entry in a submenu of a menu gives three controls. A popup
        // is searched before the next sibling.
        path.push_back(control);
        if (control->Id() == id || PathTo(control->PopupBar(), id, path))
            return true;
        path.pop_back();
    }
    return false;
}

bool Usable(const controls::CommandBarControl* control)
{
    const QAction* action = control->Action();
    return control->Enabled() && control->Visible() && (!action || (action->isEnabled() && action->isVisible()));
}

} // namespace

controls::CommandBarControl* ShellHarness::MenuControl(long id) const
{
    std::vector<controls::CommandBarControl*> path;
    return PathTo(Form()->MainBar()->ActiveMenuBar(), id, path) ? path.back() : nullptr;
}

bool ShellHarness::MenuReachable(long id) const
{
    std::vector<controls::CommandBarControl*> path;
    if (!PathTo(Form()->MainBar()->ActiveMenuBar(), id, path))
        return false;
    // One disabled popup makes the entry unreachable even if the entry itself is enabled. Only the
    // first match for the id is tried.
    return std::all_of(path.begin(), path.end(), Usable);
}

bool ShellHarness::ClickMenu(long id)
{
    if (!MenuReachable(id))
        return false;
    MenuControl(id)->Action()->trigger();
    QApplication::processEvents();
    return true;
}

controls::CommandBarControl* ShellHarness::ToolbarControl(long id) const
{
    controls::CommandBars* bars = Form()->MainBar();
    for (int i = 1; i <= bars->Count(); ++i) {
        controls::CommandBar* bar = bars->Item(i);
        if (bar == bars->ActiveMenuBar() || bar->BarKind() != controls::CommandBar::Kind::ToolBar)
            continue;
        if (auto* control = bar->Find(id, false))
            return control;
    }
    return nullptr;
}

bool ShellHarness::ClickToolbar(long id)
{
    controls::CommandBarControl* control = ToolbarControl(id);
    if (!control || !Usable(control))
        return false;
    control->Action()->trigger();
    QApplication::processEvents();
    return true;
}

QString ShellHarness::StatusText(long pane) const { return Form()->MainBar()->GetStatusBar()->PaneText(pane); }

long ShellHarness::CommandState(long id) const
{
    // The answer is also -1 when there is no shell or no state manager.
    IStateManager* states = m_module ? m_module->Context().StateManager : nullptr;
    return states ? states->CommandState(id) : -1;
}

bool ShellHarness::WaitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // processEvents returns once nothing is pending, so the short sleep further down keeps the
        // loop from spinning.
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        if (condition())
            return true;
        // The condition gets one last test after the deadline. With a timeout of 0 it can thus be
        // called twice, so it should have no side effects.
        if (deadline.hasExpired())
            return condition();
        QThread::msleep(2);
    }
}

} // namespace shellharness
