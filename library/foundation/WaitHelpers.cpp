#include "library/foundation/WaitHelpers.h"

#include "library/foundation/frmWait.h"

#include "interfaces/IDataSet.h"
#include "interfaces/IFeedback.h"
#include "interfaces/IRun.h"
#include "interfaces/IRunPersist.h"
#include "interfaces/MrvnError.h"
#include "platform/core/CoreErrors.h"
#include "platform/datalib/DataLib.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <mutex>
#include <thread>

namespace foundation::WaitHelpers {

void ShowWait(frmWait*& form, long minimum, long maximum, const QString& formCaption, const QString& captionText,
              QWidget* owner, Qt::WindowModality modality)
{
    form = new frmWait(owner);
    form->setWindowModality(modality);
    form->MinValue(minimum);
    form->MaxValue(maximum);
    form->SetFormCaption(formCaption);
    form->SetCaptionText(captionText);
    form->show();
    QCoreApplication::processEvents();
}

void HideWait(frmWait*& form)
{
    if (!form)
        return;
    form->hide();
    delete form;
    form = nullptr;
    QCoreApplication::processEvents();
}

long RunBehindWait(const QString& formCaption, const QString& captionText, QWidget* owner, const ProgressWork& work,
                   bool& cancelled, Qt::WindowModality modality)
{
    frmWait* wait = nullptr;
    ShowWait(wait, 0, 100, formCaption, captionText, owner, modality);
    long result = 0;
    try {
        result = RunOffWindow(wait, work);
    } catch (...) {
        HideWait(wait);
        throw;
    }
    cancelled = wait && wait->StopSel();
    HideWait(wait);
    return result;
}

int& LateFormDelayMs()
{
    static int delay = kLateFormDelayMs;
    return delay;
}

namespace {

// Keeps the user's clicks, keys and wheel turns from every window while it
// is held: the work behind a form that does not show yet must not be joined
// by other commands. Events that the program itself sends pass.
class UserInputHold final : public QObject {
public:
    UserInputHold() { qApp->installEventFilter(this); }
    ~UserInputHold() override { Release(); }
    void Release()
    {
        if (m_held) {
            qApp->removeEventFilter(this);
            m_held = false;
        }
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (!event->spontaneous())
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd: return true;
        default: return false;
        }
    }

private:
    bool m_held = true;
};

} // namespace

long RunBehindLateWait(const QString& formCaption, const QString& captionText, QWidget* owner, const ProgressWork& work,
                       bool& cancelled)
{
    // Made now, shown later: the work tells it its share and its Cancel
    // from the start.
    frmWait* wait = new frmWait(owner);
    wait->setWindowModality(Qt::ApplicationModal);
    wait->MinValue(0);
    wait->MaxValue(100);
    wait->SetFormCaption(formCaption);
    wait->SetCaptionText(captionText);
    wait->SetMessage(captionText);
    UserInputHold hold;
    QTimer later;
    later.setSingleShot(true);
    QObject::connect(&later, &QTimer::timeout, wait, [&hold, wait] {
        hold.Release();
        wait->show();
    });
    later.start(std::max(0, LateFormDelayMs()));
    long result = 0;
    try {
        result = RunOffWindow(wait, work);
    } catch (...) {
        later.stop();
        hold.Release();
        HideWait(wait);
        throw;
    }
    later.stop();
    hold.Release();
    cancelled = wait->StopSel();
    HideWait(wait);
    return result;
}

std::function<void(double)>& ProgressProbe()
{
    static std::function<void(double)> probe;
    return probe;
}

std::function<void(long, long, long)>& PhaseProbe()
{
    static std::function<void(long, long, long)> probe;
    return probe;
}

void ShowPhase(frmWait& form, long count, long code)
{
    form.SetMaxValue(count * kPhaseBarSteps);
    QString caption;
    switch (code) {
    case datalib::phase::kMissingCounts: caption = QStringLiteral("Recalculating missing counts..."); break;
    case datalib::phase::kTransforming: caption = QStringLiteral("Transforming the dataset..."); break;
    case datalib::phase::kStatistics: caption = QStringLiteral("Recalculating statistics..."); break;
    default: return;
    }
    form.SetFormCaption(caption);
    form.SetCaptionText(QStringLiteral("Processing column d"));
}

bool ShowPhasePosition(frmWait& form, long position, double columns)
{
    if (columns < 0.0)
        columns = static_cast<double>(position);
    // Past the last column (the work committed) is past the bar's end.
    const long count = form.MaxValue() / kPhaseBarSteps;
    const long bar = position > count
                         ? form.MaxValue() + 1
                         : std::clamp(std::lround(columns * static_cast<double>(kPhaseBarSteps)), 0L, form.MaxValue());
    return form.ContinueAt(bar, position);
}

namespace {

// The phase a work's thread last told, handed to the window's thread.
class PhaseState {
public:
    // `probe` (may be empty) hears each column told (PhaseProbe).
    explicit PhaseState(std::function<void(long, long, long)> probe) : m_probe(std::move(probe)) {}
    datalib::PhaseSink Sink()
    {
        return {[this](long count, long code) {
                    const std::lock_guard<std::mutex> lock(m_mutex);
                    m_count = count;
                    m_code = code;
                    m_position = 0;
                    m_within = 0.0;
                    ++m_serial;
                },
                [this](long position) {
                    long code = 0, count = 0;
                    {
                        const std::lock_guard<std::mutex> lock(m_mutex);
                        m_position = position;
                        code = m_code;
                        count = m_count;
                    }
                    if (m_probe)
                        m_probe(code, count, position);
                },
                [this](double columns) {
                    const std::lock_guard<std::mutex> lock(m_mutex);
                    m_within = columns;
                }};
    }
    // Shows what changed since the last call; false while no phase was told.
    bool ShowOn(frmWait& form)
    {
        long count = 0, code = 0, position = 0, serial = 0;
        double within = 0.0;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            count = m_count;
            code = m_code;
            position = m_position;
            within = m_within;
            serial = m_serial;
        }
        if (serial == 0)
            return false;
        if (serial != m_shownSerial) {
            ShowPhase(form, count, code);
            m_shownSerial = serial;
            m_shownPosition = -1;
        }
        if (position != m_shownPosition || within != m_shownWithin) {
            m_shownPosition = position;
            m_shownWithin = within;
            ShowPhasePosition(form, position, within);
        }
        return true;
    }

private:
    const std::function<void(long, long, long)> m_probe;
    std::mutex m_mutex;
    long m_count = 0, m_code = 0, m_position = 0, m_serial = 0;
    double m_within = 0.0;
    long m_shownSerial = 0, m_shownPosition = -1;
    double m_shownWithin = -1.0;
};

} // namespace

long RunOffWindow(frmWait* form, const ProgressWork& work)
{
    // The bar's share in thousandths; the form shows it on its own scale.
    constexpr int kScale = 1000;
    std::atomic<int> done{0};
    std::atomic<bool> stop{false};
    long result = 0;
    std::exception_ptr error;
    QPointer<frmWait> shown(form);
    PhaseState phases(PhaseProbe());
    QEventLoop loop;
    QTimer frame;
    frame.setInterval(30);
    const auto showDone = [&] {
        if (!shown)
            return;
        if (shown->StopSel())
            stop = true;
        if (phases.ShowOn(*shown))
            return;
        const long low = shown->MinValue(), high = shown->MaxValue();
        shown->MoveBar(low + (high - low) * done.load() / kScale);
    };
    QObject::connect(&frame, &QTimer::timeout, &loop, showDone);
    // A stop asked for before the work starts stops it at its first step.
    QCoreApplication::processEvents();
    if (shown) {
        if (shown->StopSel())
            stop = true;
        QObject::connect(shown.data(), &frmWait::StopRequested, &loop, [&] { stop = true; });
    }
    const std::function<void(double)> probe = ProgressProbe();
    std::thread worker([&] {
        const datalib::PhaseListening listening(phases.Sink());
        try {
            result = work(
                [&](double fraction) {
                    if (probe)
                        probe(fraction);
                    done = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * kScale);
                },
                [&] { return !stop.load(); });
        } catch (...) {
            error = std::current_exception();
        }
        // The form shows the share the work ended at for one more turn of
        // the loop before it closes: work quicker than a frame shows its end.
        QMetaObject::invokeMethod(
            &loop,
            [&] {
                showDone();
                QTimer::singleShot(0, &loop, &QEventLoop::quit);
            },
            Qt::QueuedConnection);
    });
    frame.start();
    loop.exec();
    worker.join();
    if (error)
        std::rethrow_exception(error);
    return result;
}

namespace {

// The progress sink of a data set's statistics worked out off the window's
// thread: it passes the columns done and the question on to RunOffWindow's
// work, and puts the results in place on the window's thread, through an
// object living there, unless a stop was asked for meanwhile.
class StatisticsOffWindow final : public IFeedback {
public:
    StatisticsOffWindow(QObject& window, std::function<void(double)> progress, std::function<bool()> goOn)
        : m_window(window)
        , m_progress(std::move(progress))
        , m_goOn(std::move(goOn))
    {}
    // The columns go by as a phase of their own: the statistics worked out
    // again in the course of a data preparation.
    void TellPhase() { m_phased = true; }
    bool Continue(long record, const QString&) override
    {
        // Told before each step: the ones before it are done.
        work::Report(m_progress, static_cast<double>(record - 1), static_cast<double>(m_steps));
        if (m_phased)
            m_phase.AtColumn(record - 1);
        return work::GoOn(m_goOn);
    }
    bool Completed() const override { return work::GoOn(m_goOn); }
    void SetMaxValue(long steps) override
    {
        m_steps = steps;
        if (m_phased)
            m_phase.Begin(datalib::phase::kStatistics, steps);
    }
    void Publish(const std::function<void()>& step) override
    {
        std::exception_ptr error;
        QMetaObject::invokeMethod(
            &m_window,
            [&] {
                if (!work::GoOn(m_goOn))
                    return;
                try {
                    step();
                    m_published = true;
                } catch (...) {
                    error = std::current_exception();
                }
            },
            Qt::BlockingQueuedConnection);
        if (error)
            std::rethrow_exception(error);
    }
    bool Published() const { return m_published; }

private:
    QObject& m_window;
    std::function<void(double)> m_progress;
    std::function<bool()> m_goOn;
    long m_steps = 0;
    bool m_published = false;
    bool m_phased = false;
    datalib::PhaseTeller m_phase;
};

// Writes a save begun by the caller behind the form, telling `share` of the
// work; false when its Stop undid the write.
bool WriteUnlessStopped(frmWait* form, IRunSaveWrite& save, double share)
{
    RunOffWindow(form, [&](const std::function<void(double)>& progress, const std::function<bool()>& goOn) {
        progress(share);
        save.WriteUnlessStopped(goOn);
        return 0L;
    });
    return FinishUnlessStopped(save);
}

} // namespace

bool CalculateStatisticsOffWindow(frmWait* form, IDataSet& data, bool tellShare)
{
    const QPointer<frmWait> shown(form);
    QObject window;
    bool published = false;
    RunOffWindow(form, [&](const std::function<void(double)>& progress, const std::function<bool()>& goOn) {
        if (!tellShare)
            progress(0.0);
        StatisticsOffWindow feedback(window, tellShare ? progress : std::function<void(double)>(), goOn);
        if (!tellShare)
            feedback.TellPhase();
        data.CalculateStatistics(&feedback);
        published = feedback.Published();
        return 0L;
    });
    // A data set that keeps its statistics elsewhere, or none, puts nothing
    // in place: only a Cancel makes the work count as stopped.
    return published || !(shown && shown->StopSel());
}

namespace {

bool WriteOffWindow(IRunPersist* run, std::unique_ptr<IRunSaveWrite> save, const QString& path, long kind,
                    const std::function<void(double)>& shown = {})
{
    if (!save)
        return run->Save(path, kind);
    // The share goes to the window's thread in thousandths, each once; what
    // is still queued when the write has ended goes with `window`.
    QObject window;
    std::atomic<int> told{-1};
    RunOffWindow(nullptr, [&](const std::function<void(double)>&, const std::function<bool()>&) {
        if (!shown) {
            save->Write();
            return 0L;
        }
        save->WriteTellingShare({}, [&](double share) {
            const int thousandths = static_cast<int>(std::clamp(share, 0.0, 1.0) * 1000);
            if (told.exchange(thousandths) != thousandths)
                QMetaObject::invokeMethod(
                    &window, [&shown, thousandths] { shown(thousandths / 1000.0); }, Qt::QueuedConnection);
        });
        return 0L;
    });
    save->Finish();
    return true;
}

} // namespace

bool SaveRunOffWindow(IRunPersist* run, const QString& path, long kind, const std::function<void(double)>& shown)
{
    return run && WriteOffWindow(run, run->BeginSave(kind), path, kind, shown);
}

bool SaveLockedRunOffWindow(IRunPersist* run, const QString& path, long kind)
{
    return run && WriteOffWindow(run, run->BeginSaveReadingOutputsLater(kind), path, kind);
}

bool FinishUnlessStopped(IRunSaveWrite& save)
{
    try {
        save.Finish();
    } catch (const MrvnError& e) {
        if (e.Number() == core::errors::kCancelled)
            return false;
        throw;
    }
    return true;
}

bool SaveRunUnlessStopped(frmWait* form, IRunPersist* run, const QString& path, long kind)
{
    if (!run)
        return false;
    const QPointer<frmWait> shown(form);
    std::unique_ptr<IRunSaveWrite> save = run->BeginSave(kind);
    if (!save) {
        // A save that cannot be split is quick (or writes nothing): it ends
        // before a stop is looked at.
        run->Save(path, kind);
        QCoreApplication::processEvents();
        return !(shown && shown->StopSel());
    }
    // Nothing of the work after the save is done yet. The write may have
    // ended just before the stop was seen.
    return WriteUnlessStopped(form, *save, 0.0) && !(shown && shown->StopSel());
}

bool SaveRunBehindLateWait(IRunPersist* run, const QString& path, long kind, const QString& formCaption, QWidget* owner)
{
    if (!run)
        return false;
    std::unique_ptr<IRunSaveWrite> save = run->BeginSave(kind);
    // A save that cannot be split is quick (or writes nothing).
    if (!save)
        return run->Save(path, kind);
    bool cancelled = false;
    RunBehindLateWait(
        formCaption, QStringLiteral("Saving the run..."), owner,
        [&](const std::function<void(double)>& progress, const std::function<bool()>& goOn) {
            progress(0.0);
            save->WriteUnlessStopped(goOn);
            return 0L;
        },
        cancelled);
    // A Cancel after the write ended came too late to undo it: it stands.
    return FinishUnlessStopped(*save);
}

bool SaveChangeUnlessStopped(frmWait* form, IRunPersist* run, const QString& path, long kind, double share)
{
    if (!run)
        return false;
    std::unique_ptr<IRunSaveWrite> save = run->BeginSave(kind);
    if (!save)
        return run->Save(path, kind);
    return WriteUnlessStopped(form, *save, share);
}

void ReloadDataSetsOffWindow(IRun* run)
{
    if (!run)
        return;
    std::unique_ptr<IDataSetsRead> read = run->BeginReloadDataSets();
    RunOffWindow(nullptr, [&](const std::function<void(double)>&, const std::function<bool()>&) {
        // A data preparation stopped once committed ended before the tables
        // it replaced were dropped: the file is read, and written, once they are.
        datalib::SettleWorkFiles();
        if (read)
            read->Read();
        return 0L;
    });
    if (read)
        read->Adopt();
    else
        run->ReloadDataSets();
}

void ReloadDataSetsBehind(frmWait* form, IRun* run)
{
    if (!run)
        return;
    if (!form) {
        ReloadDataSetsOffWindow(run);
        return;
    }
    std::unique_ptr<IDataSetsRead> read = run->BeginReloadDataSets();
    const QPointer<frmWait> shown(form);
    const auto hide = [shown] {
        if (shown)
            shown->hide();
    };
    // A Cancel clicked before, too late for the work it was meant for,
    // hides the form as well.
    if (form->StopSel())
        hide();
    const QMetaObject::Connection hiding = QObject::connect(form, &frmWait::StopRequested, form, hide);
    form->SetFormCaption(QStringLiteral("Reading"));
    form->SetCaptionText(QString());
    form->SetMaxValue(100);
    form->Reset();
    form->SetMessage(QStringLiteral("Reading the data sets..."));
    try {
        RunOffWindow(form, [&](const std::function<void(double)>& progress, const std::function<bool()>&) {
            progress(0.0);
            datalib::SettleWorkFiles();
            if (read)
                read->ReadTellingShare(progress, {});
            return 0L;
        });
    } catch (...) {
        QObject::disconnect(hiding);
        throw;
    }
    QObject::disconnect(hiding);
    if (read)
        read->Adopt();
    else
        run->ReloadDataSets();
}

bool ReloadDataSetsBehindLateWait(IRun* run, QWidget* owner)
{
    if (!run)
        return false;
    std::unique_ptr<IDataSetsRead> read = run->BeginReloadDataSets();
    if (!read) {
        run->ReloadDataSets();
        return true;
    }
    bool cancelled = false;
    RunBehindLateWait(
        QStringLiteral("Reading"), QStringLiteral("Reading the data sets..."), owner,
        [&](const std::function<void(double)>& progress, const std::function<bool()>& goOn) {
            progress(0.0);
            datalib::SettleWorkFiles();
            read->ReadUnlessStopped(goOn);
            return 0L;
        },
        cancelled);
    try {
        read->Adopt();
    } catch (const MrvnError& e) {
        if (e.Number() == core::errors::kCancelled)
            return false;
        throw;
    }
    return true;
}

} // namespace foundation::WaitHelpers
