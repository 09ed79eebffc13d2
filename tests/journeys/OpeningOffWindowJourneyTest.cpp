// Opening a run reads the files its window needs on the opening's worker,
// behind the wait form, not on the window's thread: a read there waits for
// the disk, which the opening's own copy of the run keeps busy. The report's
// template stands here on a slow disk (a named pipe whose text comes only
// when the test lets it), on a generated run of 100,000 records: while it is
// read the window keeps turning, the form's Cancel clicked meanwhile leaves
// no run window, no working copy and the run file as it was, and the run
// then opens to its end and shows its report from that template.
#include "JourneyFixture.h"

#include "interfaces/IRun.h"
#include "interfaces/ProblemCategory.h"
#include "library/document/pages/RunHTMLPage.h"
#include "shell/BaseChild.h"
#include "support/CancelButtons.h"
#include "support/GeneratedRun.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextBrowser>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace journeys {
namespace {

constexpr int kRecords = 100000;
// Seen in the report when it was built from the slow template.
const QString kMarker = QStringLiteral("Built from the template on the slow disk");

QStringList WorkingCopies()
{
    return QDir(QDir::tempPath())
        .entryList({QStringLiteral("mrvn-run-%1-*").arg(::getpid())}, QDir::Files | QDir::Hidden);
}

// A file on a disk that answers one reading slowly: a named pipe whose text
// is written once its reader has opened it and `release` says so (asked
// every millisecond), or after 20 s, so that a reader on the window's
// thread, which `release` can never satisfy, ends too.
class SlowFile {
public:
    SlowFile(const QString& path, QByteArray text, std::function<bool()> release)
        : m_path(QFile::encodeName(path))
        , m_text(std::move(text))
        , m_release(std::move(release))
    {
        ::unlink(m_path.constData());
        m_made = ::mkfifo(m_path.constData(), 0600) == 0;
        if (m_made)
            m_writer = std::thread([this] { Serve(); });
    }
    ~SlowFile()
    {
        m_quit = true;
        if (m_writer.joinable())
            m_writer.join();
        ::unlink(m_path.constData());
    }
    SlowFile(const SlowFile&) = delete;
    SlowFile& operator=(const SlowFile&) = delete;

    bool Made() const { return m_made; }
    // A reader holds the file open and waits for its text.
    bool Reading() const { return m_reading; }
    // The text was handed over because `release` said so, not at the
    // deadline.
    bool Released() const { return m_released; }
    bool Served() const { return m_served; }

private:
    void Serve()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        int fd = -1;
        // Opening for writing fails at once while nobody reads.
        while (!m_quit && (fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0
               && std::chrono::steady_clock::now() < deadline + std::chrono::seconds(40))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (fd < 0)
            return;
        m_reading = true;
        while (!m_quit && std::chrono::steady_clock::now() < deadline && !(m_released = m_release()))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        for (qsizetype done = 0; done < m_text.size();) {
            const ssize_t n = ::write(fd, m_text.constData() + done, static_cast<size_t>(m_text.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += n;
        }
        ::close(fd);
        m_reading = false;
        m_served = true;
    }

    QByteArray m_path;
    QByteArray m_text;
    std::function<bool()> m_release;
    bool m_made = false;
    std::atomic<bool> m_quit{false};
    std::atomic<bool> m_reading{false};
    std::atomic<bool> m_released{false};
    std::atomic<bool> m_served{false};
    std::thread m_writer;
};

// Counts the window's turns; with `cancel`, clicks the wait form's Cancel at
// the first turn on which `when` holds.
class WindowTurns {
public:
    explicit WindowTurns(std::function<bool()> when = {}) : m_when(std::move(when))
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            ++Turns;
            if (!m_when || Clicked || !m_when())
                return;
            if (QAbstractButton* cancel = testsupport::WaitFormCancel()) {
                cancel->click();
                Clicked = true;
            }
        });
        m_timer.start();
    }
    std::atomic<long> Turns{0};
    std::atomic<bool> Clicked{false};

private:
    std::function<bool()> m_when;
    QTimer m_timer;
};

class OpeningOffWindowJourney : public JourneyFixture {
protected:
    static void SetUpTestSuite()
    {
        JourneyFixture::SetUpTestSuite();
        testsupport::GeneratedRun spec;
        spec.Records = kRecords;
        spec.Seed = 23;
        spec.Response = [](const std::vector<double>& x) { return x[0] + x[1] * x[2]; };
        s_run = WriteGeneratedRun(QStringLiteral("opening.gep"), spec, "FF_1_3.db");
    }

    void SetUp() override
    {
        JourneyFixture::SetUp();
        // The program's templates in a folder of the case, the one of this
        // run's category on the slow disk.
        m_templates = Folder() + QStringLiteral("/slow-templates");
        QDir(m_templates).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(m_templates));
        const QString config = QStringLiteral(MRVN_BIN_DIR "/config/");
        for (long category : {categories::kFunctionFinding, categories::kClassification, categories::kTimeSeries,
                              categories::kLogicSynthesis}) {
            const QString name = document::RunHTMLPage::TemplateName(category);
            QFile::remove(m_templates + u'/' + name);
            ASSERT_TRUE(QFile::copy(config + name, m_templates + u'/' + name)) << name.toStdString();
        }
        QFile source(config + document::RunHTMLPage::TemplateName(categories::kFunctionFinding));
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        m_text = source.readAll();
        const qsizetype end = m_text.lastIndexOf("</body>");
        m_text.insert(end < 0 ? m_text.size() : end, "<p>" + kMarker.toUtf8() + "</p>");
        document::RunHTMLPage::SetTemplateFolder(m_templates);
    }

    void TearDown() override
    {
        document::RunHTMLPage::SetTemplateFolder(QString());
        JourneyFixture::TearDown();
    }

    // The template of the generated run's category.
    QString SlowPath() const
    {
        return m_templates + u'/' + document::RunHTMLPage::TemplateName(categories::kFunctionFinding);
    }

    // The text of the report the window shows.
    QString ReportText(shell::BaseChild* window) const
    {
        QWidget* panel = VisiblePanel(window);
        auto* browser = panel ? panel->findChild<QTextBrowser*>() : nullptr;
        return browser ? browser->toPlainText() : QString();
    }

    static QString s_run;
    QString m_templates;
    QByteArray m_text;
};

QString OpeningOffWindowJourney::s_run;

TEST_F(OpeningOffWindowJourney, TheWindowTurnsWhileTheReportTemplateIsReadAndItsReportShowsIt)
{
    WindowTurns turns;
    long turnsAtRead = -1;
    SlowFile slow(SlowPath(), m_text, [&] {
        // Released once the window has turned while the template is read.
        if (turnsAtRead < 0)
            turnsAtRead = turns.Turns;
        return turns.Turns >= turnsAtRead + 3;
    });
    ASSERT_TRUE(slow.Made());

    shell::BaseChild* window = OpenCopy(s_run, QStringLiteral("opening-turns.gep"));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(slow.Served()) << "the opening did not read the report template";
    EXPECT_TRUE(slow.Released()) << "the window's thread stood still while the report template was read";
    ASSERT_TRUE(WaitForComplete(window));
    EXPECT_TRUE(ReportText(window).contains(kMarker)) << "the report was not built from the template read";
    EXPECT_EQ(RunOf(window)->ProblemCategory(), categories::kFunctionFinding);
}

// The wait form's Cancel, clicked as it shows (while the run file is
// copied) and while the template is read: no run window, no working copy,
// no message and the file as it was; then the run opens to its end.
TEST_F(OpeningOffWindowJourney, CancelledWhileCopyingOrReadingTheTemplateLeavesNothingThenOpens)
{
    const QString path = Folder() + QStringLiteral("/opening-cancelled.gep");
    QFile::remove(path);
    ASSERT_TRUE(QFile::copy(s_run, path));
    const QByteArray fileBefore = Checksum(path);
    const QStringList copiesBefore = WorkingCopies();
    const std::size_t windowsBefore = Shell().RunWindows().size();

    enum class When { AsTheFormShows, WhileTheTemplateIsRead };
    for (When when : {When::AsTheFormShows, When::WhileTheTemplateIsRead}) {
        const char* name = when == When::AsTheFormShows ? "as the form shows" : "while the template is read";
        SCOPED_TRACE(name);
        std::atomic<bool> clicked{false};
        SlowFile slow(SlowPath(), m_text, [&] { return clicked.load(); });
        ASSERT_TRUE(slow.Made());
        {
            WindowTurns turns([&] { return when == When::AsTheFormShows || slow.Reading(); });
            QTimer release;
            QObject::connect(&release, &QTimer::timeout, [&] { clicked = turns.Clicked.load(); });
            release.start(0);
            Shell().m_prompts.clear();
            Shell().OpenWithCommand(path);
            EXPECT_TRUE(turns.Clicked) << "no wait form with a Cancel showed " << name;
        }
        EXPECT_EQ(Shell().RunWindows().size(), windowsBefore) << "a cancelled opening left a run window";
        EXPECT_EQ(WorkingCopies(), copiesBefore) << "a cancelled opening left its working copy";
        for (const auto& prompt : Shell().m_prompts)
            ADD_FAILURE() << "a cancelled opening said: " << prompt.Text.toStdString();
        EXPECT_EQ(Checksum(path), fileBefore) << "the run file changed";
        if (when == When::WhileTheTemplateIsRead) {
            EXPECT_TRUE(slow.Served()) << "the template was not read before the Cancel";
        }
    }

    // Opened to its end: the window shows the run's report from the template.
    SlowFile slow(SlowPath(), m_text, [] { return true; });
    ASSERT_TRUE(slow.Made());
    shell::BaseChild* window = OpenFile(path);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitForComplete(window));
    EXPECT_TRUE(ReportText(window).contains(kMarker));
    EXPECT_EQ(QFileInfo(RunOf(window)->OriginalPath()).absoluteFilePath(), QFileInfo(path).absoluteFilePath());
    EXPECT_EQ(Checksum(path), fileBefore) << "opening changed the run file";
}

} // namespace
} // namespace journeys
