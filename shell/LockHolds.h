#pragma once
#include <QObject>
#include <QPointer>

#include <vector>

namespace shell {

// Who holds the program's lock: each sender of LockAll (-1006) with the
// number of its locks not yet matched by its Unlock (-1007). An Unlock gives
// back a hold of its own sender only, so a pair nested inside a run's lock
// (a view switch, a test of the models) leaves the run's lock in force, and
// an Unlock of a sender that holds nothing frees nothing. A sender that is
// gone holds nothing.
class LockHolds {
public:
    void Take(const QObject* owner);
    void Give(const QObject* owner);
    bool Held() const;
    // The locks in force, all owners together.
    int Depth() const;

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

} // namespace shell
