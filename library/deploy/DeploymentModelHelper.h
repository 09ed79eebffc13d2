#pragma once
#include "library/deploy/DeploymentRun.h"
#include "library/deploy/RunDeploymentSource.h"
#include "library/deploy/WorkbookBuilder.h"

#include <QString>

class IRun;
class QWidget;

namespace deploy {

// Single-model deployment: the checks, the workbook built in memory, its
// values computed, and the file written under a temporary name renamed over
// the target when complete. A stopped or failed deployment saves nothing and
// leaves an existing file as it was.
namespace DeploymentModelHelper {

inline constexpr const char* kLogSource = "DeployCurrentModelToExcel";

// The window's part of a deployment: refusals, and what is read of the run;
// Saved with `work` set to the rest (reading the records, building, saving),
// which touches neither the run nor a widget.
DeployStatus PrepareModelDeployment(IRun& run, const QString& path, const DeployOptions& options,
                                    const BuildProgress& progress, DeploymentRun::DeployWork& work, QString& reason);

// Without messages: the status, and the reason when it is not Saved.
DeployStatus DeployModelToFile(IRun& run, const QString& path, const DeployOptions& options,
                               const BuildProgress& progress, QString& reason);

// The whole request with a progress form over the owner and a message for
// every outcome but success; true when the workbook was saved.
bool DeployModel(IRun& run, const QString& path, const DeployOptions& options, QWidget* owner);

// Refusals before anything starts (they show their own message): a model
// that uses user-defined or derived functions cannot be embedded; a label
// "d" cannot be used.
bool CheckUserFunctions(IRun& run, bool embedModel);
bool CheckLabels(IRun& run);
// The same, without messages: the refusal text, or empty.
QString UserFunctionsRefusal(IRun& run, bool embedModel);
QString LabelsRefusal(IRun& run);
// The refusal of a model whose code module holds lines longer than the
// office program reads (DeploymentHelper::ExceedsVbaLimits).
QString VbaLimitsRefusal();

} // namespace DeploymentModelHelper
} // namespace deploy
