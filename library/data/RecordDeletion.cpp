/*
 * Removes records through the datalib library and then brings the open run back in line with its
 * file. The main overload checks its input, reads the normalisation settings from the run's
 * parameters and wraps the file work in a closure that the runner executes. Only a success touches
 * the run, in a fixed order: reload the data sets, store their new row counts, mark the run
 * changed.
 */
#include "library/data/RecordDeletion.h"

#include "interfaces/IDataSet.h"
#include "interfaces/IRunParameters.h"
#include "interfaces/MrvnError.h"
#include "interfaces/ProblemCategory.h"
#include "library/data/DataPanelRules.h"
#include "library/foundation/RunHelper.h"
#include "library/foundation/WaitHelpers.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/datalib/Records.h"

#include <QVariant>

namespace datapanel {
namespace {

namespace keys = runfile::keys;

void SetSamples(IRun& run, const char* key, long rows)
{
    foundation::RunHelper::SetParam(QString::fromLatin1(key), QVariant::fromValue(rows), &run);
}

} // namespace

QString ConstantResponseMessage(long problemCategory)
{
    // Every category that is not regression-like gets the wording about classes.
    if (IsRegressionLike(problemCategory))
        return QStringLiteral("Unable to proceed: The Response Variable is a constant in the Training data.\r\n\r\n"
                              "Please make sure to include at least two different values in the dataset.");
    return QStringLiteral("Unable to proceed: The Response Variable has only 1 kind of class in the Training "
                          "dataset.\r\n\r\nPlease make sure to include both classes in the dataset.");
}

DeletionOutcome DeleteRecordsAndRenormalize(IRun& run, const std::vector<long>& recordIds, const DeletionRunner& runner)
{
    // Starting from kFailed lets the guard below return early with nothing deleted.
    DeletionOutcome outcome{datalib::kFailed, 0};
    if (recordIds.empty() || run.Path().isEmpty() || !run.GetDataset(IRun::kTraining))
        return outcome;
    // A run without stored settings falls back to type 0 and the range -1 to 1.
    const long type =
        foundation::RunHelper::GetParamNumber(QString::fromLatin1(keys::kNormalizationType), &run, 0).toLongLong();
    const double low =
        foundation::RunHelper::GetParamNumber(QString::fromLatin1(keys::kNormalizationNewMinValue), &run, -1.0)
            .toDouble();
    const double high =
        foundation::RunHelper::GetParamNumber(QString::fromLatin1(keys::kNormalizationNewMaxValue), &run, 1.0)
            .toDouble();
    const long category = run.ProblemCategory();
    // For these two categories the response is left out of the re-normalisation.
    const bool includeResponse = category != categories::kClassification && category != categories::kLogisticRegression;
    const std::string path = run.Path().toStdString();

    std::int64_t deleted = 0;
    // The closure holds references to this function's locals and writes the count into deleted, so
    // a runner must finish the work before it returns, even when it uses another thread.
    const DeletionWork work = [&](const std::function<void(double)>& progress, const std::function<bool()>& goOn) {
        return datalib::DeleteRecordsEx(path, recordIds, type, includeResponse, low, high, deleted, progress, goOn);
    };
    // An empty runner means the work runs right here, without progress or cancellation.
    outcome.Result = runner ? runner(work) : work({}, {});
    if (outcome.Result != datalib::kSuccess)
        return outcome;
    outcome.Deleted = static_cast<long>(deleted);
    // The run reads the records left; the data sets' sizes follow them.
    foundation::WaitHelpers::ReloadDataSetsOffWindow(&run);
    // The counts come from the reloaded sets, so this must follow the reload.
    if (const auto training = run.GetDataset(IRun::kTraining))
        SetSamples(run, keys::kTrainSamples, static_cast<long>(training->Rows()));
    if (run.HasTestingSet())
        if (const auto validation = run.GetDataset(IRun::kValidation))
            SetSamples(run, keys::kTestSamples, static_cast<long>(validation->Rows()));
    run.SetChanged(true);
    return outcome;
}

DeletionOutcome DeleteRecordsAndRenormalize(IRun& run, const std::vector<long>& recordIds,
                                            const IRun::ProgressCallback& progress, const IRun::ContinueCallback& goOn)
{
    // An empty goOn counts as permission to continue.
    return DeleteRecordsAndRenormalize(
        run, recordIds, [&](const DeletionWork& work) { return work(progress, [&] { return !goOn || goOn(); }); });
}

} // namespace datapanel
