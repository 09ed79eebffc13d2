// Timed harness: a 1,000-generation evolution of the diabetes sample at a
// population of 1,000, started from the run panel with every chart updated
// every generation, against the engine alone on the same file and seed.
// Prints the median wall times, the panel's extra time and the longest gap
// between two turns of the user-interface event loop during the panel's runs.
//
// With `series` above 0 the run is a generated time series of that many
// values in testing mode (the last 10 held back) instead: the end of each of
// its runs tests the best model on the values held back.
//
//   bench_runner [repeats=3] [generations=1000] [population=1000] [series=0]
#include "interfaces/IRun.h"
#include "interfaces/IRunPersist.h"
#include "library/foundation/InterfaceHelpers.h"
#include "library/foundation/RunHelper.h"
#include "library/foundation/TimeSeriesHelpers.h"
#include "library/runner/ctlRun.h"
#include "interfaces/IEventArgs.h"
#include "platform/core/Run.h"
#include "platform/core/RunFiles.h"
#include "platform/core/runfile/keys/General.h"
#include "platform/engine/EngineEntry.h"
#include "tests/support/GeneratedRun.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <string>
#include <ctime>
#include <filesystem>
#include <map>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
namespace k = runfile::keys;

namespace {

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Times every event the loop hands out (not the ones sent from inside
// another) and keeps the slowest, named by receiver and event type: the
// breakdown of a long gap.
class TimedApplication final : public QApplication {
public:
    using QApplication::QApplication;

    struct Slow {
        double Ms = 0;
        double At = 0; // s since Watch
        std::string What;
    };
    void Watch(const QElapsedTimer* clock)
    {
        m_clock = clock;
        m_slowest.clear();
    }
    std::vector<Slow> Slowest() const { return m_slowest; }
    // Per kind of event over every watched run: how many, their total and
    // the longest (ms).
    struct Kind {
        long Count = 0;
        double Total = 0, Longest = 0;
    };
    const std::map<std::string, Kind>& Kinds() const { return m_kinds; }

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (m_depth > 0 || !m_clock)
            return QApplication::notify(receiver, event);
        ++m_depth;
        QElapsedTimer t;
        t.start();
        // Named before the event: it may delete its receiver.
        std::string what = receiver->metaObject()->className();
        if (!receiver->objectName().isEmpty())
            what += " '" + receiver->objectName().toStdString() + "'";
        what += " event " + std::to_string(event->type());
        bool done = false;
        try {
            done = QApplication::notify(receiver, event);
        } catch (...) {
            --m_depth;
            throw;
        }
        --m_depth;
        const double ms = t.nsecsElapsed() / 1e6;
        Kind& kind = m_kinds[what];
        ++kind.Count;
        kind.Total += ms;
        kind.Longest = std::max(kind.Longest, ms);
        if (ms >= 5 && m_clock) {
            m_slowest.push_back({ms, m_clock->nsecsElapsed() / 1e9 - ms / 1000, what});
            std::sort(m_slowest.begin(), m_slowest.end(), [](const Slow& a, const Slow& b) { return a.Ms > b.Ms; });
            if (m_slowest.size() > 4)
                m_slowest.pop_back();
        }
        return done;
    }

private:
    const QElapsedTimer* m_clock = nullptr;
    int m_depth = 0;
    std::vector<Slow> m_slowest;
    std::map<std::string, Kind> m_kinds;
};

struct Fixture {
    fs::path Folder;
    std::shared_ptr<IRun> Run;

    Fixture(long population, long series)
    {
        Folder = fs::temp_directory_path() / "mrvn-bench-runner";
        fs::remove_all(Folder);
        fs::create_directories(Folder / "work");
        const fs::path file = Folder / (series > 0 ? "Series.gep" : "Diabetes.gep");
        if (series > 0)
            testsupport::WriteGeneratedSeries(static_cast<int>(series), 10, 42,
                                              QStringLiteral(MRVN_BIN_DIR "/templates/TS_1_5.db"),
                                              QString::fromStdString(file.string()));
        else
            fs::copy_file(fs::path(MRVN_BIN_DIR) / "samples" / "Diabetes.gep", file);
        core::RunFiles::OpenOptions options;
        options.TempFolder = QString::fromStdString((Folder / "work").string());
        Run = core::RunFiles::OpenRunFile(QString::fromStdString(file.string()), options);
        if (series > 0) {
            // Testing mode: the last values are held back for the test.
            foundation::RunHelper::SetParam(QLatin1String(k::kTsIsTesting), QVariant::fromValue(1L), Run.get());
            foundation::RunHelper::SetParam(QLatin1String(k::kTsTestSamples), QVariant::fromValue(10L), Run.get());
            if (!foundation::TimeSeriesHelpers::ApplyTimeSeriesTransform(Run.get(), 10, 1, 10))
                std::printf("the series could not hold values back\n");
        }
        foundation::RunHelper::SetParam(QLatin1String(k::kChromosomes), QVariant::fromValue(population), Run.get());
        foundation::RunHelper::SetParam(QLatin1String(k::kSeed), QVariant::fromValue(20261213L), Run.get());
        foundation::InterfaceHelpers::SaveRun(dynamic_cast<IRunPersist*>(Run.get()), Run->Path(),
                                              foundation::InterfaceHelpers::SaveDocument);
    }
    ~Fixture()
    {
        Run.reset();
        std::error_code ec;
        fs::remove_all(Folder, ec);
    }
};

// The engine on every core (threads 0), or on as many threads as the panel
// gives it while the charts update.
double EngineAlone(IRun& run, long generations, unsigned threads = 0)
{
    const std::string path = run.Path().toStdString();
    const std::string result = (fs::temp_directory_path() / "mrvn-bench-runner-alone.zeb").string();
    engine::EvolveCallbacks none;
    none.Threads = threads;
    long count = 0;
    QElapsedTimer t;
    t.start();
    const long code = engine::EvolveMainFF(none, generations, stop::kGenerationNumber, 100, 0, -1, 0, path, path,
                                           result, {}, {}, count);
    const double s = t.nsecsElapsed() / 1e9;
    fs::remove(result);
    if (code != 0)
        std::printf("engine alone: result code %ld\n", code);
    return s;
}

double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

struct PanelFigures {
    double LongestGap = 0; // ms
    double GapAt = 0;      // s after START was pressed
    double EndGap = 0;     // ms, the longest once the engine had ended
    double StartCall = 0;  // s the START call held the event loop
    double GuiBusy = 0;    // s of processor time of the event loop's thread
    std::vector<TimedApplication::Slow> Slowest; // the slowest events handed out
};

double FromPanel(runner::ctlRun& panel, long generations, PanelFigures& figures)
{
    auto* list = qobject_cast<QComboBox*>(panel.Control(QStringLiteral("cmbStopCondition")));
    const int index = list->findData(QVariant::fromValue(static_cast<qlonglong>(stop::kGenerationNumber)));
    list->setCurrentIndex(index);
    emit list->activated(index);
    auto* box = qobject_cast<QLineEdit*>(panel.Control(QStringLiteral("txtStopValue")));
    box->setText(QString::number(generations));
    emit box->editingFinished();

    // A precise 1 ms timer fires at the first turn of the event loop after
    // each millisecond: the longest time between two of its ticks is the
    // longest the loop did not turn (to about a millisecond). A zero timer
    // would keep the loop spinning and take a core from the engine.
    QElapsedTimer turns;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    double gap = 0, gapAt = 0, endGap = 0;
    QElapsedTimer t;
    const std::size_t runsBefore = panel.Presenter().Runs().size();
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const double g = turns.nsecsElapsed() / 1e6;
        // The panel records the run once the engine's end reached it; the
        // turns after that close the run.
        if (panel.Presenter().Runs().size() > runsBefore)
            endGap = std::max(endGap, g);
        if (g > gap) {
            gap = g;
            gapAt = t.nsecsElapsed() / 1e9;
        }
        turns.restart();
    });
    auto* app = static_cast<TimedApplication*>(QCoreApplication::instance());
    const double cpu = ThreadSeconds();
    t.start();
    app->Watch(&t);
    turns.start();
    tick.start();
    panel.Presenter().Start();
    figures.StartCall = t.nsecsElapsed() / 1e9;
    // As the application's event loop does: sleep until something happens
    // (processEvents with a time limit would spin instead).
    while (panel.Presenter().SeriesActive())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double s = t.nsecsElapsed() / 1e9;
    // The panel finishes its read-outs (the model's curve) in the turns after
    // the series ends: a gap there counts too.
    QElapsedTimer after;
    after.start();
    while (after.elapsed() < 300)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    tick.stop();
    figures.Slowest = app->Slowest();
    app->Watch(nullptr);
    figures.GuiBusy = ThreadSeconds() - cpu;
    figures.LongestGap = gap;
    figures.GapAt = gapAt;
    figures.EndGap = endGap;
    const auto& runs = panel.Presenter().Runs();
    if (runs.empty() || runs.back().Code != 0)
        std::printf("panel: result code %ld\n", runs.empty() ? -999 : runs.back().Code);
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The chart styles and samples lie in the program folder of the build.
    if (qEnvironmentVariableIsEmpty("MRVN_BIN_DIR"))
        qputenv("MRVN_BIN_DIR", MRVN_BIN_DIR);
    TimedApplication app(argc, argv);
    const int repeats = argc > 1 ? std::atoi(argv[1]) : 3;
    const long generations = argc > 2 ? std::atol(argv[2]) : 1000;
    const long population = argc > 3 ? std::atol(argv[3]) : 1000;
    const long seriesValues = argc > 4 ? std::atol(argv[4]) : 0;

    Fixture f(population, seriesValues);
    runner::ctlRun panel;
    panel.InformHook = [](const QString& text, bool) { std::printf("message: %s\n", qPrintable(text)); };
    QVariantList arguments{ObjectToVariant<IRun>(f.Run), QVariant::fromValue(0L)};
    panel.Init(arguments);
    panel.resize(1280, 800);
    panel.show();
    // The window's first showing is not part of a run.
    QElapsedTimer shown;
    shown.start();
    while (shown.elapsed() < 300)
        QApplication::processEvents(QEventLoop::AllEvents, 20);

    // The panel's engine leaves one core to the screen (see RunPresenter).
    const unsigned cores = std::thread::hardware_concurrency();
    const unsigned panelThreads = cores > 2 ? cores - 1 : 0;
    std::vector<double> alone, aloneBeside, fromPanel, gaps, endGaps;
    for (int i = 0; i < repeats; ++i) {
        alone.push_back(EngineAlone(*f.Run, generations));
        aloneBeside.push_back(panelThreads > 0 ? EngineAlone(*f.Run, generations, panelThreads) : alone.back());
        PanelFigures f;
        fromPanel.push_back(FromPanel(panel, generations, f));
        gaps.push_back(f.LongestGap);
        endGaps.push_back(f.EndGap);
        std::printf("repeat %d: engine alone %.2f s (%.2f s on %u threads), from the panel %.2f s (START call %.0f ms, event-loop thread busy "
                    "%.2f s), longest event-loop gap %.1f ms at %.2f s, after the engine's end %.1f ms\n",
                    i + 1, alone.back(), aloneBeside.back(), panelThreads, fromPanel.back(), 1000 * f.StartCall, f.GuiBusy, f.LongestGap, f.GapAt,
                    f.EndGap);
        for (const auto& slow : f.Slowest)
            std::printf("    %.1f ms at %.2f s: %s\n", slow.Ms, slow.At, slow.What.c_str());
    }
    const double a = Median(alone), p = Median(fromPanel);
    if (seriesValues > 0)
        std::printf("time series of %ld values in testing mode, ", seriesValues);
    else
        std::printf("diabetes, ");
    std::printf("%ld generations, population %ld, %d repeats (medians)\n", generations, population, repeats);
    std::printf("engine alone:     %.2f s\n", a);
    const double b = Median(aloneBeside);
    std::printf("engine alone on the panel's %u threads: %.2f s (%+.1f %%): the share of the panel's extra time "
                "that leaving a core to the screen takes\n",
                panelThreads, b, a > 0 ? 100.0 * (b - a) / a : 0.0);
    std::printf("from the panel:   %.2f s (%+.1f %%)\n", p, a > 0 ? 100.0 * (p - a) / a : 0.0);
    std::printf("longest gap between event-loop turns: median %.1f ms, worst %.1f ms\n", Median(gaps),
                *std::max_element(gaps.begin(), gaps.end()));
    std::printf("longest gap once the engine had ended (the run's end): median %.1f ms, worst %.1f ms\n",
                Median(endGaps), *std::max_element(endGaps.begin(), endGaps.end()));
    // Where the event loop's time went during the panel's runs.
    std::vector<std::pair<std::string, TimedApplication::Kind>> kinds(app.Kinds().begin(), app.Kinds().end());
    std::sort(kinds.begin(), kinds.end(), [](const auto& a, const auto& b) { return a.second.Total > b.second.Total; });
    std::printf("event-loop time by event, all panel runs (count, total, longest):\n");
    for (std::size_t i = 0; i < kinds.size() && i < 8; ++i)
        std::printf("    %-50s %6ld %8.1f ms %6.1f ms\n", kinds[i].first.c_str(), kinds[i].second.Count,
                    kinds[i].second.Total, kinds[i].second.Longest);
    return 0;
}
