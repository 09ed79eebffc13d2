#include "RunTypeConversionHelper.h"

namespace foundation {

std::int32_t RunTypeConversionHelper::ConvertFitnessFunctionId(std::int32_t id)
{
    switch (id) {
    case 112: return 114; // Maximum Likelihood
    case 113: return 115; // Logistic RMSE
    case 124: return 125; // Hinge Loss
    default: return id;
    }
}

std::int32_t RunTypeConversionHelper::MapFitnessFunctionGroup(std::int32_t id)
{
    switch (id) {
    case 59:
    case 61:
    case 69:
    case 114:
    case 115:
    case 125: return 15; // Positive Correl
    case 60:
    case 62:
    case 63:
    case 70: return 27; // Bounded Positive Correl
    default: return id;
    }
}

} // namespace foundation
