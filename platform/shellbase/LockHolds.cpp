/*
 * Counts lock holds per owner in one flat list. Take and Give first drop the holds of destroyed
 * owners, then match by address.
 */
#include "platform/shellbase/LockHolds.h"

#include <algorithm>

namespace shellbase {

LockHolds& LockHolds::Program()
{
    static LockHolds holds;
    return holds;
}


// This must precede matching: a new object may get the address of a destroyed one and would
// inherit its hold.
void LockHolds::DropTheGone()
{
    m_holds.erase(std::remove_if(m_holds.begin(), m_holds.end(), [](const Hold& hold) { return !Alive(hold); }),
                  m_holds.end());
}

void LockHolds::Take(const QObject* owner)
{
    DropTheGone();
    for (Hold& hold : m_holds)
        if (hold.Key == owner) {
            ++hold.Depth;
            return;
        }
    m_holds.push_back(Hold{owner, QPointer<const QObject>(owner), 1});
}

void LockHolds::Give(const QObject* owner)
{
    DropTheGone();
    const auto it = std::find_if(m_holds.begin(), m_holds.end(), [owner](const Hold& hold) { return hold.Key == owner; });
    if (it == m_holds.end())
        return;
    if (--it->Depth <= 0)
        m_holds.erase(it);
}

bool LockHolds::Held() const { return Depth() > 0; }

int LockHolds::Depth() const
{
    // Two holds of one owner and one of another give 3.
    int depth = 0;
    for (const Hold& hold : m_holds)
        if (Alive(hold))
            depth += hold.Depth;
    return depth;
}

} // namespace shellbase
