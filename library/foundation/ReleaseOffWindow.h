#pragma once

#include <initializer_list>
#include <memory>
#include <vector>

namespace foundation {

// Lets go of `held` on a thread of its own. Freeing the columns of a million
// records gives their pages back to the system, tens of ms for a view of many
// models; what is no longer shown is freed there when `held` had the last
// reference, and by its last holder otherwise. Without a thread to spare it
// is let go here.
//
// Move into `held`: a braced list keeps copies of its own until the caller's
// statement ends, and whichever of those outlives the thread's frees the table
// on the caller's thread. The form below takes each reference by moving it.
void ReleaseOffWindow(std::vector<std::shared_ptr<const void>> held);
void ReleaseOffWindow(std::initializer_list<std::shared_ptr<const void>>) = delete;

template <class... Held>
void ReleaseOffWindow(std::shared_ptr<Held>... held)
{
    std::vector<std::shared_ptr<const void>> all;
    all.reserve(sizeof...(held));
    (all.push_back(std::move(held)), ...);
    ReleaseOffWindow(std::move(all));
}

} // namespace foundation
