/*
 * Drives the real shell through its run documents and checks the effects from outside: on the run,
 * the tree pane, the window, the files on disk and the prompts shown. A case calls Start(), opens
 * copies of sample files, then sends hub events or commands and reads the reply left in the
 * event's args. Answers for message boxes and paths for file dialogs come from m_answers and
 * m_dialogs and must be queued before the command that asks for them. Prompts and hub events pile
 * up in m_prompts and m_spy, so a case clears the prompts or compares counts taken before and
 * after. Table-driven cases may run their rows on one open run, where a row starts from the state
 * the row before left.
 */
#include "DocumentShellFixture.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/core/runfile/keys/Fitness.h"
#include "platform/core/runfile/keys/General.h"
#include "interfaces/HubEvents.h"
#include "interfaces/CommandIds.h"

#include "interfaces/IDataSet.h"
#include "interfaces/IDocumentPersist.h"
#include "interfaces/IHub.h"
#include "interfaces/IMRUList.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IPanel.h"
#include "interfaces/IRun.h"
#include "interfaces/IRunTreeStore.h"
#include "library/document/Base.h"
#include "library/document/PlaceholderPanel.h"
#include "library/history/ctlHistory.h"
#include "library/runner/ctlRun.h"
#include "library/document/pages/WebBrowserEx.h"
#include "library/document/tree/RunTreeHelper.h"
#include "library/document/tree/frmTree.h"
#include "library/foundation/HelpAddress.h"
#include "library/foundation/RegistryLib.h"
#include "library/foundation/RunHelper.h"
#include "platform/automation/ClassRegistry.h"
#include "library/scoring/ctlScoring.h"
#include "platform/core/RunFiles.h"
#include "platform/core/Run.h"
#include "shell/BaseChild.h"
#include "shell/MainForm.h"
#include "platform/controls/CommandBars.h"
#include "platform/controls/StatusBar.h"
#include "support/FileDigest.h"

#include <QApplication>
#include <sqlite3.h>
#include <QClipboard>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>
#include <QDockWidget>
#include <QImage>
#include <QPixmap>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QTextDocumentFragment>
#include <QTextCursor>
#include <QTextFrame>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTabBar>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTextDocument>
#include <algorithm>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <optional>
#include <QTextTable>
#include <QUrl>
#include <QTreeWidget>

namespace keys = runfile::keys;

using namespace documenttest;

namespace {

using testsupport::FileDigest;

// Placeholders and parameter keys a filled report must not show.
QStringList Leftovers(const QString& html)
{
    // Searches the raw HTML twice: first for parameter keys, then for the template's own markers.
    // A key is listed once per occurrence, a marker once however often it stands there. An empty
    // list means the report was filled completely, and the callers print the list when it is not.
    QStringList found;
    // A key is a group name, "#" and at least one letter or underscore, so "data#Path" is found
    // and "data#1" is not. The word boundary keeps longer words out: "mydata#Path" does not match.
    // Being static, the pattern is built once and shared by the calls.
    static const QRegularExpression key(
        QStringLiteral("\\b(set_[a-z]+|data|run_gen|run_status|results_status|hist)#[A-Za-z_]+"));
    for (auto it = key.globalMatch(html); it.hasNext();)
        found << it.next().captured(0);
    // These are plain, case-sensitive substring tests, so a marker is found inside a tag, an
    // attribute or running text alike.
    for (const char* marker :
         {"<HashCode/>", "<FunctionSet/>", "<Variables/>", "<ModelHistory/>", "<TestSamplesTitle/>",
          "<PredictionMode/>", "Model/Settings/", "Model/Result/", "Run/GeneSize", "Run/TailSize", "Run/DcSize",
          "Run/FitnessFunction", "Run/RoundingThreshold", "Run/GeneticOperators", "gepfile/Path"})
        if (html.contains(QLatin1String(marker)))
            found << QLatin1String(marker);
    return found;
}

// A panel whose sub-view command fails, standing for any panel that raises
// while it is being shown. Created in place of the Scoring panel only while
// armed.
class FailingPanel final : public QWidget, public IPanel {
public:
    // Static because the factory that reads it runs before there is a panel to ask.
    static bool Armed;
    explicit FailingPanel(QWidget* parent) : QWidget(parent) {}
    bool IsActive() const override { return false; }
    void SetIsActive(bool) override {}
    bool ModelRequired() const override { return false; }
    QString Status() const override { return {}; }
    // Answers with the view name under which the case asks for the Scoring panel.
    QString FeatureName() const override { return QStringLiteral("Scoring"); }
    bool SuspendEvents() const override { return false; }
    void SetSuspendEvents(bool) override {}
    void Clear() override {}
    void Restore(IRunParameters*, const std::shared_ptr<IRun>&, QString&) override {}
    void ProcessCommand(PanelSender, long id, QString&) override
    {
        // Only the command that shows the sub-view raises. Creating, clearing or restoring the
        // panel works, so the failure falls in the middle of a view switch and not before it.
        if (id == panelevent::kShowStatus)
            throw MrvnError(5, "FailingPanel", "cannot show");
    }
};
bool FailingPanel::Armed = false;

// Adds the steps the cases share: from a sample to its window, from a run to its tree node, from a
// document to the panel in front. It keeps no state of its own; what the helpers return is read
// afresh from the shell at each call.
class DocumentTest : public DocumentShellFixture {
protected:
    // Recognises the new window by the count of run windows before and after the command, and
    // returns the last one. If none was added, the failure is already recorded and null comes
    // back, so callers assert the result before using it. A case that opens one sample several
    // times passes different copy names, because the shell refuses a file that is already open.
    shell::BaseChild* Open(const QString& sample, const QString& copyName = QString())
    {
        const size_t before = RunWindows().size();
        OpenWithCommand(Sample(sample, copyName));
        auto windows = RunWindows();
        EXPECT_EQ(windows.size(), before + 1) << "no run window for " << sample.toStdString();
        return windows.size() > before ? windows.back() : nullptr;
    }
    // Finds the node by its key, the run's hash followed by ":RUNMAIN"; a run with the hash 12 has
    // the key "12:RUNMAIN". The result is null once the run has been closed, which the case on
    // tree clicks relies on.
    QTreeWidgetItem* RunNode(const std::shared_ptr<IRun>& run) const
    {
        return document::RunTreeHelper::FindByKey(Pane()->Tree(), run->HashCode() + QStringLiteral(":RUNMAIN"));
    }
    // The active panel is known as a widget, so the cast goes across to its panel interface. No
    // active panel and a widget that is no panel both give an empty name, which then fails the
    // comparison in the case instead of crashing it.
    QString VisibleFeature(document::Base* base) const
    {
        auto* panel = dynamic_cast<IPanel*>(base->GetActivePanel());
        return panel ? panel->FeatureName() : QString();
    }
    // Sends the view name as the event's value and the run as its reference value. The name may
    // carry a status after a colon, as in "Settings:1". The returned args hold the reply text and
    // whether the event was handled.
    std::shared_ptr<IEventArgs> ChangeView(const std::shared_ptr<IRun>& run, const QString& view)
    {
        return Send(hubevent::kChangeRunView, QStringLiteral("Change_Run_View"), QStringLiteral("View_Name"), view,
                    ObjectToVariant<IRun>(run));
    }
    // Takes the report from its own slot, whether or not it is the panel in front. The cast gives
    // null if the slot holds another kind of widget.
    document::WebBrowserEx* Report(document::Base* base) const
    {
        return qobject_cast<document::WebBrowserEx*>(base->PanelWidget(document::Base::Report));
    }
};

// Follows one run from opening to its unsaved mark. The digest of the user's file is taken before
// the first command, so the comparison further down covers the whole opening.
TEST_F(DocumentTest, OpeningARunGivesItAWindowATreeEntryAndItsReport)
{
    Start();
    // Has to be checked before a run is opened: the link changes with the active view, and after
    // the last run has closed it ends in a bare "?".
    EXPECT_TRUE(Pane()->HelpLink().endsWith(QStringLiteral("location=main")));
    const QString path = Sample(QStringLiteral("Diabetes.gep"));
    const QByteArray before = FileDigest(path);
    OpenWithCommand(path);
    auto windows = RunWindows();
    ASSERT_EQ(windows.size(), 1u);
    document::Base* base = BaseOf(windows[0]);
    std::shared_ptr<IRun> run = base->Run();
    // Stops the case here, because everything below dereferences the run.
    ASSERT_TRUE(run) << "Base did not take the run of -10";

    // -10 answered "hwnd": the run is keyed by its window's handle.
    EXPECT_EQ(run->HashCode(), QString::number(windows[0]->hWnd()));
    // A run has two paths. OriginalPath() is the user's file, which saving writes; Path() is the
    // working copy, which closing deletes. Mixing them up in a change would risk the user's file.
    EXPECT_EQ(run->OriginalPath(), path);
    EXPECT_NE(run->Path(), path) << "the run must work on a copy";
    EXPECT_EQ(Pane()->OpenRuns()->Count(), 1);
    EXPECT_FALSE(run->Changed()) << "forcing the fitness provider does not count as a change";
    EXPECT_EQ(foundation::RunHelper::GetParam(keys::kCFFLibrary, run.get()).toString(),
              QStringLiteral("MRVNCustomFitnessJS.dll"));

    QTreeWidgetItem* runNode = RunNode(run);
    ASSERT_NE(runNode, nullptr);
    EXPECT_EQ(runNode->text(0), run->Name());
    EXPECT_EQ(document::RunTreeHelper::Tag(runNode), run->HashCode());
    QStringList keys;
    // Drops the first two colon-separated fields of the child's key and keeps the rest, so a key
    // of the form x:y:DATA gives DATA.
    for (int i = 0; i < runNode->childCount(); ++i)
        keys << document::RunTreeHelper::Key(runNode->child(i)).section(QLatin1Char(':'), 2);
    // The order counts as well as the names. Other cases reach these nodes by position: child 0 is
    // the data node and child 3 the run node whose icon they watch.
    EXPECT_EQ(keys, (QStringList{"DATA", "SETTINGS", "FUNCTIONS", "RUN", "HISTORY", "RESULTS", "CODE", "SCORING"}));
    EXPECT_EQ(runNode->child(3)->data(0, document::RunTreeHelper::ImageRole).toString(),
              run->HasModels() ? QStringLiteral("RESULTSON") : QStringLiteral("RESULTSOFF"));

    // The selected run node asks for the numeric view: the report.
    EXPECT_EQ(VisibleFeature(base), QStringLiteral("RunReport"));
    const QString html = Report(base)->PageHtml();
    EXPECT_TRUE(html.contains(run->Name().toHtmlEscaped()));
    EXPECT_TRUE(Leftovers(html).isEmpty()) << Leftovers(html).join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(windows[0]->isVisible());
    EXPECT_EQ(foundation::RegistryLib::GetSettingValue(QStringLiteral("Folders"), QStringLiteral("LASTPATH")), path);
    EXPECT_EQ(FileDigest(path), before) << "opening never writes the user's file";

    // The same file again is refused by the shell and opens nothing.
    OpenWithCommand(path);
    EXPECT_EQ(RunWindows().size(), 1u);

    // The tab names the run and marks unsaved changes with "*".
    const auto tabText = [&] {
        // The run window sits inside an MDI subwindow, and its tab is looked up by that
        // subwindow's place in creation order. When the subwindow, the tab bar or the tab is
        // absent the text is empty, so the waiting below simply goes on until its deadline.
        auto* sub = qobject_cast<QMdiSubWindow*>(windows[0]->parentWidget());
        QTabBar* bar = sub ? sub->mdiArea()->findChild<QTabBar*>() : nullptr;
        const int tab = sub ? int(sub->mdiArea()->subWindowList(QMdiArea::CreationOrder).indexOf(sub)) : -1;
        return bar && tab >= 0 && tab < bar->count() ? bar->tabText(tab) : QString();
    };
    // The mark follows the run's flag within a second.
    const auto settle = [](const std::function<bool()>& done) {
        // Runs the event loop in slices of up to 50 ms until the condition holds or 1.5 seconds
        // have passed, half a second more than the mark is granted. It reports nothing itself; the
        // expectation after each call does.
        QDeadlineTimer deadline(1500);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    };
    // A tab bar reads a single "&" as the mark of a shortcut key, so a literal one is doubled: a
    // run named "R&D" stands on its tab as "R&&D". The replacement changes its string in place and
    // therefore works on a copy of the name.
    const QString name = QString(run->Name()).replace(QLatin1Char('&'), QStringLiteral("&&"));
    settle([&] { return tabText() == name; });
    EXPECT_EQ(windows[0]->Caption(), run->Name());
    EXPECT_EQ(tabText(), name);
    run->SetChanged(true);
    settle([&] { return tabText() == name + QLatin1Char('*'); });
    EXPECT_TRUE(windows[0]->isWindowModified());
    EXPECT_EQ(tabText(), name + QLatin1Char('*'));
    EXPECT_EQ(windows[0]->Caption(), run->Name()) << "the mark is no part of the caption";
    // The mark has to go as well as come, so the flag is taken back and the tab must return to the
    // bare name.
    run->SetChanged(false);
    settle([&] { return tabText() == name; });
    EXPECT_FALSE(windows[0]->isWindowModified());
    // The mark follows the run without polling it: a run window left alone
    // keeps no timer going, so the program takes no processor while idle.
    QCoreApplication::processEvents();
    // An active single-shot timer is allowed, since it fires once and ends. A repeating one would
    // wake the program for as long as the window is open.
    for (const QTimer* timer : windows[0]->findChildren<QTimer*>())
        EXPECT_FALSE(timer->isActive() && !timer->isSingleShot())
            << timer->objectName().toStdString() << " every " << timer->interval() << " ms";
}

// A window resized while its document is busy (a run opening, a panel
// filling) shows its panel at the new size once the document is done.
TEST_F(DocumentTest, APanelTakesTheWindowsSizeAfterAResizeWhileBusy)
{
    // Plays the busy document by suspending its events by hand, then resizes it both while
    // suspended and checks again after release.
    Start();
    OpenWithCommand(Sample(QStringLiteral("Diabetes.gep")));
    auto windows = RunWindows();
    ASSERT_EQ(windows.size(), 1u);
    document::Base* base = BaseOf(windows[0]);
    QWidget* report = Report(base);
    ASSERT_NE(report, nullptr);
    // From here until the release the document counts as busy. The resize has to fall between the
    // two calls, or the panel would follow at once and the case would show nothing.
    base->SetSuspendEvents(true);
    base->resize(base->width() + 120, base->height() + 90);
    QCoreApplication::processEvents();
    // Confirms that the resize was really held back. Without this check the final comparison would
    // also pass for a document that ignores the busy state.
    EXPECT_NE(report->size(), base->size()) << "a busy document leaves its panels as they are";
    base->SetSuspendEvents(false);
    // The panel may take its new size only through the event loop, so the sizes are compared
    // repeatedly for up to 1.5 seconds before the expectation decides.
    QDeadlineTimer deadline(1500);
    while (report->size() != base->size() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(report->size(), base->size());
}

// Sends a series of views to one run and checks reply, visible panel, status, prompt and locking
// for each. A refusal is a handled event with its own reply, not an unanswered one.
TEST_F(DocumentTest, ViewSwitchChecksTheModelAndAlwaysUnlocks)
{
    Start();
    shell::BaseChild* window = Open(QStringLiteral("Diabetes.gep"));
    ASSERT_NE(window, nullptr);
    document::Base* base = BaseOf(window);
    std::shared_ptr<IRun> run = base->Run();
    // The two refused rows depend on this. With a model in the sample, "Results" and "Model:1"
    // would be allowed and their expectations wrong.
    ASSERT_FALSE(run->HasModels()) << "the sample is expected to have no models";

    // The rows build on one another and cannot be reordered freely. "Data" without a colon expects
    // "Current" because the first row left that status, and the refused rows expect the Data panel
    // with the empty status set by "Data:" just before them.
    const struct {
        const char* View;
        const char* Reply;
        const char* Feature;
        const char* Status;
    } cases[] = {
        {"Data:Current", "SUCCESS", "Data", "Current"},
        {"Settings:1", "SUCCESS", "Settings", "1"},
        {"Data", "SUCCESS", "Data", "Current"}, // no ":": the status it was left with
        {"Data:", "SUCCESS", "Data", ""},
        {"Results", "RUN_FAILED", "Data", ""}, // needs a model: refused, view unchanged
        {"Model:1", "RUN_FAILED", "Data", ""},
        {"Run", "SUCCESS", "Run", ""},
    };
    for (const auto& c : cases) {
        m_prompts.clear();
        // The spy counts over the whole case, so the numbers before the row are kept and only the
        // differences are compared.
        const int locks = m_spy.Count(hubevent::kLockAll);
        const int unlocks = m_spy.Count(hubevent::kUnlock);
        auto reply = ChangeView(run, QLatin1String(c.View));
        EXPECT_EQ(reply->RetValue().toString(), QLatin1String(c.Reply)) << c.View;
        EXPECT_TRUE(reply->Handled()) << c.View;
        EXPECT_EQ(VisibleFeature(base), QLatin1String(c.Feature)) << c.View;
        // Only a placeholder panel records the last status it was given. For another kind of panel
        // the cast gives null and the status column is not compared.
        auto* panel = dynamic_cast<document::PlaceholderPanel*>(base->GetActivePanel());
        if (panel) {
            EXPECT_EQ(panel->LastStatus(), QLatin1String(c.Status)) << c.View;
        }
        // Compares two truth values, so a missing prompt on a refused view fails and so does a
        // needless prompt on a view that was shown.
        EXPECT_EQ(Prompted(QStringLiteral("Evolve a model before selecting this panel.")),
                  QLatin1String(c.Reply) == QLatin1String("RUN_FAILED"))
            << c.View;
        // The two differences are compared with each other and not with a fixed number: however
        // many locks a switch sends, refused or not, it has to send as many unlocks.
        EXPECT_EQ(m_spy.Count(hubevent::kLockAll) - locks, m_spy.Count(hubevent::kUnlock) - unlocks) << c.View;
    }
    // The view of the run's own window handle is its report.
    ChangeView(run, run->HashCode());
    EXPECT_EQ(VisibleFeature(base), QStringLiteral("RunReport"));
    // Hidden panels lie outside the control; the visible one fills it.
    for (int i = 0; i < document::Base::PanelCount; ++i) {
        // A panel's geometry and the document's rect() are both in the document's coordinates, so
        // equality means that the report starts at 0,0 and fills the area to its edges.
        QWidget* panel = base->PanelWidget(i);
        if (i == document::Base::Report)
            EXPECT_EQ(panel->geometry(), base->rect());
        else
            EXPECT_EQ(panel->x(), document::Base::HiddenLeft);
    }
}

// Swaps the factory of the Scoring panel for one that can make the failing panel, then switches to
// that view. The error must reach the caller, yet the shell must be unlocked and the document no
// longer busy.
TEST_F(DocumentTest, APanelThatFailsWhileShownStillUnlocksTheShell)
{
    // The library's own factory comes back when the case ends, however it
    // ends: the later tests of the program make the real panel.
    struct Restore {
        // Holds what Register() returned for the name, the factory that was in force before. Guard
        // and replacement are made in one expression, so there is no moment with the new factory
        // in place and nothing to undo it. The destructor also runs when an assertion leaves the
        // case early.
        automation::ClassRegistry::Factory Original;
        ~Restore()
        {
            FailingPanel::Armed = false;
            automation::ClassRegistry::Instance().Register(QStringLiteral("MRVN5Control.ctlScoring"),
                                                           std::move(Original));
        }
    } restore{automation::ClassRegistry::Instance().Register(
        QStringLiteral("MRVN5Control.ctlScoring"), [](QObject* parent) -> QObject* {
            // Decided at each call, not when the factory is registered: with the flag down the
            // same factory makes the real panel.
            if (FailingPanel::Armed)
                return new FailingPanel(qobject_cast<QWidget*>(parent));
            return new scoring::ctlScoring(qobject_cast<QWidget*>(parent));
        })};
    // An empty factory would mean that nothing was registered under this name, so the replacement
    // would not stand in for the real panel.
    ASSERT_TRUE(restore.Original) << "the control library registers the Scoring panel";
    // Armed until the panel is first shown, when it is made.
    FailingPanel::Armed = true;
    Start();
    shell::BaseChild* window = Open(QStringLiteral("Diabetes.gep"));
    ASSERT_NE(window, nullptr);
    std::shared_ptr<IRun> run = RunOf(window);
    const int locks = m_spy.Count(hubevent::kLockAll);
    const int unlocks = m_spy.Count(hubevent::kUnlock);
    // Calls the document directly instead of sending the hub event, so the exception arrives here
    // without passing through the event delivery.
    EXPECT_THROW(BaseOf(window)->ChangeView(QStringLiteral("Scoring")), MrvnError);
    // Exactly one lock shows that the switch got as far as locking before the panel raised.
    // Without it, an equal number of unlocks would prove little.
    EXPECT_EQ(m_spy.Count(hubevent::kLockAll) - locks, 1);
    EXPECT_EQ(m_spy.Count(hubevent::kUnlock) - unlocks, 1) << "the lock sent before the switch must be released";
    EXPECT_FALSE(BaseOf(window)->IsBusy());
}

// Runs a table of hub events and commands against one open run. The checks read the pane, the
// document and the args, and each row continues from the view, icon and lock state left by the
// rows above it.
TEST_F(DocumentTest, RunTreePaneAnswersItsHubEvents)
{
    Start();
    shell::BaseChild* window = Open(QStringLiteral("Diabetes.gep"));
    ASSERT_NE(window, nullptr);
    document::Base* base = BaseOf(window);
    std::shared_ptr<IRun> run = base->Run();
    QTreeWidgetItem* runNode = RunNode(run);
    ASSERT_NE(runNode, nullptr);
    const QString hash = run->HashCode();
    // Reads the icon of child 3, the run node, at the moment of the call, so one lambda serves
    // before and after an event.
    const auto image = [&] { return runNode->child(3)->data(0, document::RunTreeHelper::ImageRole).toString(); };
    const auto selectedKey = [&] { return document::RunTreeHelper::Key(Pane()->Tree()->currentItem()); };

    // One event to send and the check to make afterwards. The first members after the name are
    // handed to Send() in this order. Hub events and menu commands share the channel, so both fit
    // in Id, and the command rows leave EventName empty. Check receives the args after handling,
    // when the reply is in them.
    struct Case {
        const char* Name;
        long Id;
        QString EventName;
        QString ValueType;
        QVariant Value;
        QVariant RefValue;
        std::function<void(IEventArgs&)> Check;
    };
    // Order matters here. "unknown icon" expects the icon set by the row before it, "results
    // refused without a model" starts from the settings view and ends on the Run panel, and the
    // next rows rely on that panel being in front. "lock" needs its "unlock", since a locked pane
    // ignores the view commands that follow.
    const std::vector<Case> cases = {
        {"icon on", hubevent::kChangeRunIcon, "ChangeRunIcon", "iconkey", "RESULTSON", ObjectToVariant<IRun>(run),
         [&](IEventArgs& a) {
             EXPECT_TRUE(a.Handled());
             EXPECT_EQ(image(), "RESULTSON");
         }},
        {"unknown icon", hubevent::kChangeRunIcon, "ChangeRunIcon", "iconkey", "BLUE", ObjectToVariant<IRun>(run),
         [&](IEventArgs& a) {
             // An icon name the pane does not know still counts as handled, but the picture stays
             // as the previous row set it.
             EXPECT_TRUE(a.Handled());
             EXPECT_EQ(image(), "RESULTSON");
         }},
        {"icon running", hubevent::kChangeRunIcon, "ChangeRunIcon", "iconkey", "RUNNING", ObjectToVariant<IRun>(run),
         [&](IEventArgs&) { EXPECT_EQ(image(), "RUNNING"); }},
        {"busy query",
         hubevent::kQueryAnyRunBusy,
         "QueryAnyRunBusy",
         {},
         {},
         {},
         [&](IEventArgs& a) {
             // Checked together with the value, because an unanswered event would also convert to
             // false.
             EXPECT_TRUE(a.Handled());
             EXPECT_EQ(a.RetValue().toBool(), false);
         }},
        {"copy query on the report",
         hubevent::kQueryCopyStatus,
         "BM_QUERY_COPY_STATUS",
         {},
         {},
         {},
         [&](IEventArgs& a) {
             // The reply is the number 1 while the report is in front; further down the same query
             // gives 0 for the Run panel. The event's own name comes back as the type of the
             // value.
             EXPECT_EQ(a.RetValue().toLongLong(), 1);
             EXPECT_EQ(a.RetValueType(), "BM_QUERY_COPY_STATUS");
         }},
        {"print query on the report",
         hubevent::kQueryPrintStatus,
         "BM_QUERY_PRINT_STATUS",
         {},
         {},
         {},
         [&](IEventArgs& a) {
             EXPECT_TRUE(a.RetValue().toBool());
             EXPECT_TRUE(a.Handled());
         }},
        {"print caption",
         hubevent::kQueryPrintCaption,
         "BM_QUERY_PRINT_CAPTION",
         {},
         {},
         {},
         [&](IEventArgs& a) { EXPECT_EQ(a.RetValue().toString(), "&Print Report"); }},
        {"history command without models opens nothing",
         cmd::kSetWorkingStatistic,
         "",
         {},
         {},
         {},
         [&](IEventArgs&) {
             auto* history = qobject_cast<history::ctlHistory*>(base->PanelWidget(document::Base::History));
             // An assertion that fails here leaves only this lambda; the rows after it are still
             // run.
             ASSERT_NE(history, nullptr);
             EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
             EXPECT_FALSE(run->HasModels());
         }},
        {"settings view",
         cmd::kGeneralSettings,
         "",
         {},
         {},
         {},
         [&](IEventArgs& a) {
             EXPECT_TRUE(a.Handled());
             EXPECT_EQ(VisibleFeature(base), "Settings");
             // The tree follows a view opened by command: the selected node is the one of the new
             // view, not the one last clicked.
             EXPECT_TRUE(selectedKey().endsWith(":SETTINGS"));
         }},
        {"results refused without a model",
         cmd::kTrainingResults,
         "",
         {},
         {},
         {},
         [&](IEventArgs&) {
             // A refused results command goes to the Run panel and selects its node. That differs
             // from the refused view-change event, which leaves the view where it was.
             EXPECT_EQ(VisibleFeature(base), "Run");
             EXPECT_TRUE(selectedKey().endsWith(":RUN")) << selectedKey().toStdString();
         }},
        {"copy query on a placeholder",
         hubevent::kQueryCopyStatus,
         "BM_QUERY_COPY_STATUS",
         {},
         {},
         {},
         [&](IEventArgs& a) { EXPECT_EQ(a.RetValue().toLongLong(), 0); }},
        {"lock",
         hubevent::kLockAll,
         "LockAll",
         {},
         {},
         {},
         [&](IEventArgs&) {
             // Locking does two things, disabling the tree widget against clicks and setting the
             // pane's own flag. The unlock row checks that both are taken back.
             EXPECT_FALSE(Pane()->Tree()->isEnabled());
             EXPECT_TRUE(Pane()->IsLocked());
         }},
        {"view while locked does nothing",
         cmd::kBuiltInFunctions,
         "",
         {},
         {},
         {},
         [&](IEventArgs&) { EXPECT_EQ(VisibleFeature(base), "Run"); }},
        {"unlock",
         hubevent::kUnlock,
         "Unlock",
         {},
         {},
         {},
         [&](IEventArgs&) {
             EXPECT_TRUE(Pane()->Tree()->isEnabled());
             EXPECT_FALSE(Pane()->IsLocked());
         }},
        {"functions view",
         cmd::kBuiltInFunctions,
         "",
         {},
         {},
         {},
         [&](IEventArgs&) { EXPECT_EQ(VisibleFeature(base), "Functions"); }},
        {"run-panel command",
         cmd::kRunPanel,
         "",
         {},
         {},
         {},
         [&](IEventArgs& a) {
             EXPECT_TRUE(a.Handled());
             EXPECT_EQ(VisibleFeature(base), "Run");
             // The run's document hosts the Run panel (the routing of the
             // run commands to it: RunPanelShellTest).
             EXPECT_NE(qobject_cast<runner::ctlRun*>(base->PanelWidget(document::Base::RunPanel)), nullptr);
         }},
        {"report command",
         cmd::kRunReport,
         "",
         {},
         {},
         {},
         [&](IEventArgs&) {
             EXPECT_EQ(VisibleFeature(base), "RunReport");
             // The report has no child node of its own. Its place in the tree is the run's main
             // node.
             EXPECT_EQ(selectedKey(), hash + ":RUNMAIN");
         }},
        {"dirty query",
         hubevent::kDocumentIsDirty,
         "Document_Is_Dirty",
         {},
         hash,
         {},
         [&](IEventArgs& a) {
             // The query names the run by its hash in the value. The answer is a number, 0 for an
             // unchanged run, and the run's name replaces the event name that was sent.
             EXPECT_EQ(a.RetValueType(), "CBoolean");
             EXPECT_EQ(a.RetValue().toLongLong(), 0);
             EXPECT_EQ(a.EventName(), run->Name());
         }},
    };
    for (const Case& c : cases) {
        auto args = Send(c.Id, c.EventName, c.ValueType, c.Value, c.RefValue);
        SCOPED_TRACE(c.Name);
        c.Check(*args);
    }
    // One record delivered twice is handled once.
    auto args = Hub()->CreateArgs(hubevent::kChangeRunIcon, QStringLiteral("ChangeRunIcon"), QStringLiteral("iconkey"),
                                  QStringLiteral("RESULTSOFF"), ObjectToVariant<IRun>(run));
    // The same args object has to be delivered both times, so it is made here and not by Send().
    // The icon is then set back to RESULTSON by hand: if the second delivery were handled, it
    // would turn to RESULTSOFF again and the check below would see it.
    Hub()->SendEvent(&m_sender, *args);
    runNode->child(3)->setData(0, document::RunTreeHelper::ImageRole, QStringLiteral("RESULTSON"));
    Pane()->Handle(&m_sender, *args);
    EXPECT_EQ(image(), QStringLiteral("RESULTSON"));
}

// Closes a changed run once for each answer to the save question and checks what becomes of the
// run, its working copy and the user's file. Cancel keeps all three, No drops the changes, Yes
// writes them first.
TEST_F(DocumentTest, ClosingAChangedRunFollowsTheAnswer)
{
    Start();
    const struct {
        const char* Name;
        // Answers given to the message boxes in the order they are asked; the first column names
        // what the number stands for.
        std::vector<long> Answers;
        const char* Reply;
        bool Closed;
        bool Saved;
    } cases[] = {
        {"cancel", {2}, "CANCELLED", false, false},
        {"no", {7}, "DOCUMENT_CLOSED", true, false},
        {"yes", {6}, "DOCUMENT_CLOSED", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each row opens a copy named after it, such as yes.gep, so the digest is that of a fresh
        // file and a save in one row cannot affect another.
        shell::BaseChild* window = Open(QStringLiteral("Diabetes.gep"), QLatin1String(c.Name) + QStringLiteral(".gep"));
        ASSERT_NE(window, nullptr);
        std::shared_ptr<IRun> run = RunOf(window);
        // Paths and digest are taken before the edit and the close. Later there may be no working
        // copy left, and the comparison needs the file as it was before a save could touch it.
        const QString original = run->OriginalPath();
        const QString working = run->Path();
        const QByteArray before = FileDigest(original);
        foundation::RunHelper::SetParam(keys::kComments, QStringLiteral("edited"), run.get());
        run->SetChanged(true);
        m_answers.assign(c.Answers.begin(), c.Answers.end());
        // Removes prompts of earlier rows, so the question found below belongs to this close.
        m_prompts.clear();
        auto args = Send(cmd::kClose, QStringLiteral("MainBar_CloseChild"), QStringLiteral("HWND"), run->HashCode());
        EXPECT_TRUE(Prompted(QStringLiteral("Do you want to save the changes to ")));
        EXPECT_EQ(args->RetValue().toString(), QLatin1String(c.Reply));
        // The case holds the run by shared pointer, so its hash can still be read after the pane
        // has let go of it.
        EXPECT_EQ(Pane()->OpenRuns()->Contains(run->HashCode()), !c.Closed);
        EXPECT_EQ(QFile::exists(working), !c.Closed) << "closing deletes the run's own working copy";
        EXPECT_TRUE(QFile::exists(original));
        EXPECT_EQ(FileDigest(original) != before, c.Saved);
        if (c.Saved) {
            // Read back from the disk, because the run in memory would show the edit even if
            // nothing had been written.
            auto reread = core::RunFiles::OpenRunFile(original);
            EXPECT_EQ(foundation::RunHelper::GetParam(keys::kComments, reread.get()).toString(),
                      QStringLiteral("edited"));
        }
        // After Cancel the run is still open and still changed. This event name closes it without
        // a question, so no further answer has to be queued.
        if (!c.Closed)
            Send(cmd::kClose, QStringLiteral("CloseRunFromCloseAll"), QStringLiteral("HWND"), run->HashCode());
    }
}

// Answers Yes to the save question when the file cannot be written. The close must then be given
// up, because going on would delete the working copy, the one place that still holds the changes.
TEST_F(DocumentTest, AFailedSaveKeepsTheRunOpen)
{
    Start();
    shell::BaseChild* window = Open(QStringLiteral("Diabetes.gep"));
    ASSERT_NE(window, nullptr);
    std::shared_ptr<IRun> run = RunOf(window);
    const QString working = run->Path();
    // Pointing the run at a folder that does not exist makes the save fail without touching the
    // sample. The path is changed on the run only; no file is moved.
    run->SetOriginalPath(m_dir.filePath(QStringLiteral("missing-folder/run.gep")));
    run->SetChanged(true);
    m_answers = {6};
    auto args = Send(cmd::kClose, QStringLiteral("MainBar_CloseChild"), QStringLiteral("HWND"), run->HashCode());
    EXPECT_TRUE(Prompted(QStringLiteral("The run could not be saved.")));
    // A failed save gives the caller the same reply as a pressed Cancel, so a caller that stops on
    // CANCELLED needs no second test.
    EXPECT_EQ(args->RetValue().toString(), QStringLiteral("CANCELLED"));
    EXPECT_TRUE(Pane()->OpenRuns()->Contains(run->HashCode()));
    EXPECT_TRUE(QFile::exists(working));
    EXPECT_TRUE(run->Changed());
}

// Save As into a folder that is not there, directly or through a link that
// leads into one, says so: the folder named, not a temporary file.
TEST_F(DocumentTest, SavingIntoAMissingFolderSaysTheFolderDoesNotExist)
{
    Start();
    shell::BaseChild* window = Open(QStringLiteral("Diabetes.gep"));
    ASSERT_NE(window, nullptr);
    std::shared_ptr<IRun> run = RunOf(window);
    const QString original = run->OriginalPath();
    const QString gone = m_dir.filePath(QStringLiteral("nonexistent"));
    const QString link = m_dir.filePath(QStringLiteral("dangling.gep"));
    // A symbolic link can be made although its target does not exist, which is what gives the
    // third row a file name in a real folder that leads into a missing one.
    ASSERT_TRUE(QFile::link(gone + QStringLiteral("/run.gep"), link));
    struct Case {
        QString Target;
        QString Folder;
    };
    // The folder to be named is the direct parent of the file: "a/b" for the second row although
    // "a" is missing too, and for the link the folder it points into, not the one the link lies
    // in.
    for (const Case& c : {Case{gone + QStringLiteral("/run.gep"), gone},
                          Case{m_dir.filePath(QStringLiteral("a/b/run.gep")), m_dir.filePath(QStringLiteral("a/b"))},
                          Case{link, gone}}) {
        SCOPED_TRACE(c.Target.toStdString());
        m_prompts.clear();
        // The save dialog is scripted and takes its path from this list, so the target must be
        // there before the command runs.
        m_dialogs->Saves.push_back(c.Target);
        Execute(cmd::kSaveAs);
        EXPECT_TRUE(Prompted(QStringLiteral("The run could not be saved.")));
        EXPECT_TRUE(Prompted(QStringLiteral("the folder ") + c.Folder + QStringLiteral(" does not exist")));
        EXPECT_FALSE(Prompted(QStringLiteral("temporary file")));
        // A Save As that failed must leave the run tied to its old file, or the next plain save
        // would go to the missing folder. The folder must not have been created on the way either.
        EXPECT_EQ(run->OriginalPath(), original);
        EXPECT_FALSE(QFileInfo::exists(c.Folder));
    }
}

TEST_F(DocumentTest, ClosingNeverDeletesAFileTheDocumentWasSavedTo)
{
    Start();
    shell::BaseChild* window = Open(QStringLiteral("Diabetes.gep"));
    ASSERT_NE(window, nullptr);
    std::shared_ptr<IRun> run = RunOf(window);
    const QString working = run->Path();
    const QString target = m_dir.filePath(QStringLiteral("exported.gep"));
    auto* persist = dynamic_cast<IDocumentPersist*>(BaseOf(window));
    // Saving through the document interface also moves the document's path to the target. Closing
    // must therefore not take that path for the working copy to be deleted.
    ASSERT_TRUE(persist->Save(target));
    EXPECT_EQ(persist->Path(), target);
    // The hash is copied first, because the case then gives up its own hold on the run, so that
    // the close is not tested with an extra owner keeping it alive.
    const QString hash = run->HashCode();
    run.reset();
    Send(cmd::kClose, QStringLiteral("MainBar_CloseChild"), QStringLiteral("HWND"), hash);
    EXPECT_FALSE(Pane()->OpenRuns()->Contains(hash));
    EXPECT_TRUE(QFile::exists(target)) << "the file the document was saved to is the user's";
    EXPECT_FALSE(QFile::exists(working)) << "the working copy made at opening goes";
}

TEST_F(DocumentTest, SavingAfterADocumentSaveToAPathWritesThatFile)
{
    Start();
    shell::BaseChild* window = Open(QStringLiteral("Diabetes.gep"));
    ASSERT_NE(window, nullptr);
    std::shared_ptr<IRun> run = RunOf(window);
    const QString target = m_dir.filePath(QStringLiteral("exported.gep"));
    auto* persist = dynamic_cast<IDocumentPersist*>(BaseOf(window));
    ASSERT_TRUE(persist->Save(target));
    // Edited after the first save, so the new comment can only be in the target if the second save
    // wrote there.
    foundation::RunHelper::SetParam(QString::fromLatin1(runfile::keys::kComments), QStringLiteral("after the move"),
                                    run.get());
    // An empty variant names no path; the document then writes to the file it was last saved to.
    ASSERT_TRUE(persist->Save(QVariant()));
    EXPECT_EQ(foundation::RunHelper::GetParam(QString::fromLatin1(runfile::keys::kComments),
                                              core::RunFiles::OpenRunFile(target).get())
                  .toString(),
              QStringLiteral("after the move"));
}

TEST_F(DocumentTest, SaveAsWritesTheNewFileAndRenamesTheRun)
{
    Start();
    shell::BaseChild* window = Open(QStringLiteral("Diabetes.gep"));
    ASSERT_NE(window, nullptr);
    std::shared_ptr<IRun> run = RunOf(window);
    const QString target = m_dir.filePath(QStringLiteral("Renamed.gep"));
    run->SetChanged(true);
    // The target travels in the event, so this Save As needs no path from the scripted dialog.
    auto args = Send(cmd::kSaveAs, QStringLiteral("MainBar_SaveAs"), QStringLiteral("PATH"), target);
    EXPECT_TRUE(QFile::exists(target));
    // Only the original path moves to the new file. The working copy stays the same, as the last
    // check of the case confirms.
    EXPECT_EQ(run->OriginalPath(), target);
    EXPECT_FALSE(run->Changed());
    EXPECT_EQ(RunNode(run)->text(0), run->Name());
    EXPECT_NE(run->Path(), target) << "the run stays on its working copy";
}

TEST_F(DocumentTest, SessionListHoldsTheOpenRunsInOrder)
{
    Start();
    shell::BaseChild* first = Open(QStringLiteral("Diabetes.gep"), QStringLiteral("A.gep"));
    shell::BaseChild* second = Open(QStringLiteral("Diabetes.gep"), QStringLiteral("B.gep"));
    ASSERT_TRUE(first && second);
    Send(hubevent::kSaveSession, QStringLiteral("SaveSession"));
    // The list is the original paths in the order of opening, with one tab between them and none
    // at the end. Two runs A.gep and B.gep thus give the path of A, a tab and the path of B.
    EXPECT_EQ(foundation::RegistryLib::GetSettingValue(QStringLiteral("Sessions"), QStringLiteral("Last")),
              RunOf(first)->OriginalPath() + QStringLiteral("\t") + RunOf(second)->OriginalPath());
}

TEST_F(DocumentTest, DroppedRunFilesAreOpenedUpToTheLimit)
{
    Start();
    const QString text = m_dir.filePath(QStringLiteral("notes.txt"));
    // Creates an empty file that exists but is no run, so it is passed over for its name and not
    // because it is missing.
    QFile(text).open(QIODevice::WriteOnly);
    const QString a = Sample(QStringLiteral("Diabetes.gep"), QStringLiteral("DropA.gep"));
    const QString upper = Sample(QStringLiteral("Diabetes.gep"), QStringLiteral("DropB.GEP"));
    const QString c = Sample(QStringLiteral("Diabetes.gep"), QStringLiteral("DropC.gep"));
    // What the tree's drop handler passes on (a headless platform delivers no
    // desktop drag to it).
    Pane()->DropFiles({text, a, upper, c});
    QApplication::processEvents();
    QStringList opened;
    for (shell::BaseChild* window : RunWindows())
        opened << QFileInfo(RunOf(window)->OriginalPath()).fileName();
    // Of four dropped files two are opened. DropB.GEP is a copy of the same sample as its
    // neighbours, so its capital suffix is what keeps it out, and the file after it is still
    // opened.
    EXPECT_EQ(opened, (QStringList{"DropA.gep", "DropC.gep"}));
}

// Checks the laid-out page instead of its HTML, using the places where the browser would draw the
// cursor.
TEST_F(DocumentTest, ReportTablesAreLaidOutForReading)
{
    Start();
    shell::BaseChild* window = Open(QStringLiteral("Diabetes.gep"));
    ASSERT_NE(window, nullptr);
    document::Base* base = BaseOf(window);
    std::shared_ptr<IRun> run = base->Run();
    ChangeView(run, QStringLiteral("RunReport"));
    QTextBrowser* browser = Report(base)->Browser();
    // A fixed size makes the line breaks, and so the measured positions, independent of the window
    // the report happens to be in.
    browser->resize(1000, 700);
    QApplication::processEvents();
    QTextDocument* page = browser->document();
    const auto left = [&](const QTextCursor& at) { return browser->cursorRect(at).left(); };
    // The cell beside a label's cell.
    const auto valueOf = [&](const QString& label) {
        // find() returns a cursor with the label selected, or a null one. Without a table around
        // it the second cursor of the pair is null, which the callers assert against. With a table
        // it is the start of the cell one column to the right.
        QTextCursor found = page->find(label);
        EXPECT_FALSE(found.isNull()) << label.toStdString();
        QTextTable* table = found.currentTable();
        EXPECT_NE(table, nullptr) << label.toStdString();
        if (!table)
            return std::make_pair(found, QTextCursor());
        const QTextTableCell cell = table->cellAt(found);
        return std::make_pair(found, table->cellAt(cell.row(), cell.column() + 1).firstCursorPosition());
    };

    // A value stands on its label's line, to the right of it, within the
    // settings table: not at the far edge of the page.
    for (const QString& label : {QStringLiteral("Training Records:"), QStringLiteral("Number of Genes:")}) {
        const auto [labelAt, valueAt] = valueOf(label);
        ASSERT_FALSE(valueAt.isNull()) << label.toStdString();
        // Moved to the end of the value's first block, so that the whole text and not just its
        // start is measured against the width limit.
        QTextCursor valueEnd = valueAt;
        valueEnd.movePosition(QTextCursor::EndOfBlock);
        // Equal tops mean that label and value stand on one line. The value must begin right of
        // the label and end within two thirds of the view; in a view 990 pixels wide that is left
        // of 660.
        EXPECT_EQ(browser->cursorRect(valueAt).top(), browser->cursorRect(labelAt).top()) << label.toStdString();
        EXPECT_GT(left(valueAt), browser->cursorRect(labelAt).right()) << label.toStdString();
        EXPECT_LT(left(valueEnd), browser->viewport()->width() * 2 / 3) << label.toStdString();
    }
    // Column headings of the function set are not broken inside a word.
    for (const QString& heading : {QStringLiteral("Weight"), QStringLiteral("Arity"), QStringLiteral("Symbol")}) {
        QTextCursor found = page->find(heading);
        ASSERT_FALSE(found.isNull()) << heading.toStdString();
        // The cursor from find() stands at the end of the word, the copy is put at its beginning.
        // If the heading were broken across lines, the two would have different tops.
        QTextCursor start = found;
        start.setPosition(found.selectionStart());
        EXPECT_EQ(browser->cursorRect(start).top(), browser->cursorRect(found).top()) << heading.toStdString();
    }
    // The response and the input variables are listed by name.
    std::shared_ptr<IDataSet> training = run->GetDataset(1);
    ASSERT_TRUE(training);
    const auto [responseLabel, response] = valueOf(QStringLiteral("Response:"));
    ASSERT_FALSE(response.isNull());
    QTextCursor responseText = response;
    responseText.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    // The response is the last column of the training data. With nine columns that is index 8, and
    // the columns before it are the inputs.
    EXPECT_EQ(responseText.selectedText(), training->GetLabel(training->Columns() - 1));
    const auto [inputsLabel, inputs] = valueOf(QStringLiteral("Input Variables"));
    ASSERT_FALSE(inputs.isNull());
    QTextCursor inputsText = inputs;
    inputsText.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    // Inputs are numbered from d0 in column order. The comma in the expected start also shows that
    // a further variable follows on the same line.
    EXPECT_TRUE(inputsText.selectedText().startsWith(training->GetLabel(0) + QStringLiteral(" (d0), ")))
        << inputsText.selectedText().toStdString();
}

// Opens one sample for each problem category from 0 to 4 and looks for a row that belongs in its
// report. The runs stay open side by side, so the later ones are filled while others exist.
TEST_F(DocumentTest, ReportOfEveryCategoryIsFilled)
{
    Start();
    const struct {
        const char* Sample;
        long Category;
        const char* Row;
    } cases[] = {
        {"Diabetes.gep", 0, "Training Data:"},
        {"BreastCancer.gep", 1, "Rounding Threshold:"},
        {"Sunspots.gep", 2, "Time Series:"},
        {"Multiplexer6.gep", 3, "Rounding Threshold:"},
        {"BreastCancerLogistic.gep", 4, "Rounding Threshold:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Sample);
        shell::BaseChild* window = Open(QLatin1String(c.Sample));
        ASSERT_NE(window, nullptr);
        document::Base* base = BaseOf(window);
        std::shared_ptr<IRun> run = base->Run();
        EXPECT_EQ(run->ProblemCategory(), c.Category);
        ChangeView(run, QStringLiteral("RunReport"));
        const QString html = Report(base)->PageHtml();
        EXPECT_TRUE(html.contains(QLatin1String(c.Row)));
        EXPECT_TRUE(html.contains(QStringLiteral("<tr><td width='80%'>"))) << "the selected functions are listed";
        EXPECT_TRUE(html.contains(QStringLiteral("id='Variables'"))) << "the variables are listed";
        // The results section must be there exactly when the run has models, so one line covers
        // samples with and without them.
        EXPECT_EQ(html.contains(QStringLiteral("id='TrainingResults'")), run->Models()->Count() > 0);
        EXPECT_TRUE(Leftovers(html).isEmpty()) << Leftovers(html).join(QLatin1Char(' ')).toStdString();
        // The HTML was checked as a string so far; this shows that the browser holds it as
        // readable text as well.
        EXPECT_FALSE(Report(base)->Browser()->toPlainText().isEmpty());
    }
}

// The record counts stand on lines of their own, beside their captions: the
// validation records under the validation file, not at the end of its path.
TEST_F(DocumentTest, ReportGivesEachRecordCountALineOfItsOwn)
{
    Start();
    const struct {
        const char* Sample;
        bool Validation; // a validation file and its records are shown
    } cases[] = {
        {"Diabetes.gep", true},      {"BreastCancer.gep", true},          {"Sunspots.gep", false},
        {"Multiplexer6.gep", false}, {"BreastCancerLogistic.gep", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Sample);
        shell::BaseChild* window = Open(QLatin1String(c.Sample));
        ASSERT_NE(window, nullptr);
        document::Base* base = BaseOf(window);
        std::shared_ptr<IRun> run = base->Run();
        ChangeView(run, QStringLiteral("RunReport"));
        QTextBrowser* browser = Report(base)->Browser();
        QApplication::processEvents();
        QTextDocument* page = browser->document();
        // The text of the cell right of the one holding the caption.
        const auto beside = [&](const QString& caption) -> std::optional<QString> {
            // Gives the text of the neighbouring cell, or nothing if the caption is not found,
            // stands outside a table or is in the last column. Nothing and an empty text are
            // different answers: the first means that the row is missing, the second that its cell
            // is blank.
            const QTextCursor found = page->find(caption);
            QTextTable* table = found.isNull() ? nullptr : found.currentTable();
            if (!table)
                return std::nullopt;
            const QTextTableCell cell = table->cellAt(found);
            if (cell.column() + 1 >= table->columns())
                return std::nullopt;
            const QTextTableCell next = table->cellAt(cell.row(), cell.column() + 1);
            QTextCursor text = next.firstCursorPosition();
            text.setPosition(next.lastCursorPosition().position(), QTextCursor::KeepAnchor);
            return text.selectedText().trimmed();
        };
        // Combines the table with the run, so a sample listed with validation but lacking the set
        // fails on the next line and not by a confusing mismatch later.
        const bool shown = c.Validation && run->HasTestingSet();
        EXPECT_EQ(shown, c.Validation) << "the sample has a validation set";
        const auto count = beside(QStringLiteral("Validation Records:"));
        ASSERT_EQ(count.has_value(), shown);
        if (!shown)
            continue;
        // The whole cell must equal the number, so a count with any other text beside it fails.
        EXPECT_EQ(*count, foundation::RunHelper::GetParam(QLatin1String(keys::kTestSamples), run.get(), 0).toString());
        // The left side may hold no value, and that never equals a string, so a missing caption
        // fails here without being dereferenced.
        EXPECT_EQ(beside(QStringLiteral("Training Records:")),
                  foundation::RunHelper::GetParam(QLatin1String(keys::kTrainSamples), run.get(), 0).toString());
        const auto file = beside(QStringLiteral("Validation Data:"));
        ASSERT_TRUE(file.has_value());
        // The caption words would turn up in this cell if the count were still attached to the end
        // of the file path.
        EXPECT_FALSE(file->contains(QStringLiteral("Records"))) << file->toStdString();
        EXPECT_FALSE(file->isEmpty());
    }
}

TEST_F(DocumentTest, ReportEscapesTheRunsTexts)
{
    Start();
    shell::BaseChild* window = Open(QStringLiteral("Diabetes.gep"));
    ASSERT_NE(window, nullptr);
    document::Base* base = BaseOf(window);
    std::shared_ptr<IRun> run = base->Run();
    // One text covers three dangers for the page: a tag, a CR LF line break and a bare ampersand.
    foundation::RunHelper::SetParam(keys::kComments, QStringLiteral("<script>x()</script>\r\nsecond & last"),
                                    run.get());
    // The page was filled when the run was opened, so it has to be built again to show the edited
    // comment.
    Report(base)->ShowRunPage();
    const QString html = Report(base)->PageHtml();
    // Markup characters are escaped, while the line break becomes a single <br> with no CR left
    // over. Escaping has to come first, or the inserted <br> would be escaped too.
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;script&gt;x()&lt;/script&gt;<br>second &amp; last")));
    EXPECT_FALSE(html.contains(QStringLiteral("<script>")));
}

} // namespace

namespace {

// The main window with the function-finding sample open, as a picture. Set
// MRVN_RUN_WINDOW_PNG to a file path to keep it (docs/run-window.png).
TEST_F(DocumentTest, MainWindowWithAnOpenRunCanBePictured)
{
    Start();
    Form()->resize(1200, 760);
    shell::BaseChild* window = Open(QStringLiteral("Diabetes.gep"));
    ASSERT_NE(window, nullptr);
    // Sized once more after the opening, so that the picture has the intended size whatever the
    // opening did to the window.
    Form()->resize(1200, 760);
    QApplication::processEvents();
    const QImage picture = Form()->grab().toImage();
    ASSERT_FALSE(picture.isNull());
    // The picture is measured in device pixels: at a ratio of 2 a window of 1200 by 760 gives 2400
    // by 1520.
    EXPECT_EQ(picture.size(), Form()->size() * Form()->devicePixelRatio());
    EXPECT_EQ(VisibleFeature(BaseOf(window)), QStringLiteral("RunReport"));
    EXPECT_TRUE(window->isVisible());
    // With the variable unset or empty no file is written, and the checks above are made all the
    // same.
    const QString target = qEnvironmentVariable("MRVN_RUN_WINDOW_PNG");
    if (!target.isEmpty()) {
        EXPECT_TRUE(picture.save(target));
    }
}

} // namespace

namespace {

// Calls the document's panel event entry directly, in place of the panels, and checks what the
// shell makes of it: locking, the run node's icon and the relayed question.
TEST_F(DocumentTest, PanelEventsLockTheShellAndChangeTheRunIcon)
{
    Start();
    shell::BaseChild* window = Open(QStringLiteral("Diabetes.gep"));
    ASSERT_NE(window, nullptr);
    document::Base* base = BaseOf(window);
    std::shared_ptr<IRun> run = base->Run();
    QTreeWidgetItem* runPanelNode = RunNode(run)->child(3);
    const auto image = [&] { return runPanelNode->data(0, document::RunTreeHelper::ImageRole).toString(); };
    QObject* runPanel = base->PanelWidget(document::Base::RunPanel);

    QVariantList started{ObjectToVariant<IRun>(run)};
    const int locks = m_spy.Count(hubevent::kLockAll);
    // Event 5 reports the start of a run: one lock, the running icon and a locked pane. Event 6
    // below is its counterpart and must release the lock again, even though the evolution brought
    // no model.
    base->PanelEvent(runPanel, 5, started);
    EXPECT_EQ(m_spy.Count(hubevent::kLockAll), locks + 1);
    EXPECT_EQ(image(), QStringLiteral("RUNNING"));
    EXPECT_TRUE(Pane()->IsLocked());

    const int unlocks = m_spy.Count(hubevent::kUnlock);
    QVariantList ended{ObjectToVariant<IRun>(run)};
    base->PanelEvent(runPanel, 6, ended);
    EXPECT_EQ(m_spy.Count(hubevent::kUnlock), unlocks + 1);
    EXPECT_EQ(image(), QStringLiteral("RESULTSOFF")) << "an evolution without a model";
    EXPECT_FALSE(Pane()->IsLocked());

    // A panel's yes/no question goes to the shell's message box.
    m_answers = {6};
    // The third element is the place for the answer. It goes in as 0 and comes back as the queued
    // 6, which is why the list is a variable and not a temporary.
    QVariantList question{QStringLiteral("Clear the history?"), 36, 0};
    base->PanelEvent(base->PanelWidget(document::Base::Settings), 9, question);
    EXPECT_EQ(question[2].toLongLong(), 6);
    EXPECT_TRUE(Prompted(QStringLiteral("Clear the history?")));

    // Clearing the history of a run without models still marks the icon.
    runPanelNode->setData(0, document::RunTreeHelper::ImageRole, QStringLiteral("RESULTSON"));
    // The icon was set to RESULTSON by hand just before. For a run without models it would
    // otherwise be off already, and the clearing would have no visible effect.
    base->ClearHistory(false);
    EXPECT_EQ(image(), QStringLiteral("RESULTSOFF"));
}

// Uses two open runs to show that the pane remembers a selected node for each and returns to it
// when the run's window becomes active.
TEST_F(DocumentTest, TreeClicksSwitchTheViewAndActivationSelectsTheRun)
{
    Start();
    shell::BaseChild* first = Open(QStringLiteral("Diabetes.gep"), QStringLiteral("First.gep"));
    shell::BaseChild* second = Open(QStringLiteral("Diabetes.gep"), QStringLiteral("Second.gep"));
    ASSERT_TRUE(first && second);
    std::shared_ptr<IRun> firstRun = RunOf(first);
    std::shared_ptr<IRun> secondRun = RunOf(second);

    QTreeWidgetItem* dataNode = RunNode(firstRun)->child(0);
    // Selecting a node from code is not a click, so the click handler is called as well. The
    // second run was opened last, yet the click must reach the document of the first.
    Pane()->Tree()->setCurrentItem(dataNode);
    Pane()->tvTree_NodeClick(dataNode);
    EXPECT_EQ(VisibleFeature(BaseOf(first)), QStringLiteral("Data"));
    EXPECT_EQ(VisibleFeature(BaseOf(second)), QStringLiteral("RunReport")) << "only the clicked run changes view";

    // The second window becomes active: its run node is selected again.
    Send(hubevent::kChildActivated, QStringLiteral("BM_CHILD_ACTIVATED"), QStringLiteral("HWND"),
         QVariant::fromValue(second->hWnd()));
    // Nothing was clicked for the second run, so the node remembered for it is still its main
    // node.
    EXPECT_EQ(document::RunTreeHelper::Key(Pane()->Tree()->currentItem()),
              secondRun->HashCode() + QStringLiteral(":RUNMAIN"));
    // The first one back: the node last clicked for it.
    Send(hubevent::kChildActivated, QStringLiteral("BM_CHILD_ACTIVATED"), QStringLiteral("HWND"),
         QVariant::fromValue(first->hWnd()));
    EXPECT_EQ(Pane()->Tree()->currentItem(), dataNode);
    // The parent of the data node is the first run's main node; bold type marks the run that is
    // active.
    EXPECT_TRUE(dataNode->parent()->font(0).bold());

    // Closing the second run leaves the first one's last node selected.
    Send(cmd::kClose, QStringLiteral("MainBar_CloseChild"), QStringLiteral("HWND"), secondRun->HashCode());
    // The lookup needs the hash of a closed run, which is still readable because the case holds
    // the run.
    EXPECT_EQ(RunNode(secondRun), nullptr);
    EXPECT_EQ(Pane()->Tree()->currentItem(), dataNode);
}

// Close All asks about changed runs beforehand through the dirty query. The close event sent
// afterwards must therefore neither ask nor save.
TEST_F(DocumentTest, CloseAllClosesChangedRunsWithoutAskingAgain)
{
    Start();
    shell::BaseChild* window = Open(QStringLiteral("Diabetes.gep"));
    ASSERT_NE(window, nullptr);
    std::shared_ptr<IRun> run = RunOf(window);
    const QByteArray before = FileDigest(run->OriginalPath());
    run->SetChanged(true);
    m_prompts.clear();
    auto dirty = Send(hubevent::kDocumentIsDirty, QStringLiteral("Document_Is_Dirty"), QString(), run->HashCode());
    // A changed run answers 1; the same query gives 0 for an unchanged one in the case on the
    // pane's events.
    EXPECT_EQ(dirty->RetValue().toLongLong(), 1);
    // The event name makes the difference: the same command sent as MainBar_CloseChild asks first.
    auto closed = Send(cmd::kClose, QStringLiteral("CloseRunFromCloseAll"), QStringLiteral("HWND"), run->HashCode());
    EXPECT_EQ(closed->RetValue().toString(), QStringLiteral("DOCUMENT_CLOSED"));
    EXPECT_TRUE(m_prompts.empty());
    // The changes are dropped, so the user's file must be the same as before the close, byte for
    // byte as far as the digest tells.
    EXPECT_EQ(FileDigest(run->OriginalPath()), before);
}

} // namespace

namespace {

TEST_F(DocumentTest, SaveAndSaveAsCommandsWriteTheUsersFiles)
{
    Start();
    shell::BaseChild* window = Open(QStringLiteral("Diabetes.gep"));
    ASSERT_NE(window, nullptr);
    std::shared_ptr<IRun> run = RunOf(window);
    const QString original = run->OriginalPath();

    foundation::RunHelper::SetParam(keys::kComments, QStringLiteral("saved once"), run.get());
    run->SetChanged(true);
    // Goes through the shell's own command, not the event alone, so the way from the menu to the
    // active document is covered too.
    Execute(cmd::kSave);
    EXPECT_FALSE(run->Changed());
    EXPECT_EQ(foundation::RunHelper::GetParam(keys::kComments, core::RunFiles::OpenRunFile(original).get()).toString(),
              QStringLiteral("saved once"));

    const QString target = m_dir.filePath(QStringLiteral("Copy of Diabetes.gep"));
    m_dialogs->Saves.push_back(target);
    run->SetChanged(true);
    Execute(cmd::kSaveAs);
    EXPECT_TRUE(QFile::exists(target));
    EXPECT_EQ(run->OriginalPath(), target);
    EXPECT_FALSE(run->Changed());
    EXPECT_EQ(RunNode(run)->text(0), run->Name());
    EXPECT_EQ(window->Caption(), run->Name());
    IMRUList* mru = m_module->Context().MruList;
    ASSERT_NE(mru, nullptr);
    QString name, path;
    QVariant extra;
    // Puts the list back to its start, so that the next item read is the newest entry.
    mru->Reset();
    ASSERT_TRUE(mru->NextItem(name, path, extra));
    EXPECT_EQ(path, target) << "the new file heads the recent files";
}

TEST_F(DocumentTest, StatusBarFollowsSaveAsAndIsClearedWhenTheLastRunCloses)
{
    Start();
    shell::BaseChild* window = Open(QStringLiteral("Diabetes.gep"));
    ASSERT_NE(window, nullptr);
    controls::StatusBar* status = Form()->MainBar()->GetStatusBar();
    // The space after the name belongs to the check: it makes sure the name ends there, so "Run:
    // Diabetes2" would not pass.
    EXPECT_TRUE(status->PaneText(0).contains(QStringLiteral("Run: Diabetes ")));
    m_dialogs->Saves.push_back(m_dir.filePath(QStringLiteral("Renamed.gep")));
    Execute(cmd::kSaveAs);
    EXPECT_TRUE(status->PaneText(0).contains(QStringLiteral("Run: Renamed "))) << status->PaneText(0).toStdString();
    // Save As has just cleared the changed flag, so closing everything needs no queued answer.
    Execute(cmd::kCloseAll);
    ASSERT_TRUE(RunWindows().empty());
    EXPECT_EQ(status->PaneText(0), QStringLiteral("Ready"));
    EXPECT_EQ(status->PaneText(1), QString());
}

TEST_F(DocumentTest, HelpOpensTheShippedPageOfTheActiveViewAndEveryViewHasOne)
{
    Start();
    QStringList opened;
    // Replaces the opening of help pages with a recorder that reports success. It refers to a
    // local list, so it must be taken out again before that list goes.
    foundation::HelpAddress::SetOpener([&](const QUrl& url) {
        opened << url.toLocalFile();
        return true;
    });
    // Before any run: the start page.
    Execute(cmd::kHelpTopics);
    shell::BaseChild* window = Open(QStringLiteral("Diabetes.gep"));
    ASSERT_NE(window, nullptr);
    Execute(cmd::kHelpTopics);
    foundation::HelpAddress::ResetOpener();
    const QString help = QStringLiteral(MRVN_BIN_DIR "/help/");
    EXPECT_EQ(opened, (QStringList{help + QStringLiteral("index.html"), help + QStringLiteral("RunReport.html")}));

    // Every panel's help key names a page of its own.
    document::Base* base = BaseOf(window);
    // The part before the first "?" is the fixed address of the help; the query naming the page is
    // put on anew for each panel.
    const QString start = Pane()->HelpLink().section(QLatin1Char('?'), 0, 0);
    for (int i = 0; i < document::Base::PanelCount; ++i) {
        auto* panel = dynamic_cast<IPanel*>(base->PanelWidget(i));
        ASSERT_NE(panel, nullptr) << i;
        // A panel's feature name is also the name of its help page. A panel that gets a new name
        // therefore needs its page renamed with it.
        const QString page = help + panel->FeatureName() + QStringLiteral(".html");
        EXPECT_TRUE(QFileInfo(page).isFile()) << page.toStdString();
        EXPECT_EQ(
            foundation::HelpAddress::Build(start + QLatin1Char('?'), QStringLiteral("location=") + panel->FeatureName())
                .toLocalFile(),
            page);
    }
}

TEST_F(DocumentTest, ExitClosesEveryRunAndRemembersTheSession)
{
    Start();
    shell::BaseChild* first = Open(QStringLiteral("Diabetes.gep"), QStringLiteral("One.gep"));
    shell::BaseChild* second = Open(QStringLiteral("Diabetes.gep"), QStringLiteral("Two.gep"));
    ASSERT_TRUE(first && second);
    // Read before closing: the windows through which the runs are reached are gone afterwards.
    const QString paths = RunOf(first)->OriginalPath() + QStringLiteral("\t") + RunOf(second)->OriginalPath();
    const QStringList working = {RunOf(first)->Path(), RunOf(second)->Path()};
    EXPECT_TRUE(Form()->CloseAllChildren());
    QApplication::processEvents();
    EXPECT_TRUE(RunWindows().empty());
    EXPECT_EQ(Pane()->OpenRuns()->Count(), 0);
    EXPECT_EQ(foundation::RegistryLib::GetSettingValue(QStringLiteral("Sessions"), QStringLiteral("Last")), paths);
    // The root of the tree stays and only the runs below it are removed.
    EXPECT_EQ(Pane()->Tree()->topLevelItem(0)->childCount(), 0);
    for (const QString& copy : working)
        EXPECT_FALSE(QFile::exists(copy)) << copy.toStdString();
    // After every run was closed the help link carries no query; before the
    // first open it pointed to the main page.
    EXPECT_TRUE(Pane()->HelpLink().endsWith(QStringLiteral("?")));
}

} // namespace

namespace {

TEST_F(DocumentTest, ReportIsCopiedAndPrinted)
{
    Start();
    shell::BaseChild* window = Open(QStringLiteral("Diabetes.gep"));
    ASSERT_NE(window, nullptr);
    std::shared_ptr<IRun> run = RunOf(window);
    // Emptied first, so that text left by an earlier copy cannot satisfy the checks.
    QGuiApplication::clipboard()->clear();
    auto copied = Send(cmd::kCopy, QStringLiteral("Copy"));
    EXPECT_TRUE(copied->Handled());
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(run->Name()));
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(QStringLiteral("Function Set")));
    // Every line ends with CR LF, as the other copies of the program do.
    const QString copiedText = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(copiedText.contains(QStringLiteral("\r\n")));
    // Equal counts mean that no line feed stands without its carriage return. The check before it
    // makes sure there are line ends to count.
    EXPECT_EQ(copiedText.count(QLatin1Char('\n')), copiedText.count(QStringLiteral("\r\n")));
    EXPECT_FALSE(copiedText.contains(QChar::ParagraphSeparator));

    QPrinter printer;
    // Printing to a PDF file needs no printer on the machine. The event carries only a pointer, so
    // the printer has to live until Send() returns.
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = m_dir.filePath(QStringLiteral("report.pdf"));
    printer.setOutputFileName(pdf);
    auto printed =
        Send(cmd::kPrint, QStringLiteral("PrintActiveChild"), QString(), QVariant::fromValue<QPrinter*>(&printer));
    EXPECT_TRUE(printed->Handled());
    EXPECT_GT(QFileInfo(pdf).size(), 0);
}

// Select All in the report, then Edit > Copy: the clipboard holds the plain
// text the browser's own Ctrl+C gives (CR LF line ends), every table cell on
// a line of its own and none of the document's frame marks.
TEST_F(DocumentTest, ASelectionOfTheReportIsCopiedAsPlainText)
{
    Start();
    shell::BaseChild* window = Open(QStringLiteral("Diabetes.gep"));
    ASSERT_NE(window, nullptr);
    auto* report = qobject_cast<document::WebBrowserEx*>(BaseOf(window)->PanelWidget(document::Base::Report));
    ASSERT_NE(report, nullptr);
    // A selection made while the page is still being filled would cover only part of it.
    ASSERT_TRUE(WaitFor([report] { return report->PageComplete(); }));
    QTextBrowser* browser = report->Browser();
    browser->selectAll();
    // The browser's own copy serves as the reference. It ends its lines with a bare LF, so these
    // are widened to CR LF before the comparison.
    browser->copy();
    QString own = QGuiApplication::clipboard()->text();
    ASSERT_FALSE(own.isEmpty());
    own.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));

    QGuiApplication::clipboard()->clear();
    Execute(cmd::kCopy);
    const QString copied = QGuiApplication::clipboard()->text();
    // Walks whole code points, not UTF-16 units. It refuses U+FDD0 to U+FDEF, from which Qt takes
    // its frame marks, and the last two code points of each plane: U+1FFFF masked with 0xFFFE
    // gives 0xFFFE.
    for (const char32_t c : copied.toUcs4())
        ASSERT_FALSE((c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE)
            << "noncharacter U+" << std::hex << static_cast<unsigned>(c);
    EXPECT_EQ(copied.toStdString(), own.toStdString());
    // Each row of the report's tables whose cells hold one line each: the
    // cells on lines of their own, in order.
    const QStringList lines = copied.split(QStringLiteral("\r\n"));
    int rowsSeen = 0;
    for (QTextFrame* frame : browser->document()->rootFrame()->childFrames()) {
        auto* table = qobject_cast<QTextTable*>(frame);
        if (!table)
            continue;
        for (int r = 0; r < table->rows(); ++r) {
            QStringList cells;
            for (int c = 0; c < table->columns(); ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                QTextCursor text = cell.firstCursorPosition();
                text.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
                cells << text.selection().toPlainText();
            }
            // Rows with fewer than two cells, or with a blank or multi-line cell, are left out,
            // because their cells do not map to one line each.
            if (cells.size() < 2 || std::any_of(cells.begin(), cells.end(), [](const QString& cell) {
                    return cell.trimmed().isEmpty() || cell.contains(QLatin1Char('\n'));
                }))
                continue;
            bool found = false;
            for (qsizetype at = lines.indexOf(cells.front()); at >= 0 && !found;
                 at = lines.indexOf(cells.front(), at + 1))
                found = lines.mid(at, cells.size()) == cells;
            EXPECT_TRUE(found) << "not a line each: " << cells.join(QLatin1Char('|')).toStdString();
            ++rowsSeen;
        }
    }
    // Guards against an empty pass: if each row had been skipped, the loop would have checked
    // nothing.
    EXPECT_GT(rowsSeen, 0) << "the report shows no table";
}

TEST_F(DocumentTest, EditingTheIdentificationMarksTheRunChanged)
{
    Start();
    shell::BaseChild* window = Open(QStringLiteral("Diabetes.gep"));
    ASSERT_NE(window, nullptr);
    std::shared_ptr<IRun> run = RunOf(window);
    ASSERT_FALSE(run->Changed());
    // The command opens a modal dialog and does not return until it closes. The zero timer, set
    // beforehand, fires inside the dialog's event loop, fills in the name and presses OK. Without
    // it the case would hang at Send().
    QTimer::singleShot(0, [] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QLineEdit*>(QStringLiteral("txtName"))->setText(QStringLiteral("A. Tester <lab>"));
        dialog->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    });
    Send(cmd::kRunIdentification, QStringLiteral("RunIdentification"));
    // The name is stored as typed, angle brackets included; escaping is left to the report.
    EXPECT_EQ(run->Author(), QStringLiteral("A. Tester <lab>"));
    EXPECT_TRUE(run->Changed());
}

} // namespace

namespace {

// Feeds the shell files that are no runs, damaged runs and things that are no files. For each it
// wants one prompt in two lines that names the cause, and no window left behind.
TEST_F(DocumentTest, FilesThatAreNoCurrentRunsAreRefusedWithoutAWindowAndSayWhy)
{
    Start();
    const auto writeFile = [&](const QString& name, const QByteArray& bytes) {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    };
    // A run file is an SQLite database, so a single statement on a copy of the sample is enough to
    // make it too new or to take a table away.
    const auto changed = [&](const QString& name, const char* sql) {
        const QString path = Sample(QStringLiteral("Diabetes.gep"), name);
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
        sqlite3_close(db);
        return path;
    };
    // The sample as a copy that ended early: its first `keep` bytes, or all
    // but its last `cut` ones.
    const auto shortened = [&](const QString& name, qint64 keep, qint64 cut) {
        const QString path = Sample(QStringLiteral("Diabetes.gep"), name);
        QFile file(path);
        // A positive keep decides alone and cut is then ignored. Passing 0 and 1 drops the last
        // byte; passing 139264 and 0 keeps the first 139264 bytes.
        EXPECT_TRUE(file.resize(keep > 0 ? keep : file.size() - cut));
        return path;
    };
    // The sample with its first page (the list of its tables) made no page
    // SQLite knows.
    const auto malformed = [&](const QString& name) {
        const QString path = Sample(QStringLiteral("Diabetes.gep"), name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        // The database header takes the first 100 bytes of an SQLite file, and the byte after it
        // gives the type of the first page. The header stays intact, so the file still looks like
        // a database until that page is read.
        EXPECT_TRUE(file.seek(100));
        EXPECT_EQ(file.write("\x07", 1), 1);
        return path;
    };
    const auto folder = [&](const QString& name) {
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(QDir().mkpath(path));
        return path;
    };
    const auto fifo = [&](const QString& name) {
        const QString path = m_dir.filePath(name);
        EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        return path;
    };
    const auto link = [&](const QString& name, const char* target) {
        const QString path = m_dir.filePath(name);
        // The target comes first and the new link second, and the target is not checked when the
        // link is made.
        EXPECT_EQ(::symlink(target, QFile::encodeName(path).constData()), 0);
        return path;
    };
    // Cause is a part of the prompt's second line, so a row may give only the words that matter.
    // The files are all made before the first one is opened and lie together in the case's own
    // folder.
    const struct {
        QString Path;
        const char* Cause;
    } cases[] = {
        {writeFile(QStringLiteral("Bogus.gep"), "not a run file"), "The file is not a Morvane run file."},
        {writeFile(QStringLiteral("Iris.csv"), "a,b,class\n1,2,x\n"), "To make a run of it, use File > New Run."},
        {changed(QStringLiteral("Newer.gep"), "UPDATE TemplateInfo SET version = '5.1'"),
         "This file was created with a newer version of Morvane and therefore cannot be opened."},
        // Version 4.x files are upgraded as they open; the XML files of version 2 are not.
        {writeFile(QStringLiteral("Older.gep"), "<?xml version=\"1.0\"?>\n<Kestrin><ZEB><VERSION>2.0</VERSION>"),
         "older version of Morvane"},
        {changed(QStringLiteral("Damaged.gep"), "DROP TABLE Models"), "The run file is damaged: no such table: Models"},
        // What the checks found is told in their words.
        {shortened(QStringLiteral("CutByOneByte.gep"), 0, 1), "The run file is damaged: it is cut short."},
        {shortened(QStringLiteral("Cut139264.gep"), 139264, 0), "The run file is damaged: it is cut short."},
        {malformed(QStringLiteral("Malformed.gep")), "The run file is damaged: database disk image is malformed"},
    };
    for (const auto& c : cases) {
        m_prompts.clear();
        OpenWithCommand(c.Path);
        EXPECT_TRUE(RunWindows().empty()) << c.Cause;
        // Exactly one prompt: a refusal told both by the opening and by the command that asked
        // would count two.
        ASSERT_EQ(m_prompts.size(), 1u) << c.Cause;
        const QStringList lines = m_prompts[0].Text.split(QLatin1Char('\n'));
        // Stops here if the text is not a heading and a cause, since the lines are then read by
        // index.
        ASSERT_EQ(lines.size(), 2) << m_prompts[0].Text.toStdString();
        EXPECT_EQ(lines[0], QStringLiteral("Invalid gep file."));
        EXPECT_TRUE(lines[1].contains(QLatin1String(c.Cause))) << lines[1].toStdString();
        EXPECT_FALSE(lines[1].contains(QLatin1String("SELECT"))) << "the statement is for the log";
    }
    // The run tree's own opening (the shell's File > Open asks first whether
    // the file exists): what is no file is named for what it is, and never
    // read; a named pipe would hold the opening until something wrote to it.
    const struct {
        QString Path;
        const char* Cause;
    } entries[] = {
        {folder(QStringLiteral("Folder.gep")), "This is a folder, not a run file."},
        {fifo(QStringLiteral("Pipe.gep")), "This is a named pipe (FIFO), not a run file."},
        {link(QStringLiteral("Zero.gep"), "/dev/zero"), "This is a link to /dev/zero, which is a device, not a run file."},
        {m_dir.filePath(QStringLiteral("Missing.gep")), "The file could not be found."},
    };
    for (const auto& c : entries) {
        m_prompts.clear();
        // The refusal is told, then raised to the command that asked.
        try {
            // Both outcomes are accepted, a returned 0 or the raised error. What counts is the
            // prompt, whose whole text is compared below.
            EXPECT_EQ(Pane()->LoadRun(c.Path, QStringLiteral("Opening")), 0) << c.Cause;
        } catch (const MrvnError&) {
        }
        EXPECT_TRUE(RunWindows().empty()) << c.Cause;
        ASSERT_EQ(m_prompts.size(), 1u) << c.Cause;
        EXPECT_EQ(m_prompts[0].Text, QStringLiteral("Invalid gep file.\n") + QLatin1String(c.Cause));
    }
    // A refusal leaves the pane ready for the next file.
    EXPECT_NE(Open(QStringLiteral("Diabetes.gep")), nullptr);
}

} // namespace
