#pragma once
#include "library/deploy/DeploymentModelHelper.h"
#include "library/deploy/EnsembleBuilder.h"

#include <QString>

#include <memory>
#include <vector>

class IModel;
class IRun;
class QWidget;

namespace deploy {

// Ensemble deployment: the checks, every model's outputs and code module
// collected from the run, the workbook built in memory with its values, and
// the file written under a temporary name renamed over the target when
// complete. A stopped or failed deployment saves nothing.
namespace DeploymentEnsemblesHelper {

inline constexpr const char* kLogSource = "DeployEnsembleToExcel";
inline constexpr const char* kTimeSeriesLogSource = "DeployTimeSeriesEnsembleToExcel";

using Models = std::vector<std::shared_ptr<IModel>>;

// The refusal of the first model that uses user-defined or derived functions
// when the models are embedded; empty when all can be embedded.
QString UserFunctionsRefusal(IRun& run, const Models& models, bool embed);

// The shared data of the run and every model's outputs and module. The run's
// current model is the same afterwards.
bool CollectEnsembleData(IRun& run, const Models& models, const DeployOptions& options, EnsembleData& data,
                         QString& error);

// The window's part: refusals and the models' data (each made current in
// turn); Saved with `work` set to building and saving the workbook.
DeployStatus PrepareEnsembleDeployment(IRun& run, const QString& path, const Models& models,
                                       const DeployOptions& options, const BuildProgress& progress,
                                       DeploymentRun::DeployWork& work, QString& reason);

// Without messages: the status, and the reason when it is not Saved.
DeployStatus DeployEnsembleToFile(IRun& run, const QString& path, const Models& models, const DeployOptions& options,
                                  const BuildProgress& progress, QString& reason);

// The whole request with a progress form over the owner and a message for
// every outcome but success; true when the workbook was saved.
bool DeployEnsemble(IRun& run, const QString& path, const Models& models, const DeployOptions& options, QWidget* owner);

} // namespace DeploymentEnsemblesHelper
} // namespace deploy
