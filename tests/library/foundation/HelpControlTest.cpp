/*
 * Follows a request for help from a click, or a direct call, to the address handed to the desktop.
 * The controls ask their host for a context text, HelpAddress joins it to a base address or finds
 * a local page, and an opener receives the result. Most tests replace base and opener through
 * OpenedUrls and compare the captured addresses; the last one runs real shell commands to see how
 * a failed opening is told. Base source, opener, local root and command are shared settings, so
 * each test has to put back what it changed.
 */
#include "library/foundation/HelpControl.h"

#include "library/foundation/HelpAddress.h"
#include "platform/shellbase/DesktopOpener.h"
#include "PromptRecorder.h"
#include "library/foundation/HelpIcon.h"
#include "library/foundation/LibraryServices.h"
#include "platform/shellbase/ConfigurationSettings.h"
#include "library/foundation/frmID.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QUrl>
#include <QApplication>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace foundation;

namespace {

// Captures what would be opened instead of starting a browser.
class OpenedUrls {
public:
    // The base is captured by value and outlives the constructor's argument. The opener captures
    // `this`, so the object must stay where it was built until the destructor resets the opener.
    explicit OpenedUrls(const QString& base)
    {
        HelpAddress::SetBaseSource([base] { return base; });
        HelpAddress::SetOpener([this](const QUrl& url) {
            Urls << url.toString(QUrl::FullyEncoded);
            return true;
        });
    }
    // Resetting the opener comes before Urls is destroyed, so no later opening can write to a list
    // that is gone.
    ~OpenedUrls()
    {
        HelpAddress::ResetOpener();
        HelpAddress::SetBaseSource({});
    }
    QStringList Urls;
};

} // namespace

// Each case joins a base and a context and compares the encoded result, where an empty string
// means refused. In "location=a&b=c#frag/../x y" the separators & and = stay, while # becomes %23,
// / becomes %2F and the space %20. In "location=x%26admin=1" the percent sign is itself encoded as
// %25 and the second = as %3D, so the value stays one value.
TEST(HelpAddress, BuildsEncodedWebAddressesOnly)
{
    const struct {
        const char* base;
        const char* context;
        const char* expected;
    } cases[] = {
        {"https://help.example.org/morvane?", "location=notes", "https://help.example.org/morvane?location=notes"},
        {"https://help.example.org/morvane?", "", "https://help.example.org/morvane?"},
        {"http://h.example/?", "location=run&sel=2", "http://h.example/?location=run&sel=2"},
        // A value cannot add a parameter, a fragment or a path.
        {"https://h.example/?", "location=a&b=c#frag/../x y", "https://h.example/?location=a&b=c%23frag%2F..%2Fx%20y"},
        {"https://h.example/?", "location=x%26admin=1", "https://h.example/?location=x%2526admin%3D1"},
        // Anything that is not a web address is refused.
        {"file:///etc/passwd?", "location=notes", ""},
        {"javascript:alert(1)//", "location=notes", ""},
        {"calc.exe ", "location=notes", ""},
        {"", "location=notes", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HelpAddress::Build(c.base, c.context).toString(QUrl::FullyEncoded), QString(c.expected))
            << c.base << " + " << c.context;
}

TEST(HelpControl, ClickAsksHostForContextThenOpens)
{
    OpenedUrls opened("https://help.example.org/morvane?");
    HelpControl help;
    // The slot runs directly inside the click, so the context is in place before the address is
    // built.
    QObject::connect(&help, &HelpControl::SetContext, [&] { help.SetContextText("location=notes"); });
    help.Button()->click();
    EXPECT_EQ(opened.Urls, QStringList({"https://help.example.org/morvane?location=notes"}));
}

// With no slot connected the context stays empty, and the base is opened as it is, question mark
// included.
TEST(HelpControl, SilentHostOpensBareAddress)
{
    OpenedUrls opened("https://help.example.org/morvane?");
    HelpControl help;
    help.Button()->click();
    EXPECT_EQ(opened.Urls, QStringList({"https://help.example.org/morvane?"}));
}

TEST(HelpControl, NoConfiguredAddressOpensNothing)
{
    OpenedUrls opened("");
    HelpControl help;
    // A context alone is not enough: with an empty base the opener isn't even called.
    help.SetContextText("location=notes");
    help.Button()->click();
    EXPECT_TRUE(opened.Urls.isEmpty());
}

TEST(HelpControl, KeepsItsMinimumSize)
{
    HelpControl help;
    // Integer division gives a request of 40 by 13, and the control grows it to its minimum of 53
    // by 20.
    help.resize(600 / 15, 200 / 15);
    EXPECT_EQ(help.width(), 800 / 15);
    EXPECT_EQ(help.height(), 300 / 15);
    help.resize(100, 30);
    // Qt holds back the resize event of a hidden widget until it is shown, so the button's
    // geometry is checked only after this.
    help.show();
    EXPECT_EQ(help.Button()->geometry(), QRect(0, 0, 100, 30));
    help.setEnabled(false);
    EXPECT_FALSE(help.Button()->isEnabled());
}

TEST(HelpIcon, ClickOpensContext)
{
    OpenedUrls opened("https://help.example.org/?");
    HelpIcon icon;
    EXPECT_EQ(icon.toolTip(), QString("Help"));
    QObject::connect(&icon, &HelpIcon::Clicked, [&] { icon.SetContextText("location=data"); });
    // Only a release is sent, without a press before it, so the release alone must count as the
    // click.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    // sendEvent delivers at once, which lets the event live on the stack and the result be checked
    // on the next line.
    QApplication::sendEvent(&icon, &release);
    EXPECT_EQ(opened.Urls, QStringList({"https://help.example.org/?location=data"}));
}

TEST(frmID, NotesHelpUsesNotesContext)
{
    OpenedUrls opened("https://help.example.org/morvane?");
    frmID form;
    // The form itself answers its help control's request with the notes context; the test connects
    // nothing.
    form.findChild<HelpControl*>()->Button()->click();
    EXPECT_EQ(opened.Urls, QStringList({"https://help.example.org/morvane?location=notes"}));
}

TEST(HelpControl, DefaultAddressIsTheConfiguredHelpSetting)
{
    OpenedUrls opened("unused");
    // Only the base source goes back to the default; the capturing opener stays, so no browser
    // starts.
    HelpAddress::SetBaseSource({}); // back to the library's configuration
    shellbase::ConfigurationSettings configuration;
    configuration.Load(QString(MRVN_BIN_DIR) + "/config/Morvane5.config.xml"); // the program's own
    LibraryServices::SetConfiguration(&configuration);
    frmID form;
    form.findChild<HelpControl*>()->Button()->click();
    // The configuration is a local object, so the library must let go of it before the test ends.
    // The address was already captured by the click.
    LibraryServices::SetConfiguration(nullptr);
    // The program's own help: the page of the dialog's key beside the start
    // page in the help folder shipped with the program.
    EXPECT_EQ(
        opened.Urls,
        QStringList({QUrl::fromLocalFile(QString(MRVN_BIN_DIR) + "/help/notes.html").toString(QUrl::FullyEncoded)}));
}

// Runs against a folder with a start page, two help pages, a text file in the help folder and a
// page outside it. The last two really exist, so the cases that refuse them show that the name is
// rejected, not that the file is missing. An unusable location falls back to the start page, but
// an unusable base gives an empty address.
TEST(HelpAddress, LocalHelpOpensThePageOfTheLocationOrTheStartPage)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("help");
    for (const char* name :
         {"help/index.html", "help/Data.html", "help/DeployEnsemble.html", "help/notes.txt", "outside.html"}) {
        // Opening for writing creates the file, and leaving the loop body closes it. Empty pages
        // are enough, since only their existence matters.
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Relative bases such as "help/index.html?" are resolved against this root, so it must be set
    // before the first Build.
    HelpAddress::SetLocalRoot(dir.path());
    const QString start = QUrl::fromLocalFile(dir.filePath("help/index.html")).toString(QUrl::FullyEncoded);
    const QString data = QUrl::fromLocalFile(dir.filePath("help/Data.html")).toString(QUrl::FullyEncoded);
    const QString ensemble = QUrl::fromLocalFile(dir.filePath("help/DeployEnsemble.html")).toString(QUrl::FullyEncoded);
    const struct {
        QString base;
        const char* context;
        QString expected;
    } cases[] = {
        {"help/index.html?", "location=Data&rcat=0&rvar=8", data},
        {"help/index.html?", "rcat=0&location=Data", data},
        {"help/", "location=Data", data},
        {dir.filePath("help/index.html") + "?", "location=Data", data},
        {"help/index.html?", "location=main", start},
        // A dialog whose location names a page of another name.
        {"help/index.html?", "location=deployensmexcel&ot=1&tm=5", ensemble},
        {"help/index.html?", "location=deploymdexcel", start}, // that page is missing here
        {"help/index.html?", "location=DeployEnsemble", ensemble},
        {"help/index.html?", "", start},
        // A location is a page name only: no other file and nothing outside.
        {"help/index.html?", "location=notes", start},
        {"help/index.html?", "location=../outside", start},
        {"help/index.html?", "location=%2E%2E/outside", start},
        // Only existing pages open.
        {"help/missing.html?", "location=Data", ""},
        {"help/notes.txt", "location=Data", ""},
        {"outside", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HelpAddress::Build(c.base, c.context).toString(QUrl::FullyEncoded), c.expected)
            << c.base.toStdString() << " + " << c.context;
    // The temporary folder disappears with the test, so the shared root must not go on pointing to
    // it.
    HelpAddress::SetLocalRoot(QString());
}

namespace {

// Lets the window's thread run until `done` or five seconds passed.
template <typename Done> bool RunUntil(Done done)
{
    // processEvents returns when nothing is waiting, so the loop keeps polling until the condition
    // holds or the time is up.
    QDeadlineTimer deadline(5000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Asking once more counts a condition met by the very last round of events as success, even if
    // the deadline has passed.
    return done();
}

// A desktop opener that fails as xdg-open does without a browser, or one
// that succeeds.
struct StandInOpener {
    explicit StandInOpener(bool works)
    {
        // sh takes the word after the script as $0, here "opener", so an argument added behind it
        // becomes $1 in the message. The failing variant writes its reason to the error stream and
        // ends with 3; the working one ends with 0 and says nothing.
        shellbase::DesktopOpener::SetCommand(
            works ? QStringList{"sh", "-c", "exit 0", "opener"}
                  : QStringList{"sh", "-c", "echo \"xdg-open: no method available for opening '$1'\" >&2; exit 3",
                                "opener"});
    }
    // The command is shared by the whole program, so an empty one is set when the scope ends.
    ~StandInOpener() { shellbase::DesktopOpener::SetCommand({}); }
};

} // namespace

// F1 on a computer without a browser: the user is told which page to open,
// not a line on the terminal.
TEST(HelpAddress, NoBrowserTellsTheUserWhichPage)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("help");
    for (const char* name : {"help/index.html", "help/Data.html"}) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    HelpAddress::SetLocalRoot(dir.path());
    HelpAddress::SetBaseSource([] { return QStringLiteral("help/index.html?"); });
    const QString page = dir.filePath("help/Data.html");
    for (bool works : {false, true}) {
        SCOPED_TRACE(works);
        // Built anew in each round, so prompts from the failing opener are not counted in the
        // round that works.
        PromptRecorder prompts;
        StandInOpener opener(works);
        // True in both rounds: the command's failure is learned only after it has ended, so the
        // return value cannot tell it.
        EXPECT_TRUE(HelpAddress::Open("location=Data"));
        if (works) {
            // The stand-in ends at once; nothing is said when it opened the page.
            QDeadlineTimer settle(300);
            // A late message would arrive through the event loop, so the loop runs for 300 ms
            // before the absence of one is checked.
            while (!settle.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            EXPECT_TRUE(prompts.Shown.isEmpty());
            continue;
        }
        // The report comes while events are processed; if none came within five seconds, front()
        // below would have nothing to read.
        ASSERT_TRUE(RunUntil([&] { return !prompts.Shown.isEmpty(); }));
        // The message names the page's file path and then the command's own reason, without the
        // leading "xdg-open: " that the script prints.
        EXPECT_TRUE(prompts.Shown.front().startsWith("The help page " + page + " could not be opened: no method "
                                                     "available for opening"))
            << prompts.Shown.front().toStdString();
        EXPECT_TRUE(prompts.Shown.front().contains("browser"));
    }
    // An opener that is not there at all is told at once.
    {
        PromptRecorder prompts;
        shellbase::DesktopOpener::SetCommand({dir.filePath("no-such-opener")});
        EXPECT_TRUE(HelpAddress::Open("location=Data")); // handled: the help is there
        // No events are processed between Open and this check, so a command that can't be started
        // must be reported within the call itself.
        ASSERT_EQ(prompts.Shown.size(), 1);
        EXPECT_TRUE(prompts.Shown.front().contains(page));
        shellbase::DesktopOpener::SetCommand({});
    }
    // Both settings belong to this test: the base names a page in a folder that is about to be
    // deleted.
    HelpAddress::SetBaseSource({});
    HelpAddress::SetLocalRoot(QString());
}
