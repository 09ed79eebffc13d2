#pragma once
#include <QString>

class IFeedback;
class IRun;

namespace document {

// The part of bringing an older run to the current version that needs the
// loaded run: fitness parameters and identifiers, data-set statistics and the
// models' working statistics. Nothing reaches the file until the run is saved.
class RunParameterUpgrade final {
public:
    RunParameterUpgrade() = delete;

    static void UpgradeRunParameters(IRun& run, const QString& sourceVersion, IFeedback* feedback);

    // Old fitness identifiers 2000 .. 2029 under their current numbers (0 for
    // any other); withParsimony tells the parsimony variants (above 2014).
    static long MapOldFitnessId(long id, bool& withParsimony);
    // The run's fitness identifier mapped to one its category offers.
    static void RemapFitnessFunction(IRun& run);
    // Version 4.0 numbering into runfile::keys::kErrorType.
    static void UpgradeFitnessId40(IRun& run);
    static long FitnessId40(long id, long category);
    static void SetOutOfRangeBounds(IRun& run);
    static void SetCostGainMatrix(IRun& run);
};

} // namespace document
