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
// The refusal of a model (by its number) whose code module holds lines
// longer than the office program reads.
QString VbaLimitsRefusal(long model);

// The shared data of the run and every model's outputs and module. The run's
// current model is the same afterwards.
bool CollectEnsembleData(IRun& run, const Models& models, const DeployOptions& options, EnsembleData& data,
                         QString& error);

// The same in two steps. Prepare, on the window's thread, takes what the run
// holds of each model (each made current in turn, the current one kept);
// Read touches neither the run nor a widget: it reads the records and tests
// every model on them, asking `goOn` on the way (false without a message
// when it stopped).
struct PreparedEnsemble {
    std::vector<std::pair<long, std::shared_ptr<PreparedDeployment>>> Models; // index, data
};
bool PrepareEnsembleData(IRun& run, const Models& models, const DeployOptions& options, PreparedEnsemble& prepared,
                         QString& error);
// `progress` (may be empty) hears the share of every model's reading done.
bool ReadEnsembleData(PreparedEnsemble& prepared, EnsembleData& data, QString& error,
                      const work::ContinueCallback& goOn = {}, const work::ProgressCallback& progress = {});

// The window's part: refusals and what the run holds of the models; Saved
// with `work` set to reading the records, building and saving the workbook.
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
