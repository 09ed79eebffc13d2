// The two home pages without the shell: filling their templates, the hub
// requests of their links and methods, the busy and locked flags, and the
// real widgets showing the filled pages.
#include "interfaces/HubEvents.h"
#include "interfaces/IEventArgs.h"
#include "interfaces/IEventSink.h"
#include "interfaces/IMRUList.h"
#include "library/document/pages/HomePage.h"
#include "library/document/pages/HomeRequests.h"
#include "library/document/pages/HomeTemplates.h"
#include "library/document/pages/ctlHome.h"
#include "library/foundation/LibraryServices.h"
#include "library/foundation/Utility.h"
#include "shell/Hub.h"
#include "support/FixedPathConfiguration.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QTemporaryDir>
#include <QQuickItem>
#include <QQuickWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>

using document::HomeRequests;
using document::HomeTemplates;
namespace HomeEvent = document::HomeEvent;

namespace {

using LinkKind = HomeTemplates::LinkKind;

// Recent list held in memory, whose Entries the tests also read and change directly. The order is
// newest first: adding Iris and then Evil puts Evil at index 0 and Iris at index 1, and the checks
// by index further down count on that.
class FakeMru final : public IMRUList {
public:
    struct Entry {
        QString Name;
        QString Path;
        QVariant Extra;
    };
    std::vector<Entry> Entries;

    // The capacity is a fixed answer. SetCapacity drops its argument and Add does not trim, so a
    // ninth entry would stay in the list.
    long Capacity() const override { return 8; }
    void SetCapacity(long) override {}
    // Adds at the front without looking for the path, so a path added twice stands in the list
    // twice. Remove erases by path and would then take out both.
    void Add(const QString& name, const QString& path, const QVariant& extra) override
    {
        Entries.insert(Entries.begin(), {name, path, extra});
    }
    // The cursor is not moved when entries go. With the cursor at 1, removing entry 0 makes the
    // next NextItem return the old entry 2, so a walk has to start again with Reset after a
    // removal.
    void Remove(const QString& path) override
    {
        std::erase_if(Entries, [&](const Entry& e) { return e.Path == path; });
    }
    void Reset() override { m_cursor = 0; }
    // At the end it returns false, leaves the three out parameters untouched and goes on doing so
    // until Reset. A second walk without Reset therefore finds nothing.
    bool NextItem(QString& name, QString& path, QVariant& extra) override
    {
        if (m_cursor >= Entries.size())
            return false;
        name = Entries[m_cursor].Name;
        path = Entries[m_cursor].Path;
        extra = Entries[m_cursor].Extra;
        ++m_cursor;
        return true;
    }
    QString Html() const override { return QString(); }

private:
    // An index, not an iterator: Add and Remove would invalidate an iterator, while the index is
    // compared with the current size on each call.
    std::size_t m_cursor = 0;
};

// Records every event it sees; can act inside a delivery or fail it.
class Recorder final : public IEventSink {
public:
    // Holds copies of what the event carried, so that a test can check them after the sender's
    // args object is gone.
    struct Seen {
        long Id;
        QString Name;
        QString ValueType;
        QVariant Value;
    };
    std::vector<Seen> Events;
    // Left empty, nothing extra happens in a delivery. A test sets it to look at the page in the
    // middle of a request, to start a second one, or to throw.
    std::function<void(IEventArgs&)> During;

    void SetHub(IHub*) override {}
    void Handle(QObject*, IEventArgs& args) override
    {
        // Recorded before During runs, so an event whose delivery throws is still in Events, and
        // an event sent from within the hook is listed after the one that caused it.
        Events.push_back({args.EventId(), args.EventName(), args.ValueType(), args.Value()});
        if (During)
            During(args);
    }
    QString key() const override { return m_key; }
    void SetKey(const QString& value) override { m_key = value; }
    // Counts by id, so a check on one request still holds when other events, such as a lock or
    // unlock, were recorded around it.
    int Count(long id) const
    {
        return static_cast<int>(
            std::count_if(Events.begin(), Events.end(), [id](const Seen& s) { return s.Id == id; }));
    }

private:
    QString m_key;
};

// The map is moved into the returned function, which thus owns its settings and can be called
// after the argument is gone. A key that is not there gives an empty string, the same answer as a
// key with an empty value.
HomeTemplates::SettingLookup Lookup(std::map<QString, QString> values)
{
    return [values = std::move(values)](const QString& key) {
        const auto it = values.find(key);
        return it == values.end() ? QString() : it->second;
    };
}

// ---------------------------------------------------------------- templates

TEST(HomeTemplatesTest, StartupPagePlaceholdersAreAllReplacedEverywhere)
{
    // The bars cut the filled page into six parts, so that each placeholder is checked by itself.
    // The recent runs and the path stand in it twice, because a replacement that stopped at the
    // first occurrence would pass with one.
    const QString page = QStringLiteral("<MRUS/>|<MRVNLOGO/>|<KESTRINLOGO/>|<PATH/>x.png|<PATH/>|"
                                        "<SAMPLES.FF/><SAMPLES.CL/><SAMPLES.TS/><SAMPLES.LS/><SAMPLES.LR/><MRUS/>");
    // Titles alone, with no Count keys: each category then comes out as a heading without samples,
    // which is enough to check the order.
    const auto settings = Lookup({{"Home.SampleRun.FF.Title", "Function Finding"},
                                  {"Home.SampleRun.CL.Title", "Classification"},
                                  {"Home.SampleRun.TS.Title", "Time Series"},
                                  {"Home.SampleRun.LS.Title", "Logic"},
                                  {"Home.SampleRun.LR.Title", "Logistic"}});
    // The home folder is given with a space and without a final slash. The space has to become %20
    // in the address, and the slash has to be added, since the page writes x.png straight after
    // the path placeholder.
    const QString filled = HomeTemplates::FillStartupPage(page, {{"a.gep", "/runs/a.gep", 0}}, "/opt/my app/home",
                                                          "/opt/my app/samples", settings);
    const QStringList parts = filled.split(QLatin1Char('|'));
    // An ASSERT, because the parts are read by index below and a shorter list would be read out of
    // range.
    ASSERT_EQ(parts.size(), 6);
    EXPECT_TRUE(parts[0].startsWith(QLatin1String("<strong>Recent runs</strong><br>")));
    EXPECT_EQ(parts[1], QLatin1String("file:///opt/my%20app/home/morvane.gif"));
    EXPECT_EQ(parts[2], QLatin1String("file:///opt/my%20app/home/kestrin.gif"));
    EXPECT_EQ(parts[3], QLatin1String("file:///opt/my%20app/home/x.png"));
    EXPECT_EQ(parts[4], QLatin1String("file:///opt/my%20app/home/"));
    // The categories in the template's order, each with its own heading.
    const QStringList titles = {"Function Finding", "Classification", "Time Series", "Logic", "Logistic"};
    // Each search starts where the last heading was found, so a heading that stands too early is
    // not found. For the first title at is 0, and a failed search gives -1, which is not greater
    // than at - 1 = -1, so the check fails.
    qsizetype at = 0;
    for (const QString& title : titles) {
        const qsizetype next = parts[5].indexOf(QStringLiteral("<h3>") + title + QStringLiteral("</h3>"), at);
        EXPECT_GT(next, at - 1) << title.toStdString();
        at = next;
    }
    EXPECT_FALSE(filled.contains(QLatin1String("<SAMPLES.")));
    // One heading for each of the two recent-run placeholders, and none from elsewhere.
    EXPECT_EQ(filled.count(QLatin1String("Recent runs")), 2);
}

TEST(HomeTemplatesTest, EmptyRecentListLeavesNoHeading)
{
    EXPECT_EQ(HomeTemplates::RecentRunsHtml({}), QString());
    // The brackets mark the spot: exactly [] means the placeholder is gone and neither a heading
    // nor a line break was left in its place.
    const QString filled = HomeTemplates::FillStartupPage(QStringLiteral("[<MRUS/>]"), {}, "/h", "/s", Lookup({}));
    EXPECT_EQ(filled, QLatin1String("[]"));
}

TEST(HomeTemplatesTest, SampleBlocksTolerateMissingKeys)
{
    // Category 0 reads the keys under Home.SampleRun.FF, with samples numbered from 1 up to Count.
    // With Count 3 and just sample 2 configured, numbers 1 and 3 are skipped without ending the
    // walk, and sample 2 shows its file name because it has no name. A Count of "two" gives no
    // samples although a file for number 1 is set.
    const struct {
        const char* Case;
        std::map<QString, QString> Settings;
        const char* Expected;
    } cases[] = {
        {"count 0: heading only",
         {{"Home.SampleRun.FF.Title", "Function Finding"}, {"Home.SampleRun.FF.Count", "0"}},
         "<h3>Function Finding</h3><h4></h4>"},
        {"nothing configured", {}, "<h3></h3><h4></h4>"},
        {"count not a number",
         {{"Home.SampleRun.FF.Count", "two"}, {"Home.SampleRun.FF.1.File", "a.gep"}},
         "<h3></h3><h4></h4>"},
        {"two samples in order",
         {{"Home.SampleRun.FF.Title", "FF"},
          {"Home.SampleRun.FF.Count", "2"},
          {"Home.SampleRun.FF.1.File", "a.gep"},
          {"Home.SampleRun.FF.1.Name", "First"},
          {"Home.SampleRun.FF.2.File", "b.gep"},
          {"Home.SampleRun.FF.2.Name", "Second"}},
         "<h3>FF</h3><h4><a href='#MRU#/s/a.gep'>First</a><br><a href='#MRU#/s/b.gep'>Second</a><br></h4>"},
        {"a count beyond the samples configured",
         {{"Home.SampleRun.FF.Count", "3"}, {"Home.SampleRun.FF.2.File", "b.gep"}},
         "<h3></h3><h4><a href='#MRU#/s/b.gep'>b.gep</a><br></h4>"},
        {"names and titles escaped",
         {{"Home.SampleRun.FF.Title", "<i>A&B</i>"},
          {"Home.SampleRun.FF.Count", "1"},
          {"Home.SampleRun.FF.1.File", "x'y.gep"},
          {"Home.SampleRun.FF.1.Name", "<script>"}},
         "<h3>&lt;i&gt;A&amp;B&lt;/i&gt;</h3><h4><a href='#MRU#/s/x%27y.gep'>&lt;script&gt;</a><br></h4>"},
    };
    // The addresses stand in single quotes, so the apostrophe of x'y.gep has to come out as %27,
    // or it would end the attribute. Names and titles are escaped as HTML text instead.
    for (const auto& c : cases)
        EXPECT_EQ(HomeTemplates::SampleBlockHtml(0, "/s", Lookup(c.Settings)), QLatin1String(c.Expected)) << c.Case;
}

TEST(HomeTemplatesTest, RecentRunsAreEscapedAndTheirLinksGiveBackTheExactPath)
{
    // The first path holds characters with a meaning of their own in an address: space,
    // apostrophe, # and %. The second has a literal %20 in its file name; as links are decoded
    // once, its percent sign must itself be encoded (%2520), or the path would come back with a
    // space.
    const std::vector<HomeTemplates::RecentRun> runs = {
        {"<b>bold</b> & 'quoted'", "/home/u/My Runs/it's #1 100%.gep", 0},
        {"plain", "/tmp/a%20b.gep", 1},
    };
    const QString html = HomeTemplates::RecentRunsHtml(runs);
    // The list's own heading is set in strong, so a b tag here would be the one from the run's
    // name, taken as markup.
    EXPECT_FALSE(html.contains(QLatin1String("<b>")));
    EXPECT_TRUE(html.contains(QLatin1String("&lt;b&gt;bold&lt;/b&gt; &amp; &#39;quoted&#39;")));

    // Shown in a browser, each link leads back to exactly the path listed.
    QTextDocument document;
    document.setHtml(html);
    QStringList targets;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isAnchor())
                targets << it.fragment().charFormat().anchorHref();
    // One link can be split into several text fragments that all carry the same address. Without
    // this the count of two could be exceeded though two runs are listed. The order stays that of
    // the list, which the index below needs.
    targets.removeDuplicates();
    ASSERT_EQ(targets.size(), 2);
    for (int i = 0; i < 2; ++i) {
        // The home folder given here plays no part: a recent run is recognised by its marker, and
        // its path is taken from the link.
        const HomeTemplates::Link link = HomeTemplates::ClassifyLink(QUrl(targets[i]), "/nowhere");
        EXPECT_EQ(link.Kind, LinkKind::Mru);
        EXPECT_EQ(link.Path, runs[static_cast<std::size_t>(i)].Path);
    }
}

TEST(HomeTemplatesTest, LinksLeadOnlyToMarkersShippedPagesAndWebAddresses)
{
    QTemporaryDir dir;
    // The home folder is one level below the temporary folder, and secret.htm really exists beside
    // it. The link ../secret.htm is thus refused for leading out of the home folder, not because
    // there is no such file.
    const QString home = dir.path() + QStringLiteral("/home");
    QDir().mkpath(home);
    for (const char* name : {"/home/WhatsNew.htm", "/secret.htm"}) {
        QFile file(dir.path() + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // With two markers in one address the first decides: about:blank#Open##MRU#/runs/x.gep is an
    // Open link and its path is dropped. The recent-run marker without a path is refused, and so
    // is a page name with no file in the home folder.
    const struct {
        const char* Address;
        LinkKind Kind;
        const char* Path;
    } cases[] = {
        {"#New#", LinkKind::New, ""},
        {"#Open#", LinkKind::Open, ""},
        {"#Start#", LinkKind::Start, ""},
        {"#WhatsNew#", LinkKind::WhatsNew, ""},
        {"#MRU#/runs/a%20b.gep", LinkKind::Mru, "/runs/a b.gep"},
        {"about:blank#Open##MRU#/runs/x.gep", LinkKind::Open, ""},
        {"#MRU#", LinkKind::Refused, ""},
        {"http://www.example.org/a", LinkKind::Web, ""},
        {"HTTPS://www.example.org/a", LinkKind::Web, ""},
        {"WhatsNew.htm", LinkKind::LocalPage, "/home/WhatsNew.htm"},
        {"../secret.htm", LinkKind::Refused, ""},
        {"file:///etc/passwd", LinkKind::Refused, ""},
        {"javascript:alert(1)", LinkKind::Refused, ""},
        {"ftp://example.org/x", LinkKind::Refused, ""},
        {"missing.htm", LinkKind::Refused, ""},
    };
    for (const auto& c : cases) {
        const HomeTemplates::Link link = HomeTemplates::ClassifyLink(QUrl(QLatin1String(c.Address)), home);
        EXPECT_EQ(link.Kind, c.Kind) << c.Address;
        if (c.Kind == LinkKind::LocalPage) {
            // The path is compared in its canonical form because the temporary folder may itself
            // be reached through a symbolic link, and the two spellings would then differ.
            EXPECT_EQ(link.Path, QFileInfo(dir.path() + QLatin1String(c.Path)).canonicalFilePath()) << c.Address;
        } else if (*c.Path) {
            // An empty Path in the table means the path is not checked, so the Web and Refused
            // rows say nothing about what Link.Path holds.
            EXPECT_EQ(link.Path, QLatin1String(c.Path)) << c.Address;
        }
    }
}

TEST(HomeTemplatesTest, RecentRunMarkupDropsTheRunEndingAndEscapesTheRest)
{
    const QString item = QStringLiteral("[<!--NAME-->|<!--ALGORITHM-->|AlgoColor|<!--PATH-->]");
    const struct {
        const char* Case;
        HomeTemplates::RecentRun Run;
        const char* Expected;
    } cases[] = {
        {"ending dropped", {"Iris.gep", "/r/Iris.gep", 1}, "[Iris|Classification|#FF97604E|/r/Iris.gep]\n"},
        {"upper-case ending kept",
         {"Iris.GEP", "/r/Iris.GEP", 0},
         "[Iris.GEP|Function Finding|SteelBlue|/r/Iris.GEP]\n"},
        {"no category", {"x", "/x", 10000}, "[x||DarkGray|/x]\n"},
        {"quotes and breaks escaped",
         {"a\"b\\c\nd'e", "/p/\"q\".gep", 2},
         "[a\\\"b\\\\c\\nd\\'e|Time Series|#779626|/p/\\\"q\\\".gep]\n"},
        {"placeholders inside a name stay as they are",
         {"AlgoColor <!--PATH-->", "/z", 3},
         "[AlgoColor <!--PATH-->|Logic Synthesis|#C758D0|/z]\n"},
    };
    // The last row needs all placeholders replaced in a single pass. Replacing one after another
    // would turn the name AlgoColor into #C758D0 and fill the path into the name as well.
    for (const auto& c : cases)
        EXPECT_EQ(HomeTemplates::RecentRunsMarkup(item, {c.Run}), QString::fromUtf8(c.Expected)) << c.Case;
    // Each run adds its line break even when the item template is empty, so two runs give two
    // breaks and nothing else.
    EXPECT_EQ(HomeTemplates::RecentRunsMarkup(QString(), {{"a", "/a", 0}, {"b", "/b", 0}}), QLatin1String("\n\n"));
}

TEST(HomeTemplatesTest, SampleRunMarkupFillsFourPlacesAndToleratesMissingKeys)
{
    // TEXT01 to TEXT04 take the names and TAG01 to TAG04 the paths of samples 1 to 4. There is no
    // Count key here: the four places are fixed and a sample that is not configured leaves its
    // place empty.
    const QString tpl = QStringLiteral("TEXT01=TAG01;TEXT02=TAG02;TEXT03=TAG03;TEXT04=TAG04");
    // Sample 2 has TAG03 in its name, which must survive the filling of place 3. Sample 4 has a
    // name but no file, and its tag has to be empty instead of the bare samples folder.
    const auto settings = Lookup({{"Home.SampleRun.CL.1.Name", "Iris & co"},
                                  {"Home.SampleRun.CL.1.File", "iris.gep"},
                                  {"Home.SampleRun.CL.2.Name", "TAG03 \"x\""},
                                  {"Home.SampleRun.CL.2.File", "b.gep"},
                                  {"Home.SampleRun.CL.4.Name", "Name only"}});
    // The ampersand stays as it is, unlike in SampleBlockHtml, since this text goes into a markup
    // string where just quotes and the like need escaping.
    EXPECT_EQ(HomeTemplates::SampleRunsMarkup(tpl, 1, "/s", settings),
              QLatin1String("Iris & co=/s/iris.gep;TAG03 \\\"x\\\"=/s/b.gep;=;Name only="));
}

TEST(HomeTemplatesTest, ScreenTakesImagesByNumberAndSamplesByCategory)
{
    // The sample places stand in another order than in the startup page above. The expected text
    // follows the places in the page, with each category's own settings.
    const QString page = QStringLiteral("<!--<RecentRuns/>-->|/HomeScreen;component/Images/gear.png|"
                                        "/HomeScreen;component/Images/kestrin.gif|"
                                        "<!--<SampleRuns.FF/>--><!--<SampleRuns.CL/>--><!--<SampleRuns.LR/>-->"
                                        "<!--<SampleRuns.LS/>--><!--<SampleRuns.TS/>-->");
    const auto settings = Lookup({{"Home.SampleRun.FF.1.Name", "ff"},
                                  {"Home.SampleRun.CL.1.Name", "cl"},
                                  {"Home.SampleRun.TS.1.Name", "ts"},
                                  {"Home.SampleRun.LS.1.Name", "ls"},
                                  {"Home.SampleRun.LR.1.Name", "lr"}});
    EXPECT_EQ(HomeTemplates::FillScreen(page, "R", "<TEXT01>", "/s", settings),
              QLatin1String("R|image://home/6|image://home/4|<ff><cl><lr><ls><ts>"));
    // Without recent runs the place stays; without a sample template the
    // sample places come out empty.
    EXPECT_EQ(HomeTemplates::FillScreen(page, QString(), QString(), "/s", settings),
              QLatin1String("<!--<RecentRuns/>-->|image://home/6|image://home/4|"));
}

// ----------------------------------------------------------------- requests

class HomeRequestsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // LibraryServices is shared by the whole process. Clearing it before and after each test
        // keeps a configuration set by one test from reaching the next.
        foundation::LibraryServices::Clear();
        m_hub.Subscribe(&m_recorder);
        m_requests.SetHub(&m_hub);
    }
    void TearDown() override { foundation::LibraryServices::Clear(); }

    shell::Hub m_hub;
    Recorder m_recorder;
    QObject m_page;
    // Declared last because it takes the address of m_page and is given the hub in SetUp. Members
    // are destroyed in reverse order, so it goes before both of them.
    HomeRequests m_requests{&m_page};
};

TEST_F(HomeRequestsTest, EachRequestSendsItsEvent)
{
    // Ids, names and value types are written out instead of taken from the constants, so a changed
    // constant shows up here as a failure.
    const struct {
        const char* Case;
        std::function<bool(HomeRequests&)> Act;
        long Id;
        const char* Name;
        const char* ValueType;
        QVariant Value;
    } cases[] = {
        {"new", [](HomeRequests& r) { return r.NewRun("t"); }, -1001, "Child_Request_New", "Menu_Id", 57600},
        {"open", [](HomeRequests& r) { return r.OpenRun("t"); }, -1002, "Child_Request_Open", "Menu_Id", 57601},
        {"path", [](HomeRequests& r) { return r.OpenPath("/r/a b.gep", "t"); }, -1003, "Child_Req_Open_MRU", "Path",
         QStringLiteral("/r/a b.gep")},
        {"last session", [](HomeRequests& r) { return r.OpenLastSession("t"); }, 1161, "OpenLastSession", "",
         QVariant()},
    };
    for (const auto& c : cases) {
        m_recorder.Events.clear();
        EXPECT_TRUE(c.Act(m_requests)) << c.Case;
        ASSERT_EQ(m_recorder.Events.size(), 1U) << c.Case;
        const auto& seen = m_recorder.Events.front();
        EXPECT_EQ(seen.Id, c.Id) << c.Case;
        EXPECT_EQ(seen.Name, QLatin1String(c.Name)) << c.Case;
        EXPECT_EQ(seen.ValueType, QLatin1String(c.ValueType)) << c.Case;
        // Compared as text, so the integer type inside the variant does not matter, and a request
        // without a value matches an empty variant.
        EXPECT_EQ(seen.Value.toString(), c.Value.toString()) << c.Case;
        EXPECT_FALSE(m_requests.Busy()) << c.Case;
    }
    m_recorder.Events.clear();
    // An empty path is turned down before anything is sent, which is why the recorder stays empty.
    EXPECT_FALSE(m_requests.OpenPath(QString(), "t"));
    EXPECT_TRUE(m_recorder.Events.empty());
}

TEST_F(HomeRequestsTest, SecondRequestWhileOneIsSentIsIgnored)
{
    // Starts as true so that the test also fails when the hook is not run. The || chain goes on to
    // the next request while the earlier ones return false, so false at the end means all three
    // were refused.
    bool inner = true;
    m_recorder.During = [&](IEventArgs&) {
        EXPECT_TRUE(m_requests.Busy());
        inner = m_requests.OpenRun("t") || m_requests.OpenPath("/x", "t") || m_requests.OpenLastSession("t");
    };
    EXPECT_TRUE(m_requests.NewRun("t"));
    EXPECT_FALSE(inner);
    EXPECT_EQ(m_recorder.Events.size(), 1U);
    EXPECT_FALSE(m_requests.Busy());
}

TEST_F(HomeRequestsTest, FailedSendClearsTheBusyFlag)
{
    m_recorder.During = [](IEventArgs&) { throw std::runtime_error("the shell failed"); };
    // The exception thrown in the delivery comes out of the request as a plain false. Were the
    // busy flag left set, the OpenRun below would be refused for good, although the hook is gone
    // by then.
    EXPECT_FALSE(m_requests.NewRun("t"));
    EXPECT_FALSE(m_requests.OpenLastSession("t"));
    EXPECT_FALSE(m_requests.Busy());
    m_recorder.During = nullptr;
    EXPECT_TRUE(m_requests.OpenRun("t"));
}

TEST_F(HomeRequestsTest, ShellLockStopsRequestsButNotDeletingRecentRuns)
{
    FakeMru list;
    list.Add("a", "/a.gep", {});
    list.Add("b", "/b.gep", {});
    // The lock asks for no reaction from the page; it just sets the state that the requests look
    // at before they send.
    EXPECT_EQ(m_requests.Handle(HomeEvent::LockAll, {}, 7), HomeRequests::Reaction::None);
    EXPECT_TRUE(m_requests.Locked());
    m_recorder.Events.clear();
    EXPECT_FALSE(m_requests.NewRun("t"));
    EXPECT_FALSE(m_requests.OpenRun("t"));
    EXPECT_FALSE(m_requests.OpenPath("/a.gep", "t"));
    EXPECT_FALSE(m_requests.OpenLastSession("t"));
    EXPECT_FALSE(m_requests.OpenLink("https://example.org/", "help"));
    EXPECT_TRUE(m_recorder.Events.empty());
    // DeleteRecent is called on the class and works on the list it is given. It has no access to
    // the lock of m_requests, so it works the same whether the page is locked or not.
    HomeRequests::DeleteRecent(&list, "/a.gep");
    ASSERT_EQ(list.Entries.size(), 1U);
    EXPECT_EQ(list.Entries.front().Path, QLatin1String("/b.gep"));

    m_requests.Handle(HomeEvent::Unlock, {}, 7);
    EXPECT_FALSE(m_requests.Locked());
    EXPECT_TRUE(m_requests.NewRun("t"));
    // A page that does not follow the lock keeps sending.
    m_requests.SetFollowsLock(false);
    // The same event that stopped the requests above now has no effect on them, because the page
    // no longer follows the lock.
    m_requests.Handle(HomeEvent::LockAll, {}, 7);
    EXPECT_TRUE(m_requests.OpenRun("t"));
}

TEST_F(HomeRequestsTest, LinksOpenOnlyWebAddresses)
{
    // An empty address is refused even though the second part is given. The other two are refused
    // for their schemes.
    EXPECT_FALSE(m_requests.OpenLink(QString(), "help"));
    EXPECT_FALSE(m_requests.OpenLink("file:///etc/", "passwd"));
    EXPECT_FALSE(m_requests.OpenLink("javascript:", "alert(1)"));
}

TEST_F(HomeRequestsTest, HubEventsAskForTheirReaction)
{
    // For event -13 the value is compared with the third argument of Handle: 7 against 7 asks for
    // ApplyDefault, 8 against 7 for Behind. The last two rows are events that leave the page as it
    // is.
    const struct {
        long Id;
        QVariant Value;
        HomeRequests::Reaction Expected;
    } cases[] = {
        {57600, {}, HomeRequests::Reaction::Rebuild},
        {57601, {}, HomeRequests::Reaction::Rebuild},
        {-1004, QStringLiteral("/gone.gep"), HomeRequests::Reaction::Rebuild},
        {-17, {}, HomeRequests::Reaction::Rebuild},
        {-13, 7, HomeRequests::Reaction::ApplyDefault},
        {-13, 8, HomeRequests::Reaction::Behind},
        {-1012, {}, HomeRequests::Reaction::None},
        {1096, {}, HomeRequests::Reaction::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(m_requests.Handle(c.Id, c.Value, 7), c.Expected) << c.Id;
    m_recorder.Events.clear();
    // ShowHome is answered by an event instead of a reaction: None comes back, and the recorder
    // sees a request to move the focus to the caption Home.
    EXPECT_EQ(m_requests.Handle(HomeEvent::ShowHome, {}, 7), HomeRequests::Reaction::None);
    ASSERT_EQ(m_recorder.Events.size(), 1U);
    EXPECT_EQ(m_recorder.Events[0].Id, -1000);
    EXPECT_EQ(m_recorder.Events[0].Name, QLatin1String("Change_Focus"));
    EXPECT_EQ(m_recorder.Events[0].ValueType, QLatin1String("CAPTION"));
    EXPECT_EQ(m_recorder.Events[0].Value.toString(), QLatin1String("Home"));
}

// ------------------------------------------------------------------ widgets

// The home folder of a test: the program's own templates and images, or a
// page given by the test.
class HomeWidgetTest : public testing::Test {
protected:
    void SetUp() override
    {
        foundation::LibraryServices::Clear();
        // Both folders end in a slash because file names are joined to them by plain
        // concatenation, here, in Write and in the expected paths of the tests.
        m_home = m_dir.path() + QStringLiteral("/home/");
        m_samples = m_dir.path() + QStringLiteral("/samples/");
        QDir().mkpath(m_home);
        QDir().mkpath(m_samples);
        const QDir shipped(QStringLiteral(MRVN_BIN_DIR "/home"));
        // The program's files are copied so that a test can overwrite or remove a template without
        // touching the originals. The later copies come from the same source folder.
        for (const QString& name : shipped.entryList(QDir::Files))
            QFile::copy(shipped.filePath(name), m_home + name);
        HomeTemplates::SetFolder(m_home);
        HomeTemplates::SetSamplesFolder(m_samples);
        m_hub.Subscribe(&m_recorder);
        m_list.Add("Iris.gep", "/runs/Iris.gep", 1);
        // This name, pasted unescaped into a markup string, would close the string and call
        // OnNewRun. As it is added last it is the first run shown. A recorded new-run request that
        // no test asked for would mean the name was run as code.
        m_list.Add("Evil\"); home.OnNewRun(null); (\"", "/runs/evil.gep", 0);
    }
    void TearDown() override
    {
        // The folders are set on HomeTemplates itself and not on a page, so without this they
        // would go on pointing at a temporary folder that is deleted with the fixture.
        HomeTemplates::SetFolder(QString());
        HomeTemplates::SetSamplesFolder(QString());
        foundation::LibraryServices::Clear();
    }
    // Replaces the whole file. A failed ASSERT in here leaves Write alone; the calling test goes
    // on, with the old file or none in place.
    void Write(const QString& name, const QString& text)
    {
        QFile file(m_home + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }

    // The pages are locals of the tests, so they are gone before the hub, the recorder, the list
    // and this folder are destroyed with the fixture.
    QTemporaryDir m_dir;
    QString m_home;
    QString m_samples;
    shell::Hub m_hub;
    Recorder m_recorder;
    FakeMru m_list;
};

// The link targets of the browser's page by their text.
std::map<QString, QString> Anchors(QTextBrowser* browser)
{
    // Keyed by the text of each fragment: of two links with the same text the later one stays, and
    // a link with mixed formatting would give one entry for each piece.
    std::map<QString, QString> anchors;
    for (QTextBlock block = browser->document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isAnchor())
                anchors[it.fragment().text()] = it.fragment().charFormat().anchorHref();
    return anchors;
}

TEST_F(HomeWidgetTest, HtmlPageShowsRecentRunsAndFollowsOnlyItsMarkers)
{
    Write("Startup.htm", "<p><a href='#New#'>New</a> <a href='#Open#'>Open</a> <a href='#WhatsNew#'>News</a>"
                         " <a href='file:///etc/passwd'>Elsewhere</a></p><MRUS/>");
    Write("WhatsNew.htm", "<p>All the news</p>");
    document::ctlHome page;
    page.resize(600, 400);
    page.SetHub(&m_hub);
    page.Init(&m_list);
    const QString shown = page.Browser()->toPlainText();
    EXPECT_TRUE(shown.contains(QLatin1String("Recent runs")));
    // The HTML page shows the name as it is in the list, with its ending. The markup screen drops
    // the ending and shows Iris.
    EXPECT_TRUE(shown.contains(QLatin1String("Iris.gep")));
    EXPECT_TRUE(shown.contains(QLatin1String("Evil\"); home.OnNewRun(null); (\"")));

    // Taken before any link is followed. The map holds copies, so the links of the startup page
    // can still be used after the news page has replaced it.
    const auto anchors = Anchors(page.Browser());
    const struct {
        const char* Text;
        long Id;
        QVariant Value;
    } cases[] = {
        {"New", -1001, 57600},
        {"Open", -1002, 57601},
        {"Iris.gep", -1003, QStringLiteral("/runs/Iris.gep")},
    };
    for (const auto& c : cases) {
        m_recorder.Events.clear();
        ASSERT_TRUE(anchors.count(QLatin1String(c.Text))) << c.Text;
        page.BeforeNavigate(QUrl(anchors.at(QLatin1String(c.Text))));
        ASSERT_EQ(m_recorder.Events.size(), 1U) << c.Text;
        EXPECT_EQ(m_recorder.Events[0].Id, c.Id) << c.Text;
        EXPECT_EQ(m_recorder.Events[0].Value.toString(), c.Value.toString()) << c.Text;
    }

    // Nowhere else: the page stays as it is.
    m_recorder.Events.clear();
    page.BeforeNavigate(QUrl(anchors.at(QStringLiteral("Elsewhere"))));
    EXPECT_TRUE(page.Browser()->toPlainText().contains(QLatin1String("Recent runs")));
    EXPECT_TRUE(m_recorder.Events.empty());

    // The news page ships in the home folder and shows in place.
    page.BeforeNavigate(QUrl(anchors.at(QStringLiteral("News"))));
    EXPECT_TRUE(page.Browser()->toPlainText().contains(QLatin1String("All the news")));
    // The news page written above has no link back, so the marker is given by hand. It makes the
    // startup page again from its template and the list.
    page.BeforeNavigate(QUrl(QStringLiteral("#Start#")));
    EXPECT_TRUE(page.Browser()->toPlainText().contains(QLatin1String("Recent runs")));

    // Disabled: no link does anything.
    page.SetEnabled(false);
    // One marker that would send an event and one that would change the page, so that both effects
    // are seen to stay away.
    page.BeforeNavigate(QUrl(QStringLiteral("#New#")));
    page.BeforeNavigate(QUrl(QStringLiteral("#WhatsNew#")));
    EXPECT_TRUE(m_recorder.Events.empty());
    EXPECT_TRUE(page.Browser()->toPlainText().contains(QLatin1String("Recent runs")));
}

TEST_F(HomeWidgetTest, HtmlPageFollowsTheRecentListAndSurvivesAMissingTemplate)
{
    Write("Startup.htm", "<MRUS/>");
    document::ctlHome page;
    m_hub.Subscribe(&page);
    page.Init(&m_list);
    // Changing the list tells the page nothing. The page reads the list again when event -17
    // arrives, which it hears because it is subscribed to the hub.
    m_list.Remove("/runs/Iris.gep");
    auto mru = m_hub.CreateArgs(-17, "MRU");
    m_hub.SendEvent(nullptr, *mru);
    EXPECT_FALSE(page.Browser()->toPlainText().contains(QLatin1String("Iris")));
    EXPECT_TRUE(page.Browser()->toPlainText().contains(QLatin1String("Evil")));

    // The template was read once: the page is made again without it.
    QFile::remove(m_home + QStringLiteral("Startup.htm"));
    m_list.Add("Wine.gep", "/runs/Wine.gep", 1);
    m_hub.SendEvent(nullptr, *mru);
    EXPECT_TRUE(page.Browser()->toPlainText().contains(QLatin1String("Wine")));
    EXPECT_FALSE(page.Browser()->toPlainText().contains(QLatin1String("could not be shown")));

    // A page that finds no template says so, and raises when asked directly.
    document::ctlHome missing;
    m_hub.Subscribe(&missing);
    missing.Init(&m_list);
    QString status;
    missing.Restore(nullptr, nullptr, status);
    EXPECT_TRUE(missing.Browser()->toPlainText().contains(QLatin1String("could not be shown")));
    EXPECT_ANY_THROW(missing.ShowHome());
    // Once there, it is read.
    Write("Startup.htm", "<MRUS/>");
    // A failed read is not remembered: the same page looks for the template again and now finds
    // it. A template that was read is kept, as the first page showed after its file was removed.
    missing.Restore(nullptr, nullptr, status);
    EXPECT_TRUE(missing.Browser()->toPlainText().contains(QLatin1String("Wine")));
}

// Every visible element under the item with that object name, as drawn
// (the recent runs are the Repeater's, placed but not owned by their column).
void Collect(QQuickItem* item, const QString& name, std::vector<QQuickItem*>& found)
{
    // isVisible is also false for an item inside a hidden one, so going down into hidden parts
    // adds nothing. Matches are searched too, which finds elements of the same name nested in each
    // other.
    for (QQuickItem* child : item->childItems()) {
        if (child->objectName() == name && child->isVisible())
            found.push_back(child);
        Collect(child, name, found);
    }
}

// The screen's elements by their object name, in the order they are laid out.
std::vector<QQuickItem*> Elements(document::HomePage& page, const char* name)
{
    std::vector<QQuickItem*> found;
    // No screen gives an empty list, so the tests of broken and empty templates can ask for
    // elements without a check of their own.
    if (!page.Screen())
        return found;
    Collect(page.Screen(), QLatin1String(name), found);
    // Sorted by height in the scene, top first, so index 0 of the recent runs is the newest.
    // Elements at the same height come in no fixed order; an index is meaningful when each has a
    // row of its own.
    std::sort(found.begin(), found.end(), [](QQuickItem* a, QQuickItem* b) {
        return a->mapToScene({0, 0}).y() < b->mapToScene({0, 0}).y();
    });
    return found;
}

// A click of the given button in the middle of the element, through the
// widget as the user's mouse would.
void Click(document::HomePage& page, QQuickItem* item, Qt::MouseButton button = Qt::LeftButton)
{
    // Stops the click, not the test that asked for it.
    ASSERT_TRUE(item);
    // The scene position is used as the position in the widget. This fits as long as the screen
    // starts at the widget's top left corner and is not scaled.
    const QPointF at = item->mapToScene({item->width() / 2, item->height() / 2});
    QQuickWidget* view = page.View();
    QMouseEvent press(QEvent::MouseButtonPress, at, view->mapToGlobal(at), button, button, Qt::NoModifier);
    // The release names the button that went up, but the set of buttons still held is already
    // empty, as Qt reports it for a real mouse.
    QMouseEvent release(QEvent::MouseButtonRelease, at, view->mapToGlobal(at), button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view, &press);
    QApplication::sendEvent(view, &release);
    // Lets queued work finish before the test looks. A click may replace the elements, so the
    // tests fetch them again with Elements instead of keeping pointers over a click.
    QApplication::processEvents();
}

class MarkupScreenTest : public HomeWidgetTest {
protected:
    // The size is set first because the clicks are aimed at laid-out positions. The page is
    // subscribed before Init, so it has its hub when the first screen is made. A failed ASSERT at
    // the end leaves Show, not the test.
    void Show(document::HomePage& page)
    {
        page.resize(1000, 900);
        page.show();
        m_hub.Subscribe(&page);
        page.Init(&m_list);
        QApplication::processEvents();
        ASSERT_TRUE(page.Screen()) << page.ScreenErrors().toStdString();
    }
};

TEST_F(MarkupScreenTest, ShowsRecentRunsAsGivenAndCallsNothingFromTheirNames)
{
    document::HomePage page;
    Show(page);
    const auto runs = Elements(page, "RecentRun");
    ASSERT_EQ(runs.size(), 2U);
    EXPECT_EQ(runs[0]->property("name").toString(), QLatin1String("Evil\"); home.OnNewRun(null); (\""));
    EXPECT_EQ(runs[1]->property("name").toString(), QLatin1String("Iris"));
    EXPECT_EQ(runs[1]->property("tag").toString(), QLatin1String("/runs/Iris.gep"));
    // Making the screen must send nothing. Had the first run's name been taken as code, a new-run
    // request would stand here.
    EXPECT_TRUE(m_recorder.Events.empty());
    EXPECT_TRUE(page.Registered());
}

// The texts of the start cards ("Reopen Last Session" and its note among
// them) stay inside their cards.
TEST_F(MarkupScreenTest, CardTextsStayInsideTheirCards)
{
    document::HomePage page;
    Show(page);
    int cards = 0;
    for (const char* name : {"NewRun", "OpenRun", "LastSession"}) {
        // Hidden cards too (the last session's when there is none).
        for (QQuickItem* card : page.Screen()->findChildren<QQuickItem*>(QLatin1String(name))) {
            ++cards;
            for (QQuickItem* text : card->findChildren<QQuickItem*>()) {
                if (text->objectName() != QLatin1String("ActionTitle")
                    && text->objectName() != QLatin1String("ActionNote"))
                    continue;
                // contentWidth and contentHeight measure the drawn text, which can be larger than
                // its item. The rectangle is mapped into the card, so the texts' own offsets count
                // towards the limits.
                const QRectF inCard = text->mapRectToItem(card, QRectF(0, 0, text->property("contentWidth").toReal(),
                                                                       text->property("contentHeight").toReal()));
                EXPECT_LE(inCard.right(), card->width())
                    << name << " " << text->property("text").toString().toStdString();
                EXPECT_LE(inCard.bottom(), card->height()) << name;
                EXPECT_GE(inCard.top(), 0) << name;
            }
        }
    }
    // Without this the test would pass with no card found, for example after an object name was
    // changed.
    EXPECT_GE(cards, 3);
}

TEST_F(MarkupScreenTest, ElementsSendTheirRequests)
{
    document::HomePage page;
    Show(page);
    // Index counts from the top. Iris was added before the other run, so it is RecentRun 1. The
    // right button on a recent run is expected to open it just as the left one does.
    const struct {
        const char* Element;
        int Index;
        Qt::MouseButton Button;
        long Id;
        QString Value;
    } cases[] = {
        {"NewRun", 0, Qt::LeftButton, -1001, "57600"},
        {"OpenRun", 0, Qt::LeftButton, -1002, "57601"},
        {"RecentRun", 1, Qt::LeftButton, -1003, "/runs/Iris.gep"},
        {"RecentRun", 1, Qt::RightButton, -1003, "/runs/Iris.gep"},
    };
    for (const auto& c : cases) {
        m_recorder.Events.clear();
        const auto elements = Elements(page, c.Element);
        ASSERT_GT(elements.size(), static_cast<std::size_t>(c.Index)) << c.Element;
        Click(page, elements[static_cast<std::size_t>(c.Index)], c.Button);
        ASSERT_EQ(m_recorder.Count(c.Id), 1) << c.Element;
        EXPECT_EQ(m_recorder.Events.front().Value.toString(), c.Value) << c.Element;
    }
}

TEST_F(MarkupScreenTest, DeletingARecentRunRemovesItEvenWhileLocked)
{
    document::HomePage page;
    Show(page);
    auto lock = m_hub.CreateArgs(-1006, "LockAll");
    m_hub.SendEvent(nullptr, *lock);
    EXPECT_TRUE(page.Locked());
    // The recorder is on the same hub and has seen the lock event too, so it is emptied before the
    // clicks that must send nothing.
    m_recorder.Events.clear();
    Click(page, Elements(page, "NewRun").at(0));
    Click(page, Elements(page, "RecentRun").at(1));
    EXPECT_TRUE(m_recorder.Events.empty());

    // The delete buttons are ordered like the runs, so index 1 belongs to Iris and the other run
    // is left.
    Click(page, Elements(page, "DeleteRecentRun").at(1));
    ASSERT_EQ(m_list.Entries.size(), 1U);
    EXPECT_EQ(m_list.Entries[0].Path, QLatin1String("/runs/evil.gep"));
    QApplication::processEvents();
    EXPECT_EQ(Elements(page, "RecentRun").size(), 1U);

    auto unlock = m_hub.CreateArgs(-1007, "Unlock");
    m_hub.SendEvent(nullptr, *unlock);
    Click(page, Elements(page, "NewRun").at(0));
    // Counted by id because the unlock event is in the recorder as well.
    EXPECT_EQ(m_recorder.Count(hubevent::kChildRequestNew), 1);

    // The last recent run gone, the screen without recent runs is shown.
    Click(page, Elements(page, "DeleteRecentRun").at(0));
    QApplication::processEvents();
    EXPECT_TRUE(m_list.Entries.empty());
    EXPECT_TRUE(Elements(page, "RecentRun").empty());
    EXPECT_FALSE(page.Caption().contains(QLatin1String("RecentRuns")));
}

TEST_F(MarkupScreenTest, ASecondClickDuringARequestIsIgnored)
{
    document::HomePage page;
    Show(page);
    int inner = 0;
    m_recorder.During = [&](IEventArgs& args) {
        // The hook runs for each event, so it acts on the open request alone. A nested click that
        // did get through would be counted below instead of starting more clicks.
        if (args.EventId() != -1002)
            return;
        EXPECT_TRUE(page.Busy());
        ++inner;
        Click(page, Elements(page, "NewRun").at(0));
        Click(page, Elements(page, "RecentRun").at(0));
    };
    Click(page, Elements(page, "OpenRun").at(0));
    // Exactly one run of the hook shows that the clicks were really made during the request; with
    // none, the two zero counts below would prove nothing.
    EXPECT_EQ(inner, 1);
    EXPECT_EQ(m_recorder.Count(hubevent::kChildRequestNew), 0);
    EXPECT_EQ(m_recorder.Count(hubevent::kOpenPath), 0);
    EXPECT_FALSE(page.Busy());
}

TEST_F(MarkupScreenTest, SampleRunsComeFromTheSettingsWithTheirNamesAsWritten)
{
    // The settings carry text that could be taken for something else: an XML ampersand, quotes,
    // the placeholder TAG01, and a backslash followed by n, which must be shown as two characters
    // and not as a line break. The third sample has no file and gets no element, so two of the
    // three appear.
    Write("settings.xml", "<configuration><appSettings>"
                          "<add key='Home.SampleRun.FF.1.Name' value='Diabetes &amp; co'/>"
                          "<add key='Home.SampleRun.FF.1.File' value='Diabetes.gep'/>"
                          "<add key='Home.SampleRun.CL.2.Name' value='Iris \"TAG01\" \\n'/>"
                          "<add key='Home.SampleRun.CL.2.File' value='iris.gep'/>"
                          "<add key='Home.SampleRun.CL.3.Name' value='Not installed'/>"
                          "</appSettings></configuration>");
    // Declared before the page, so it is destroyed after it, and registered before Show, since the
    // sample runs are filled in from it when the screen is made.
    FixedPathConfiguration configuration(m_home + QStringLiteral("settings.xml"));
    configuration.Load(QString());
    foundation::LibraryServices::SetConfiguration(&configuration);
    // The sample runs are looked for on the screen without recent runs, so the two entries from
    // SetUp have to go first.
    m_list.Entries.clear();
    document::HomePage page;
    Show(page);
    const auto samples = Elements(page, "SampleRun");
    ASSERT_EQ(samples.size(), 2U);
    EXPECT_EQ(samples[0]->property("text").toString(), QLatin1String("Diabetes & co"));
    EXPECT_EQ(samples[1]->property("text").toString(), QLatin1String("Iris \"TAG01\" \\n"));
    // The samples folder of the test is empty: the path is made from the folder and the configured
    // name, and the file itself need not exist.
    EXPECT_EQ(samples[1]->property("tag").toString(), m_samples + QStringLiteral("iris.gep"));
    Click(page, samples[0]);
    ASSERT_EQ(m_recorder.Count(hubevent::kOpenPath), 1);
    EXPECT_EQ(m_recorder.Events.back().Value.toString(), m_samples + QStringLiteral("Diabetes.gep"));
}

// The templates are read when the screen is first made: a missing item
// template shows no recent run, a broken page a message, a missing page
// nothing.
TEST_F(MarkupScreenTest, MissingTemplatesGiveAnEmptyScreenAndBrokenOnesAMessage)
{
    const struct {
        const char* Case;
        const char* File;
        const char* Text; // null: the file removed
        bool Shown;
        std::size_t Runs;
        bool Errors;
    } cases[] = {
        {"no item template", "HomepageMruItemTemplate.qml", nullptr, true, 0, false},
        {"broken page", "HomepageTemplate.qml", "import QtQuick\nRectangle { this is not markup }\n", false, 0, true},
        {"no page", "HomepageTemplate.qml", nullptr, false, 0, false},
        {"empty page", "HomepageTemplate.qml", "", false, 0, false},
    };
    for (const auto& c : cases) {
        const QString file = m_home + QLatin1String(c.File);
        ASSERT_TRUE(QFile::remove(file)) << c.Case;
        if (c.Text)
            Write(QLatin1String(c.File), QLatin1String(c.Text));
        {
            // The page lives in a block of its own, so each case starts with a new page that reads
            // the templates afresh, and it is gone before the file is put back.
            document::HomePage page;
            page.resize(1000, 900);
            page.show();
            page.Init(&m_list);
            QApplication::processEvents();
            EXPECT_EQ(page.Screen() != nullptr, c.Shown) << c.Case;
            EXPECT_EQ(Elements(page, "RecentRun").size(), c.Runs) << c.Case;
            EXPECT_EQ(!Elements(page, "NewRun").empty(), c.Shown) << c.Case;
            EXPECT_EQ(!page.ScreenErrors().isEmpty(), c.Errors) << c.Case << ": " << page.ScreenErrors().toStdString();
            auto* message = page.findChild<QLabel*>(QStringLiteral("lblMessage"));
            ASSERT_TRUE(message);
            // The message goes with errors alone. A page file that is absent or empty gives no
            // screen, no message and an empty caption.
            EXPECT_EQ(message->isVisible(), c.Errors) << c.Case;
            if (!c.Shown && !c.Errors) {
                EXPECT_TRUE(page.Caption().trimmed().isEmpty()) << c.Case;
            }
            // Without recent runs the other screen shows, whatever became of this one.
            m_list.Entries.clear();
            page.Update();
            EXPECT_FALSE(Elements(page, "NewRun").empty()) << c.Case;
            // The errors of the first screen must not stay behind when the other one is shown.
            EXPECT_TRUE(page.ScreenErrors().isEmpty()) << c.Case;
            // Put back in the order of SetUp, as the next case starts from the same list.
            m_list.Add("Iris.gep", "/runs/Iris.gep", 1);
            m_list.Add("Evil\"); home.OnNewRun(null); (\"", "/runs/evil.gep", 0);
        }
        // QFile::copy does not overwrite, so whatever the case wrote has to go first. The result
        // is not checked because the cases without a file have nothing to remove.
        QFile::remove(file);
        ASSERT_TRUE(QFile::copy(QStringLiteral(MRVN_BIN_DIR "/home/") + QLatin1String(c.File), file)) << c.Case;
    }
}

// The recent runs reach any item template of one element as data, placed in
// its string texts however they are quoted or joined, as written (quotes and
// code in a name stay text); comments stay as written. An item template of
// several elements has them put in as markup for each list.
TEST_F(MarkupScreenTest, ItemTemplatesShowTheRunsWhereverTheirPlaceholdersStand)
{
    const QString evil = QStringLiteral("Evil\"); home.OnNewRun(null); (\"");
    const QString ff = foundation::Utility::GetProblemCategoryName(0);
    const QString cl = foundation::Utility::GetProblemCategoryName(1);
    // In the first template the quotes inside the two comments must not upset the search for
    // strings. In the second the template's own escapes keep their meaning around the path: a tab
    // before it and one backslash after it. The last has two elements for each run, so three runs
    // give six texts, name and category in turn.
    const struct {
        const char* Case;
        const char* Template;
        const char* Property;
        std::vector<QString> Expected; // the newest run first
    } cases[] = {
        {"mixed quotes",
         "// The run '<!--NAME-->' of \"<!--PATH-->\"\n"
         "Text {\n"
         "    objectName: \"RecentRun\"\n"
         "    property string tag: '<!--PATH-->'\n"
         "    text: \"Run <!--NAME--> (<!--ALGORITHM-->)\" /* \"<!--NAME-->\" */\n"
         "}\n",
         "text",
         {QStringLiteral("Run Wine (") + cl + QLatin1Char(')'),
          QStringLiteral("Run ") + evil + QStringLiteral(" (") + ff + QLatin1Char(')'),
          QStringLiteral("Run Iris (") + cl + QLatin1Char(')')}},
        {"escapes kept",
         "Text { objectName: \"RecentRun\"; property string tag: \"\\t<!--PATH-->\\\\\" }\n",
         "tag",
         {QStringLiteral("\t/runs/Wine.gep\\"), QStringLiteral("\t/runs/evil.gep\\"),
          QStringLiteral("\t/runs/Iris.gep\\")}},
        {"colour",
         "Rectangle { objectName: \"RecentRun\"; width: 10; height: 10; color: \"AlgoColor\" }\n",
         "color",
         {QColor(foundation::Utility::GetProblemCategoryColor(1)).name(),
          QColor(foundation::Utility::GetProblemCategoryColor(0)).name(),
          QColor(foundation::Utility::GetProblemCategoryColor(1)).name()}},
        {"two elements a run",
         "Text { objectName: \"RecentRun\"; text: \"<!--NAME-->\" }\n"
         "Text { objectName: \"RecentRun\"; text: \"<!--ALGORITHM-->\" }\n",
         "text",
         {QStringLiteral("Wine"), cl, evil, ff, QStringLiteral("Iris"), cl}},
    };
    for (const auto& c : cases) {
        // Written before the page is made, because a page reads its templates once.
        Write(QStringLiteral("HomepageMruItemTemplate.qml"), QLatin1String(c.Template));
        m_list.Entries.clear();
        m_list.Add("Iris.gep", "/runs/Iris.gep", 1);
        m_list.Add("Evil\"); home.OnNewRun(null); (\"", "/runs/evil.gep", 0);
        document::HomePage page;
        page.resize(1000, 900);
        page.show();
        page.Init(&m_list);
        // Added after Init, so Wine reaches the screen through Update while the other two were
        // there when it was made. Both ways have to fill the template alike.
        m_list.Add("Wine.gep", "/runs/Wine.gep", 1);
        page.Update();
        QApplication::processEvents();
        std::vector<QString> shown;
        for (QQuickItem* run : Elements(page, "RecentRun")) {
            const QVariant value = run->property(c.Property);
            // A colour is compared by its hex name, since the item holds a QColor whatever
            // spelling was placed in the template: SteelBlue reads #4682b4 here and in the
            // expected list.
            shown.push_back(value.typeId() == QMetaType::QColor ? value.value<QColor>().name() : value.toString());
        }
        EXPECT_EQ(shown, c.Expected) << c.Case;
        EXPECT_TRUE(page.ScreenErrors().isEmpty()) << c.Case << ": " << page.ScreenErrors().toStdString();
        EXPECT_TRUE(m_recorder.Events.empty()) << c.Case;
    }
}

} // namespace

// Each screen is made once: a changed recent list shows on the same screen,
// with no template read again; the list emptied shows the screen without
// recent runs, and filled again the first one.
TEST_F(MarkupScreenTest, TheScreensAreMadeOnceAndShowEachRecentList)
{
    document::HomePage page;
    Show(page);
    // A QPointer turns null when its object is deleted, so it can tell a screen that was hidden
    // from one that was destroyed.
    const QPointer<QQuickItem> shown = page.Screen();
    const QString caption = page.Caption();
    int listed = 0;
    QObject::connect(&page, &document::HomePage::RecentRunsChanged, [&] { ++listed; });
    page.Update();
    QApplication::processEvents();
    EXPECT_EQ(page.Screen(), shown.data());
    EXPECT_EQ(page.Caption(), caption);
    EXPECT_EQ(Elements(page, "RecentRun").size(), 2U);
    // Update compares before it tells: the same two runs raise no RecentRunsChanged, so the count
    // is still 0 after it.
    EXPECT_EQ(listed, 0) << "the same list given again";

    // The templates on disk are not read again.
    Write("HomepageTemplate.qml", "import QtQuick\nRectangle { this is not markup }\n");
    QFile::remove(m_home + QStringLiteral("HomepageMruItemTemplate.qml"));
    m_list.Add("Wine.gep", "/runs/Wine.gep", 1);
    page.Update();
    QApplication::processEvents();
    EXPECT_EQ(page.Screen(), shown.data());
    // The page file on disk is broken by now, so a second reading would show up as errors here.
    EXPECT_TRUE(page.ScreenErrors().isEmpty()) << page.ScreenErrors().toStdString();
    const auto runs = Elements(page, "RecentRun");
    ASSERT_EQ(runs.size(), 3U);
    EXPECT_EQ(runs[0]->property("tag").toString(), QLatin1String("/runs/Wine.gep"));
    EXPECT_EQ(runs[0]->property("name").toString(), QLatin1String("Wine"));
    EXPECT_EQ(runs[2]->property("tag").toString(), QLatin1String("/runs/Iris.gep"));
    // One added run gives one signal, though all three runs are shown anew.
    EXPECT_EQ(listed, 1);

    m_list.Entries.clear();
    page.Update();
    ASSERT_TRUE(page.Screen());
    EXPECT_NE(page.Screen(), shown.data());
    // The first screen is kept and only hidden while the other one stands in for it. That is what
    // lets the same object come back below with a new list.
    EXPECT_FALSE(shown.isNull());
    EXPECT_FALSE(shown->isVisible());
    EXPECT_TRUE(Elements(page, "RecentRun").empty());
    EXPECT_FALSE(Elements(page, "NewRun").empty());
    EXPECT_FALSE(page.Caption().contains(QLatin1String("RecentRuns")));

    m_list.Add("Sunspots.gep", "/runs/Sunspots.gep", 2);
    page.Update();
    // The same object as at the start, now with the new run alone: nothing of the three earlier
    // runs may be left on it.
    EXPECT_EQ(page.Screen(), shown.data());
    ASSERT_EQ(Elements(page, "RecentRun").size(), 1U);
    EXPECT_EQ(Elements(page, "RecentRun")[0]->property("tag").toString(), QLatin1String("/runs/Sunspots.gep"));
}
