#pragma once
#include <QString>

#include <functional>

class QWidget;

namespace wizard {

// Work of the wizards that tells the share of it done (0 to 1) through its
// callback and stops when the callback answers false.
using ProgressWork = std::function<void(const std::function<bool(double)>& progress)>;

// Runs work on a thread of its own behind a modal progress dialog, which
// shows how far the work got (when it tells) and offers Cancel (when it can
// stop), while the window keeps repainting and answering. The work hears of
// Cancel through its progress callback's answer. Returns the failure's
// message, empty when the work was done; `errorNumber` (may be null) gets
// the failure's MrvnError number, 0 for none or another error.
QString RunOffThread(QWidget* owner, const QString& text, bool cancellable, const ProgressWork& work,
                     long* errorNumber = nullptr);

// When set, called on the work's thread with each share the work of
// RunOffThread tells, before the progress dialog hears of it: tests hold the
// work there to press Cancel while it runs.
std::function<void(double)>& WorkProbe();

} // namespace wizard
