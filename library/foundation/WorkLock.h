#pragma once

namespace foundation {

// Holds the program's one lock while long work runs on the window's thread
// or behind a progress form: the shell turns its commands off (only Stop of
// an evolution stays on), the run tree and the home page stop answering,
// and the run's window cannot close (LockAll -1006, Unlock -1007 through the
// hub). Locks held together count as one: the first sends LockAll, the last
// to go sends Unlock, whatever order they go in. Without the shell's hub
// nothing is sent.
//
// Work that turns the window's event loop (a progress form's counters, work
// off the window's thread waiting for its end) lets the user's keys and
// clicks through: this lock is what keeps START and the other commands from
// running beside it.
class WorkLock final {
public:
    WorkLock();
    ~WorkLock();
    WorkLock(const WorkLock&) = delete;
    WorkLock& operator=(const WorkLock&) = delete;

    // Whether any WorkLock is held now.
    static bool Held();
};

} // namespace foundation
