#pragma once
#include <system_error>
#include <thread>
#include <utility>

namespace core {

// Destroys what it is handed on a thread of its own: a large block of data
// (a million-record run's data sets, a chart's points) takes tens of ms to
// free, far more on a loaded machine, and the thread that lets go of it is
// often the window's. Without a thread to be had, it goes here.
template <typename T>
void ReleaseElsewhere(T held)
{
    try {
        std::thread([held = std::move(held)]() mutable { T gone = std::move(held); }).detach();
    } catch (const std::system_error&) {
        // The lambda and what it holds went with the failed start.
    }
}

} // namespace core
