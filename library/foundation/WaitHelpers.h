#pragma once
#include <QString>
#include <qnamespace.h>

#include <cstdint>
#include <functional>

class QWidget;
class IDataSet;
class IRun;
class IRunPersist;
class IRunSaveWrite;

namespace foundation {

class frmWait;

// Shows and hides the cancellable wait form, and runs work off the window's
// thread behind it. Work reports to the form one way: the share done (0 to 1)
// and a "go on?" question, as the data library and the deployments do.
namespace WaitHelpers {

// Creates a frmWait owned by owner, sets minimum, maximum (and so the label
// step), caption and caption text in that order, shows it (modeless unless
// told otherwise) and lets pending events run once. The form is stored in
// the caller's reference.
void ShowWait(frmWait*& form, long minimum, long maximum, const QString& formCaption, const QString& captionText,
              QWidget* owner, Qt::WindowModality modality = Qt::NonModal);
// Hides and deletes the form and empties the reference; nothing when empty.
void HideWait(frmWait*& form);

// Work that tells the share of it done (0 to 1) and asks whether to go on;
// it answers a result code.
using ProgressWork =
    std::function<long(const std::function<void(double)>& progress, const std::function<bool()>& goOn)>;

// Runs work on a thread of its own while the window's thread keeps turning
// its event loop, so the window repaints and answers throughout. The wait
// form (may be null) shows the share done, and its Cancel becomes the work's
// answer to "go on?" within a frame. The phases a data-preparation operation
// tells on the work's thread (datalib::PhaseTeller) show on the form as
// ShowPhase and ShowPhasePosition show them; from the first, the bar follows
// the phases rather than the share. Returns the work's result and rethrows
// what it threw. The work must touch no widget and nothing the window's
// thread uses meanwhile.
long RunOffWindow(frmWait* form, const ProgressWork& work);

// Shows the wait form (0 to 100, the caption and text) owned by owner, runs
// the work behind it as RunOffWindow does and hides the form again, also when
// the work throws. `cancelled` tells whether the form's Cancel was pressed.
// An application-modal form keeps the user's clicks and keys from the other
// windows while the work runs (they still repaint).
long RunBehindWait(const QString& formCaption, const QString& captionText, QWidget* owner, const ProgressWork& work,
                   bool& cancelled, Qt::WindowModality modality = Qt::NonModal);

// How long work behind a late form (RunBehindLateWait) runs before its form
// shows, in milliseconds: work that ends sooner shows none. Tests change it.
inline constexpr int kLateFormDelayMs = 400;
int& LateFormDelayMs();

// Runs work as RunBehindWait does behind an application-modal wait form
// that shows only once the work has run for LateFormDelayMs(): quick work
// flashes no form. Until it shows, the user's clicks and keys are kept from
// the windows, which repaint throughout. `cancelled` tells whether the
// form's Cancel was pressed.
long RunBehindLateWait(const QString& formCaption, const QString& captionText, QWidget* owner, const ProgressWork& work,
                       bool& cancelled);

// The steps of a phase's bar in each of its columns: a column of a large
// data set can take a while, and the bar moves on within it.
inline constexpr long kPhaseBarSteps = 100;
// The data-preparation phases on the wait form: a phase sets the bar's
// maximum to its count of columns (kPhaseBarSteps each) and, for the phases
// the form knows, the form's caption and caption text ("Processing column
// d"); any other code changes only the maximum.
void ShowPhase(frmWait& form, long count, long code);
// The column a phase has reached: the label reads the caption text followed
// by it, and the bar moves to `columns` (how far the phase is, fractions
// included; the column itself when negative). Past the phase's last column
// the form reads "Finishing...". False once the user asked to stop.
bool ShowPhasePosition(frmWait& form, long position, double columns = -1.0);

// When set, called on the work's thread with each share the work of
// RunOffWindow tells, before the form hears of it: tests hold the work there
// to press Cancel while it runs.
std::function<void(double)>& ProgressProbe();
// When set, called on the work's thread with each column a phase of
// RunOffWindow's work tells (its code, its count of columns and the column
// reached, past the count once the work is committed), once the form is to
// show it: tests hold the work at a phase to press Cancel there.
std::function<void(long code, long count, long position)>& PhaseProbe();

// Has the data set work out its statistics (IDataSet::CalculateStatistics)
// on a thread of its own behind the wait form (may be null), as
// RunOffWindow runs work: the form shows the share done and its Cancel
// stops the work within a frame. The data set puts its new statistics in
// place on the window's thread, or after a Cancel keeps the ones it had.
// False when the Cancel stopped it; raises what the work raised. With
// tellShare false the work tells a share of 0 only, once: it comes before
// the work the form's bar stands for (as the save before it does), and the
// form shows its columns as the data preparation's statistics phase.
bool CalculateStatisticsOffWindow(frmWait* form, IDataSet& data, bool tellShare = true);

// Ends a save whose write may have been stopped (IRunSaveWrite::Finish):
// false when the Stop undid the write; any other failure raises.
bool FinishUnlessStopped(IRunSaveWrite& save);

// Saves the run into its working file as IRunPersist::Save does, the write
// itself on a thread of its own (RunOffWindow, no form) when the run can
// split its save. shown, when given, is told on the window's thread the
// share of the write done as it goes (a large model's outputs take most of
// a second). Raises what the save raises.
bool SaveRunOffWindow(IRunPersist* run, const QString& path, long kind,
                      const std::function<void(double)>& shown = {});

// Saves the run as SaveRunOffWindow does, for a caller that keeps the run
// locked until the save has ended: the write reads the models' outputs it
// puts into the file itself (IRunPersist::BeginSaveReadingOutputsLater), so
// that the window's thread copies none of them.
bool SaveLockedRunOffWindow(IRunPersist* run, const QString& path, long kind);

// Saves the run as SaveRunOffWindow does, behind the wait form (may be
// null) whose Cancel stops the write: false when it was stopped (the file
// then holds what it held), true once saved. The write tells the form a
// share of 0 once. Raises what the save raises.
bool SaveRunUnlessStopped(frmWait* form, IRunPersist* run, const QString& path, long kind);

// Saves the run into its working file as SaveRunOffWindow does, behind a
// late wait form (RunBehindLateWait) whose Cancel stops the write: false
// when it was stopped (the file then holds what it held and the run keeps
// its changes), true once saved. Raises what the save raises.
bool SaveRunBehindLateWait(IRunPersist* run, const QString& path, long kind, const QString& formCaption,
                           QWidget* owner);

// Saves a change of the run into its working file behind the wait form (may
// be null), the write on a thread of its own, its Stop undoing the write:
// false when stopped (the file then holds what it held, and the caller puts
// the run back as it was), true once written, also when the Stop came too
// late to undo it (the change then stands). The write tells the form
// `share` once as it starts. A save that cannot be split runs on the
// window's thread and always counts. Raises what the save raises.
bool SaveChangeUnlessStopped(frmWait* form, IRunPersist* run, const QString& path, long kind, double share = 0.0);

// Reads the run's data sets again from its working file as
// IRun::ReloadDataSets does, the reading on a thread of its own
// (RunOffWindow, no form) when the run can split it. Raises what the
// reading raises; the run then keeps the data sets it had.
void ReloadDataSetsOffWindow(IRun* run);

// Reads the run's data sets again as ReloadDataSetsOffWindow does, after
// work already committed, behind the wait form (may be null): the form reads
// "Reading the data sets..." and its bar follows the reading from empty. The
// reading cannot stop (the run must hold what its file holds): the form's
// Cancel hides the form at once and the reading goes on without it. Raises
// what the reading raises; the run then keeps the data sets it had.
void ReloadDataSetsBehind(frmWait* form, IRun* run);

// Reads the run's data sets again as ReloadDataSetsOffWindow does, behind a
// late wait form (RunBehindLateWait) whose Cancel stops the reading: false
// when it was stopped (the run then keeps the data sets it had), true once
// read. Raises what the reading raises.
bool ReloadDataSetsBehindLateWait(IRun* run, QWidget* owner);

} // namespace WaitHelpers
} // namespace foundation
