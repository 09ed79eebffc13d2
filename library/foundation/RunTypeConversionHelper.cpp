/*
 * Translates fitness-function ids by two fixed tables, one for each direction between
 * classification and logistic regression; an id that is not in the table passes through unchanged.
 */
#include "RunTypeConversionHelper.h"

#include "platform/core/runfile/FitnessCatalogue.h"

namespace foundation {

namespace fid = runfile::fitness;

std::int32_t RunTypeConversionHelper::ConvertFitnessFunctionId(std::int32_t id)
{
    switch (id) {
    case fid::kClassMaximumLikelihood: return fid::kLogRegMaximumLikelihood;
    case fid::kClassLogisticRMSE: return fid::kLogRegLogisticRMSE;
    case fid::kClassHingeLoss: return fid::kLogRegHingeLoss;
    default: return id;
    }
}

// Not the inverse of ConvertFitnessFunctionId, because several ids share one result:
// kClassHingeLoss becomes kLogRegHingeLoss there and comes back from here as kClassPositiveCorrel.
std::int32_t RunTypeConversionHelper::MapFitnessFunctionGroup(std::int32_t id)
{
    switch (id) {
    case fid::kLogRegRSquare:
    case fid::kLogRegQuantileSpread:
    case fid::kLogRegSymmetricRoc:
    case fid::kLogRegMaximumLikelihood:
    case fid::kLogRegLogisticRMSE:
    case fid::kLogRegHingeLoss: return fid::kClassPositiveCorrel;
    case fid::kLogRegBoundedRSquare:
    case fid::kLogRegBoundedQuantileSpread:
    case fid::kLogRegQuantileSpreadWithMSE:
    case fid::kLogRegBoundedSymmetricRoc: return fid::kClassBoundedPositiveCorrel;
    default: return id;
    }
}

} // namespace foundation
