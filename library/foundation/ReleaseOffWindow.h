#pragma once

#include <memory>
#include <vector>

namespace foundation {

// Lets go of `held` on a thread of its own. Freeing the columns of a million
// records gives their pages back to the system, tens of ms for a view of many
// models; what is no longer shown is freed there when `held` had the last
// reference, and by its last holder otherwise. Without a thread to spare it
// is let go here.
void ReleaseOffWindow(std::vector<std::shared_ptr<const void>> held);

} // namespace foundation
