#include "TimeSeriesHelpers.h"

#include "interfaces/MrvnError.h"

#include <cmath>
#include <limits>

namespace foundation {

std::int32_t TimeSeriesHelpers::ComputeRecordCount(double samples, std::int32_t embeddingDimension,
                                                   std::int32_t delayTime, std::int32_t testPredictions)
{
    if (delayTime == 0)
        throw MrvnError(11, "TimeSeriesHelpers::ComputeRecordCount", "Division by zero");
    const double records = samples / delayTime - testPredictions - embeddingDimension;
    const double rounded = std::nearbyint(records);
    if (!(rounded >= std::numeric_limits<std::int32_t>::min() && rounded <= std::numeric_limits<std::int32_t>::max()))
        throw MrvnError(6, "TimeSeriesHelpers::ComputeRecordCount", "Overflow");
    return static_cast<std::int32_t>(rounded);
}

QString TimeSeriesHelpers::GetInvalidSettingMessage(std::int32_t fieldIndex)
{
    switch (fieldIndex) {
    case 3: return QStringLiteral("Invalid Embedding Dimension.");
    case 4: return QStringLiteral("Invalid Delay Time.");
    case 16: return QStringLiteral("Invalid number of Testing Predictions.");
    default: return QStringLiteral("Invalid Time Series settings.");
    }
}

} // namespace foundation
