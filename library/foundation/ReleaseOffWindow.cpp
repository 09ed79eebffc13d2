/*
 * Moves the non-null references into a detached thread that clears them, so the caller need not
 * wait while the memory is freed.
 */
#include "library/foundation/ReleaseOffWindow.h"

#include <algorithm>
#include <system_error>
#include <thread>

namespace foundation {

void ReleaseOffWindow(std::vector<std::shared_ptr<const void>> held)
{
    held.erase(std::remove(held.begin(), held.end(), nullptr), held.end());
    if (held.empty())
        return;
    try {
        std::thread([held = std::move(held)]() mutable { held.clear(); }).detach();
    } catch (const std::system_error&) {
        held.clear();
    }
}

} // namespace foundation
