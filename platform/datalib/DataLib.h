#pragma once

#include "interfaces/WorkProgress.h"

#include <functional>

// What every operation of the data library shares: its result codes and the
// callbacks through which a caller follows its progress and stops it.
//
// Each operation works on a run's working file in one transaction: when it
// refuses or is stopped, the file is exactly as it was before the call.
namespace datalib {

// The operation did its work and committed it.
inline constexpr long kSuccess = 1;
// Nothing was changed: the operation failed or was stopped.
inline constexpr long kFailed = 0;
// Nothing was changed: the training data would be left with a constant
// response (or a single class).
inline constexpr long kConstantResponse = -125;

// Fraction done, 0 to 1.
using ProgressCallback = work::ProgressCallback;
// Asked between steps; false stops the operation and rolls it back.
using ContinueCallback = work::ContinueCallback;

// The phases an operation goes through, as it tells them to whoever listens
// on its thread (PhaseListening): each goes through the data columns, by
// column number. Other codes may come; a listener takes any.
namespace phase {
inline constexpr long kMissingCounts = 10;   // counting the missing values again
inline constexpr long kTransforming = 12325; // writing the data sets anew
inline constexpr long kStatistics = 98425;   // working out the columns' statistics
} // namespace phase

// Hears the phases of the operations that run on a thread: Begin when a
// phase starts (the columns it goes through and its code), At as it moves on
// (the column it has reached, 0 to count), and Within (may be empty) with
// how far it is in columns, fractions included, before each At: a column of
// a large data set can take a while. Called on the operation's thread.
struct PhaseSink {
    std::function<void(long count, long code)> Begin;
    std::function<void(long position)> At;
    std::function<void(double columns)> Within;
};

// Makes `sink` the listener of the operations run on the calling thread for
// the object's life; the one before listens again afterwards.
class PhaseListening {
public:
    explicit PhaseListening(PhaseSink sink);
    ~PhaseListening();
    PhaseListening(const PhaseListening&) = delete;
    PhaseListening& operator=(const PhaseListening&) = delete;

private:
    PhaseSink m_sink;
    const PhaseSink* m_before;
};

// What an operation tells of its phases to the listener of its thread, if
// any: a phase covers a stretch of the shares the operation reports, and the
// column reached follows the share within it.
class PhaseTeller {
public:
    // A phase of `count` columns begins, over the shares from .. to.
    void Begin(long code, long count, double from = 0.0, double to = 1.0);
    // The operation has done `share` of its work.
    void At(double share);
    // The column reached, told as it is.
    void AtColumn(long position);
    // The work is committed: what is left of it cannot undo it. Tells the
    // column past the phase's last, which a wait form shows as
    // "Finishing...".
    void Committed();
    // A callback that reports each share to `progress` (if any) and tells it
    // here; the teller must outlive it.
    ProgressCallback Following(const ProgressCallback& progress);

private:
    void Tell(long position, double columns);

    long m_count = 0;
    double m_from = 0.0;
    double m_to = 1.0;
    long m_last = -1;
    double m_lastWithin = -1.0;
};

// The message a caller shows for a result code.
const char* ResultText(long result);

// An operation drops the tables it replaced once its work is committed; a
// stop heard meanwhile ends it at once, and the drop goes on without it
// (holding the file's write lock while it runs). Waits until every such drop
// is done: whatever reads the data sets again, or writes the file, after an
// operation calls this first. The operations call it themselves.
void SettleWorkFiles();

} // namespace datalib
