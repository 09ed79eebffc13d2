#pragma once
#include "library/deploy/WorkbookBuilder.h"

#include <QString>

#include <functional>
#include <string>

class IModel;
class IRun;
class QWidget;

namespace deploy {

enum class DeployStatus {
    Saved,
    Refused,
    Cancelled,
    Failed
};

// The steps every deployment request shares, one model or an ensemble.
namespace DeploymentRun {

inline constexpr const char* kStopped = "The deployment was stopped; nothing was saved.";

// The steps of the progress form's bar.
inline constexpr long kBarSteps = 1000;

// FunctionItem::itemtype of user functions.
inline constexpr long kDerivedFunction = 1;
inline constexpr long kUserFunction = 2;

// The item type of the first user-defined or derived function of the run
// that the model uses; 0 when it uses none.
long UserFunctionUsed(IRun& run, const IModel& model);

// After the data was collected: the workbook built in memory (`build` false:
// the user stopped it), its values computed with the model functions
// `install` gives the evaluator, and the file saved, unless the user stops
// on the way; a stopped or failed deployment saves nothing.
DeployStatus BuildAndSave(const QString& path, const BuildProgress& progress, const std::string& savingMessage,
                          const std::function<bool(excel::Workbook&)>& build,
                          const std::function<void(excel::Workbook&, excel::FormulaEvaluator&)>& install,
                          QString& reason);

// The part of a deployment that touches neither the run nor a widget (it
// may run on a worker thread): it answers how it ended, and why when it did
// not save.
using DeployWork = std::function<DeployStatus(const BuildProgress&, QString&)>;
// The part on the window's thread: the refusals and what is read from the
// run. Saved means "go on with `work`"; any other status ends the deployment
// there with its reason.
using DeployPreparation = std::function<DeployStatus(const BuildProgress&, DeployWork& work, QString&)>;

// A deployment under a progress form over the owner: the preparation on the
// window's thread, then the work on a worker while the window repaints and
// answers; the form shows the work's messages and share done, and its Stop
// reaches the work within a frame. A message for every outcome but success:
// the refusal or the stop as it is, a failure logged under `logSource` and
// shown after `failureMessage`. True when the workbook was saved.
bool WithProgressForm(QWidget* owner, const DeployPreparation& prepare, const QString& logSource,
                      const QString& failureMessage);

} // namespace DeploymentRun
} // namespace deploy
