// The real main window, offscreen, driven through its commands as a user
// drives it, on a function-finding run of 1,000,000 records x 20 columns and
// a classification run of 200,000 records. For each step it prints the time,
// the longest gap between two turns of the window's event loop (a probe timer
// asks every 5 ms; a step done on the window's thread shows as one long gap),
// and the process's peak memory during the step (a step that shows a progress
// form also tells how its bar followed the work: when the form came, how long
// its bar stayed empty, the longest stretch it stood still and the longest
// stretch without a form once one had shown; the longest still stretch
// also ends the step's line, as "bar still N ms"); for each panel left alone,
// the processor the whole process used over 5 s. STOP also tells when the
// engine's thread ended and how long the save after it took; History's Test
// All (and Refresh All, to its end) and scoring the training inputs to a file run once to their end and
// once stopped (the wait form's Stop, the Scoring panel's own Stop), telling
// how long the work took to end after the click; between the two, the Run
// panel is shown with the models Test All delivered (its model curve).
//
// The Run panel's overhead: a run of a set number of generations started
// with START and timed to its end, against the engine alone on the same run
// file, seed and validation, called from a thread of its own as the panel
// calls it (the same pool and worker priorities), the two in turn
// --overhead-pairs times (3 by default), each pair's figures and the
// medians printed. The engine alone drops the models it hands over; the
// figure is also given with the store of its models as the engine called
// from the command line stores them (its result file, beside the run),
// like for like with the panel's save of them into the run file.
// Deployment is also cancelled from its progress form, telling how long the
// work took to end after the click.
//
// Data preparation on the open run: Data > Partition (the same sizes,
// shuffled), Data > Normalize (standardised, then undone); the new-run
// wizard reading a generated text file of the large run's size (written in
// the bench folder) through its pages to Finish and the new run opened,
// each page measured as a step. Each is also cancelled part-way from its
// progress form, telling how long the work took to end after the click.
//
//   bench_gui [--steps=LIST] [--runs=large,classes] [--generations=N] [--overhead-pairs=N] [--busy]
//             [--stop-after=MS] [--cancel-after=MS] [--prep-cancel-after=MS] [--stop-commands]
//             [records=1000000] [columns=20] [class records=200000] [evolve s=8] [idle s=5]
//
// --commands=WORDS (with the commands step) keeps only the commands whose
// name holds one of the comma-separated words, e.g. --commands=seed,neutral.
//
// --steps runs only the steps named (open and close always run): idle, run,
// data, evolve, overhead, history, results, model, scoring, testall, score,
// scoredb (only when named: score's inputs written as the table of an SQLite
// file first, then scored from that table to its end and stopped as score
// does), reopen (only when named, with evolve: the run saved with its models,
// closed and opened again, then its report page built as after an open), deploy, cancel, ensemble (only when
// named: an ensemble of the first two models deployed to a workbook), save (File > Save, then Save
// As to a new file, each first stopped as soon as its wait form shows), import (the new-run wizard), partition,
// normalise, prototypes (the Data panel's "Calculate Prototypes", cancelled after --cancel-after, then to its end),
// analysis (the logistic regression analysis window's test of the model, to the window and stopped after --stop-after;
// the window filled and shown, its Calculate Thresholds to its end and stopped --stop-after after its dialog showed,
// closed; History's Update All Thresholds to its end and stopped after --stop-after; on the run "logistic", a logistic
// regression run of `records` x 11 made only when --runs names it). --runs picks the runs (large, classes, logistic,
// classes3, series); merge (class merging, cancelled after --prep-cancel-after, then to its end, on the run "classes3",
// a classification run of `records` x 11 of three classes made only when --runs names it), delete (Data > Normalize,
// then Data > Delete Records of three records, cancelled, then three others to their end), statcharts (on the large
// run: the Data panel's records chart and bivariate line shown normalised and the record scatter plot against the
// global centroid, after every other step, each on a copy of the run as it was made, without statistics or models; the
// records chart's also cancelled after
// --prep-cancel-after; then every chart of the panel picked in turn with the options that may read the data
// again, and the bivariate line picked again and cancelled), commands (only when
// named, after every other step of a run but statcharts, as it changes the run: the other commands of the menus
// whose work grows with the records, each a step timed to its return and 300 ms after it: the report, the
// validation set's view and Copy, the Results panel's curve fitting and statistics, its table sorted by each entry
// of its menu and its Copy Table, each chart of the Run panel, the Model panel's trees, genes and
// C code, the fitness function, linking function and numerical constants settings, the run tree's Change Seed (closed,
// then again with its editor's Test, a Test stopped after 300 ms, Add Neutral Gene and OK, each a step) and
// neutral genes, History's working statistic, Add Simple Models, Import Models (from the run's own working file, every
// model imported with Import All, then tested), Delete Active Model and Keep Active Model Only, History's Test
// Current, Test New, Refresh New and Refresh Current buttons,
// Print, Copy, Change Data Set (on the large run: its training set replaced by the records of the text file the
// wizard step imports), Delete Validation Set, the Data panel's views made by its calculators ("Data view:
// Derived", "Model Variables", "Original & Derived", "All", on the run with a derived variable x0 + x1 added; each
// cancelled --prep-cancel-after after its form showed, then to its end); a classification run's own charts and its
// conversion to
// logistic regression, a logistic regression run's class representation inverted and its conversion to
// classification, each conversion saved as a new file (with --stop-commands these three, Delete Validation Set,
// Import Models and History's four buttons are
// first stopped from their wait form, telling how long the work took to end after the click); a dialog a command
// shows is named and closed, or
// accepted where the command's work follows its OK), series (on the run "series", a time series of `records`
// values made only when --runs names it: the Predictions panel, shown again after the Settings panel and its
// Refresh clicked, its chart's most points cancelled after --prep-cancel-after, then to its end, then its
// fewest points chosen again, then the embedding dimension and the delay time changed on the Settings panel, the
// question that the models will be deleted answered Yes); the run "classes3" goes only through the steps on its data
// (it can't evolve in a two-class problem); missing (Data > Map Missing Values on the run "missing", a function-finding
// run of `records` x `columns` whose first five inputs miss every tenth value, made only when
// --runs names it: the statistics of the variables cancelled after --prep-cancel-after, then the dialog opened
// and closed with its Cancel, then opened again and its OK stopped --prep-cancel-after after the wait form
// showed, then opened again and closed with OK after the average was chosen, the opening and each closing
// measured as steps); categories (Data > Map Categories on the run "categories", a function-finding run of
// `records` x `columns` whose first input is categorical, three categories, made only when --runs names it: the
// dialog opened, the numbers of the first two categories swapped and the dialog closed with its Cancel, then
// opened again, swapped, its OK stopped --prep-cancel-after after the wait form showed and the dialog closed with
// its Cancel, then opened again, swapped and closed with OK, the opening and each closing measured as steps);
// --generations sets the overhead run's length (default 20);
// --stop-after=MS
// when Test All's Stop is clicked
// after the click on Test All (by default once its wait form's bar is a third
// full, whatever the machine's speed: the pass still under way; for the other
// steps that take it, 1500); --cancel-after=MS when
// deployment's Cancel is clicked (default 3000); --prep-cancel-after=MS when
// the Cancel of the wizard's reading and writing, the partition's and the
// normalisation's progress form is clicked after it shows (default 500);
// --busy keeps every core busy while the steps run, as a loaded machine:
// another program (this one started again, in the same session) spinning a
// thread on each core at normal priority; the processor readings count the
// benchmark's own threads only. With
// MRVN_BENCH_GAP_AT set, each step also tells when its longest gap began and
// ended on the monotonic clock, to match with a profile of the window's
// thread (perf record -k CLOCK_MONOTONIC -t PID), and the processor time the
// window's thread used in it (its work, whatever the machine's load), split
// as the system counts it into user and system time, with the page faults
// and preemptions in it: processor time that a profile of the gap does not
// show in the program's code was spent waiting in the system. With
// MRVN_BENCH_BAR_TRACE set, every change of what a progress form shows is
// printed with how long the picture before it stood. With MRVN_BENCH_HEAP set,
// each close also tells what the allocator holds: blocks in use against
// freed ones it keeps.
//
// After each open and after the evolution the report page is built again
// three times, as the opening builds it, each with its time and the window's thread's processor time, and
// the later turns that put its model tables in;
// before each open and after each close the process's resident memory.
//
// The figures of a shared machine move with its load: compare medians of
// runs taken in alternation (bench/gui/alternate.py runs two builds' bench
// in turn and prints the median of every figure).
#include "bench/support/RandomRunFile.h"
#include "interfaces/CommandIds.h"
#include "interfaces/IDataSet.h"
#include "interfaces/IFunctionSet.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "interfaces/RunParameterType.h"
#include "interfaces/StopCondition.h"
#include "library/datasel/DataSelector.h"
#include "library/datasel/DataTree.h"
#include "library/datasel/DataSources.h"
#include "library/deploy/DeploymentRequests.h"
#include "library/deploy/TargetWorkbook.h"
#include "library/deploy/frmDeployModelToExcel.h"
#include "library/document/Base.h"
#include "library/document/pages/WebBrowserEx.h"
#include "library/document/tree/frmTree.h"
#include "library/foundation/UserPromptLib.h"
#include "library/foundation/frmWait.h"
#include "library/history/HistoryPresenter.h"
#include "library/history/ctlHistory.h"
#include "library/data/IDataPanelChartAdapter.h"
#include "library/data/DataPanelRules.h"
#include "library/data/ctlData.h"
#include "library/datasets/frmCalculateDVs.h"
#include "library/datasets/frmCalculateModels.h"
#include "library/datasets/frmCalculateStats.h"
#include "library/datasets/frmReadRecords.h"
#include "library/results/LogisticAnalysis.h"
#include "library/results/ctlResults.h"
#include "interfaces/ProblemCategory.h"
#include "library/foundation/RunHelper.h"
#include "platform/core/runfile/SqliteDb.h"
#include "platform/core/runfile/keys/Data.h"
#include "library/runner/ctlRun.h"
#include "library/runner/frmChangeSeed.h"
#include "library/scoring/ScoringJob.h"
#include "library/scoring/ScoringPresenter.h"
#include "library/scoring/ctlScoring.h"
#include "library/timeseries/ctlTimeSeriesRes.h"
#include "platform/charts/ChartModel.h"
#include "platform/engine/EngineEntry.h"
#include "platform/controls/CommandBarControl.h"
#include "platform/controls/CommandBars.h"
#include "platform/controls/XTPHelper.h"
#include "platform/shellbase/AppPaths.h"
#include "platform/shellbase/SettingsStore.h"
#include "platform/wizard/frmNewRun.h"
#include "shell/BaseChild.h"
#include "shell/FileDialogs.h"
#include "shell/MainForm.h"
#include "shell/MainModule.h"
#include "platform/core/runfile/keys/General.h"
#include "tests/support/CancelButtons.h"
#include "tests/support/DeployHooks.h"
#include "tests/support/GeneratedRun.h"
#include "tests/support/HideWatch.h"
#include "tests/support/PopupMenus.h"
#include "tests/support/ProgramFactory.h"
#include "bench/support/BusyLoad.h"
#include "bench/support/OffscreenDefaults.h"

#include <QApplication>
#include <ctime>
#include <QCheckBox>
#include <QComboBox>
#include <QTableWidget>
#include <QDir>
#include <QAction>
#include <QElapsedTimer>
#include <QCryptographicHash>
#include <QFile>
#include <QEventLoop>
#include <QFileInfo>
#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QRadioButton>
#include <QWizard>
#include <QTabWidget>
#include <QPointer>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <utility>
#include <map>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

#include <malloc.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class Dialogs final : public shell::FileDialogs {
public:
    QString OpenFile(QWidget*, const QString&, const QString&, const QString&) override { return Next(Opens); }
    QString SaveFile(QWidget*, const QString&, const QString&, const QString&, const QString&) override
    {
        return Next(Saves);
    }
    bool Print(QWidget*, QPrinter&, int&) override { return false; }
    std::deque<QString> Opens, Saves;

private:
    static QString Next(std::deque<QString>& queue)
    {
        if (queue.empty())
            return {};
        QString path = queue.front();
        queue.pop_front();
        return path;
    }
};

// The longest wait between two turns of the event loop while it runs.
class GapProbe final {
public:
    GapProbe()
    {
        m_timer.setInterval(5);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 since = m_clock.msecsSinceReference();
            const qint64 gap = m_clock.restart();
            const double cpu = ThreadCpuMs();
            const Usage usage = ThreadUsage();
            if (gap > m_longest) {
                m_longest = gap;
                m_longestFrom = since;
                m_longestCpu = cpu - m_cpuAt;
                m_longestUsage = usage - m_usageAt;
            }
            m_cpuAt = cpu;
            m_usageAt = usage;
        });
    }
    void Start()
    {
        m_longest = 0;
        m_longestFrom = 0;
        m_longestCpu = 0;
        m_clock.start();
        m_cpuAt = ThreadCpuMs();
        m_usageAt = ThreadUsage();
        m_timer.start();
    }
    // The longest gap in ms, beyond the probe's own interval.
    qint64 Stop()
    {
        if (m_clock.elapsed() > m_longest) {
            m_longest = m_clock.elapsed();
            m_longestFrom = m_clock.msecsSinceReference();
            m_longestCpu = ThreadCpuMs() - m_cpuAt;
            m_longestUsage = ThreadUsage() - m_usageAt;
        }
        m_timer.stop();
        return std::max<qint64>(0, m_longest - m_timer.interval());
    }
    // When the longest gap began, in ms of the monotonic clock (a profiler's
    // clock with -k CLOCK_MONOTONIC), to find what the window's thread did.
    qint64 LongestFrom() const { return m_longestFrom; }
    // The processor time the window's thread used during the longest gap:
    // the work in it, whatever share of a core a loaded machine gave it.
    double LongestCpuMs() const { return m_longestCpu; }

    // What the window's thread's processor time in a gap went to, as the
    // system counts it (in its ticks, so coarser than LongestCpuMs): a gap
    // of page faults or of the system's work shows here, not in a profile
    // of the program's own code.
    struct Usage {
        double UserMs = 0;
        double SystemMs = 0;
        long PageFaults = 0;
        long Preempted = 0;
        Usage operator-(const Usage& o) const
        {
            return {UserMs - o.UserMs, SystemMs - o.SystemMs, PageFaults - o.PageFaults, Preempted - o.Preempted};
        }
    };
    Usage LongestUsage() const { return m_longestUsage; }

private:
    static Usage ThreadUsage()
    {
        rusage u{};
        ::getrusage(RUSAGE_THREAD, &u);
        const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + t.tv_usec / 1e3; };
        return {ms(u.ru_utime), ms(u.ru_stime), u.ru_minflt + u.ru_majflt, u.ru_nivcsw};
    }

    static double ThreadCpuMs()
    {
        timespec t{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
    qint64 m_longestFrom = 0;
    double m_cpuAt = 0;
    double m_longestCpu = 0;
    Usage m_usageAt;
    Usage m_longestUsage;
};

// What the progress forms show while a step runs, as the user sees them: a
// timer samples every visible window that shows a progress bar (its bar's
// value and range, its title and labels) and times how long the picture
// stood still. The figures: when the first form showed, how long its bar
// stayed at its start, the longest stretch without a change while a form
// showed (and what it showed then), and the longest stretch without any
// form after the first one showed (work going on with nothing to follow).
class BarWatch final {
public:
    BarWatch()
    {
        m_timer.setInterval(5);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Sample(); });
    }
    void Start()
    {
        m_clock.start();
        m_timer.start();
    }
    void Stop()
    {
        Sample();
        m_timer.stop();
        const qint64 now = m_clock.elapsed();
        if (m_firstShown >= 0 && !m_showing)
            m_longestWithout = std::max(m_longestWithout, now - m_hiddenAt);
        if (m_showing)
            NoteStill(now);
    }
    // The longest stretch the picture of the forms stood still while one
    // showed, in ms; negative when no form showed.
    qint64 LongestStillMs() const { return m_firstShown < 0 ? -1 : m_longestStill; }
    // Prints the figures; nothing when no form showed.
    void Print() const
    {
        if (m_firstShown < 0)
            return;
        std::printf("    progress: a form after %.2f s, its bar moved first after %lld ms, %ld moves, the longest "
                    "still %lld ms (\"%s\"), the longest without a form %lld ms\n",
                    m_firstShown / 1000.0, static_cast<long long>(m_firstMove < 0 ? -1 : m_firstMove - m_firstShown),
                    m_moves, static_cast<long long>(m_longestStill), m_stillWhat.c_str(),
                    static_cast<long long>(m_longestWithout));
    }

private:
    void Sample()
    {
        const qint64 now = m_clock.elapsed();
        std::string picture, words;
        bool moved = false;
        // Each window's own bars and labels (a form is a window of its own
        // whose owner holds it among its children).
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible() || qobject_cast<QMainWindow*>(top))
                continue;
            for (QProgressBar* bar : top->findChildren<QProgressBar*>()) {
                if (!bar->isVisible() || bar->window() != top)
                    continue;
                picture += std::to_string(reinterpret_cast<std::uintptr_t>(top)) + ":" + std::to_string(bar->value())
                           + "/" + std::to_string(bar->minimum()) + "-" + std::to_string(bar->maximum()) + ";";
                moved = moved || bar->value() > bar->minimum();
                words = top->windowTitle().toStdString();
                for (QLabel* label : top->findChildren<QLabel*>())
                    if (label->isVisible() && label->window() == top && !label->text().isEmpty())
                        words += " | " + label->text().simplified().toStdString();
                picture += words + ";";
            }
        }
        const bool showing = !picture.empty();
        if (showing && m_firstShown < 0)
            m_firstShown = now;
        if (showing && moved && m_firstMove < 0)
            m_firstMove = now;
        if (showing && !m_showing) {
            if (m_firstShown != now)
                m_longestWithout = std::max(m_longestWithout, now - m_hiddenAt);
            m_stillFrom = now;
            m_stillWords = words;
        } else if (showing && picture != m_picture) {
            if (m_trace)
                std::printf("      %6lld ms  %s\n", static_cast<long long>(now - m_stillFrom),
                            m_stillWords.substr(0, 110).c_str());
            NoteStill(now);
            ++m_moves;
            m_stillFrom = now;
            m_stillWords = words;
        } else if (!showing && m_showing) {
            NoteStill(now);
            m_hiddenAt = now;
        }
        m_showing = showing;
        m_picture = picture;
    }
    void NoteStill(qint64 now)
    {
        if (now - m_stillFrom > m_longestStill) {
            m_longestStill = now - m_stillFrom;
            m_stillWhat = m_stillWords.substr(0, 90);
        }
    }

    const bool m_trace = qEnvironmentVariableIsSet("MRVN_BENCH_BAR_TRACE");
    QTimer m_timer;
    QElapsedTimer m_clock;
    std::string m_picture, m_stillWords, m_stillWhat;
    bool m_showing = false;
    qint64 m_firstShown = -1, m_firstMove = -1, m_stillFrom = 0, m_hiddenAt = 0;
    qint64 m_longestStill = 0, m_longestWithout = 0;
    long m_moves = 0;
};

// Counts the events the window's thread handles, by receiver and kind: what
// keeps an idle window busy.
class EventCounter final : public QObject {
public:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        std::string name = receiver->metaObject()->className();
        if (!receiver->objectName().isEmpty())
            name += "(" + receiver->objectName().toStdString() + ")";
        if (const QObject* parent = receiver->parent())
            name += " in " + std::string(parent->metaObject()->className());
        ++m_counts[name + " " + std::to_string(event->type())];
        return false;
    }
    void Clear() { m_counts.clear(); }
    // The busiest few, "name count" joined.
    std::string Top(int few) const
    {
        std::vector<std::pair<long, std::string>> all;
        for (const auto& [what, count] : m_counts)
            all.emplace_back(count, what);
        std::sort(all.rbegin(), all.rend());
        std::string text;
        for (int i = 0; i < few && i < static_cast<int>(all.size()); ++i)
            text += (i ? ", " : "") + all[i].second + " x" + std::to_string(all[i].first);
        return text;
    }

private:
    std::map<std::string, long> m_counts;
};

// Counts the events the window's thread handles and, of them, the queued
// calls (what other threads hand it): cheap enough to run while a run is
// timed.
class EventTally final : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        ++Events;
        if (event->type() == QEvent::MetaCall)
            ++Calls;
        return false;
    }
    long Events = 0;
    long Calls = 0;
};

double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

double ProcessorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

void Spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Lets the loop run until done() or the time is up; false when it is up.
// The loop sleeps between events as the application's own does (a tick
// wakes it to ask), so the waiting takes no core from the work.
bool SpinUntil(const std::function<bool()>& done, int timeoutMs)
{
    QTimer tick;
    tick.start(5);
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

double Mb(long kb) { return kb / 1024.0; }

// The middle value (the mean of the two middle ones for an even count).
double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t half = values.size() / 2;
    return values.size() % 2 ? values[half] : (values[half - 1] + values[half]) / 2;
}

// The inputs of the run "missing" that miss values.
constexpr int kMissingInputs = 5;
// The categorical inputs of the run "categories".
constexpr int kCategoricalInputs = 1;

// Writes a run made from the default run of its kind and random data:
// `columns` - 1 inputs uniform in [-100, 100] and the response, a sum of a
// few inputs (function finding) or a class from their sign
// (classification); the training records' inputs, with their names, go to
// `path`.csv for scoring to a file; the first `missingInputs` inputs miss
// every tenth value; the first `categoricalInputs` inputs are categorical.
void MakeRun(const QString& templatePath, const QString& path, int records, int columns, bool classes,
             bool logistic = false, int classCount = 2, int missingInputs = 0, int categoricalInputs = 0)
{
    testsupport::GeneratedRun spec;
    spec.CategoricalInputs = categoricalInputs;
    spec.MissingInputs = missingInputs;
    spec.MissingEvery = missingInputs > 0 ? 10 : 0;
    spec.Records = records;
    spec.Inputs = columns - 1;
    spec.Range = 100.0;
    spec.Seed = 42;
    spec.Classes = classes;
    spec.Logistic = logistic;
    spec.Source = QStringLiteral("bench.csv");
    spec.ClassCount = classCount;
    spec.Response = [classes, classCount](const std::vector<double>& x) {
        const double y = x[0] + 0.5 * x[1] - x[2];
        if (classes && classCount > 2)
            return y < -50.0 ? 0.0 : y < 50.0 ? 1.0 : 2.0;
        return classes ? (y > 0 ? 1.0 : 0.0) : y;
    };
    const wizard::NewRunData run = testsupport::WriteGeneratedRun(spec, templatePath, path);
    if (!testsupport::WriteInputs(run.Training, path + QStringLiteral(".csv"), 9))
        std::fprintf(stderr, "the inputs to score could not be written\n");
}

// Writes a text file of `records` records of `columns` values, their names
// on the first line, as a user brings to the new-run wizard: inputs uniform
// in [-100, 100] with six significant digits and a response made of three of
// them; false when it cannot be written.
bool WriteCsv(const QString& path, int records, int columns)
{
    std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "w");
    if (!file)
        return false;
    for (int c = 0; c < columns; ++c)
        std::fprintf(file, c + 1 < columns ? "x%d," : "y\n", c);
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> value(-100.0, 100.0);
    std::vector<double> x(static_cast<std::size_t>(std::max(columns - 1, 3)));
    for (int r = 0; r < records; ++r) {
        for (int c = 0; c + 1 < columns; ++c) {
            x[c] = value(rng);
            std::fprintf(file, "%.6g,", x[c]);
        }
        std::fprintf(file, "%.6g\n", x[0] + 0.5 * x[1] - x[2]);
    }
    return std::fclose(file) == 0;
}

class Bench {
public:
    explicit Bench(const QString& folder) : m_folder(folder) {}

    bool Start()
    {
        static shellbase::AppPaths paths(QStringLiteral(MRVN_BIN_DIR), QStringLiteral(MRVN_BIN_DIR), m_folder);
        shell::StartupFactory factory = testsupport::ProgramFactory(paths);
        factory.CreateDialogs = [this] {
            auto dialogs = std::make_unique<Dialogs>();
            m_dialogs = dialogs.get();
            return dialogs;
        };
        // Every question gets its first answer (OK); a Yes-or-No question a
        // Yes while m_answerYes is set, else the OK code (read as No).
        factory.MessagePresenter = [this](const QString& text, long flags, const QString&) {
            const long buttons = flags & 7;
            const bool yes =
                m_answerYes
                && (buttons == foundation::UserPromptLib::YesNo || buttons == foundation::UserPromptLib::YesNoCancel);
            std::printf("    (asked: %s)%s\n", qPrintable(text.left(100).replace(QLatin1Char('\n'), QLatin1Char(' '))),
                        yes ? " Yes" : "");
            return yes ? long(foundation::UserPromptLib::AnswerYes) : 1L;
        };
        foundation::UserPromptLib::SetPresenter([](const QString& text, long, const QString&) {
            std::printf("    (told: %s)\n", qPrintable(text.left(160).replace(QLatin1Char('\n'), QLatin1Char(' '))));
            // A conversion asks whether to save the run under its old name
            // first: No, it is saved under its new one (an OK would cancel it).
            if (text.contains(QLatin1String("before it is converted")))
                return static_cast<long>(foundation::UserPromptLib::AnswerNo);
            return 1L;
        });
        m_module = std::make_unique<shell::MainModule>(std::move(factory));
        if (m_module->Main({}) != 0)
            return false;
        m_module->Window()->resize(1400, 900);
        m_module->Window()->show();
        QApplication::processEvents();
        return true;
    }

    void Finish() { m_module.reset(); }

    bool Execute(long id)
    {
        controls::CommandBars* bars = m_module->Window()->MainBar();
        for (int i = 1; i <= bars->Count(); ++i)
            if (auto* control = controls::XTPHelper::FindControl(id, bars->Item(i))) {
                m_module->Window()->Execute(control);
                return true;
            }
        std::printf("    (no command %ld)\n", id);
        return false;
    }

    std::vector<shell::BaseChild*> RunWindows() const
    {
        std::vector<shell::BaseChild*> windows;
        for (QWidget* form : m_module->Window()->ChildForms())
            if (auto* child = qobject_cast<shell::BaseChild*>(form); child && !child->IsUnloading())
                if (qobject_cast<document::Base*>(child->DataSource()))
                    windows.push_back(child);
        return windows;
    }

    std::shared_ptr<IRun> CurrentRun() const
    {
        const auto windows = RunWindows();
        auto* base = windows.empty() ? nullptr : qobject_cast<document::Base*>(windows.back()->DataSource());
        return base ? base->Run() : nullptr;
    }

    // Runs one step and prints its figures; `done` is waited for afterwards.
    void Step(const char* name, const std::function<void()>& act, const std::function<bool()>& done = {},
              int timeoutMs = 600000)
    {
        QApplication::processEvents();
        Begin(name);
        act();
        bool finished = true;
        if (done)
            finished = SpinUntil(done, timeoutMs);
        QApplication::processEvents();
        End(finished);
    }

    // A step that begins and ends inside other work (the pages of a modal
    // wizard): Begin starts its figures, End prints them.
    void Begin(const char* name)
    {
        m_stepName = name;
        benchruns::ResetPeak();
        m_stepProbe = std::make_unique<GapProbe>();
        m_stepBars = std::make_unique<BarWatch>();
        m_stepClock.start();
        m_stepProbe->Start();
        m_stepBars->Start();
    }
    void End(bool finished = true)
    {
        if (!m_stepProbe)
            return;
        const qint64 ms = m_stepClock.elapsed();
        const qint64 gap = m_stepProbe->Stop();
        m_stepBars->Stop();
        // A step with a progress form also tells the longest its bar (value
        // or text) stood still, from the form's showing to the step's end.
        const qint64 still = m_stepBars->LongestStillMs();
        const std::string stillText =
            still >= 0 ? "   bar still " + std::to_string(still) + " ms" : std::string();
        std::printf("  %-34s %9.2f s   longest gap %7lld ms   peak %7.0f MB%s%s\n", m_stepName.c_str(), ms / 1000.0,
                    static_cast<long long>(gap), Mb(benchruns::StatusKb("VmHWM")), stillText.c_str(),
                    finished ? "" : "   (timed out)");
        m_stepBars->Print();
        if (qEnvironmentVariableIsSet("MRVN_BENCH_GAP_AT")) {
            std::printf("    (the longest gap from %.3f s to %.3f s of the monotonic clock, %.1f ms of the window's "
                        "thread's processor time)\n",
                        m_stepProbe->LongestFrom() / 1000.0, (m_stepProbe->LongestFrom() + gap + 5) / 1000.0,
                        m_stepProbe->LongestCpuMs());
            const GapProbe::Usage usage = m_stepProbe->LongestUsage();
            std::printf("    (in it: %.0f ms user, %.0f ms system, %ld page faults, %ld times preempted)\n",
                        usage.UserMs, usage.SystemMs, usage.PageFaults, usage.Preempted);
        }
        std::fflush(stdout);
        m_stepProbe.reset();
        m_stepBars.reset();
    }

    // The processor the process uses while the window is left alone.
    void Idle(const char* panel, int seconds)
    {
        Spin(1000); // what the last step left to do
        EventCounter counter;
        qApp->installEventFilter(&counter);
        const double before = ProcessorSeconds();
        QElapsedTimer clock;
        clock.start();
        Spin(seconds * 1000);
        const double used = ProcessorSeconds() - before;
        qApp->removeEventFilter(&counter);
        const double share = 100.0 * used / (clock.elapsed() / 1000.0);
        std::printf("  idle, %-28s %6.1f %% of a core over %.1f s\n", panel, share, clock.elapsed() / 1000.0);
        if (share >= 1.0)
            std::printf("    busiest events: %s\n", counter.Top(8).c_str());
        std::fflush(stdout);
    }

    void Open(const QString& path)
    {
        const std::size_t before = RunWindows().size();
        // What the process holds before the run comes, to tell what its
        // close gives back.
        Spin(500);
        m_residentBeforeOpenKb = benchruns::StatusKb("VmRSS");
        std::printf("  before open: resident %7.0f MB\n", Mb(m_residentBeforeOpenKb));
        // Until the window is complete: the panels it makes in later turns
        // count with the opening.
        Step("open", [&] {
            m_dialogs->Opens.push_back(path);
            Execute(cmd::kOpen);
        }, [&] {
            const auto windows = RunWindows();
            auto* base = windows.size() > before ? qobject_cast<document::Base*>(windows.back()->DataSource()) : nullptr;
            return base && base->IsComplete();
        });
    }

    // The report page built again as the opening builds it (the page's
    // text, then the browser's document and its layout), three times: the
    // time on the clock and the window's thread's own processor time, which
    // the machine's load does not lengthen. The model tables follow in later
    // turns of the event loop: the longest of those turns, and the time
    // until the page was whole.
    void ReportPage()
    {
        const auto windows = RunWindows();
        auto* base = windows.empty() ? nullptr : qobject_cast<document::Base*>(windows.back()->DataSource());
        auto* report = base ? qobject_cast<document::WebBrowserEx*>(base->PanelWidget(document::Base::Report)) : nullptr;
        if (!report) {
            std::printf("    (no report panel)\n");
            return;
        }
        const auto threadMs = [] {
            timespec now{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
            return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
        };
        for (int i = 1; i <= 3; ++i) {
            QApplication::processEvents();
            QElapsedTimer clock;
            const double cpuBefore = threadMs();
            clock.start();
            report->ShowRunPage();
            const double first = clock.nsecsElapsed() / 1e6;
            const double firstCpu = threadMs() - cpuBefore;
            int turns = 0;
            double longest = 0;
            while (!report->PageComplete()) {
                QElapsedTimer turn;
                turn.start();
                QApplication::processEvents();
                longest = std::max(longest, turn.nsecsElapsed() / 1e6);
                ++turns;
            }
            const double whole = clock.nsecsElapsed() / 1e6;
            const double cpu = threadMs() - cpuBefore;
            std::printf("  report page built, %d of 3        %7.1f ms   %.1f ms of the window's thread's processor time\n",
                        i, first, firstCpu);
            if (turns > 0)
                std::printf("    its model tables in %d later turns, the longest %.1f ms; the page whole after %.1f ms, "
                            "%.1f ms of processor time\n",
                            turns, longest, whole, cpu);
        }
        std::fflush(stdout);
    }

    // File > Save, then File > Save As to a new file in the bench folder;
    // with cancelAfterMs >= 0 each is first stopped from its wait form that
    // long after the form shows (the form shows once the save has run for
    // a while), telling how long the save took to end after the click and
    // whether the files stayed as they were.
    void Save(const QString& path, int cancelAfterMs = -1)
    {
        const QString copy = path + QStringLiteral(".saved-as.gep");
        // A stopped Save As has a name of its own: a Stop that came too late
        // leaves the run on that file.
        const QString stoppedCopy = path + QStringLiteral(".stopped-save-as.gep");
        QFile::remove(copy);
        QFile::remove(stoppedCopy);
        const auto saveAsTo = [&](const QString& target) {
            m_dialogs->Saves.push_back(target);
            Execute(cmd::kSaveAs);
            m_dialogs->Saves.clear();
        };
        const auto saveAs = [&] { saveAsTo(copy); };
        if (cancelAfterMs >= 0) {
            const auto run = CurrentRun();
            const QString user = run ? run->OriginalPath() : QString();
            const QByteArray before = FileHash(user);
            const auto stopped = [&](const char* name, const std::function<void()>& act) {
                if (run)
                    run->SetChanged(true);
                StopClick click;
                qint64 endedAt = -1;
                Step(name, [&] {
                    ClickWhenShownLater(testsupport::WaitFormCancel, cancelAfterMs, click);
                    act();
                    endedAt = click.Clock.elapsed();
                });
                PrintCancel(click, endedAt, "save");
                std::printf("    the run's file %s, %s, the run %s\n",
                            FileHash(user) == before ? "as it was" : "CHANGED",
                            QFileInfo::exists(stoppedCopy) ? "a Save As file LEFT" : "no Save As file",
                            run && run->Changed() ? "still marked changed" : "NOT MARKED CHANGED");
            };
            stopped("save, Stop", [&] { Execute(cmd::kSave); });
            stopped("save as, Stop", [&] { saveAsTo(stoppedCopy); });
        }
        Step("save", [&] { Execute(cmd::kSave); });
        Step("save as", saveAs);
        if (!QFileInfo::exists(copy))
            std::printf("    (save as wrote no file)\n");
        QFile::remove(copy);
        QFile::remove(stoppedCopy);
    }

    // The SHA-256 of a file's bytes; empty when it cannot be read.
    static QByteArray FileHash(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QCryptographicHash hash(QCryptographicHash::Sha256);
        hash.addData(&file);
        return hash.result();
    }

    void Close()
    {
        const auto windows = RunWindows();
        const std::size_t before = windows.size();
        // Until the closed window's document and panels are gone: they may go
        // over several turns.
        QPointer<QObject> document = windows.empty() ? nullptr : windows.back()->DataSource();
        Step("close", [&] { Execute(cmd::kClose); }, [&] { return RunWindows().size() < before && !document; });
        Spin(3500); // the memory handed back meanwhile (2 s after the close)
        const long residentKb = benchruns::StatusKb("VmRSS");
        std::printf("  after close: resident %7.0f MB (%+.0f MB against before the open)\n", Mb(residentKb),
                    Mb(residentKb - m_residentBeforeOpenKb));
        if (qEnvironmentVariableIsSet("MRVN_BENCH_HEAP")) {
            // What the allocator holds: live blocks against freed ones it
            // keeps (all arenas).
            const struct mallinfo2 heap = mallinfo2();
            std::printf("    heap: %.0f MB in use (%.0f MB of it in own mappings), %.0f MB free kept\n",
                        (heap.uordblks + heap.hblkhd) / 1048576.0, heap.hblkhd / 1048576.0,
                        heap.fordblks / 1048576.0);
        }
    }

    long m_residentBeforeOpenKb = 0;

    // The run saved with the models it made, closed and opened again: the
    // opening of a run with a model history, and its report page.
    void Reopen(const QString& path)
    {
        Step("save with the models", [&] { Execute(cmd::kSave); });
        Close();
        Open(path);
        if (const auto run = CurrentRun())
            std::printf("  opened again with %ld models:\n", run->Models() ? run->Models()->Count() : 0L);
        ReportPage();
    }

    runner::ctlRun* RunPanel() const
    {
        const auto windows = RunWindows();
        auto* base = windows.empty() ? nullptr : qobject_cast<document::Base*>(windows.back()->DataSource());
        return base ? qobject_cast<runner::ctlRun*>(base->PanelWidget(document::Base::RunPanel)) : nullptr;
    }

    // START and STOP clicked on the Run panel, as the user clicks them.
    void Evolve(int seconds)
    {
        runner::ctlRun* panel = RunPanel();
        auto* start = panel ? qobject_cast<QPushButton*>(panel->Control(QStringLiteral("cmdStart"))) : nullptr;
        auto* stop = panel ? qobject_cast<QPushButton*>(panel->Control(QStringLiteral("cmdStop"))) : nullptr;
        if (!start || !stop) {
            std::printf("    (no START or STOP button)\n");
            return;
        }
        Step("START (evolving)", [&] { start->click(); }, [&] { return panel->Presenter().IsRunning(); }, 60000);
        Step("evolving, left alone", [&] { Spin(seconds * 1000); });
        // When the engine's thread ended, and how long the run's save after it took.
        QElapsedTimer since;
        qint64 clickReturned = -1, greyed = -1, engineEnded = -1, saveBegan = -1, saveEnded = -1;
        const runner::RunPresenter& presenter = panel->Presenter();
        Step("STOP until the run ended", [&] {
            since.start();
            stop->click();
            clickReturned = since.elapsed();
        }, [&] {
            if (greyed < 0 && !stop->isEnabled())
                greyed = since.elapsed();
            if (engineEnded < 0 && !presenter.Worker()->Running())
                engineEnded = since.elapsed();
            if (saveBegan < 0 && presenter.SaveUnderWay())
                saveBegan = since.elapsed();
            if (saveBegan >= 0 && saveEnded < 0 && !presenter.SaveUnderWay())
                saveEnded = since.elapsed();
            return !presenter.IsRunning();
        });
        std::printf("    STOP answered: the click returned after %lld ms, the button greyed after %lld ms\n",
                    static_cast<long long>(clickReturned), static_cast<long long>(greyed));
        std::printf("    engine ended after %.2f s; the save after it took %.2f s\n", engineEnded / 1000.0,
                    saveBegan < 0 ? 0.0 : ((saveEnded < 0 ? since.elapsed() : saveEnded) - saveBegan) / 1000.0);
    }

    // START with the stop condition at `generations` generations, timed to
    // the run's end, and the engine alone on the same run file for as many
    // generations, in turn `pairs` times: the panel's extra time over the
    // engine's, and the processor the window's thread took meanwhile. The
    // engine alone is called as the panel's worker calls it: from a thread
    // of its own (so its serial work and the pool's workers run at the
    // priorities they have from the panel, on a pool of the same size),
    // with the run's validation and the models handed over in memory, while
    // the window's loop turns (its longest gap then is the machine's, not
    // the panel's). The two of a pair run one after the other under the
    // same load; the medians of the pairs make the figure.
    void Overhead(long generations, int pairs)
    {
        runner::ctlRun* panel = RunPanel();
        auto* list = panel ? qobject_cast<QComboBox*>(panel->Control(QStringLiteral("cmbStopCondition"))) : nullptr;
        auto* box = panel ? qobject_cast<QLineEdit*>(panel->Control(QStringLiteral("txtStopValue"))) : nullptr;
        auto* start = panel ? qobject_cast<QPushButton*>(panel->Control(QStringLiteral("cmdStart"))) : nullptr;
        const std::shared_ptr<IRun> run = CurrentRun();
        if (!list || !box || !start || !run) {
            std::printf("    (no stop condition, START or run)\n");
            return;
        }
        const int index = list->findData(QVariant::fromValue(static_cast<qlonglong>(stop::kGenerationNumber)));
        list->setCurrentIndex(index);
        emit list->activated(index);
        box->setText(QString::number(generations));
        emit box->editingFinished();
        // One seed for every run: the panel's evolution and the engine's
        // alone breed the same programs, so their times differ by the
        // panel's work only.
        foundation::RunHelper::StoreParam(QLatin1String(runfile::keys::kSeed), QVariant::fromValue(1214),
                                          kParamInteger, run.get());
        const long hasValidation = run->GetDataset(IRun::kValidation) ? -1 : 0;
        const runner::RunPresenter& presenter = panel->Presenter();
        std::vector<double> panels, alones, overheads, evolutionOverheads, windows, starts, ends, storeds,
            storedOverheads;
        for (int pair = 1; pair <= pairs; ++pair) {
            QElapsedTimer clock;
            double window = 0;
            // The run's three phases as the window sees them: from the click
            // to the engine's start (the checks and the save of the run), the
            // evolution, and its end (the new models into the history and the
            // save after the engine).
            qint64 engineStarted = -1, engineEnded = -1;
            EventTally tally;
            qApp->installEventFilter(&tally);
            Step("START to the run's end", [&] {
                window = ThreadSeconds();
                clock.start();
                start->click();
            }, [&] {
                const bool running = presenter.Worker()->Running();
                if (engineStarted < 0 && running)
                    engineStarted = clock.elapsed();
                if (engineStarted >= 0 && engineEnded < 0 && !running)
                    engineEnded = clock.elapsed();
                return !presenter.SeriesActive();
            });
            const double fromPanel = clock.elapsed() / 1000.0;
            window = ThreadSeconds() - window;
            qApp->removeEventFilter(&tally);
            if (engineEnded < 0)
                engineEnded = clock.elapsed();
            if (qEnvironmentVariableIsSet("MRVN_BENCH_GAP_AT"))
                std::printf("    (the engine ended at %.3f s, the run ended at %.3f s of the monotonic clock)\n",
                            (clock.msecsSinceReference() + engineEnded) / 1000.0,
                            (clock.msecsSinceReference() + static_cast<qint64>(fromPanel * 1000)) / 1000.0);
            // The file the panel's run just saved: the engine reads the same.
            const std::string path = run->Path().toStdString();
            double alone = 0, stored = 0;
            long code = 0;
            std::atomic<bool> ended{false};
            std::thread engineThread;
            Step("the engine alone", [&] {
                engineThread = std::thread([&] {
                    engine::EvolveCallbacks callbacks;
                    callbacks.Threads = 0; // every core, as from the panel
                    std::vector<runfile::StoredModel> models;
                    callbacks.TakeModels = [&models](std::vector<runfile::StoredModel>& taken) {
                        models = std::move(taken);
                    };
                    long count = 0;
                    QElapsedTimer own;
                    own.start();
                    code = engine::EvolveMainFF(callbacks, static_cast<double>(generations), stop::kGenerationNumber,
                                                100, 0, hasValidation, 0, path, path, {}, {}, {}, count);
                    alone = own.elapsed() / 1000.0;
                    // What the engine called from the command line does
                    // with them then: its result file, beside the run.
                    own.start();
                    const std::string results = path + ".bench-results.txt";
                    try {
                        engine::WriteResultFileAtomically(results, models);
                    } catch (const std::exception&) {
                        std::printf("    (the result file could not be written)\n");
                    }
                    stored = own.elapsed() / 1000.0;
                    std::remove(results.c_str());
                    ended = true;
                });
            }, [&] { return ended.load(); });
            engineThread.join();
            const double evolution = (engineEnded - std::max<qint64>(engineStarted, 0)) / 1000.0;
            const double overhead = alone > 0 ? 100.0 * (fromPanel - alone) / alone : 0.0;
            const double evolutionOverhead = alone > 0 ? 100.0 * (evolution - alone) / alone : 0.0;
            const double end = fromPanel - engineEnded / 1000.0;
            std::printf("    %ld generations: from the panel %.2f s, the engine alone %.2f s%s: overhead %+.1f %%; "
                        "the window's thread busy %.2f s\n",
                        generations, fromPanel, alone, code == 0 ? "" : " (engine result code set)", overhead, window);
            std::printf("    start to the engine %.2f s, evolution %.2f s (overhead %+.1f %%), engine's end to the run's "
                        "end %.2f s\n",
                        std::max<qint64>(engineStarted, 0) / 1000.0, evolution, evolutionOverhead, end);
            std::printf("    the window's thread handled %ld events, %ld of them calls queued by other threads\n",
                        tally.Events, tally.Calls);
            // Like for like: the engine alone with the store of its models
            // as from the command line (a result file) against the panel's
            // run with its save of the models into the run file.
            const double aloneStored = alone + stored;
            const double storedOverhead = aloneStored > 0 ? 100.0 * (fromPanel - aloneStored) / aloneStored : 0.0;
            std::printf("    the engine alone storing its models in a result file %.2f s (the store %.2f s): overhead "
                        "%+.1f %%\n",
                        aloneStored, stored, storedOverhead);
            storeds.push_back(stored);
            storedOverheads.push_back(storedOverhead);
            panels.push_back(fromPanel);
            alones.push_back(alone);
            overheads.push_back(overhead);
            evolutionOverheads.push_back(evolutionOverhead);
            windows.push_back(window);
            starts.push_back(std::max<qint64>(engineStarted, 0) / 1000.0);
            ends.push_back(end);
        }
        std::printf("    medians of %d pairs: from the panel %.2f s, the engine alone %.2f s, the pairs' overhead %+.1f %% "
                    "(evolution %+.1f %%), start to the engine %.2f s, engine's end to the run's end %.2f s, the "
                    "window's thread busy %.2f s\n",
                    pairs, Median(panels), Median(alones), Median(overheads), Median(evolutionOverheads),
                    Median(starts), Median(ends), Median(windows));
        std::printf("    medians of %d pairs with the engine alone storing its models in a result file: the store %.2f s, "
                    "the pairs' overhead %+.1f %%\n",
                    pairs, Median(storeds), Median(storedOverheads));
        std::fflush(stdout);
    }

    QWidget* PanelOf(int index) const
    {
        const auto windows = RunWindows();
        auto* base = windows.empty() ? nullptr : qobject_cast<document::Base*>(windows.back()->DataSource());
        return base ? base->PanelWidget(index) : nullptr;
    }

    // Clicks the Stop of the wait form the panel shows, once it shows one
    // and `afterMs` passed; the time from the click to `ended` is printed.
    struct StopClick {
        StopClick() = default;
        StopClick(const StopClick&) = delete;
        StopClick& operator=(const StopClick&) = delete;
        // The poll asks about this click: it goes with it, as does the
        // watch on the clicked form.
        ~StopClick()
        {
            delete Poll.data();
            if (Watch)
                Watch->Forget();
        }
        QElapsedTimer Clock;
        qint64 ClickedAt = -1;
        qint64 ClosedAt = -1; // when the form went away after the click
        std::string During;   // the form's message then
        double ShareAt = -1;  // the share of its bar then
        QPointer<QTimer> Poll;
        QPointer<testsupport::HideWatch> Watch;
    };
    // A null panel: the first wait form shown anywhere. With `atShare` above
    // 0 the Stop is clicked only once the form's bar has reached that share
    // of its range as well: work still under way.
    static void ClickWaitStopLater(QWidget* panel, int afterMs, StopClick& click, double atShare = 0.0,
                                   const QString& notWhileTitled = QString())
    {
        auto* poll = new QTimer;
        click.Poll = poll;
        poll->setInterval(10);
        QPointer<QWidget> owner(panel);
        const bool anywhere = panel == nullptr;
        click.Clock.start();
        auto clicked = std::make_shared<QPointer<foundation::frmWait>>();
        QObject::connect(poll, &QTimer::timeout, poll, [=, &click] {
            if (click.ClickedAt >= 0) {
                // The Stop's answer: the form gone.
                if (!*clicked || !(*clicked)->isVisible()) {
                    if (click.ClosedAt < 0)
                        click.ClosedAt = click.Clock.elapsed();
                    poll->deleteLater();
                }
                return;
            }
            if (!owner && !anywhere) {
                poll->deleteLater();
                return;
            }
            if (click.Clock.elapsed() < afterMs)
                return;
            foundation::frmWait* wait = nullptr;
            if (owner) {
                wait = owner->findChild<foundation::frmWait*>();
            } else {
                for (QWidget* top : QApplication::topLevelWidgets())
                    if (auto* form = qobject_cast<foundation::frmWait*>(top); form && form->isVisible())
                        wait = form;
            }
            auto* button = wait && wait->isVisible() ? wait->findChild<QPushButton*>(QStringLiteral("cmdStop")) : nullptr;
            if (!button || (!notWhileTitled.isEmpty() && wait->windowTitle() == notWhileTitled))
                return;
            const double range = std::max(1L, wait->MaxValue() - wait->MinValue());
            const double share = static_cast<double>(wait->Value() - wait->MinValue()) / range;
            if (share < atShare)
                return;
            click.ShareAt = share;
            click.ClickedAt = click.Clock.elapsed();
            for (QLabel* label : wait->findChildren<QLabel*>())
                if (label->isVisible() && static_cast<std::size_t>(label->text().size()) > click.During.size())
                    click.During = label->text().simplified().toStdString();
            if (!wait->windowTitle().isEmpty())
                click.During = wait->windowTitle().toStdString() + (click.During.empty() ? "" : ": ") + click.During;
            *clicked = wait;
            click.Watch = new testsupport::HideWatch(wait, [&click] {
                if (click.ClosedAt < 0)
                    click.ClosedAt = click.Clock.elapsed();
            });
            button->click();
        });
        poll->start();
    }

    // With MRVN_BENCH_GAP_AT set: when the click came and the work ended, on
    // the monotonic clock, to match with a profile of the process.
    static void PrintClickAt(const StopClick& click, qint64 endedAt)
    {
        if (!qEnvironmentVariableIsSet("MRVN_BENCH_GAP_AT") || click.ClickedAt < 0)
            return;
        const qint64 origin = click.Clock.msecsSinceReference();
        std::printf("    (clicked at %.3f s, the work ended at %.3f s of the monotonic clock)\n",
                    (origin + click.ClickedAt) / 1000.0, (origin + endedAt) / 1000.0);
    }

    // From the click to the form gone; a form gone with the work's end
    // (before the poll saw it) went at `endedAt`.
    static double ClosedAfter(const StopClick& click, qint64 endedAt)
    {
        return static_cast<double>((click.ClosedAt < 0 ? endedAt : std::min(click.ClosedAt, endedAt)) - click.ClickedAt);
    }

    // How long the step that shows the Run panel after Test All lasts.
    static constexpr int kCurveSettleMs = 3000;

    // Test All on the History panel, to its end and stopped after a while;
    // the Run panel shown in between.
    void TestAll(int stopAfterMs)
    {
        Execute(cmd::kHistory);
        QWidget* panel = PanelOf(document::Base::History);
        auto* testAll = panel ? panel->findChild<QPushButton*>(QStringLiteral("cmdResAction(1)")) : nullptr;
        if (!testAll || !testAll->isEnabled()) {
            std::printf("    (no Test All button)\n");
            return;
        }
        Step("History: Test All", [&] { testAll->click(); });
        // Both sets' passes, each reading the run's records anew.
        if (auto* refreshAll = panel->findChild<QPushButton*>(QStringLiteral("cmdResAction(2)"));
            refreshAll && refreshAll->isEnabled())
            Step("History: Refresh All", [&] { refreshAll->click(); });
        // The models Test All delivered reach the Run panel: its right chart
        // shows the current model's curve once the panel is shown. The step
        // lasts a while after the switch, so that a curve drawn later (off
        // the window's thread) is within it too.
        QElapsedTimer shown;
        Step(
            "Run panel after Test All",
            [&] {
                shown.start();
                Execute(cmd::kRunPanel);
            },
            [&] { return shown.elapsed() >= kCurveSettleMs; });
        Execute(cmd::kHistory);
        StopClick click;
        qint64 endedAt = -1;
        // Without a time of its own, the Stop comes once a third of the pass
        // is done (its bar a third full): a pass still under way, whatever
        // the machine's speed. The save before the pass shows on the same
        // form, titled "Save": its bar is not the pass's.
        Step("History: Test All, Stop", [&] {
            if (stopAfterMs >= 0)
                ClickWaitStopLater(panel, stopAfterMs, click);
            else
                ClickWaitStopLater(panel, 0, click, 1.0 / 3.0, QStringLiteral("Save"));
            testAll->click();
            endedAt = click.Clock.elapsed();
        });
        if (click.ClickedAt >= 0)
            std::printf("    Stop clicked at %.2f s (the bar %.0f %% full), the form closed %.0f ms later, the pass ended "
                        "%.2f s later\n",
                        click.ClickedAt / 1000.0, 100.0 * click.ShareAt, ClosedAfter(click, endedAt),
                        (endedAt - click.ClickedAt) / 1000.0);
        else
            std::printf("    (the pass ended before Stop could be clicked)\n");
        PrintClickAt(click, endedAt);
    }

    // Scoring the training records' inputs to a file, to its end and
    // stopped after a while with the panel's own Stop; with `database`, the
    // records are read from the table "records" of that SQLite file (the
    // inputs' columns checked by name) instead of the text file.
    void ScoreToFile(const QString& inputs, int stopAfterMs, const QString& database = QString())
    {
        Execute(cmd::kScoring);
        auto* panel = qobject_cast<scoring::ctlScoring*>(PanelOf(document::Base::Scoring));
        auto* start = panel ? panel->findChild<QPushButton*>(QStringLiteral("cmdStart")) : nullptr;
        auto* stop = panel ? panel->findChild<QPushButton*>(QStringLiteral("cmdStop")) : nullptr;
        if (!start || !stop) {
            std::printf("    (no scoring panel)\n");
            return;
        }
        scoring::ScoringPresenter& p = panel->Presenter();
        panel->InfoHook = [](const QString& text) { std::printf("    (told: %s)\n", qPrintable(text.left(100))); };
        panel->QuestionHook = [](const QString&) { return true; };
        const QString output = inputs + QStringLiteral(".scores.txt");
        panel->AskOutputPathHook = [output] { return output; };
        if (auto* tabs = panel->findChild<QTabWidget*>(QStringLiteral("tcMain")))
            tabs->setCurrentIndex(database.isEmpty() ? scoring::sourcetab::kTextFiles : scoring::sourcetab::kDatabases);
        auto* choose = panel->findChild<QPushButton*>(QStringLiteral("cmdFileOutput"));
        bool chosen = false;
        if (database.isEmpty()) {
            chosen = panel->Selector()->ChooseFile(inputs);
        } else {
            QString error;
            const auto run = CurrentRun();
            const auto training = run ? run->GetDataset(IRun::kTraining) : nullptr;
            QStringList names;
            for (int c = 0; training && c < training->TerminalCount(); ++c)
                names << training->GetLabel(c);
            chosen = panel->Tree()->OpenDatabase(database, error)
                     && panel->Tree()->ChooseTable(QStringLiteral("records"), names);
            if (!error.isEmpty())
                std::printf("    (%s)\n", qPrintable(error));
        }
        if (!chosen || !choose) {
            std::printf("    (the inputs could not be chosen)\n");
            return;
        }
        choose->click();
        QFile::remove(output);
        const char* toEnd = database.isEmpty() ? "Scoring to a file" : "Scoring a database table to a file";
        const char* stopped = database.isEmpty() ? "Scoring to a file, Stop" : "Scoring a database table to a file, Stop";
        Step(toEnd, [&] { start->click(); }, [&] { return !p.Running(); });
        std::printf("    %s\n", qPrintable(p.Legend.left(120)));
        QFile::remove(output);
        QElapsedTimer clock;
        qint64 clickedAt = -1, enabledAt = -1;
        Step(stopped, [&] {
            clock.start();
            start->click();
        }, [&] {
            if (enabledAt < 0 && stop->isEnabled())
                enabledAt = clock.elapsed();
            if (clickedAt < 0 && clock.elapsed() >= stopAfterMs && stop->isEnabled()) {
                clickedAt = clock.elapsed();
                stop->click();
            }
            return !p.Running();
        });
        if (clickedAt >= 0)
            std::printf("    Stop enabled after %.2f s, clicked at %.2f s, the run ended %.2f s later; %s\n",
                        enabledAt / 1000.0, clickedAt / 1000.0, (clock.elapsed() - clickedAt) / 1000.0,
                        qPrintable(p.SampleNo.trimmed()));
        else
            std::printf("    (the run ended after %.2f s, before Stop could be clicked; %s)\n", clock.elapsed() / 1000.0,
                        qPrintable(p.SampleNo.trimmed()));
    }

    // The records of a text file of inputs with a names line (comma
    // separated) as the table "records" of a new SQLite file: a record
    // number, then the inputs as REAL columns named as in the file.
    static bool WriteInputsDatabase(const QString& csv, const QString& database)
    {
        QFile text(csv);
        if (!text.open(QIODevice::ReadOnly))
            return false;
        const QStringList names = QString::fromUtf8(text.readLine()).trimmed().split(u',');
        QFile::remove(database);
        try {
            runfile::SqliteDb db(QFile::encodeName(database).toStdString(), runfile::SqliteDb::Mode::Create);
            std::string create = "CREATE TABLE records (id INTEGER", insert = "INSERT INTO records VALUES (?";
            for (const QString& name : names) {
                create += ", " + runfile::QuoteIdentifier(name.toStdString()) + " REAL";
                insert += ", ?";
            }
            db.Exec(create + ")");
            db.Begin();
            auto statement = db.Prepare(insert + ")");
            long record = 0;
            while (!text.atEnd()) {
                const QList<QByteArray> values = text.readLine().trimmed().split(',');
                if (values.size() != names.size())
                    continue;
                statement.Bind(1, ++record);
                for (int c = 0; c < int(values.size()); ++c)
                    statement.Bind(c + 2, values[c].toDouble());
                statement.Run();
                statement.Reset();
            }
            db.Commit();
        } catch (const std::exception& e) {
            std::printf("    (the database could not be written: %s)\n", e.what());
            return false;
        }
        return true;
    }

    // File > Deploy to Excel > Selected Model with the dialog's defaults
    // (the model embedded, both data sets), the workbook in the bench folder;
    // then the workbook's size and how far the peak rose above what the
    // process held before.
    // Cancelled: the wait form's Stop clicked `cancelAfterMs` after the
    // command (negative: left to the end).
    void Deploy(double dataMb, int cancelAfterMs = -1, bool ensemble = false)
    {
        const QString target = m_folder + QStringLiteral("/deployed");
        testsupport::DeployWithoutDialogs(target);
        const long resident = benchruns::StatusKb("VmRSS");
        StopClick click;
        qint64 endedAt = -1;
        if (cancelAfterMs >= 0) {
            Step("deploy to a workbook, Cancel", [&] {
                ClickWaitStopLater(nullptr, cancelAfterMs, click);
                Execute(cmd::kDeploySelectedModel);
                endedAt = click.Clock.elapsed();
            });
            if (click.ClickedAt >= 0)
                std::printf("    Cancel clicked at %.2f s (\"%s\"), the form closed %.0f ms later, the deployment "
                            "ended %.0f ms later\n",
                            click.ClickedAt / 1000.0, click.During.c_str(), ClosedAfter(click, endedAt),
                            static_cast<double>(endedAt - click.ClickedAt));
            else
                std::printf("    (the deployment ended before Cancel could be clicked)\n");
            PrintClickAt(click, endedAt);
        } else if (ensemble) {
            // The first two models of the ensemble dialog's list.
            deploy::SetEnsembleDialogHook([](deploy::frmDeployEmsembleToExcel& dialog) {
                if (auto* models = dialog.findChild<QTreeWidget*>()) {
                    models->clearSelection();
                    for (int i = 0; i < 2 && i < models->topLevelItemCount(); ++i)
                        models->topLevelItem(i)->setSelected(true);
                }
                for (QPushButton* button : dialog.findChildren<QPushButton*>())
                    if (button->text().remove(QLatin1Char('&')) == QLatin1String("Deploy")) {
                        button->click();
                        return;
                    }
            });
            Step("deploy an ensemble to a workbook", [&] { Execute(cmd::kDeploySelectedEnsemble); });
        } else {
            Step("deploy to a workbook", [&] { Execute(cmd::kDeploySelectedModel); });
        }
        const long peak = benchruns::StatusKb("VmHWM");
        for (const char* extension : {".xlsm", ".xlsx"}) {
            const QString file = target + QLatin1String(extension);
            if (QFileInfo::exists(file)) {
                std::printf("    workbook %.0f MB; peak %.0f MB above the %.0f MB held before (%.2f x the run's "
                            "data)%s\n",
                            QFileInfo(file).size() / 1048576.0, Mb(peak - resident), Mb(resident),
                            dataMb > 0 ? Mb(peak - resident) / dataMb : 0.0,
                            cancelAfterMs >= 0 ? " (left after Cancel)" : "");
                QFile::remove(file);
                // The file system frees (and, mounted with discard, trims) a
                // workbook's blocks after it is gone; the disk busy with that
                // would slow the next step's first reads of the run file.
                // Settled here, the cost is the benchmark's, not the step's.
                ::sync();
            }
        }
        testsupport::DeployWithDialogs();
    }

    // When the Cancel of a progress form was clicked and when the form
    // went away after it, from the start of the step.
    struct FormCancel {
        QElapsedTimer Clock;
        qint64 ClickedAt = -1;
        qint64 ClosedAt = -1;
        std::unique_ptr<QTimer> Poll;
    };
    // Clicks the Cancel of the first progress form of type Form that shows,
    // `afterMs` after the step began or once its bar is full.
    template <typename Form>
    static void CancelFormLater(int afterMs, FormCancel& cancel)
    {
        cancel.Poll = std::make_unique<QTimer>();
        cancel.Poll->setInterval(5);
        cancel.Clock.start();
        auto clicked = std::make_shared<QPointer<QWidget>>();
        QObject::connect(cancel.Poll.get(), &QTimer::timeout, [afterMs, &cancel, clicked] {
            if (cancel.ClickedAt >= 0) {
                if (cancel.ClosedAt < 0 && (!*clicked || !(*clicked)->isVisible()))
                    cancel.ClosedAt = cancel.Clock.elapsed();
                return;
            }
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* form = qobject_cast<Form*>(top);
                if (!form || !form->isVisible())
                    continue;
                if (cancel.Clock.elapsed() < afterMs && form->BarValue() < form->BarMaximum())
                    return;
                *clicked = form;
                cancel.ClickedAt = cancel.Clock.elapsed();
                form->cmdStop->click();
                return;
            }
        });
        cancel.Poll->start();
    }

    // A step that `act` starts, stopped by the Cancel of the first progress
    // form of type Form that shows (CancelFormLater); prints when the Cancel
    // was clicked and how long the form took to close after it. False when
    // no form showed to cancel.
    template <typename Form>
    bool CancelledStep(const char* name, int afterMs, const std::function<void()>& act)
    {
        FormCancel cancel;
        qint64 endedAt = -1;
        Step(name, [&] {
            CancelFormLater<Form>(afterMs, cancel);
            act();
            endedAt = cancel.Clock.elapsed();
        });
        cancel.Poll.reset();
        if (cancel.ClickedAt < 0) {
            std::printf("    (no form to cancel)\n");
            return false;
        }
        const qint64 closedAt = cancel.ClosedAt < 0 ? endedAt : cancel.ClosedAt;
        std::printf("    Cancel clicked at %.2f s, the form closed %lld ms later\n", cancel.ClickedAt / 1000.0,
                    static_cast<long long>(closedAt - cancel.ClickedAt));
        if (qEnvironmentVariableIsSet("MRVN_BENCH_GAP_AT"))
            std::printf("    (clicked at %.3f s, closed at %.3f s of the monotonic clock)\n",
                        (cancel.Clock.msecsSinceReference() + cancel.ClickedAt) / 1000.0,
                        (cancel.Clock.msecsSinceReference() + closedAt) / 1000.0);
        return true;
    }

    // The Data panel's records chart, "Calculate Prototypes" cancelled after
    // a while, then run to its end.
    void Prototypes(int cancelAfterMs)
    {
        Execute(cmd::kTrainingData);
        auto* panel = qobject_cast<datapanel::ctlData*>(PanelOf(document::Base::Data));
        auto* records = panel ? panel->findChild<QRadioButton*>(QStringLiteral("optChartType1")) : nullptr;
        if (!records) {
            std::printf("    (no Data panel)\n");
            return;
        }
        Step("Data: records chart", [&] { records->click(); });
        QWidget* chart =
            panel->findChild<QWidget*>(QStringLiteral("ChartControl%1").arg(datapanel::chartslot::kRecordSequence));
        const auto data = panel->Presenter().ShownDataSet();
        if (!chart || !data) {
            std::printf("    (no records chart)\n");
            return;
        }
        const auto popUp = [chart] { emit chart->customContextMenuRequested(QPoint(10, 10)); };
        const QStringList entry{QStringLiteral("Calculate Prototypes")};
        if (data->HasGlobalRecordStatistics()) {
            std::printf("    (the prototypes were already calculated)\n");
            return;
        }
        if (CancelledStep<datasets::frmCalculateStats>("Data: Calculate Prototypes, Cancel", cancelAfterMs,
                                                       [&] { popupmenus::Pick(popUp, entry); }))
            std::printf("    prototypes kept: %s\n", data->HasGlobalRecordStatistics() ? "yes" : "none");
        Step("Data: Calculate Prototypes", [&] { popupmenus::Pick(popUp, entry); });
        if (!data->HasGlobalRecordStatistics())
            std::printf("    (no prototypes were calculated)\n");
    }

    // The Data panel's views made by its calculators, on the run with a
    // derived variable added (x0 + x1, as the Functions panel adds one):
    // each picked and its form cancelled after `cancelAfterMs`, then picked
    // again to its end, then the original variables shown again. The words
    // of --commands name them ("Data view: Derived", ...).
    void CalculatedViews(const std::function<bool(const char*)>& named, int cancelAfterMs)
    {
        struct View {
            const char* Name;
            const char* Cancelled;
            long Code;
            bool Models; // the models' outputs form, else the derived variables'
        };
        const View views[] = {
            {"Data view: Derived", "Data view: Derived, Cancel", datapanel::variableschoice::kDerived, false},
            {"Data view: Model Variables", "Data view: Model Variables, Cancel",
             datapanel::variableschoice::kModelVariables, true},
            {"Data view: Original & Derived", "Data view: Original & Derived, Cancel",
             datapanel::variableschoice::kOriginalAndDerived, false},
            {"Data view: All", "Data view: All, Cancel", datapanel::variableschoice::kAll, true},
        };
        if (std::none_of(std::begin(views), std::end(views), [&](const View& v) { return named(v.Name); }))
            return;
        const auto run = CurrentRun();
        if (!run || !run->FunctionSet()) {
            std::printf("    (no run)\n");
            return;
        }
        if (run->FunctionSet()->UdfCount() == 0) {
            FunctionItem sum;
            sum.index = 2000;
            sum.itemtype = 2;
            sum.name = QStringLiteral("Sum01");
            sum.symbol = QStringLiteral("UDF0");
            sum.definition = QStringLiteral("{ return terminals[0] + terminals[1]; }");
            run->FunctionSet()->AddFunction(sum, 1);
        }
        Execute(cmd::kTrainingData);
        auto* panel = qobject_cast<datapanel::ctlData*>(PanelOf(document::Base::Data));
        auto* list = panel ? panel->findChild<QComboBox*>(QStringLiteral("cmbVariables")) : nullptr;
        if (!list) {
            std::printf("    (no Data panel)\n");
            return;
        }
        const auto pick = [list](long code) {
            const int index = list->findData(QVariant::fromValue(qlonglong(code)));
            if (index < 0)
                return;
            list->setCurrentIndex(index);
            emit list->activated(index);
        };
        for (const View& v : views) {
            if (!named(v.Name))
                continue;
            const bool cancelled =
                v.Models
                    ? CancelledStep<datasets::frmCalculateModels>(v.Cancelled, cancelAfterMs, [&] { pick(v.Code); })
                    : CancelledStep<datasets::frmCalculateDVs>(v.Cancelled, cancelAfterMs, [&] { pick(v.Code); });
            if (cancelled)
                std::printf("    the list shows %s\n", qPrintable(list->currentText()));
            Step(v.Name, [&] { pick(v.Code); });
            const auto shown = panel->Presenter().ShownDataSet();
            std::printf("    %s: %d columns\n", qPrintable(list->currentText()), shown ? shown->Columns() : 0);
            Step("Data view: Original", [&] { pick(datapanel::variableschoice::kOriginal); });
        }
    }

    // The Data panel's charts that draw from the records' statistics, each
    // on the run as it opened (no statistics yet; the run is closed and
    // opened again between two): the records chart shown normalised (to its
    // end, then cancelled after `cancelAfterMs`), the bivariate line shown
    // normalised and scrolled, the record scatter plot against the global
    // centroid (its default), then without the response and scrolled.
    void StatisticsCharts(const QString& path, int cancelAfterMs)
    {
        struct Chart {
            const char* Name;
            bool Records;
            int Slot;
            bool Cancel;
        };
        const Chart charts[] = {
            {"Data: records, normalised", true, datapanel::chartslot::kRecordSequence, false},
            {"Data: records, normalised, Cancel", true, datapanel::chartslot::kRecordSequence, true},
            {"Data: bivariate line, normalised", false, datapanel::chartslot::kBivariateLine, false},
            {"Data: record scatter vs centroid", true, datapanel::chartslot::kRecordScatterPlot, false},
        };
        const QStringList normalised{QStringLiteral("Show Normalized [0, 1]")};
        for (const Chart& c : charts) {
            Close();
            Open(path);
            Execute(cmd::kTrainingData);
            Spin(500);
            auto* panel = qobject_cast<datapanel::ctlData*>(PanelOf(document::Base::Data));
            auto* type = panel ? panel->findChild<QRadioButton*>(c.Records ? QStringLiteral("optChartType1")
                                                                            : QStringLiteral("optChartType0"))
                               : nullptr;
            if (!type) {
                std::printf("    (no Data panel)\n");
                return;
            }
            const auto data = panel->Presenter().ShownDataSet();
            if (!data || data->HasGlobalRecordStatistics()) {
                std::printf("    (%s)\n", data ? "the statistics were already calculated" : "no data");
                continue;
            }
            const auto choose = [panel, &c] {
                QComboBox* list = c.Records ? panel->cmbChartsRecords : panel->cmbCharts;
                const int index = list->findData(QVariant::fromValue(static_cast<qlonglong>(c.Slot)));
                list->setCurrentIndex(index);
                emit list->activated(index);
            };
            if (c.Slot == datapanel::chartslot::kRecordScatterPlot) {
                Step("Data: records chart", [&] { type->click(); });
                Step(c.Name, choose);
            } else {
                if (c.Records)
                    Step("Data: records chart", [&] { type->click(); });
                else
                    Step("Data: bivariate line", choose);
                QWidget* chart = panel->findChild<QWidget*>(QStringLiteral("ChartControl%1").arg(c.Slot));
                if (!chart || panel->Presenter().ChartKind() != c.Slot) {
                    std::printf("    (no chart %d)\n", c.Slot);
                    continue;
                }
                const auto popUp = [chart] { emit chart->customContextMenuRequested(QPoint(10, 10)); };
                if (c.Cancel) {
                    CancelledStep<datasets::frmCalculateStats>(c.Name, cancelAfterMs,
                                                               [&] { popupmenus::Pick(popUp, normalised); });
                } else {
                    Step(c.Name, [&] { popupmenus::Pick(popUp, normalised); });
                }
            }
            std::printf("    statistics: %s\n", data->HasGlobalRecordStatistics() ? "calculated" : "none");
            if (c.Slot == datapanel::chartslot::kRecordScatterPlot) {
                auto* response = panel->findChild<QCheckBox*>(QStringLiteral("chkRecordsResponse"));
                if (response)
                    Step("Data: record scatter, no response", [&] { response->setChecked(false); });
            }
            if (!c.Cancel && panel->hsChart->isVisible())
                Step("Data: the chart scrolled", [&] {
                    panel->hsChart->setValue(std::min(panel->hsChart->maximum(), panel->hsChart->value() + 1));
                });
        }
        EveryChart(cancelAfterMs);
    }

    // Every chart the Data panel offers on the open run, picked in turn, and
    // each of its options that may read the data again; the bivariate line
    // also picked again and cancelled from its progress form (after
    // `cancelAfterMs` at most 100 ms).
    void EveryChart(int cancelAfterMs)
    {
        namespace slot = datapanel::chartslot;
        struct Chart {
            const char* Name;
            bool Records;
            int Slot;
            std::vector<const char*> Options; // menu entries, each picked once
        };
        const Chart charts[] = {
            {"sequential distribution", false, slot::kSequentialDistribution,
             {"Show Stdev Lines (1 Sigma)", "Show Markers", "Show 500 Points"}},
            {"bivariate line", false, slot::kBivariateLine,
             {"Sort by X1", "Show Markers", "Show 500 Points", "Show Normalized [0, 1]"}},
            {"histogram", false, slot::kHistogram, {"Show Labels"}},
            {"scatter plot", false, slot::kScatterPlot, {"Show Regression Line", "Show 500 Points"}},
            {"statistics", false, slot::kStatistics, {"Show Labels"}},
            {"records chart", true, slot::kRecordSequence, {"Show Global Medoid", "Show Normalized [0, 1]"}},
            {"record histogram", true, slot::kRecordHistogram, {"Show Labels"}},
            {"record scatter", true, slot::kRecordScatterPlot, {"Show Regression Line"}},
        };
        Execute(cmd::kTrainingData);
        auto* panel = qobject_cast<datapanel::ctlData*>(PanelOf(document::Base::Data));
        if (!panel) {
            std::printf("    (no Data panel)\n");
            return;
        }
        for (const Chart& c : charts) {
            auto* type =
                panel->findChild<QRadioButton*>(c.Records ? QStringLiteral("optChartType1") : QStringLiteral("optChartType0"));
            if (type && !type->isChecked())
                Step(c.Records ? "Data: records charts" : "Data: variables charts", [&] { type->click(); });
            QComboBox* list = c.Records ? panel->cmbChartsRecords : panel->cmbCharts;
            const int index = list->findData(QVariant::fromValue(static_cast<qlonglong>(c.Slot)));
            if (index < 0) {
                std::printf("    (no %s chart)\n", c.Name);
                continue;
            }
            const auto choose = [list, index] {
                list->setCurrentIndex(index);
                emit list->activated(index);
            };
            const std::string picked = std::string("Data: ") + c.Name + " picked";
            Step(picked.c_str(), choose);
            QWidget* chart = panel->findChild<QWidget*>(QStringLiteral("ChartControl%1").arg(c.Slot));
            if (!chart || panel->Presenter().ChartKind() != c.Slot) {
                std::printf("    (the %s chart did not show)\n", c.Name);
                continue;
            }
            const auto popUp = [chart] { emit chart->customContextMenuRequested(QPoint(10, 10)); };
            for (const char* option : c.Options) {
                const std::string name = std::string("Data: ") + c.Name + ", " + option;
                bool found = true;
                Step(name.c_str(), [&] { found = popupmenus::Pick(popUp, {QString::fromLatin1(option)}).Found; });
                if (!found)
                    std::printf("    (no entry %s)\n", option);
            }
            if (panel->hsChart->isVisible()) {
                const std::string name = std::string("Data: ") + c.Name + " scrolled";
                Step(name.c_str(), [&] {
                    panel->hsChart->setValue(std::min(panel->hsChart->maximum(), panel->hsChart->value() + 1));
                });
            }
            if (c.Slot == slot::kBivariateLine)
                CancelledStep<datasets::frmReadRecords>("Data: bivariate line picked again, Cancel",
                                                        std::min(cancelAfterMs, 100), choose);
        }
    }

    // The logistic regression analysis window from the Analysis menu: the
    // model's test until the window shows (closed at once), then the test
    // stopped from its wait form after a while.
    void Analysis(int stopAfterMs)
    {
        struct Closer {
            QTimer Poll;
            bool Closed = false, Analysed = false;
        };
        const auto closeWhenShown = [](Closer& closer) {
            closer.Poll.setInterval(5);
            QObject::connect(&closer.Poll, &QTimer::timeout, [&closer] {
                auto* window = qobject_cast<results::LogisticAnalysisWindow*>(QApplication::activeModalWidget());
                if (!window)
                    return;
                closer.Analysed = window->Presenter().Analysed();
                closer.Closed = true;
                closer.Poll.stop();
                window->reject();
            });
            closer.Poll.start();
        };
        {
            Closer closer;
            closeWhenShown(closer);
            Step("Analysis: the test, to the window", [&] { Execute(cmd::kCutoffPoints); },
                 [&] { return closer.Closed; });
            if (!closer.Analysed)
                std::printf("    (the window showed no analysis)\n");
        }
        {
            Closer closer;
            closeWhenShown(closer);
            // Its poll goes with it: a Stop not clicked yet never lands on
            // the next step's wait form.
            StopClick click;
            qint64 endedAt = -1;
            Step("Analysis: the test, Stop", [&] {
                ClickWaitStopLater(nullptr, stopAfterMs, click);
                Execute(cmd::kCutoffPoints);
                endedAt = click.Clock.elapsed();
            }, [&] { return closer.Closed; });
            if (click.ClickedAt >= 0)
                std::printf(
                    "    Stop clicked at %.2f s (\"%s\"), the form closed %.0f ms later, the window showed %.2f s later%s\n",
                    click.ClickedAt / 1000.0, click.During.c_str(), ClosedAfter(click, endedAt),
                    (endedAt - click.ClickedAt) / 1000.0, closer.Analysed ? " (analysed)" : "");
            else
                std::printf("    (the test ended before Stop could be clicked)\n");
            PrintClickAt(click, endedAt);
        }
        AnalysisWindow(stopAfterMs);
        UpdateThresholds(stopAfterMs);
    }

    // The analysis window's own work: filled and shown (the ROC view), its
    // "Calculate Thresholds..." to its end and stopped `stopAfterMs` after
    // its dialog showed, then closed (the run's data sets read again).
    void AnalysisWindow(int stopAfterMs)
    {
        enum class State {
            Showing,
            Thresholds,
            Stopping,
            Closing
        };
        State state = State::Showing;
        bool analysed = false, sawDialog = false;
        QElapsedTimer clock;
        qint64 shownAt = -1, clickedAt = -1, closedAt = -1;
        bool greyed = false; // the Cancel could not be clicked again once clicked
        const auto click = [](QWidget* window, const char* name) {
            if (auto* button = window->findChild<QPushButton*>(QLatin1String(name)))
                QTimer::singleShot(0, button, [button] { button->click(); });
        };
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* window = qobject_cast<results::LogisticAnalysisWindow*>(QApplication::activeModalWidget());
            results::frmCalculateLRThresholds* dialog = nullptr;
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<results::frmCalculateLRThresholds*>(top); d && d->isVisible())
                    dialog = d;
            switch (state) {
            case State::Showing:
                if (!window)
                    return;
                End();
                analysed = window->Presenter().Analysed();
                if (!analysed)
                    std::printf("    (the window says: %s)\n",
                                qPrintable(window->Presenter().SummaryShown().left(200)));
                Begin("Analysis: Calculate Thresholds");
                click(window, "cmdThresholds");
                state = State::Thresholds;
                return;
            case State::Thresholds:
                if (dialog) {
                    sawDialog = true;
                    return;
                }
                if (!sawDialog || !window)
                    return;
                End();
                Begin("Analysis: Calculate Thresholds, Stop");
                sawDialog = false;
                clock.start();
                click(window, "cmdThresholds");
                state = State::Stopping;
                return;
            case State::Stopping:
                if (dialog) {
                    if (!sawDialog)
                        shownAt = clock.elapsed();
                    sawDialog = true;
                    if (clickedAt < 0 && clock.elapsed() - shownAt >= stopAfterMs) {
                        QPointer<QPushButton> stop = dialog->findChild<QPushButton*>(QStringLiteral("cmdStop"));
                        if (stop)
                            stop->click();
                        clickedAt = clock.elapsed();
                        greyed = stop && !stop->isEnabled();
                    }
                    return;
                }
                if (sawDialog && clickedAt >= 0 && closedAt < 0)
                    closedAt = clock.elapsed(); // the Stop's answer: the dialog gone
                if (!sawDialog || !window)
                    return;
                End();
                Begin("Analysis: closed, data sets read");
                click(window, "cmdClose");
                state = State::Closing;
                poll.stop();
                return;
            case State::Closing: return;
            }
        });
        Begin("Analysis: the window filled, shown");
        poll.start();
        Execute(cmd::kRocCurve);
        poll.stop();
        End(state == State::Closing);
        if (!analysed)
            std::printf("    (the window showed no analysis)\n");
        // The thresholds' work grows with the models the evolution left.
        if (const std::shared_ptr<IRun> run = CurrentRun(); run && run->Models())
            std::printf("    the thresholds of %ld models\n", run->Models()->Count());
        if (clickedAt >= 0)
            std::printf(
                "    thresholds' Stop clicked %.2f s after the dialog showed, %s the dialog closed %.0f ms later\n",
                (clickedAt - shownAt) / 1000.0, greyed ? "greyed at once," : "not greyed,",
                double(closedAt - clickedAt));
        else
            std::printf("    (the thresholds ended before Stop could be clicked)\n");
    }

    // History's "Update All Thresholds" on the logistic regression run, to
    // its end and stopped after a while from its wait form.
    void UpdateThresholds(int stopAfterMs)
    {
        Execute(cmd::kHistory);
        QWidget* panel = PanelOf(document::Base::History);
        auto* update = panel ? panel->findChild<QAction*>(QStringLiteral("mnuUpdateAllThresholds")) : nullptr;
        if (!update) {
            std::printf("    (no Update All Thresholds)\n");
            return;
        }
        Step("History: Update All Thresholds", [&] { update->trigger(); });
        StopClick click;
        qint64 endedAt = -1;
        Step("History: Update Thresholds, Stop", [&] {
            ClickWaitStopLater(panel, stopAfterMs, click);
            update->trigger();
            endedAt = click.Clock.elapsed();
        });
        if (click.ClickedAt >= 0)
            std::printf("    Stop clicked at %.2f s, the form closed %.0f ms later, the work ended %.2f s later\n",
                        click.ClickedAt / 1000.0, ClosedAfter(click, endedAt), (endedAt - click.ClickedAt) / 1000.0);
        else
            std::printf("    (the update ended before Stop could be clicked)\n");
    }

    // Clicks the button `find` answers (the Cancel of a progress form; null
    // while none shows) once it showed `afterMs` ago: the click lands while
    // the work runs, whatever the time the work took to get there.
    static void ClickWhenShownLater(const std::function<QAbstractButton*()>& find, int afterMs, StopClick& click)
    {
        auto* poll = new QTimer;
        click.Poll = poll;
        poll->setInterval(10);
        click.Clock.start();
        auto form = std::make_shared<QPointer<QWidget>>();
        auto shownAt = std::make_shared<qint64>(-1);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, find, afterMs, &click, form, shownAt] {
            if (click.ClickedAt >= 0) {
                if (!*form || !(*form)->isVisible()) {
                    click.ClosedAt = click.Clock.elapsed();
                    poll->deleteLater();
                }
                return;
            }
            QAbstractButton* button = find();
            if (!button)
                return;
            if (*shownAt < 0)
                *shownAt = click.Clock.elapsed();
            if (click.Clock.elapsed() - *shownAt < afterMs)
                return;
            click.ClickedAt = click.Clock.elapsed();
            *form = button->window();
            for (QLabel* label : (*form)->findChildren<QLabel*>())
                if (label->isVisible() && static_cast<std::size_t>(label->text().size()) > click.During.size())
                    click.During = label->text().simplified().toStdString();
            button->click();
        });
        poll->start();
    }

    static void PrintCancel(const StopClick& click, qint64 endedAt, const char* what)
    {
        if (click.ClickedAt >= 0)
            std::printf("    Cancel clicked at %.2f s (\"%s\"), the form closed %.0f ms later, the %s ended %.0f ms "
                        "later\n",
                        click.ClickedAt / 1000.0, click.During.c_str(), ClosedAfter(click, endedAt), what,
                        static_cast<double>(endedAt - click.ClickedAt));
        else
            std::printf("    (the %s ended before Cancel could be clicked)\n", what);
        PrintClickAt(click, endedAt);
    }

    // A data-preparation command whose dialog `answer` fills in and
    // confirms, as the user does; with cancelAfterMs >= 0 the progress
    // form's Cancel is clicked that long after it shows.
    void DataCommand(const char* name, long command, const std::function<void(QDialog&)>& answer,
                     int cancelAfterMs = -1)
    {
        const std::function<void(QDialog&)> shown = document::Base::ShowDialog();
        document::Base::ShowDialog() = [answer](QDialog& dialog) {
            dialog.show();
            QApplication::processEvents();
            answer(dialog);
        };
        StopClick click;
        qint64 endedAt = -1;
        Step(name, [&] {
            if (cancelAfterMs >= 0)
                ClickWhenShownLater(testsupport::WaitFormCancel, cancelAfterMs, click);
            else
                click.Clock.start();
            Execute(command);
            endedAt = click.Clock.elapsed();
        });
        document::Base::ShowDialog() = shown;
        if (cancelAfterMs >= 0)
            PrintCancel(click, endedAt, "work");
    }

    template <typename T>
    static T* Child(QDialog& dialog, const char* name)
    {
        auto* child = dialog.findChild<T*>(QLatin1String(name));
        if (!child)
            std::printf("    (no %s in %s)\n", name, qPrintable(dialog.objectName()));
        return child;
    }

    static void Click(QDialog& dialog, const char* name)
    {
        if (auto* button = Child<QAbstractButton>(dialog, name))
            button->click();
    }

    // Data > Partition: the same sizes, the records shuffled; then the same
    // cancelled.
    void Partition(int cancelAfterMs)
    {
        const auto shuffle = [](QDialog& dialog) {
            Click(dialog, "optPartitionType1");
            Click(dialog, "OKButton");
        };
        DataCommand("Data > Partition (shuffled)", cmd::kPartitionDataSets, shuffle);
        DataCommand("Data > Partition, Cancel", cmd::kPartitionDataSets, shuffle, cancelAfterMs);
    }

    // Class merging on a run of three classes: the last class singled out,
    // cancelled first, then to its end.
    void Merge(int cancelAfterMs)
    {
        const auto singleOut = [](QDialog& dialog) {
            Click(dialog, "optType0");
            if (auto* classes = Child<QComboBox>(dialog, "cmbPositiveClass"); classes && classes->count() > 0) {
                classes->setCurrentIndex(classes->count() - 1);
                emit classes->activated(classes->count() - 1);
            }
            Click(dialog, "OKButton");
        };
        DataCommand("Merge classes, Cancel", cmd::kMergeClasses, singleOut, cancelAfterMs);
        DataCommand("Merge classes", cmd::kMergeClasses, singleOut);
    }

    // Data > Delete Records on the run normalised (standardised), which
    // normalises the records left again: three records (two training, one
    // validation at the run's last id) cancelled, then three others to
    // their end.
    void DeleteRecords(int cancelAfterMs)
    {
        const auto run = CurrentRun();
        const long last = run ? run->RecordCount() : 6;
        const auto ids = [](QString typed) {
            return [typed](QDialog& dialog) {
                if (auto* box = Child<QLineEdit>(dialog, "txtMin"))
                    box->setText(typed);
                Click(dialog, "OKButton");
            };
        };
        DataCommand("Data > Normalize (standardised)", cmd::kNormalize, [](QDialog& dialog) {
            Click(dialog, "optNorm1");
            Click(dialog, "OKButton");
        });
        DataCommand("Delete Records, Cancel", cmd::kDeleteRecords, ids(QStringLiteral("1 2 %1").arg(last)),
                    cancelAfterMs);
        DataCommand("Delete Records (3)", cmd::kDeleteRecords, ids(QStringLiteral("3 4 %1").arg(last - 1)));
        if (const auto after = CurrentRun()) {
            long rows = 0;
            for (const int set : {IRun::kTraining, IRun::kValidation})
                if (const auto data = after->GetDataset(set))
                    rows += data->Rows();
            std::printf("    records after the deletion: %ld\n", rows);
        }
    }

    // Data > Map Missing Values on a run with missing values: the
    // statistics of its variables cancelled from their wait form (the
    // dialog does not show), then the dialog opened (to the dialog shown)
    // and closed with its Cancel, then opened again and closed with OK
    // after the average of the first variable was chosen; the opening and
    // the closing each a step.
    void MissingMapping(int cancelAfterMs)
    {
        DataCommand(
            "Map Missing Values, Cancel", cmd::kMapMissingValues,
            [](QDialog& dialog) { Click(dialog, "CancelButton"); }, cancelAfterMs);
        const auto chooseAverage = [](QDialog& dialog) {
            if (auto* table = Child<QTableWidget>(dialog, "rcMappings"))
                if (auto* type = qobject_cast<QComboBox*>(table->cellWidget(0, 3))) {
                    const int average = type->findText(QStringLiteral("Average"));
                    type->setCurrentIndex(average);
                    emit type->activated(average);
                }
            Click(dialog, "OKButton");
        };
        // OK's wait form stopped after --prep-cancel-after: the run left as
        // it was.
        StopClick click;
        const auto stopped = [&click, cancelAfterMs, chooseAverage](QDialog& dialog) {
            ClickWaitStopLater(nullptr, std::max(0, cancelAfterMs), click);
            chooseAverage(dialog);
        };
        const struct {
            const char* Closing;
            std::function<void(QDialog&)> Answer;
            bool Stopped;
        } closings[] = {
            {"Map Missing Values: its Cancel", [](QDialog& dialog) { Click(dialog, "CancelButton"); }, false},
            {"Map Missing Values: OK, Stop", stopped, true},
            {"Map Missing Values: Average, OK", chooseAverage, false},
        };
        const std::function<void(QDialog&)> shown = document::Base::ShowDialog();
        for (const auto& closing : closings) {
            document::Base::ShowDialog() = [this, &closing](QDialog& dialog) {
                dialog.show();
                QApplication::processEvents();
                End();
                Begin(closing.Closing);
                closing.Answer(dialog);
            };
            QApplication::processEvents();
            Begin("Map Missing Values: to the dialog");
            Execute(cmd::kMapMissingValues);
            const qint64 endedAt = closing.Stopped ? click.Clock.elapsed() : -1;
            QApplication::processEvents();
            End();
            if (closing.Stopped) {
                PrintCancel(click, endedAt, "mapping");
                // A Stop not clicked yet is not clicked in the closings after.
                delete click.Poll.data();
            }
        }
        document::Base::ShowDialog() = shown;
    }

    // Data > Map Categories on a run with a categorical input: the numbers
    // of its first two categories swapped in the dialog, then closed with
    // its Cancel; swapped again and OK stopped from its wait form (the
    // dialog stays with its mappings) and then closed with its Cancel;
    // swapped again and closed with OK. The opening and each closing a step.
    void CategoryMapping(int cancelAfterMs)
    {
        const auto swap = [](QDialog& dialog) {
            if (auto* table = Child<QTableWidget>(dialog, "rcMappings"); table && table->rowCount() >= 2) {
                table->item(0, 4)->setText(QStringLiteral("2"));
                table->item(1, 4)->setText(QStringLiteral("1"));
            }
        };
        StopClick click;
        qint64 okReturned = -1;
        const auto stopped = [&](QDialog& dialog) {
            swap(dialog);
            ClickWaitStopLater(nullptr, std::max(0, cancelAfterMs), click);
            Click(dialog, "OKButton");
            okReturned = click.Clock.elapsed();
            // Stopped, the dialog stays with its mappings (a mapping that
            // ended before the Stop closed it).
            if (dialog.isVisible())
                Click(dialog, "CancelButton");
        };
        const struct {
            const char* Closing;
            std::function<void(QDialog&)> Answer;
            bool Stopped;
        } closings[] = {
            {"Map Categories: swap, Cancel",
             [swap](QDialog& dialog) {
                 swap(dialog);
                 Click(dialog, "CancelButton");
             },
             false},
            {"Map Categories: swap, OK, Stop", stopped, true},
            {"Map Categories: swap, OK",
             [swap](QDialog& dialog) {
                 swap(dialog);
                 Click(dialog, "OKButton");
             },
             false},
        };
        const std::function<void(QDialog&)> shown = document::Base::ShowDialog();
        for (const auto& closing : closings) {
            document::Base::ShowDialog() = [this, &closing](QDialog& dialog) {
                dialog.show();
                QApplication::processEvents();
                End();
                Begin(closing.Closing);
                closing.Answer(dialog);
            };
            QApplication::processEvents();
            Begin("Map Categories: to the dialog");
            Execute(cmd::kMapCategories);
            QApplication::processEvents();
            End();
            if (closing.Stopped) {
                PrintCancel(click, okReturned, "mapping");
                delete click.Poll.data();
            }
        }
        document::Base::ShowDialog() = shown;
        if (const auto run = CurrentRun())
            if (const auto training = run->GetDataset(IRun::kTraining))
                std::printf("    x0 of the first record after the mapping: %g\n", training->GetItem(0, 0));
    }

    // Data > Normalize: standardised, undone, then standardised and
    // cancelled.
    void Normalise(int cancelAfterMs)
    {
        const auto type = [](const char* option) {
            return [option](QDialog& dialog) {
                Click(dialog, option);
                Click(dialog, "OKButton");
            };
        };
        DataCommand("Data > Normalize (standardised)", cmd::kNormalize, type("optNorm1"));
        DataCommand("Data > Normalize (undone)", cmd::kNormalize, type("optNorm0"));
        DataCommand("Data > Normalize, Cancel", cmd::kNormalize, type("optNorm1"), cancelAfterMs);
        if (const auto run = CurrentRun())
            std::printf("    normalization after the Cancel: %s\n",
                        qPrintable(foundation::RunHelper::GetParam(QLatin1String(runfile::keys::kNormalizationType),
                                                                   run.get(), 0)
                                       .toString()));
    }

    // File > New Run: the wizard reads `csv` (once cancelled part-way, then
    // to its end), goes through its pages with their defaults (a fifth of
    // the records for validation), writes the run (once cancelled when it
    // can be), and the shell saves it as a file of the bench folder and
    // opens it. Each page is a step.
    void Import(const QString& csv, int cancelAfterMs)
    {
        const QString saved = m_folder + QStringLiteral("/imported.gep");
        QFile::remove(saved);
        m_dialogs->Saves.push_back(saved);
        const std::size_t before = RunWindows().size();
        bool driven = false, made = false;
        auto* find = new QTimer;
        find->setInterval(10);
        QObject::connect(find, &QTimer::timeout, find, [&, find] {
            wizard::frmNewRun* form = nullptr;
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* shown = qobject_cast<wizard::frmNewRun*>(top); shown && shown->isVisible())
                    form = shown;
            if (!form)
                return;
            find->deleteLater();
            driven = true;
            End();
            made = DriveWizard(*form, csv, cancelAfterMs);
            Begin("new run: saved and opened");
        });
        find->start();
        Begin("New Run: the wizard shown");
        Execute(cmd::kNewRun);
        if (made)
            SpinUntil([&] { return RunWindows().size() > before; }, 600000);
        QApplication::processEvents();
        End(RunWindows().size() > before);
        if (!driven)
            std::printf("    (no wizard showed)\n");
        if (RunWindows().size() > before) {
            if (const auto run = CurrentRun())
                std::printf("    the new run: %ld training and %ld validation records\n",
                            static_cast<long>(run->GetDataset(IRun::kTraining)->Rows()),
                            run->HasTestingSet() ? static_cast<long>(run->GetDataset(IRun::kValidation)->Rows())
                                                 : 0L);
            Close();
        }
        QFile::remove(saved);
    }

    // Answers every modal dialog other than the wait and progress forms
    // while it lives, as the user who looks and closes it: rejected, or
    // accepted through its OK button with `accept`; each one is named in the
    // figures.
    class ModalAnswer final {
    public:
        explicit ModalAnswer(bool accept, std::function<void(QDialog&)> fill = {})
        {
            m_poll.setInterval(20);
            QObject::connect(&m_poll, &QTimer::timeout, [this, accept, fill] {
                auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                if (!dialog || Answered(dialog) || !dialog->isVisible() || qobject_cast<foundation::frmWait*>(dialog)
                    || qobject_cast<QProgressDialog*>(dialog) || qobject_cast<datasets::frmCalculateStats*>(dialog)
                    || dialog->inherits("foundation::frmWaitNoStop")
                    || dialog->inherits("datasets::CalculationProgressForm"))
                    return;
                // Each once: its answer may run a while, the dialog still shown.
                m_answered.emplace_back(dialog);
                std::printf("    (dialog %s \"%s\" %s)\n", dialog->metaObject()->className(),
                            qPrintable(dialog->windowTitle().left(60)), accept ? "accepted" : "closed");
                if (accept && fill)
                    fill(*dialog);
                QAbstractButton* ok = nullptr;
                for (const char* name : {"OKButton", "cmdOK", "cmdOk", "OkButton"})
                    if (!ok)
                        ok = dialog->findChild<QAbstractButton*>(QLatin1String(name));
                if (auto* box = qobject_cast<QMessageBox*>(dialog); box && !ok)
                    for (QAbstractButton* button : box->buttons())
                        if (!ok
                            && (box->buttonRole(button) == QMessageBox::AcceptRole
                                || box->buttonRole(button) == QMessageBox::YesRole))
                            ok = button;
                if (accept && ok)
                    ok->click();
                else if (accept)
                    dialog->accept();
                else
                    dialog->reject();
            });
            m_poll.start();
        }

    private:
        bool Answered(const QDialog* dialog) const
        {
            return std::any_of(m_answered.begin(), m_answered.end(),
                               [dialog](const QPointer<QDialog>& d) { return d == dialog; });
        }
        QTimer m_poll;
        std::vector<QPointer<QDialog>> m_answered;
    };

    // One command of the menus on the open run, timed as a step to its
    // return and what it left for the loop (`settleMs` after it).
    void Command(const char* name, long id, bool accept = false, int settleMs = 300,
                 std::function<void(QDialog&)> fill = {})
    {
        ModalAnswer answer(accept, std::move(fill));
        Step(
            name, [&] { Execute(id); },
            [&, since = QElapsedTimer()]() mutable {
                if (!since.isValid())
                    since.start();
                return since.elapsed() >= settleMs;
            });
    }

    // The command stopped from its wait form kCommandStopAfterMs after it
    // was given (or once the form shows, when later), timed as a step to its
    // return; how long the work took to end after the click is printed.
    static constexpr int kCommandStopAfterMs = 400;
    // --stop-commands: the conversions, Class Representation and Delete
    // Validation Set are first given and stopped (StoppedCommand).
    bool StopCommands = false;
    // When the commands step cancels the Data panel's calculators.
    int ViewsCancelAfterMs = 500;
    void StoppedCommand(const char* name, long id, std::function<void(QDialog&)> fill = {})
    {
        ModalAnswer answer(true, std::move(fill));
        StopClick click;
        ClickWaitStopLater(nullptr, kCommandStopAfterMs, click);
        qint64 endedAt = -1;
        Step((std::string(name) + " (stopped)").c_str(), [&] {
            Execute(id);
            endedAt = click.Clock.elapsed();
        });
        if (click.ClickedAt < 0)
            std::printf("    (no wait form was there to stop)\n");
        else
            std::printf("    stopped (%s): the work ended %.0f ms after the click\n", click.During.c_str(),
                        ClosedAfter(click, endedAt));
    }

    // The Results panel's table of the training records: each sorting of its
    // menu, the first last, and Copy Table.
    void ResultsGrid()
    {
        Command("Results (training)", cmd::kTrainingResults);
        auto* panel = qobject_cast<results::ctlResults*>(PanelOf(document::Base::Results));
        if (!panel) {
            std::printf("    (no Results panel)\n");
            return;
        }
        const auto action = [panel](const QString& name) -> QAction* {
            panel->OpenGridMenu(QPoint());
            for (QAction* a : panel->findChildren<QAction*>(name))
                if (a->isVisible())
                    return a;
            return nullptr;
        };
        const QString sortBy = CurrentRun()
                                       && (CurrentRun()->ProblemCategory() == categories::kClassification
                                           || CurrentRun()->ProblemCategory() == categories::kLogisticRegression)
                                   ? QStringLiteral("mnuSortByClass(%1)")
                                   : QStringLiteral("mnuSortBy(%1)");
        for (int i = 1; i < 8; ++i) {
            QAction* sort = action(sortBy.arg(i));
            if (!sort)
                continue;
            const std::string name = "Results: sorted by " + sort->text().remove(QLatin1Char('&')).toStdString();
            Step(name.c_str(), [sort] { sort->trigger(); });
        }
        if (QAction* first = action(sortBy.arg(0)))
            Step(
                ("Results: sorted by " + first->text().remove(QLatin1Char('&')).toStdString() + " (the first)").c_str(),
                [first] { first->trigger(); });
        if (QAction* copy = action(QStringLiteral("mnuCopy")) ? action(QStringLiteral("mnuCopy"))
                                                              : action(QStringLiteral("mnuCopyClass")))
            Step("Results: Copy Table", [copy] { copy->trigger(); });
    }

    // Data > Change Data Set: the training set replaced by the records of a
    // text file of the same variables (skipped without one).
    void ChangeDataSet(const QString& csv)
    {
        if (csv.isEmpty() || !QFileInfo::exists(csv))
            return;
        Command("Change Data Set (training, from a text file)", cmd::kChangeDataSet, true, 300, [csv](QDialog& dialog) {
            if (auto* training = dialog.findChild<QAbstractButton*>(QStringLiteral("optDataSet1")))
                training->click();
            if (auto* source = dialog.findChild<QComboBox*>(QStringLiteral("cmbDataSourceType")))
                source->setCurrentIndex(0);
            if (dialog.inherits("wizard::frmChangeSet"))
                if (auto* file = dialog.findChild<QLineEdit*>())
                    file->setText(csv);
        });
        if (const auto run = CurrentRun())
            std::printf("    training records after the change: %ld\n",
                        static_cast<long>(run->GetDataset(IRun::kTraining)->Rows()));
    }

    // The other commands of the menus a user gives on an open run whose
    // work grows with its records, each a step: the report, the data sets'
    // views, the Results panel's views, the Run panel's charts, the Model
    // panel's views, the settings that test the models again, the model
    // editing of the run tree, History's commands, printing and the
    // deletion of the validation set; on a classification run its own charts
    // and its conversion to logistic regression, on a logistic regression
    // run the class representation inverted and its conversion to
    // classification (each conversion saved as a new file of the bench
    // folder).
    void Commands(const QString& path, const QString& csv, bool classification, bool logistic,
                  const std::set<std::string>& only)
    {
        // --commands= keeps the entries whose name holds one of its words.
        const auto named = [&only](const char* name) {
            if (only.empty())
                return true;
            const QString text = QString::fromUtf8(name);
            return std::any_of(only.begin(), only.end(), [&text](const std::string& word) {
                return text.contains(QString::fromStdString(word), Qt::CaseInsensitive);
            });
        };
        struct Entry {
            const char* Name;
            long Id;
            bool Accept;
        };
        std::vector<Entry> list = {
            {"Report: run report", cmd::kRunReport, false},
            {"Report: refresh", cmd::kRefreshReport, false},
            {"Data: validation set", cmd::kTestingData, false},
            {"Results: curve fitting", cmd::kCurveFitting, false},
            {"Results: statistics", cmd::kResultsStatistics, false},
            {"Run panel", cmd::kRunPanel, false},
            {"Run: targets and outputs", cmd::kTargetsAndOutputs, false},
            {"Run: residuals", cmd::kResiduals, false},
            {"Run: scatter", cmd::kScatter, false},
            {"Run: sorted fit", cmd::kSortedFit, false},
            {"Run: error distribution", cmd::kErrorDistribution, false},
            {"Run: best fitness", cmd::kBestFitness, false},
            {"Run: all sizes", cmd::kAllSizes, false},
            {"Run: all fitnesses", cmd::kAllFitnesses, false},
            {"Run: program length", cmd::kProgramLength, false},
            {"Run: variables' usage", cmd::kUsageVariables, false},
            {"Run: model fit", cmd::kModelFit, false},
            {"Run: Test Best Model", cmd::kTestBestModel, false},
            {"Model: trees", cmd::kModelTrees, false},
            {"Model: genes", cmd::kModelKarvaGenes, false},
            {"Model: C code", cmd::kLanguageC, false},
            // The run changed first (its comments): the panel saves it into
            // its working file before it draws.
            {"Model: trees after a change", cmd::kModelTrees, false},
            {"Settings: fitness function", cmd::kFitnessFunction, false},
            {"Settings: linking function", cmd::kLinkingFunction, false},
            {"Settings: numerical constants", cmd::kNumericalConstants, false},
            {"Change Seed (closed)", cmd::kChangeSeedModel, false},
            {"Add Neutral Gene", cmd::kAddNeutralGene, true},
            {"Add Neutral Genes to Model", cmd::kAddNeutralGenesToModel, true},
            {"History", cmd::kHistory, false},
            {"History: working statistic", cmd::kSetWorkingStatistic, true},
            {"History: Add Simple Models", cmd::kAddSimpleModels, true},
            {"History: Import Models (from the run's working file)", cmd::kImportModels, true},
            {"History: Delete Active Model", cmd::kDeleteActiveModel, true},
            {"History: Keep Active Model Only", cmd::kKeepActiveModelOnly, true},
            {"Print", cmd::kPrint, false},
            {"Copy", cmd::kCopy, false},

            {"Delete Validation Set", cmd::kDeleteValidationSet, true},
        };
        if (classification) {
            const std::vector<Entry> charts = {
                {"Run: confusion matrix", cmd::kConfusionMatrixChart, false},
                {"Run: ROC curve", cmd::kRocCurveChart, false},
                {"Run: lift chart", cmd::kLiftChartChart, false},
                {"Run: gains chart", cmd::kGainsChartChart, false},
                {"Run: classification error", cmd::kClassificationError, false},
            };
            list.insert(list.begin() + 17, charts.begin(), charts.end());
        }
        if (logistic)
            list.push_back({"Class Representation (inverted)", cmd::kClassRepresentation, true});
        for (const Entry& e : list) {
            if (!named(e.Name))
                continue;
            if (e.Id == cmd::kImportModels) {
                ImportModels(e.Name);
                continue;
            }
            if (e.Id == cmd::kDeleteValidationSet)
                ChangeDataSet(csv);
            if (std::string_view(e.Name) == "Model: trees after a change")
                if (const auto run = CurrentRun()) {
                    run->SetComments(QStringLiteral("changed by the benchmark"));
                    run->SetChanged(true);
                }
            if (StopCommands && (e.Id == cmd::kDeleteValidationSet || e.Id == cmd::kClassRepresentation))
                StoppedCommand(e.Name, e.Id);
            Command(e.Name, e.Id, e.Accept);
            if (e.Id == cmd::kChangeSeedModel)
                SeedEditor();
            m_dialogs->Opens.clear();
            if (e.Id == cmd::kTestingData && named("Data: Copy"))
                Command("Data: Copy", cmd::kCopy);
            if (e.Id == cmd::kResultsStatistics)
                ResultsGrid();
        }
        HistoryActions(named);
        CalculatedViews(named, ViewsCancelAfterMs);
        const char* conversion = classification ? "Convert to Logistic Regression" : "Convert to Classification";
        if ((classification || logistic) && named(conversion)) {
            const QString converted = path + QStringLiteral(".converted.gep");
            QFile::remove(converted);
            const long id = classification ? cmd::kConvertToLogisticRegression : cmd::kConvertToClassification;
            if (StopCommands) {
                m_dialogs->Saves.push_back(converted);
                StoppedCommand(conversion, id);
                if (QFileInfo::exists(converted))
                    std::printf("    (the stopped conversion wrote its file)\n");
                m_dialogs->Saves.clear();
            }
            m_dialogs->Saves.push_back(converted);
            Command(conversion, id, true);
            if (!QFileInfo::exists(converted))
                std::printf("    (the conversion wrote no file)\n");
            m_dialogs->Saves.clear();
            QFile::remove(converted);
        }
    }

    // History's Import Models from the run's own working file (the models
    // the steps before gave it): the file opened (the other run read) and
    // every model imported with the dialog's Import All, then the dialog
    // closed and the new models tested. With
    // --stop-commands it is first stopped from the wait form that shows
    // kCommandStopAfterMs after it was given (the opening or the tests).
    void ImportModels(const char* name)
    {
        Execute(cmd::kHistory);
        auto* panel = qobject_cast<history::ctlHistory*>(PanelOf(document::Base::History));
        if (!panel || !CurrentRun()) {
            std::printf("    (no History panel)\n");
            return;
        }
        panel->AskImportFile = [path = CurrentRun()->Path()] { return path; };
        const auto importAll = [](QDialog& dialog) {
            if (auto* all = dialog.findChild<QAbstractButton*>(QStringLiteral("btImportAll")); all && all->isEnabled())
                all->click();
            else
                std::printf("    (nothing to import)\n");
        };
        const long before = CurrentRun() && CurrentRun()->Models() ? CurrentRun()->Models()->Count() : 0;
        const auto models = [this] {
            return CurrentRun() && CurrentRun()->Models() ? CurrentRun()->Models()->Count() : 0;
        };
        if (StopCommands) {
            StoppedCommand(name, cmd::kImportModels, importAll);
            std::printf("    the run holds %ld models (%ld before)\n", models(), before);
        }
        Command(name, cmd::kImportModels, true, 300, importAll);
        std::printf("    the run holds %ld models (%ld before)\n", models(), before);
        panel->AskImportFile = {};
    }

    // The History panel's Test Current, Test New, Refresh New and Refresh
    // Current buttons (those `named` keeps), each to its end; with
    // --stop-commands each first stopped from its wait form
    // kCommandStopAfterMs after the click.
    template <class Named>
    void HistoryActions(const Named& named)
    {
        static constexpr std::pair<const char*, int> kActions[] = {
            {"History: Test Current", history::testaction::kTestCurrent},
            {"History: Test New", history::testaction::kTestNew},
            {"History: Refresh New", history::testaction::kRefreshNew},
            {"History: Refresh Current", history::testaction::kRefreshCurrent},
        };
        for (const auto& [name, action] : kActions) {
            if (!named(name))
                continue;
            Execute(cmd::kHistory);
            QWidget* panel = PanelOf(document::Base::History);
            auto* button =
                panel ? panel->findChild<QPushButton*>(QStringLiteral("cmdResAction(%1)").arg(action)) : nullptr;
            if (!button || !button->isEnabled()) {
                std::printf("    (no %s button)\n", name);
                continue;
            }
            if (StopCommands) {
                StopClick click;
                ClickWaitStopLater(panel, kCommandStopAfterMs, click);
                qint64 endedAt = -1;
                Step((std::string(name) + " (stopped)").c_str(), [&] {
                    button->click();
                    endedAt = click.Clock.elapsed();
                });
                if (click.ClickedAt < 0)
                    std::printf("    (no wait form was there to stop)\n");
                else
                    std::printf("    stopped (%s): the work ended %.0f ms after the click\n", click.During.c_str(),
                                ClosedAfter(click, endedAt));
                PrintClickAt(click, endedAt);
            }
            Step(name, [button] { button->click(); });
        }
    }

    // The run tree's Change Seed again, its editor used: the opening up to
    // the editor, then the editor's Test, its Test stopped from the wait
    // form kSeedStopAfterMs after the form showed, its Add Neutral Gene, and
    // its OK (the seed's test, the edited model's save into the run and the
    // copy's closing), each a step.
    static constexpr int kSeedStopAfterMs = 300;
    void SeedEditor()
    {
        auto& show = document::frmTree::ShowSeedEditor();
        const auto original = show;
        bool shown = false;
        show = [&](QDialog& dialog) {
            shown = true;
            End();
            auto* editor = dynamic_cast<runner::SeedEditorDialog*>(&dialog);
            if (!editor) {
                std::printf("    (no seed editor)\n");
                return;
            }
            editor->show();
            QApplication::processEvents();
            Step("Change Seed: editor's Test", [editor] { editor->cmdTest->click(); });
            std::printf("    %s\n", qPrintable(editor->lblError->text().left(100)));
            {
                StopClick click;
                qint64 endedAt = -1;
                Step("Change Seed: editor's Test (stopped)", [&] {
                    ClickWhenShownLater(testsupport::WaitFormCancel, kSeedStopAfterMs, click);
                    editor->cmdTest->click();
                    endedAt = click.Clock.elapsed();
                });
                PrintCancel(click, endedAt, "test");
            }
            const QString genes = editor->lblGenes->text();
            Step("Change Seed: editor's Add Neutral Gene", [editor] { editor->cmdAddGene->click(); });
            std::printf("    genes %s, then %s\n", qPrintable(genes), qPrintable(editor->lblGenes->text()));
            Begin("Change Seed: editor's OK, the save");
            editor->OKButton->click();
            if (!editor->OKPressed)
                std::printf("    (OK left the editor open: %s)\n", qPrintable(editor->lblError->text().left(100)));
        };
        Begin("Change Seed: to the editor");
        Execute(cmd::kChangeSeedModel);
        QApplication::processEvents();
        End();
        show = original;
        if (!shown)
            std::printf("    (the seed editor did not show)\n");
    }

    // A time-series run's own steps: the Predictions panel, then the
    // settings of its windows changed on the Settings panel (the embedding
    // dimension, then the delay time), each rebuilding the windows of the
    // series.
    void Series(int cancelAfterMs)
    {
        Command("Predictions panel", cmd::kTestingResults);
        Execute(cmd::kTimeSeriesSettings);
        Spin(300);
        Command("Predictions panel again", cmd::kTestingResults);
        if (QWidget* predictions = PanelOf(document::Base::Predictions)) {
            if (auto* refresh = predictions->findChild<QAbstractButton*>(QStringLiteral("cmdRefresh")))
                Step("Predictions: Refresh", [refresh] { refresh->click(); });
            if (auto* panel = qobject_cast<timeseries::ctlTimeSeriesRes*>(predictions))
                ShowAllPoints(*panel, cancelAfterMs);
        }
        Execute(cmd::kTimeSeriesSettings);
        Spin(300);
        // The changes delete the run's models: the question is answered Yes.
        m_answerYes = true;
        QWidget* panel = PanelOf(document::Base::Settings);
        for (const auto& [name, key, value] :
             {std::tuple{"Settings: embedding dimension 8", runfile::keys::kTsEmbeddDim, "8"},
              std::tuple{"Settings: delay time 2", runfile::keys::kTsDelayTime, "2"}}) {
            auto* box = panel ? panel->findChild<QLineEdit*>(QLatin1String(key)) : nullptr;
            if (!box) {
                std::printf("    (no box %s)\n", key);
                continue;
            }
            ModalAnswer answer(true);
            Step(name, [box, value = value] {
                box->setText(QLatin1String(value));
                emit box->editingFinished();
            });
            std::printf("    the box shows %s\n", qPrintable(box->text()));
        }
        m_answerYes = false;
    }

private:
    // The Predictions panel's chart menu: its most points (all of them, or
    // 50,000 on a long series) cancelled `cancelAfterMs` after a wait form
    // showed, then to its end, then its first entry (the fewest points)
    // chosen again.
    void ShowAllPoints(timeseries::ctlTimeSeriesRes& panel, int cancelAfterMs)
    {
        // The menu is made again at each opening: its items are looked up then.
        const auto item = [&panel](bool most) -> QAction* {
            QAction* found = nullptr;
            for (QAction* action : panel.ChartMenu()->actions()) {
                if (!action->objectName().startsWith(QLatin1String("mnuShowPoints")))
                    continue;
                if (!most)
                    return action;
                found = action;
            }
            return found;
        };
        const auto points = [&panel] {
            const charts::ChartModel& chart = panel.Presenter().ChartInUse().Content();
            long count = 0;
            for (int i = 0; i < chart.SeriesCount(); ++i)
                count += chart.Series(i).PointCount();
            return count;
        };
        QAction* most = item(true);
        if (!most || !most->isEnabled()) {
            std::printf("    (no choice of points)\n");
            return;
        }
        std::printf("    the most points: %s\n", qPrintable(most->text()));
        {
            StopClick click;
            qint64 endedAt = -1;
            Step("Predictions: the most points, Cancel", [&] {
                ClickWhenShownLater(testsupport::WaitFormCancel, cancelAfterMs, click);
                most->trigger();
                endedAt = click.Clock.elapsed();
            });
            PrintCancel(click, endedAt, "points");
            std::printf("    the chart shows %ld points\n", points());
        }
        Step("Predictions: the most points", [&] {
            if (QAction* again = item(true))
                again->trigger();
        });
        std::printf("    the chart shows %ld points\n", points());
        Step("Predictions: the fewest points again", [&] {
            if (QAction* fewest = item(false))
                fewest->trigger();
        });
        std::printf("    the chart shows %ld points\n", points());
    }

    // True when Finish made the run.
    bool DriveWizard(wizard::frmNewRun& form, const QString& csv, int cancelAfterMs)
    {
        const auto page = [&form](const char* name, int expected) {
            if (form.currentId() == expected)
                return true;
            std::printf("    (%s: the wizard stayed on page %d: %s)\n", name, form.currentId(),
                        qPrintable(form.Message().left(160)));
            form.reject();
            return false;
        };
        form.FileEdit()->setText(csv);
        {
            StopClick click;
            Begin("new run: reading, Cancel");
            ClickWhenShownLater(testsupport::ProgressDialogCancel, cancelAfterMs, click);
            form.next();
            const qint64 endedAt = click.Clock.elapsed();
            End();
            PrintCancel(click, endedAt, "reading");
        }
        if (form.currentId() == wizard::frmNewRun::DataPage) {
            Begin("new run: reading the file");
            form.next();
            End();
        } else {
            std::printf("    (the wizard went on: the reading was not cancelled)\n");
        }
        if (!page("reading", wizard::frmNewRun::ProblemPage))
            return false;
        std::printf("    %s\n", qPrintable(form.DataNote().left(120)));
        Begin("new run: the problem's Next");
        form.next();
        End();
        if (!page("problem", wizard::frmNewRun::ValidationPage))
            return false;
        form.ShareValidationOption()->setChecked(true);
        Begin("new run: the validation's Next");
        form.next();
        End();
        if (!page("validation", wizard::frmNewRun::NamePage))
            return false;
        form.NameEdit()->setText(QStringLiteral("imported"));
        {
            // Where the writing offers no Cancel this is the writing to its end.
            StopClick click;
            Begin("new run: Finish, Cancel");
            ClickWhenShownLater(testsupport::ProgressDialogCancel, cancelAfterMs, click);
            form.button(QWizard::FinishButton)->click();
            const qint64 endedAt = click.Clock.elapsed();
            End();
            PrintCancel(click, endedAt, "writing");
            if (!form.isVisible()) {
                std::printf("    (the wizard finished: the writing was not cancelled)\n");
                return true;
            }
        }
        Begin("new run: Finish (writing)");
        form.button(QWizard::FinishButton)->click();
        End();
        if (!form.isVisible())
            return true;
        std::printf("    (the wizard stayed: %s)\n", qPrintable(form.Message().left(160)));
        form.reject();
        return false;
    }

public:
    void Panel(const char* name, long command, int idleSeconds)
    {
        Step(name, [&] { Execute(command); });
        if (idleSeconds > 0)
            Idle(name, idleSeconds);
    }

private:
    QString m_folder;
    std::unique_ptr<shell::MainModule> m_module;
    bool m_answerYes = false;
    Dialogs* m_dialogs = nullptr;
    std::string m_stepName;
    std::unique_ptr<GapProbe> m_stepProbe;
    std::unique_ptr<BarWatch> m_stepBars;
    QElapsedTimer m_stepClock;
};

} // namespace

int main(int argc, char* argv[])
{
    benchruns::RunBusyLoadIfAsked(argc, argv);
    benchruns::UseOffscreenDefaults();
    QApplication app(argc, argv);
    // Options first, then the figures in their order.
    std::set<std::string> steps, runs, commands;
    long generations = 20;
    int overheadPairs = 3;
    int cancelAfterMs = 3000;
    int stopAfterMs = 1500;
    bool stopAfterGiven = false;
    int prepCancelAfterMs = 500;
    bool busy = false;
    bool stopCommands = false;
    std::vector<int> numbers;
    const auto list = [](const std::string& text, std::set<std::string>& into) {
        std::size_t from = 0;
        while (from <= text.size()) {
            const std::size_t comma = std::min(text.find(',', from), text.size());
            if (comma > from)
                into.insert(text.substr(from, comma - from));
            from = comma + 1;
        }
    };
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--steps=", 0) == 0)
            list(a.substr(8), steps);
        else if (a.rfind("--runs=", 0) == 0)
            list(a.substr(7), runs);
        else if (a.rfind("--commands=", 0) == 0)
            list(a.substr(11), commands);
        else if (a.rfind("--generations=", 0) == 0)
            generations = std::atol(a.c_str() + 14);
        else if (a.rfind("--overhead-pairs=", 0) == 0)
            overheadPairs = std::max(1, std::atoi(a.c_str() + 17));
        else if (a.rfind("--cancel-after=", 0) == 0)
            cancelAfterMs = std::atoi(a.c_str() + 15);
        else if (a.rfind("--prep-cancel-after=", 0) == 0)
            prepCancelAfterMs = std::atoi(a.c_str() + 20);
        else if (a.rfind("--stop-after=", 0) == 0) {
            stopAfterMs = std::atoi(a.c_str() + 13);
            stopAfterGiven = true;
        }
        else if (a == "--busy")
            busy = true;
        else if (a == "--stop-commands")
            stopCommands = true;
        else
            numbers.push_back(std::atoi(a.c_str()));
    }
    const auto number = [&](std::size_t i, int fallback) { return i < numbers.size() ? numbers[i] : fallback; };
    const int records = number(0, 1000000);
    const int columns = number(1, 20);
    const int classRecords = number(2, 200000);
    const int evolveSeconds = number(3, 8);
    const int idleSeconds = number(4, 5);
    const auto wants = [&](const char* step) { return steps.empty() || steps.count(step) > 0; };
    // The steps on a model need one.
    for (const char* onModel :
         {"history", "results", "model", "testall", "score", "scoredb", "deploy", "cancel", "ensemble", "analysis",
          "commands", "series"})
        if (wants(onModel) && !wants("overhead"))
            steps.insert("evolve");
    const int idle = wants("idle") ? idleSeconds : 0;

    const fs::path folder = fs::temp_directory_path() / ("mrvn-bench-gui-" + std::to_string(getpid()));
    fs::create_directories(folder / "settings");
    const QString dir = QString::fromStdString(folder.string());
    shellbase::SettingsStore::SetRoot(dir + QStringLiteral("/settings"));
    qputenv("MRVN_LOG_DIR", (folder / "settings").string().c_str());

    const QString large = dir + QStringLiteral("/large.gep");
    const QString classes = dir + QStringLiteral("/classes.gep");
    const QString logistic = dir + QStringLiteral("/logistic.gep");
    struct BenchRun {
        const char* Name;
        QString Path;
        double DataMb;
    };
    std::vector<BenchRun> chosen;
    if (runs.empty() || runs.count("large"))
        chosen.push_back({"large", large, records * double(columns) * 8 / 1048576.0});
    if (runs.empty() || runs.count("classes"))
        chosen.push_back({"classes", classes, classRecords * 11.0 * 8 / 1048576.0});
    // Only when asked for: the logistic regression analysis needs it.
    if (runs.count("logistic"))
        chosen.push_back({"logistic", logistic, records * 11.0 * 8 / 1048576.0});
    // Only when asked for: class merging needs more than two classes.
    // Only when asked for: a time series of `records` values.
    const QString series = dir + QStringLiteral("/series.gep");
    if (runs.count("series"))
        chosen.push_back({"series", series, records * 11.0 * 8 / 1048576.0});
    const QString classes3 = dir + QStringLiteral("/classes3.gep");
    if (runs.count("classes3"))
        chosen.push_back({"classes3", classes3, records * 11.0 * 8 / 1048576.0});
    // Only when asked for: the missing-values mapping needs missing values.
    const QString missing = dir + QStringLiteral("/missing.gep");
    if (runs.count("missing"))
        chosen.push_back({"missing", missing, records * double(columns) * 8 / 1048576.0});
    // Only when asked for: the category mapping needs a categorical input.
    const QString categorical = dir + QStringLiteral("/categories.gep");
    if (runs.count("categories"))
        chosen.push_back({"categories", categorical, records * double(columns) * 8 / 1048576.0});
    QElapsedTimer making;
    making.start();
    for (const BenchRun& run : chosen)
        if (run.Path == missing)
            MakeRun(QStringLiteral(MRVN_BIN_DIR "/templates/FF_1_3.db"), missing, records, columns, false, false, 2,
                    kMissingInputs);
        else if (run.Path == categorical)
            MakeRun(QStringLiteral(MRVN_BIN_DIR "/templates/FF_1_3.db"), categorical, records, columns, false, false,
                    2, 0, kCategoricalInputs);
        else if (run.Path == large)
            MakeRun(QStringLiteral(MRVN_BIN_DIR "/templates/FF_1_3.db"), large, records, columns, false);
        else if (run.Path == logistic)
            MakeRun(QStringLiteral(MRVN_BIN_DIR "/templates/FF_1_3.db"), logistic, records, 11, true, true);
        else if (run.Path == classes3)
            MakeRun(QStringLiteral(MRVN_BIN_DIR "/templates/CL_1_3.db"), classes3, records, 11, true, false, 3);
        else if (run.Path == series)
            testsupport::WriteGeneratedSeries(records, 10, 42, QStringLiteral(MRVN_BIN_DIR "/templates/TS_1_5.db"),
                                              series);
        else
            MakeRun(QStringLiteral(MRVN_BIN_DIR "/templates/CL_1_3.db"), classes, classRecords, 11, true);
    // The statistics charts start from the large run as it was made.
    const QString pristine = dir + QStringLiteral("/large-as-made.gep");
    if (wants("statcharts") && std::any_of(chosen.begin(), chosen.end(), [&](const BenchRun& r) { return r.Path == large; })
        && !QFile::copy(large, pristine))
        std::fprintf(stderr, "the large run could not be copied\n");
    const QString csv = dir + QStringLiteral("/to-import.csv");
    if ((wants("import") || steps.count("commands")) && !WriteCsv(csv, records, columns))
        std::fprintf(stderr, "the text file to import could not be written\n");
    std::printf("runs made in %.1f s:", making.elapsed() / 1000.0);
    for (const BenchRun& run : chosen)
        if (run.Path == large)
            std::printf(" %d x %d function finding (raw data %.0f MB);", records, columns, run.DataMb);
        else if (run.Path == logistic)
            std::printf(" %d x 11 logistic regression;", records);
        else if (run.Path == classes3)
            std::printf(" %d x 11 classification of three classes;", records);
        else if (run.Path == series)
            std::printf(" a time series of %d values;", records);
        else if (run.Path == missing)
            std::printf(" %d x %d function finding, %d inputs missing every tenth value;", records, columns,
                        kMissingInputs);
        else if (run.Path == categorical)
            std::printf(" %d x %d function finding, %d categorical input;", records, columns, kCategoricalInputs);
        else
            std::printf(" %d x 11 classification;", classRecords);
    if (wants("import"))
        std::printf(" a text file of %d x %d to import (%.0f MB);", records, columns,
                    QFileInfo(csv).size() / 1048576.0);
    std::printf("\n");

    std::unique_ptr<benchruns::BusyLoad> load;
    if (busy) {
        load = std::make_unique<benchruns::BusyLoad>();
        std::printf(load->Started() ? "every core kept busy by another program (a spinning thread each)\n"
                                    : "(the load could not be started)\n");
    }
    Bench bench(dir);
    bench.StopCommands = stopCommands;
    bench.ViewsCancelAfterMs = prepCancelAfterMs;
    if (!bench.Start()) {
        std::fprintf(stderr, "the main window did not start\n");
        return 1;
    }
    if (idle > 0)
        bench.Idle("empty window", idle);
    if (wants("import")) {
        std::printf("%s\n", qPrintable(QFileInfo(csv).fileName()));
        bench.Import(csv, prepCancelAfterMs);
    }
    for (const BenchRun& run : chosen) {
        std::printf("%s\n", qPrintable(QFileInfo(run.Path).fileName()));
        // A run of three classes can't evolve in a two-class problem: only
        // the steps on its data.
        const bool evolvable = run.Path != classes3;
        const auto onModels = [&](const char* step) { return evolvable && wants(step); };
        bench.Open(run.Path);
        bench.ReportPage();
        if (idle > 0)
            bench.Idle("report", idle);
        if (wants("run"))
            bench.Panel("Run panel", cmd::kRunPanel, idle);
        if (wants("data"))
            bench.Panel("Data panel (training)", cmd::kTrainingData, idle);
        if (wants("settings"))
            bench.Panel("Settings", cmd::kGeneralSettings, idle);
        if (wants("functions"))
            bench.Panel("Functions", cmd::kBuiltInFunctions, idle);
        if (onModels("evolve") || onModels("overhead"))
            bench.Panel("Run panel again", cmd::kRunPanel, 0);
        if (onModels("evolve")) {
            bench.Evolve(evolveSeconds);
            // With the models the run made, each a table of the report.
            if (const auto run = bench.CurrentRun())
                std::printf("  the report with %ld models:\n", run->Models() ? run->Models()->Count() : 0L);
            bench.ReportPage();
            if (idle > 0)
                bench.Idle("Run panel after a run", idle);
            // Only when named: the steps after it then work on the run as
            // opened again.
            if (steps.count("reopen") > 0)
                bench.Reopen(run.Path);
        }
        if (onModels("overhead"))
            bench.Overhead(generations, overheadPairs);
        if (onModels("history"))
            bench.Panel("History", cmd::kHistory, idle);
        if (onModels("results")) {
            bench.Panel("Results (training)", cmd::kTrainingResults, idle);
            bench.Panel("Results (validation)", cmd::kTestingResults, idle);
        }
        if (onModels("model"))
            bench.Panel("Model", cmd::kModel, idle);
        if (onModels("scoring"))
            bench.Panel("Scoring", cmd::kScoring, idle);
        if (onModels("testall"))
            bench.TestAll(stopAfterGiven ? stopAfterMs : -1);
        if (wants("prototypes"))
            bench.Prototypes(cancelAfterMs);
        if (onModels("analysis") && run.Path == logistic)
            bench.Analysis(stopAfterMs);
        if (onModels("score"))
            bench.ScoreToFile(run.Path + QStringLiteral(".csv"), 3000);
        // Only when named: the table is written first (about a minute for a
        // million records), not measured.
        if (evolvable && steps.count("scoredb") > 0) {
            const QString database = run.Path + QStringLiteral(".records.db");
            if (Bench::WriteInputsDatabase(run.Path + QStringLiteral(".csv"), database))
                bench.ScoreToFile(run.Path + QStringLiteral(".csv"), 3000, database);
            QFile::remove(database);
        }
        if (onModels("deploy"))
            bench.Deploy(run.DataMb);
        if (onModels("cancel"))
            bench.Deploy(run.DataMb, cancelAfterMs);
        // Only when named: an ensemble of two models.
        if (evolvable && steps.count("ensemble") > 0)
            bench.Deploy(run.DataMb, -1, true);
        if (wants("partition"))
            bench.Partition(prepCancelAfterMs);
        if (wants("normalise"))
            bench.Normalise(prepCancelAfterMs);
        if (wants("merge") && run.Path == classes3)
            bench.Merge(prepCancelAfterMs);
        if (wants("delete"))
            bench.DeleteRecords(prepCancelAfterMs);
        if (wants("missing") && run.Path == missing)
            bench.MissingMapping(prepCancelAfterMs);
        if (wants("categories") && run.Path == categorical)
            bench.CategoryMapping(prepCancelAfterMs);
        if (wants("save"))
            bench.Save(run.Path, 0);
        if (wants("series") && run.Path == series)
            bench.Series(prepCancelAfterMs);
        if (evolvable && steps.count("commands"))
            bench.Commands(run.Path, run.Path == large ? csv : QString(), run.Path == classes || run.Path == classes3,
                           run.Path == logistic, commands);
        // Last: it closes the run and opens a copy of it as it was made
        // (no statistics, no models) for each chart.
        if (wants("statcharts") && run.Path == large)
            bench.StatisticsCharts(pristine, prepCancelAfterMs);
        bench.Close();
    }
    bench.Finish();
    load.reset();
    fs::remove_all(folder);
    return 0;
}
