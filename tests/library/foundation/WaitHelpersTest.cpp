#include "library/foundation/WaitHelpers.h"

#include "FakeRun.h"
#include "interfaces/IRun.h"
#include "library/foundation/frmWait.h"
#include "platform/datalib/DataLib.h"
#include "interfaces/IRunPersist.h"
#include "interfaces/MrvnError.h"
#include "platform/core/CoreDataSet.h"
#include "platform/core/CoreErrors.h"
#include "platform/core/runfile/RunFileData.h"

#include <QApplication>
#include <QPushButton>
#include <QThread>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <vector>

using namespace foundation;

TEST(WaitHelpers, ShowAndHideWait)
{
    QWidget owner;
    frmWait* form = nullptr;
    WaitHelpers::ShowWait(form, 0, 400, "Evaluating Testing Performance...", " processed records.", &owner);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->windowTitle(), QString("Evaluating Testing Performance..."));
    EXPECT_EQ(form->ModeValue(), 10);
    form->UpdateCounter(250);
    EXPECT_EQ(form->LabelText(), QString("250 processed records."));
    EXPECT_EQ(form->parentWidget(), &owner);

    WaitHelpers::HideWait(form);
    EXPECT_EQ(form, nullptr);
    WaitHelpers::HideWait(form); // empty reference: nothing
}

namespace {

// Three columns of `rows` records: two inputs of many values and a response
// of the classes 0 and 1.
runfile::DataMatrix Records(int rows)
{
    runfile::DataMatrix m;
    m.Rows = rows;
    m.Columns = 3;
    m.Values.resize(static_cast<std::size_t>(rows) * 3);
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> value(-50.0, 50.0);
    for (int r = 0; r < rows; ++r) {
        m.Column(0)[r] = value(rng);
        m.Column(1)[r] = value(rng) * value(rng);
        m.Column(2)[r] = m.Column(0)[r] > 0 ? 1.0 : 0.0;
    }
    return m;
}

// The wait form's Cancel clicked on the window's thread while the work is
// held at the first share above 0 it tells.
class CancelWhileHeld {
public:
    explicit CancelWhileHeld(frmWait* form)
    {
        WaitHelpers::ProgressProbe() = [this](double share) {
            if (share <= 0.0 || m_held.exchange(true))
                return;
            std::unique_lock lock(m_mutex);
            m_released.wait_for(lock, std::chrono::seconds(60), [this] { return m_release; });
        };
        m_clicker.setInterval(0);
        QObject::connect(&m_clicker, &QTimer::timeout, [this, form] {
            if (!m_held || Clicked)
                return;
            form->findChild<QPushButton*>(QStringLiteral("cmdStop"))->click();
            Clicked = true;
            Release();
        });
        m_clicker.start();
    }
    ~CancelWhileHeld()
    {
        m_clicker.stop();
        Release();
        WaitHelpers::ProgressProbe() = nullptr;
    }
    bool Clicked = false;

private:
    void Release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_release = true;
        }
        m_released.notify_all();
    }
    std::atomic<bool> m_held{false};
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_release = false;
    QTimer m_clicker;
};

} // namespace

// Worked out on a thread of their own behind the form, the statistics are
// those the data set works out in place, and the form shows the share done.
TEST(WaitHelpers, StatisticsWorkedOutOffTheWindowAreThoseWorkedOutInPlace)
{
    core::CoreDataSet here(1, Records(5001)), away(1, Records(5001));
    here.CalculateStatistics(nullptr);
    QWidget owner;
    frmWait* form = nullptr;
    WaitHelpers::ShowWait(form, 0, 100, QStringLiteral("Calculating variable statistics"), QString(), &owner);
    std::set<std::thread::id> told;
    std::vector<double> shares;
    WaitHelpers::ProgressProbe() = [&](double share) {
        told.insert(std::this_thread::get_id());
        shares.push_back(share);
    };
    const bool completed = WaitHelpers::CalculateStatisticsOffWindow(form, away);
    WaitHelpers::ProgressProbe() = nullptr;
    const long shown = form->Value();
    WaitHelpers::HideWait(form);
    ASSERT_TRUE(completed);
    EXPECT_FALSE(told.count(std::this_thread::get_id())) << "the work ran on the window's thread";
    ASSERT_FALSE(shares.empty());
    EXPECT_GT(shares.back(), 0.0);
    EXPECT_GT(shown, 0) << "the form showed no share done";
    ASSERT_TRUE(away.HasGlobalRecordStatistics());
    ASSERT_TRUE(away.HasClassRecordStatistics());
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(away.GetGlobalCentroid(c), here.GetGlobalCentroid(c));
        EXPECT_EQ(away.GetGlobalMedoid(c), here.GetGlobalMedoid(c));
        EXPECT_EQ(away.GetStandardDeviation(c), here.GetStandardDeviation(c));
        for (int k = 0; k < 2; ++k) {
            double classValue = 0, fromHere = 0, fromAway = 0;
            here.GetClassCentroid(c, k, classValue, fromHere);
            away.GetClassCentroid(c, k, classValue, fromAway);
            EXPECT_EQ(fromAway, fromHere);
            here.GetClassMedoid(c, k, classValue, fromHere);
            away.GetClassMedoid(c, k, classValue, fromAway);
            EXPECT_EQ(fromAway, fromHere);
        }
    }
}

// The form's Cancel stops the work part-way: the data set keeps what it had
// (no statistics), and a second attempt works them out.
TEST(WaitHelpers, StatisticsStoppedFromTheFormLeaveTheDataSetAsItWas)
{
    core::CoreDataSet data(1, Records(5001));
    QWidget owner;
    frmWait* form = nullptr;
    WaitHelpers::ShowWait(form, 0, 100, QStringLiteral("Calculating variable statistics"), QString(), &owner);
    bool completed = true;
    {
        CancelWhileHeld cancel(form);
        completed = WaitHelpers::CalculateStatisticsOffWindow(form, data);
        EXPECT_TRUE(cancel.Clicked) << "the work told no share while it ran";
    }
    WaitHelpers::HideWait(form);
    EXPECT_FALSE(completed);
    EXPECT_FALSE(data.HasGlobalRecordStatistics());
    EXPECT_FALSE(data.HasClassRecordStatistics());

    WaitHelpers::ShowWait(form, 0, 100, QStringLiteral("Calculating variable statistics"), QString(), &owner);
    EXPECT_TRUE(WaitHelpers::CalculateStatisticsOffWindow(form, data));
    WaitHelpers::HideWait(form);
    EXPECT_TRUE(data.HasGlobalRecordStatistics());
}

namespace {

// A run whose save is split or not, and whose write asks whether to go on
// (as a write does before its commit) or has passed its last question;
// what happened to it is told in its fields.
class PersistProbe final : public IRunPersist {
public:
    bool Split = true;
    bool Asks = true;
    bool Fails = false;
    bool SavedInPlace = false, Written = false, Undone = false;
    std::thread::id WrittenOn;
    std::vector<double> Shares; // told by a write that tells its share, in this order

    bool Save(const QString&, long) override
    {
        SavedInPlace = true;
        return true;
    }
    void Load(const QString&, bool, bool& success) override { success = false; }
    std::unique_ptr<IRunSaveWrite> BeginSave(long) override
    {
        return Split ? std::make_unique<SplitWrite>(*this) : nullptr;
    }

private:
    class SplitWrite final : public IRunSaveWrite {
    public:
        explicit SplitWrite(PersistProbe& run) : m_run(run) {}
        void Write() override { WriteUnlessStopped({}); }
        void WriteUnlessStopped(const std::function<bool()>& goOn) override
        {
            m_run.WrittenOn = std::this_thread::get_id();
            if (m_run.Asks && goOn && !goOn()) {
                m_run.Undone = true;
                return;
            }
            m_run.Written = !m_run.Fails;
        }
        void WriteTellingShare(const std::function<bool()>& goOn, const std::function<void(double)>& share) override
        {
            for (double s : m_run.Shares)
                share(s);
            WriteUnlessStopped(goOn);
        }
        void Finish() override
        {
            if (m_run.Undone)
                throw MrvnError(core::errors::kCancelled, "PersistProbe", "stopped");
            if (m_run.Fails)
                throw MrvnError(75, "PersistProbe", "the disk refused the write");
        }

    private:
        PersistProbe& m_run;
    };
};

} // namespace

// A save off the window's thread tells whoever shows it the share written as
// it goes, on the window's thread, each share once and in the order told.
TEST(WaitHelpers, ASaveOffTheWindowShowsTheShareItsWriteTells)
{
    PersistProbe run;
    run.Shares = {0.0, 0.25, 0.25, 0.5, 0.75, 1.0};
    std::vector<double> shown;
    bool onWindow = true;
    ASSERT_TRUE(WaitHelpers::SaveRunOffWindow(&run, QStringLiteral("run.gep"), 8, [&](double share) {
        onWindow = onWindow && QThread::currentThread() == QCoreApplication::instance()->thread();
        shown.push_back(share);
    }));
    EXPECT_TRUE(run.Written);
    EXPECT_NE(run.WrittenOn, std::this_thread::get_id());
    EXPECT_TRUE(onWindow);
    EXPECT_EQ(shown, (std::vector<double>{0.0, 0.25, 0.5, 0.75, 1.0}));
}

// A change saved behind the form: a Stop the write still asks about undoes
// it and answers false; one it no longer asks about comes too late and the
// change stands; a save that cannot be split is made in place; a failed
// write raises. The write runs off the window's thread.
TEST(WaitHelpers, AChangeSavedBehindTheFormStandsUnlessItsStopUndidTheWrite)
{
    struct Case {
        const char* Name;
        bool Split, Asks, Stop, Fails;
        bool Answer, Written, Undone, InPlace;
    };
    const Case cases[] = {
        {"stopped while the write asks", true, true, true, false, false, false, true, false},
        {"stopped after the write's last question", true, false, true, false, true, true, false, false},
        {"not stopped", true, true, false, false, true, true, false, false},
        {"a save that cannot be split", false, true, false, false, true, false, false, true},
    };
    QWidget owner;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        PersistProbe run;
        run.Split = c.Split;
        run.Asks = c.Asks;
        frmWait* form = nullptr;
        WaitHelpers::ShowWait(form, 0, 100, QStringLiteral("Saving"), QString(), &owner);
        bool answer = false;
        if (c.Stop) {
            CancelWhileHeld cancel(form);
            answer = WaitHelpers::SaveChangeUnlessStopped(form, &run, QStringLiteral("run.gep"), 8, 0.5);
            EXPECT_TRUE(cancel.Clicked) << "the save told no share before it wrote";
        } else {
            answer = WaitHelpers::SaveChangeUnlessStopped(form, &run, QStringLiteral("run.gep"), 8, 0.5);
        }
        WaitHelpers::HideWait(form);
        EXPECT_EQ(answer, c.Answer);
        EXPECT_EQ(run.Written, c.Written);
        EXPECT_EQ(run.Undone, c.Undone);
        EXPECT_EQ(run.SavedInPlace, c.InPlace);
        if (c.Split) {
            EXPECT_NE(run.WrittenOn, std::this_thread::get_id()) << "the write ran on the window's thread";
        }
    }

    PersistProbe failing;
    failing.Fails = true;
    frmWait* form = nullptr;
    WaitHelpers::ShowWait(form, 0, 100, QStringLiteral("Saving"), QString(), &owner);
    EXPECT_THROW(WaitHelpers::SaveChangeUnlessStopped(form, &failing, QStringLiteral("run.gep"), 8), MrvnError);
    WaitHelpers::HideWait(form);
}

namespace {

// The wait forms shown at any time while it lives, and whether the one that
// showed was application-modal; with `cancel`, clicks the Cancel of the
// first that shows.
class FormWatch {
public:
    explicit FormWatch(bool cancel)
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this, cancel] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* form = qobject_cast<frmWait*>(top);
                if (!form || !form->isVisible())
                    continue;
                Shown = true;
                Modal = form->windowModality() == Qt::ApplicationModal;
                if (cancel && !Clicked) {
                    form->findChild<QPushButton*>(QStringLiteral("cmdStop"))->click();
                    Clicked = true;
                }
            }
        });
        m_timer.start();
    }
    std::atomic<bool> Shown{false};
    bool Modal = false;
    bool Clicked = false;

private:
    QTimer m_timer;
};

// Puts the late form's delay back when the case ends.
class DelayScope {
public:
    explicit DelayScope(int ms) : m_was(WaitHelpers::LateFormDelayMs()) { WaitHelpers::LateFormDelayMs() = ms; }
    ~DelayScope() { WaitHelpers::LateFormDelayMs() = m_was; }

private:
    int m_was;
};

} // namespace

// Work behind a late form: work that ends before the form's delay shows no
// form; work still running when it ends shows it, application-modal, and
// its Cancel is the work's answer to "go on?". Either way the work ran on a
// thread of its own and its result comes back.
TEST(WaitHelpers, ALateFormShowsOnlyForWorkThatOutlastsItsDelay)
{
    struct Case {
        const char* Name;
        int DelayMs;
        bool WaitsForStop; // the work runs until it is told to stop
        bool Shown, Cancelled;
    };
    const Case cases[] = {
        {"quick work", 60000, false, false, false},
        {"work outlasting the delay", 0, true, true, true},
    };
    QWidget owner;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        DelayScope delay(c.DelayMs);
        FormWatch watch(true);
        std::thread::id ranOn;
        bool cancelled = false;
        const long result = WaitHelpers::RunBehindLateWait(
            QStringLiteral("Save"), QStringLiteral("Saving the run..."), &owner,
            [&](const std::function<void(double)>& progress, const std::function<bool()>& goOn) {
                ranOn = std::this_thread::get_id();
                progress(0.5);
                while (c.WaitsForStop && goOn())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                return 7L;
            },
            cancelled);
        EXPECT_EQ(result, 7);
        EXPECT_EQ(watch.Shown.load(), c.Shown);
        EXPECT_EQ(cancelled, c.Cancelled);
        if (c.Shown) {
            EXPECT_TRUE(watch.Modal) << "the form lets the user reach the other windows";
        }
        EXPECT_NE(ranOn, std::this_thread::get_id()) << "the work ran on the window's thread";
        for (QWidget* top : QApplication::topLevelWidgets())
            EXPECT_FALSE(qobject_cast<frmWait*>(top) && top->isVisible()) << "the form stayed";
    }
}

// Until the late form shows, the user's clicks reach no window (the work
// must not be joined by other commands); once the work ended they do again.
TEST(WaitHelpers, ClicksBeforeTheLateFormShowsReachNoWindow)
{
    DelayScope delay(60000);
    QPushButton other(QStringLiteral("Other"));
    other.show();
    int clicks = 0;
    QObject::connect(&other, &QPushButton::clicked, [&] { ++clicks; });
    std::atomic<bool> clicked{false};
    QTimer::singleShot(0, [&] {
        QTest::mouseClick(&other, Qt::LeftButton);
        QTest::keyClick(&other, Qt::Key_Space);
        clicked = true;
    });
    bool cancelled = false;
    WaitHelpers::RunBehindLateWait(
        QStringLiteral("Save"), QString(), nullptr,
        [&](const std::function<void(double)>&, const std::function<bool()>&) {
            while (!clicked)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return 0L;
        },
        cancelled);
    EXPECT_EQ(clicks, 0) << "a click reached a window while the work ran";
    QTest::mouseClick(&other, Qt::LeftButton);
    EXPECT_EQ(clicks, 1) << "the clicks stay held after the work";
}

// A data-preparation phase sets the bar's maximum to its count and, for the
// three phases the form knows, the form's caption and its "Processing
// column d" text; the column reached moves the bar and follows that text.
// Any other code changes only the maximum.
TEST(WaitHelpers, ADataPreparationPhaseShowsItsCaptionAndTheColumnReached)
{
    const struct {
        long Code;
        const char* Caption;
        const char* Label;
    } cases[] = {
        {datalib::phase::kTransforming, "Transforming the dataset...", "Processing column d7"},
        {datalib::phase::kMissingCounts, "Recalculating missing counts...", "Processing column d7"},
        {datalib::phase::kStatistics, "Recalculating statistics...", "Processing column d7"},
        {4711, "Normalizing", " records7"},
    };
    QWidget owner;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Code);
        frmWait* form = nullptr;
        WaitHelpers::ShowWait(form, 0, 100, QStringLiteral("Normalizing"), QStringLiteral(" records"), &owner);
        WaitHelpers::ShowPhase(*form, 40, c.Code);
        EXPECT_EQ(form->MaxValue(), 40 * WaitHelpers::kPhaseBarSteps);
        EXPECT_TRUE(WaitHelpers::ShowPhasePosition(*form, 7));
        EXPECT_EQ(form->windowTitle(), QString::fromUtf8(c.Caption));
        EXPECT_EQ(form->LabelText(), QString::fromUtf8(c.Label));
        EXPECT_EQ(form->Value(), 7 * WaitHelpers::kPhaseBarSteps);
        WaitHelpers::HideWait(form);
    }
}

// The phases an operation tells on the work's thread reach the form: each
// phase shows its caption, the bar on the phase's count and the column
// reached, one phase after the other; once the work is committed, the form
// reads "Finishing..." over its running display.
TEST(WaitHelpers, PhasesToldOffTheWindowShowOnTheForm)
{
    QWidget owner;
    frmWait* form = nullptr;
    WaitHelpers::ShowWait(form, 0, 100, QStringLiteral("Normalizing"), QString(), &owner);
    struct Seen {
        QString Caption, Label;
        long Maximum = 0, Value = 0;
        int Mode = -1;
    };
    // The work waits at each column until the form shows it, and keeps what
    // the form showed then (after a few seconds it gives up, so that a form
    // that never shows it fails the test).
    const auto whenShown = [&](const QString& label) {
        Seen now;
        for (int i = 0; i < 500; ++i) {
            QMetaObject::invokeMethod(
                form,
                [&] {
                    now = {form->windowTitle(), form->LabelText(), form->MaxValue(), form->Value(),
                           form->DisplayModeValue()};
                },
                Qt::BlockingQueuedConnection);
            if (now.Label == label)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return now;
    };
    Seen statistics, transforming, committed;
    WaitHelpers::RunOffWindow(form, [&](const std::function<void(double)>&, const std::function<bool()>&) {
        datalib::PhaseTeller teller;
        teller.Begin(datalib::phase::kStatistics, 12, 0.0, 0.5);
        teller.At(0.25);
        statistics = whenShown(QStringLiteral("Processing column d6"));
        teller.Begin(datalib::phase::kTransforming, 12, 0.5, 1.0);
        teller.At(1.0);
        transforming = whenShown(QStringLiteral("Processing column d12"));
        teller.Committed();
        committed = whenShown(QStringLiteral("Finishing..."));
        return 1L;
    });
    EXPECT_EQ(statistics.Caption, QStringLiteral("Recalculating statistics..."));
    EXPECT_EQ(statistics.Label, QStringLiteral("Processing column d6"));
    EXPECT_EQ(statistics.Maximum, 12 * WaitHelpers::kPhaseBarSteps);
    EXPECT_EQ(statistics.Value, 6 * WaitHelpers::kPhaseBarSteps);
    EXPECT_EQ(transforming.Caption, QStringLiteral("Transforming the dataset..."));
    EXPECT_EQ(transforming.Label, QStringLiteral("Processing column d12"));
    EXPECT_EQ(transforming.Value, 12 * WaitHelpers::kPhaseBarSteps);
    EXPECT_EQ(transforming.Mode, frmWait::NormalDisplay);
    EXPECT_EQ(committed.Label, QStringLiteral("Finishing..."));
    EXPECT_EQ(committed.Mode, frmWait::FinishingDisplay);
    WaitHelpers::HideWait(form);
}

namespace {

// A reading of the data sets whose script tells the shares; Adopt counts.
class ScriptedRead final : public IDataSetsRead {
public:
    ScriptedRead(std::function<void(const work::ProgressCallback&)> script, int& adopted)
        : m_script(std::move(script))
        , m_adopted(adopted)
    {}
    void Read() override { ReadTellingShare({}, {}); }
    void ReadTellingShare(const work::ProgressCallback& progress, const work::ContinueCallback&) override
    {
        m_script(progress);
    }
    void Adopt() override { ++m_adopted; }

private:
    std::function<void(const work::ProgressCallback&)> m_script;
    int& m_adopted;
};

class ReadingRun final : public FakeRun {
public:
    std::unique_ptr<IDataSetsRead> BeginReloadDataSets() override
    {
        return std::make_unique<ScriptedRead>(Script, Adopted);
    }
    std::function<void(const work::ProgressCallback&)> Script;
    int Adopted = 0;
};

// What the form shows, read on the window's thread from the work's.
struct Shown {
    QString Caption, Label;
    long Value = -1;
    bool Visible = false;
    int Mode = -1;
};
Shown ShownOn(frmWait* form)
{
    Shown now;
    QMetaObject::invokeMethod(
        form,
        [&] {
            now = {form->windowTitle(), form->LabelText(), form->Value(), form->isVisible(),
                   form->DisplayModeValue()};
        },
        Qt::BlockingQueuedConnection);
    return now;
}

// Waits (a few seconds at most) until the form's bar stands at `value`.
Shown WhenBarAt(frmWait* form, long value)
{
    Shown now;
    for (int i = 0; i < 500; ++i) {
        now = ShownOn(form);
        if (now.Value == value)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return now;
}

} // namespace

// A column of a large data set takes a while: within it the bar moves on
// with the share of the work told, while the label keeps naming the column.
TEST(WaitHelpers, ThePhasesBarMovesOnWithinAColumn)
{
    QWidget owner;
    frmWait* form = nullptr;
    WaitHelpers::ShowWait(form, 0, 100, QStringLiteral("Partitioning"), QString(), &owner);
    std::vector<Shown> seen;
    WaitHelpers::RunOffWindow(form, [&](const std::function<void(double)>& progress, const std::function<bool()>&) {
        datalib::PhaseTeller teller;
        teller.Begin(datalib::phase::kTransforming, 20);
        const auto told = teller.Following(progress);
        // Shares within column 9 (8.5 to 9.5 columns of 20), each shown
        // before the next is told.
        for (const double share : {0.43, 0.44, 0.46}) {
            told(share);
            seen.push_back(WhenBarAt(form, std::lround(share * 20 * WaitHelpers::kPhaseBarSteps)));
        }
        return 1L;
    });
    ASSERT_EQ(seen.size(), 3u);
    const long bars[] = {860, 880, 920};
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].Value, bars[i]);
        EXPECT_EQ(seen[i].Label, QStringLiteral("Processing column d9"));
        EXPECT_EQ(seen[i].Caption, QStringLiteral("Transforming the dataset..."));
    }
    WaitHelpers::HideWait(form);
}

// Work of several steps (a deployment: reading, computing, saving) tells
// each step's share from its beginning: the bar follows it back to the
// start of the next step, also from full.
TEST(WaitHelpers, TheBarFollowsTheNextStepBackFromFull)
{
    QWidget owner;
    frmWait* form = nullptr;
    WaitHelpers::ShowWait(form, 0, 1000, QStringLiteral("Deploying"), QString(), &owner);
    std::vector<Shown> seen;
    WaitHelpers::RunOffWindow(form, [&](const std::function<void(double)>& progress, const std::function<bool()>&) {
        for (const double share : {0.5, 1.0, 0.0, 0.25}) {
            progress(share);
            seen.push_back(WhenBarAt(form, std::lround(share * 1000)));
        }
        return 1L;
    });
    ASSERT_EQ(seen.size(), 4u);
    const long bars[] = {500, 1000, 0, 250};
    for (std::size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i].Value, bars[i]) << i;
    WaitHelpers::HideWait(form);
}

// The data sets read again after a data preparation's phases: the form that
// read "Finishing..." once the work was committed reads "Reading the data
// sets...", and its bar, filling again, starts empty and follows the share
// of the reading; the run then takes them.
TEST(WaitHelpers, DataSetsReadAgainBehindTheFormMoveItsBarFromEmpty)
{
    QWidget owner;
    frmWait* form = nullptr;
    WaitHelpers::ShowWait(form, 0, 100, QStringLiteral("Normalizing"), QString(), &owner);
    WaitHelpers::ShowPhase(*form, 21, datalib::phase::kTransforming);
    WaitHelpers::ShowPhasePosition(*form, 21);
    WaitHelpers::ShowPhasePosition(*form, 22);
    ASSERT_EQ(form->LabelText(), QStringLiteral("Finishing..."));
    ReadingRun run;
    std::vector<Shown> seen;
    run.Script = [&](const work::ProgressCallback& progress) {
        seen.push_back(WhenBarAt(form, 0));
        for (const double share : {0.25, 0.5}) {
            progress(share);
            seen.push_back(WhenBarAt(form, std::lround(share * 100)));
        }
        progress(1.0);
    };
    WaitHelpers::ReloadDataSetsBehind(form, &run);
    EXPECT_EQ(run.Adopted, 1);
    ASSERT_EQ(seen.size(), 3u);
    const long bars[] = {0, 25, 50};
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].Value, bars[i]);
        EXPECT_EQ(seen[i].Label, QStringLiteral("Reading the data sets..."));
        EXPECT_EQ(seen[i].Caption, QStringLiteral("Reading"));
        EXPECT_TRUE(seen[i].Visible);
        EXPECT_EQ(seen[i].Mode, frmWait::NormalDisplay);
    }
    WaitHelpers::HideWait(form);
}

// A Cancel while the data sets are read again (the work before them is
// committed) hides the form at once; the reading goes on to its end and the
// run takes what it read.
TEST(WaitHelpers, ACancelWhileTheDataSetsAreReadAgainHidesTheFormAndTheReadingEnds)
{
    QWidget owner;
    frmWait* form = nullptr;
    WaitHelpers::ShowWait(form, 0, 100, QStringLiteral("Partitioning"), QString(), &owner);
    ReadingRun run;
    std::atomic<bool> told{false};
    Shown afterCancel;
    bool ended = false;
    run.Script = [&](const work::ProgressCallback& progress) {
        progress(0.3);
        told = true;
        // Held until the form went away after its Cancel.
        for (int i = 0; i < 500; ++i) {
            afterCancel = ShownOn(form);
            if (!afterCancel.Visible)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        progress(1.0);
        ended = true;
    };
    QTimer clicker;
    clicker.setInterval(0);
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        if (told && form->isVisible() && !form->StopSel())
            form->findChild<QPushButton*>(QStringLiteral("cmdStop"))->click();
    });
    clicker.start();
    WaitHelpers::ReloadDataSetsBehind(form, &run);
    clicker.stop();
    EXPECT_TRUE(form->StopSel());
    EXPECT_FALSE(afterCancel.Visible) << "the form stayed after its Cancel";
    EXPECT_TRUE(ended);
    EXPECT_EQ(run.Adopted, 1) << "the data sets read were not taken";
    WaitHelpers::HideWait(form);
}
