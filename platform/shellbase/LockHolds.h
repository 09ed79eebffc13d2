#pragma once
#include <QObject>
#include <QPointer>

#include <vector>

namespace shellbase {

// Who holds the program's lock: each sender of LockAll (-1006) with the
// number of its locks not yet matched by its Unlock (-1007). An Unlock gives
// back a hold of its own sender only, so a pair nested inside a run's lock
// (a view switch, a test of the models) leaves the run's lock in force, and
// an Unlock of a sender that holds nothing frees nothing. A sender that is
// gone holds nothing.
//
// The program has one record, which the shell's hub keeps as LockAll and
// Unlock pass through it, before anyone hears them; the shell's windows, the
// run tree and the home page ask it when they hear an Unlock. Without the
// shell's hub (a library alone) nothing is counted and an Unlock ends the
// lock.
class LockHolds {
public:
    static LockHolds& Program();
    void Take(const QObject* owner);
    void Give(const QObject* owner);
    bool Held() const;
    // The locks in force, all owners together.
    int Depth() const;
    void Clear() { m_holds.clear(); }

private:
    struct Hold {
        const QObject* Key;
        QPointer<const QObject> Owner;
        int Depth;
    };
    static bool Alive(const Hold& hold) { return !hold.Key || hold.Owner; }
    void DropTheGone();

    std::vector<Hold> m_holds;
};

} // namespace shellbase
