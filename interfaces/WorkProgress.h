#pragma once
#include <functional>

// How long work reports to whoever waits for it, one way everywhere: the
// share of it done and a "go on?" question. The wait form shows the share
// and answers the question with its Stop; reading records, editing data,
// data preparation and deployment all take these two.
namespace work {

// The share of the work done, 0 to 1.
using ProgressCallback = std::function<void(double share)>;
// Asked between steps; false: the caller asked to stop, and the work ends
// leaving nothing half done behind.
using ContinueCallback = std::function<bool()>;

// Whether to go on: without a question, always.
inline bool GoOn(const ContinueCallback& goOn) { return !goOn || goOn(); }

// Tells `done` of `total` steps as a share; nothing when there is no total.
inline void Report(const ProgressCallback& progress, double done, double total)
{
    if (progress && total > 0)
        progress(done >= total ? 1.0 : done / total);
}

} // namespace work
