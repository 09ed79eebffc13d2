/*
 * Every holds one process-wide atomic step count, starting at kSteps.
 */
#include "platform/core/runfile/SqliteInterrupt.h"

namespace runfile {

std::atomic<int>& StatementInterrupt::Every()
{
    static std::atomic<int> every{kSteps};
    return every;
}

} // namespace runfile
