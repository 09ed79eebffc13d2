/*
 * Drives the real shell from tests with scripted doubles in place of the user, the run tree pane
 * and the document control. SetUp writes a private configuration that names the doubles, Start
 * builds the main module through factory callbacks, and TearDown destroys it. Execute runs a
 * command through the main form, while Send puts an event straight on the hub; the pane double
 * records what reaches it and answers by event id. Its run list is shared state: the document
 * control reads dirty flags there, and OpenRun matches its handles to child windows. Start must
 * come before OpenRun, Control, Execute and Send, which use objects it creates.
 */
#include "ShellTestSupport.h"
#include "support/FixedPathConfiguration.h"
#include "interfaces/HubEvents.h"
#include "interfaces/CommandIds.h"

#include "interfaces/IConfiguration.h"
#include "interfaces/IStateManager.h"
#include "interfaces/MrvnError.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/controls/CommandBar.h"
#include "platform/controls/CommandBarControl.h"
#include "platform/controls/CommandBars.h"
#include "platform/controls/XTPHelper.h"
#include "platform/shellbase/AppPaths.h"
#include "platform/shellbase/FileHelper.h"
#include "platform/shellbase/RecentDocumentList.h"
#include "platform/shellbase/Resources.h"
#include "platform/shellbase/SettingsStore.h"
#include "platform/shellbase/ShellBaseClasses.h"
#include "platform/shellbase/StateManager.h"
#include "shell/BaseChild.h"
#include "shell/Hub.h"
#include "shell/MainForm.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace shelltest {

FakePane* FakePane::Current = nullptr;
std::vector<TestBaseControl*> TestBaseControl::Instances;
bool TestCreator::NextAnswer = false;
QString TestCreator::NextPath;
QString TestCreator::NextName;
int TestCreator::Runs = 0;

namespace {

// Created by class name in place of the configured form loader. It knows one form, matched without
// regard to case, and returns null for other names. The form is held through a QPointer, which
// turns null by itself when the widget is destroyed.
class TestFormLoader final : public QObject, public IFormLoader {
public:
    QWidget* Load(const QString& className, QWidget* parent, bool show) override
    {
        if (className.compare(QLatin1String("frmTree"), Qt::CaseInsensitive) != 0)
            return nullptr;
        m_form = new FakePane(parent);
        if (show)
            m_form->show();
        return m_form;
    }
    long hWnd() const override { return 1; }

private:
    QPointer<QWidget> m_form;
};

} // namespace

int TestAbout::Shown = 0;
QObject* TestAbout::Owner = nullptr;

namespace {} // namespace

// ---- FakePane ------------------------------------------------------------

FakePane::FakePane(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmTree"));
    // The newest pane becomes the one that the fixture and the document controls reach through
    // Current.
    Current = this;
}

FakePane::~FakePane()
{
    // If a newer pane has already taken over Current, destroying the older one must not clear it.
    if (Current == this)
        Current = nullptr;
}

// The pointer leads into the Runs vector, so it holds only until a run is added or erased; look it
// up again after an open or a close.
FakeRun* FakePane::RunOf(long handle)
{
    for (auto& run : Runs)
        if (run.Handle == handle)
            return &run;
    return nullptr;
}

// Paths are compared exactly, including case, so the caller must pass the same string that the
// open event carried.
FakeRun* FakePane::RunAt(const QString& path)
{
    for (auto& run : Runs)
        if (run.Path == path)
            return &run;
    return nullptr;
}

// Counts by id alone, whatever the event name; the overload with a name narrows this. A close sent
// as "MainBar_CloseChild" and one sent as "CloseRunFromCloseAll" count as two here, but as one
// each there.
int FakePane::Count(long id) const
{
    return static_cast<int>(std::count_if(Received.begin(), Received.end(), [&](const Seen& s) { return s.Id == id; }));
}

int FakePane::Count(long id, const QString& name) const
{
    return static_cast<int>(
        std::count_if(Received.begin(), Received.end(), [&](const Seen& s) { return s.Id == id && s.Name == name; }));
}

// Records the event first, then answers by id. Events without a case, and those whose case returns
// early, still show up in Received, so tests can count them even though the pane did nothing.
void FakePane::Handle(QObject*, IEventArgs& args)
{
    // An event with the same sequence number as the last one is dropped, so a repeated delivery is
    // neither counted nor acted on twice. Only the latest number is remembered.
    if (args.Sequence() == m_lastSequence)
        return;
    m_lastSequence = args.Sequence();
    Received.push_back({args.EventId(), args.EventName(), args.ValueType(), args.Value()});
    switch (args.EventId()) {
    case 57601: {
        // A refused load replies 0 before a window is asked for, so no run is added either.
        if (RefuseLoad) {
            args.SetRetValue(0);
            return;
        }
        const QString path = args.Value().toString();
        // Loading nests a second event inside this one: the pane asks for a document window and
        // reads its handle from the reply. For "/tmp/x/States.gep" the caption is "States";
        // completeBaseName cuts only the last suffix, so "a.b.gep" would give "a.b".
        auto create = Hub->CreateArgs(hubevent::kCreateDocumentWindow, QFileInfo(path).completeBaseName(),
                                      QStringLiteral("MRVN5Control.Base"), QVariant(), QVariant(path));
        Hub->SendEvent(this, *create);
        const long handle = create->RetValue().toLongLong();
        if (handle > 0) {
            // The run is listed before the ready event goes out, so whatever reacts to that event
            // can already find it by handle.
            Runs.push_back({path, QFileInfo(path).completeBaseName(), handle});
            if (SendReady) {
                auto ready = Hub->CreateArgs(hubevent::kChildReady, QStringLiteral("OnChildReady"));
                Hub->SendEvent(this, *ready);
            }
        }
        // The handle goes back as the result of the open event. Without a window it is 0 and the
        // "HWND" type is left off.
        args.SetRetValue(QVariant::fromValue(static_cast<int>(handle)));
        if (handle > 0)
            args.SetRetValueType(QStringLiteral("HWND"));
        return;
    }
    case 57602: {
        const long handle = args.Value().toLongLong();
        // An unknown handle leaves the event unanswered and unhandled, and CloseReply is not
        // consulted.
        auto it = std::find_if(Runs.begin(), Runs.end(), [&](const FakeRun& r) { return r.Handle == handle; });
        if (it == Runs.end())
            return;
        // Closing all overrides the scripted reply: with CloseReply set to "CANCELLED", a single
        // close keeps its run, but "CloseRunFromCloseAll" still removes it.
        const QString reply =
            args.EventName() == QLatin1String("CloseRunFromCloseAll") ? QStringLiteral("DOCUMENT_CLOSED") : CloseReply;
        args.SetRetValue(reply);
        if (reply == QLatin1String("DOCUMENT_CLOSED"))
            Runs.erase(it);
        args.SetHandled(true);
        return;
    }
    case 57603:
    case 1097:
        // Id 57603 saves only under the close-all name, whereas 1097 saves under whatever name it
        // has. A 57603 with another name is merely recorded in Received.
        if (args.EventName() == QLatin1String("SaveRunFromCloseAll") || args.EventId() == 1097) {
            if (FakeRun* run = RunOf(args.Value().toLongLong())) {
                // Saved lists attempts, not successes: with SaveFails set the handle is still
                // added, but the run stays dirty.
                Saved.push_back(run->Handle);
                if (!run->SaveFails)
                    run->Dirty = false;
            }
        }
        return;
    case 57604:
        // An empty SaveAsReply leaves the event without a return value, which is different from
        // answering with an empty string.
        if (!SaveAsReply.isEmpty())
            args.SetRetValue(SaveAsReply);
        return;
    case 57607:
        // A value that holds no QPrinter pointer is stored as null, so the length of Printers
        // still equals the number of print events.
        Printers.push_back(args.Value().value<QPrinter*>());
        args.SetHandled(true);
        return;
    case -19:
        args.SetRetValue(AnyBusy);
        args.SetHandled(true);
        return;
    case -1013: {
        // With no runs open, the session stored earlier is left as it is rather than overwritten
        // with an empty list.
        if (Runs.empty())
            return;
        QStringList paths;
        for (const auto& run : Runs)
            paths << run.Path;
        // All paths go into one setting, separated by tabs; two runs are stored as "/a.gep", a
        // tab, then "/b.gep".
        shellbase::SettingsStore::Save(QStringLiteral("Morvane 5.0"), QStringLiteral("Sessions"),
                                       QStringLiteral("Last"), paths.join(QLatin1Char('\t')));
        return;
    }
    case -11:
        // An unset QVariant means that the pane stays silent and the event remains unhandled.
        // Setting it, even to false or 0, makes the pane answer. The caption and copy queries
        // below work the same way.
        if (PrintStatus.isValid()) {
            args.SetRetValueType(QStringLiteral("BM_QUERY_PRINT_STATUS"));
            args.SetRetValue(PrintStatus);
            args.SetHandled(true);
        }
        return;
    case -12:
        if (PrintCaption.isValid()) {
            args.SetRetValueType(QStringLiteral("BM_QUERY_PRINT_CAPTION"));
            args.SetRetValue(PrintCaption);
            args.SetHandled(true);
        }
        return;
    case -18:
        if (CopyStatus.isValid()) {
            args.SetRetValueType(QStringLiteral("BM_QUERY_COPY_STATUS"));
            args.SetRetValue(CopyStatus);
            args.SetHandled(true);
        }
        return;
    case -20: {
        auto it = GroupAnswers.find(args.Value().toLongLong());
        if (it == GroupAnswers.end())
            return;
        // The answer is appended to the list that the sender passed by reference, so entries
        // already there are kept. An id missing from GroupAnswers leaves both the list and the
        // handled flag alone.
        if (auto list = VariantToObject<QVariantList>(args.RefValue()))
            for (long id : it->second)
                list->append(QVariant::fromValue(static_cast<int>(id)));
        args.SetHandled(true);
        return;
    }
    case -50003:
        args.SetRetValue(BeforeConversion);
        args.SetHandled(true);
        return;
    default: return;
    }
}

// ---- TestBaseControl -------------------------------------------------------

TestBaseControl::TestBaseControl(QWidget* parent) : QWidget(parent) { Instances.push_back(this); }

TestBaseControl::~TestBaseControl()
{
    // Removing an entry that is no longer there does nothing, so a control may be destroyed after
    // TearDown has cleared the list.
    Instances.erase(std::remove(Instances.begin(), Instances.end(), this), Instances.end());
}

// The handle belongs to the parent window, read from its "hWnd" property; it is 0 without a parent
// or without that property.
long TestBaseControl::WindowHandle() const { return parent() ? parent()->property("hWnd").toLongLong() : 0; }

void TestBaseControl::Handle(QObject* sender, IEventArgs& args)
{
    if (sender == this || args.Sequence() == m_lastSequence)
        return;
    m_lastSequence = args.Sequence();
    Handled.push_back(args.EventId());
    // Only the first such event sets the path. Once RunPath is filled, window requests for other
    // runs leave it unchanged.
    if (args.EventId() == -10 && RunPath.isEmpty()) {
        RunPath = args.RefValue().toString();
        return;
    }
    // With several runs open, the handle test makes only the control in the queried window answer.
    if (args.EventId() == -1 && args.EventName() == QLatin1String("Document_Is_Dirty")
        && args.Value().toLongLong() == WindowHandle()) {
        // The dirty flag lives in the pane's run, not in this control. If there is no pane or no
        // matching run, the answer is 0, the event name is kept and the event still counts as
        // handled.
        FakeRun* run = FakePane::Current ? FakePane::Current->RunOf(WindowHandle()) : nullptr;
        args.SetRetValueType(QStringLiteral("CBoolean"));
        args.SetRetValue(QVariant::fromValue(run && run->Dirty ? 1 : 0));
        if (run)
            args.SetEventName(run->Name);
        args.SetHandled(true);
    }
}

// ---- ScriptedDialogs -------------------------------------------------------

QString ScriptedDialogs::OpenFile(QWidget*, const QString&, const QString&, const QString&)
{
    // The call is counted even when nothing is queued; an empty queue returns an empty path, as a
    // cancelled dialog does.
    ++OpenAsked;
    if (Opens.empty())
        return QString();
    QString path = Opens.front();
    Opens.pop_front();
    return path;
}

QString ScriptedDialogs::SaveFile(QWidget*, const QString&, const QString&, const QString& folder,
                                  const QString& fileName)
{
    ++SaveAsked;
    // The proposed name and folder are noted before the queue is checked, so tests can inspect
    // them for a cancelled save too.
    SaveProposals << fileName;
    SaveFolders << folder;
    if (Saves.empty())
        return QString();
    QString path = Saves.front();
    Saves.pop_front();
    return path;
}

bool ScriptedDialogs::Print(QWidget*, QPrinter&, int& copies)
{
    // On cancel the caller's copy count is left untouched.
    if (PrintCopies <= 0)
        return false;
    copies = PrintCopies;
    return true;
}

// ---- Fixture ---------------------------------------------------------------

void RegisterDoubles()
{
    // The class registry is shared by the whole process, so the flag makes later SetUp calls skip
    // registration.
    static bool done = false;
    if (done)
        return;
    done = true;
    shellbase::RegisterShellBaseClasses();
    auto& registry = automation::ClassRegistry::Instance();
    registry.Register(QStringLiteral("MRVN5Control.Base"),
                      [](QObject* parent) -> QObject* { return new TestBaseControl(qobject_cast<QWidget*>(parent)); });
    registry.Register(QStringLiteral("Shell.Test.PaneLoader"), [](QObject*) -> QObject* { return new TestFormLoader; });
    registry.Register(QStringLiteral("Shell.Test.Creator"), [](QObject*) -> QObject* { return new TestCreator; });
    registry.Register(QStringLiteral("MRVN5Control.AppAbout"), [](QObject*) -> QObject* { return new TestAbout; });
}

void ShellFixture::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    RegisterDoubles();
    QDir().mkpath(m_dir.filePath(QStringLiteral("settings")));
    QDir().mkpath(m_dir.filePath(QStringLiteral("log")));
    // Settings and logs are redirected into the temporary directory before a shell starts, which
    // keeps tests apart from each other and from the user's own settings.
    shellbase::SettingsStore::SetRoot(m_dir.filePath(QStringLiteral("settings")));
    qputenv("MRVN_LOG_DIR", m_dir.filePath(QStringLiteral("log")).toUtf8());

    QFile source(QStringLiteral(MRVN_BIN_DIR "/config/Morvane5.config.xml"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(source.readAll());
    // The new names must match those used in RegisterDoubles. A replace that finds nothing changes
    // nothing and reports nothing, so a renamed class in the configuration would leave the real
    // one in use.
    text.replace(QStringLiteral("MRVN5Control.FormLoader"), QStringLiteral("Shell.Test.PaneLoader"));
    text.replace(QStringLiteral("MRVN5RunWizard.NewRunWiz"), QStringLiteral("Shell.Test.Creator"));
    // The whole element must match character for character, spacing and attribute order included.
    text.replace(QStringLiteral("<add key=\"SplashForm.Class\" value=\"frmSplash\"/>"),
                 QStringLiteral("<add key=\"SplashForm.Class\" value=\"\"/>"));
    m_configPath = m_dir.filePath(QStringLiteral("Morvane5.config.xml"));
    QFile target(m_configPath);
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.write(text.toUtf8());
    target.close();
    // These statics outlive a fixture, so a value set by one test would otherwise reach the next.
    TestCreator::NextAnswer = false;
    TestCreator::Runs = 0;
}

void ShellFixture::TearDown()
{
    // The module goes first because its factory callbacks capture this fixture; it must not
    // outlive the members they use.
    m_module.reset();
    TestBaseControl::Instances.clear();
    QApplication::processEvents();
}

// Fills a factory whose callbacks note creations in m_created, then runs Main and returns its
// code. Test switches such as m_failResources, m_noConfiguration and m_editConfig must be set
// before the call.
int ShellFixture::Start(const QStringList& arguments)
{
    // Static because the factory keeps only a pointer to it; it must stay valid after Start
    // returns.
    static shellbase::AppPaths paths(QStringLiteral(MRVN_BIN_DIR), QStringLiteral(MRVN_BIN_DIR), QDir::tempPath());
    // The edit is written back to the fixture's own copy, so a second Start in the same test edits
    // text that has already been edited.
    if (m_editConfig) {
        QFile file(m_configPath);
        file.open(QIODevice::ReadOnly);
        QString text = QString::fromUtf8(file.readAll());
        file.close();
        m_editConfig(text);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(text.toUtf8());
    }
    shell::StartupFactory factory;
    const QString configPath = m_configPath;
    if (!m_noConfiguration)
        factory.CreateConfiguration = [configPath] { return std::make_unique<FixedPathConfiguration>(configPath); };
    else
        factory.CreateConfiguration = [this] {
            return std::make_unique<FixedPathConfiguration>(m_dir.filePath(QStringLiteral("missing.xml")));
        };
    factory.CreateHub = [this] {
        m_created.push_back(QStringLiteral("Hub"));
        return std::make_unique<shell::Hub>();
    };
    factory.CreateResources = [this]() -> std::unique_ptr<IResources> {
        // The name is noted before the possible throw, so m_created shows the order of attempts,
        // including the one that failed.
        m_created.push_back(QStringLiteral("Resources"));
        if (m_failResources)
            throw MrvnError(53, "Resources", "File not found");
        return std::make_unique<shellbase::Resources>(QStringLiteral(MRVN_BIN_DIR "/config"));
    };
    factory.CreateStateManager = [this]() -> std::unique_ptr<IStateManager> {
        m_created.push_back(QStringLiteral("StateManager"));
        if (m_failStateManager)
            throw MrvnError(429, "StateManager", "Cannot create object");
        return std::make_unique<shellbase::StateManager>();
    };
    factory.CreateMruList = [] { return std::make_unique<shellbase::RecentDocumentList>(); };
    factory.CreateByName = [this](const QString& name) {
        m_created.push_back(name);
        return automation::ClassRegistry::Instance().Create(name);
    };
    factory.AppPaths = &paths;
    factory.FileHelper = &shellbase::FileHelper::Instance();
    factory.CreateDialogs = [this] {
        auto dialogs = std::make_unique<ScriptedDialogs>();
        // The unique_ptr is handed over, so m_dialogs is only a borrowed pointer for scripting and
        // must not be used after its owner destroys the dialogs.
        m_dialogs = dialogs.get();
        return dialogs;
    };
    factory.MessagePresenter = [this](const QString& text, long flags, const QString& title) {
        m_messages.push_back({text, flags, title});
        // Answers are used up in order, one per message; once none are left, each message gets 1.
        if (m_answers.empty())
            return 1L;
        const long answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    };
    factory.RemoveStaleFiles = m_removeStaleFiles;
    m_module = std::make_unique<shell::MainModule>(std::move(factory));
    return m_module->Main(arguments);
}

shell::MainForm* ShellFixture::Form() const { return m_module ? m_module->Window() : nullptr; }

IHub* ShellFixture::Hub() const { return m_module ? m_module->Context().Hub : nullptr; }

QString ShellFixture::MakeRunFile(const QString& name, const QByteArray& content)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(content);
    return path;
}

// Queues the path for the open dialog, runs the command, then finds the child window whose handle
// the pane recorded. A name starting with "/" is taken as an existing path, others are created in
// the temporary directory. Returns null when the pane is missing, the load was refused or no
// window matches.
shell::BaseChild* ShellFixture::OpenRun(const QString& name)
{
    const QString path = name.startsWith(QLatin1Char('/')) ? name : MakeRunFile(name);
    m_dialogs->Opens.push_back(path);
    Execute(cmd::kOpen);
    if (!Pane())
        return nullptr;
    FakeRun* run = Pane()->RunAt(path);
    if (!run)
        return nullptr;
    for (QWidget* form : Form()->ChildForms())
        if (auto* child = qobject_cast<shell::BaseChild*>(form))
            if (child->hWnd() == run->Handle)
                return child;
    return nullptr;
}

controls::CommandBarControl* ShellFixture::Control(long id) const
{
    controls::CommandBars* bars = Form()->MainBar();
    // Bars are numbered from 1 and the first match wins, so a command on both the menu bar and a
    // toolbar yields the one on the lower-numbered bar. To check the other, search its bar
    // directly.
    for (int i = 1; i <= bars->Count(); ++i)
        if (auto* control = controls::XTPHelper::FindControl(id, bars->Item(i)))
            return control;
    return nullptr;
}

void ShellFixture::Execute(long id)
{
    controls::CommandBarControl* control = Control(id);
    // A fatal assertion leaves only this function; the calling test goes on unless it checks for
    // the failure itself.
    ASSERT_NE(control, nullptr) << "no command " << id;
    Form()->Execute(control);
}

// Sends synchronously through the hub and returns the same arguments object, so replies written by
// the receivers can be read from it. Without a sender, m_sender is used; pass distinct objects
// where the shell must tell senders apart, as with nested locks.
std::shared_ptr<IEventArgs> ShellFixture::Send(long id, const QString& name, const QString& valueType,
                                               const QVariant& value, QObject* sender)
{
    auto args = Hub()->CreateArgs(id, name, valueType, value);
    Hub()->SendEvent(sender ? sender : &m_sender, *args);
    return args;
}

QString ShellFixture::Setting(const QString& section, const QString& key) const
{
    return shellbase::SettingsStore::Get(QStringLiteral("Morvane 5.0"), section, key);
}

QString ShellFixture::LogText() const
{
    QFile file(m_dir.filePath(QStringLiteral("log/Log1.log")));
    // If no log has been written the open fails and the result is empty text, so check for
    // expected content rather than only for the absence of an entry.
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

} // namespace shelltest
