#include "library/data/RecordDeletion.h"

#include "interfaces/IRunParameters.h"
#include "interfaces/MrvnError.h"
#include "interfaces/ProblemCategory.h"
#include "library/data/DataPanelRules.h"
#include "library/foundation/RunHelper.h"
#include "platform/core/SqliteConnection.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/datalib/Normalize.h"

#include <QVariant>

namespace datapanel {
namespace {

namespace keys = runfile::keys;

// Undoes the open data edit and puts back the record counts that the
// deletion wrote into the run's parameters.
void Undo(IRun& run, const QVariant& trainSamples, const QVariant& testSamples)
{
    run.CancelDataEdit();
    if (trainSamples.isValid())
        foundation::RunHelper::SetParam(QString::fromLatin1(keys::kTrainSamples), trainSamples, &run);
    if (testSamples.isValid())
        foundation::RunHelper::SetParam(QString::fromLatin1(keys::kTestSamples), testSamples, &run);
}

} // namespace

QString ConstantResponseMessage(long problemCategory)
{
    if (IsRegressionLike(problemCategory))
        return QStringLiteral("Unable to proceed: The Response Variable is a constant in the Training data.\r\n\r\n"
                              "Please make sure to include at least two different values in the dataset.");
    return QStringLiteral("Unable to proceed: The Response Variable has only 1 kind of class in the Training "
                          "dataset.\r\n\r\nPlease make sure to include both classes in the dataset.");
}

DeletionOutcome DeleteRecordsAndRenormalize(IRun& run, const std::vector<long>& recordIds,
                                            const IRun::ProgressCallback& progress, const IRun::ContinueCallback& goOn)
{
    DeletionOutcome outcome{datalib::kFailed, 0};
    auto* connection = dynamic_cast<core::SqliteConnection*>(run.DataStore());
    if (!connection || recordIds.empty())
        return outcome;
    const QVariant trainSamples = foundation::RunHelper::GetParamSafe(QString::fromLatin1(keys::kTrainSamples), &run);
    const QVariant testSamples = foundation::RunHelper::GetParamSafe(QString::fromLatin1(keys::kTestSamples), &run);
    const long type =
        foundation::RunHelper::GetParamNumber(QString::fromLatin1(keys::kNormalizationType), &run, 0).toLongLong();
    const double low =
        foundation::RunHelper::GetParamNumber(QString::fromLatin1(keys::kNormalizationNewMinValue), &run, -1.0)
            .toDouble();
    const double high =
        foundation::RunHelper::GetParamNumber(QString::fromLatin1(keys::kNormalizationNewMaxValue), &run, 1.0)
            .toDouble();
    const long category = run.ProblemCategory();
    const bool includeResponse = category != categories::kClassification && category != categories::kLogisticRegression;

    run.BeginDataEdit();
    try {
        const long deleted = run.DeleteRecords(recordIds, progress, goOn);
        if (deleted == IRun::kDeleteRefused) {
            Undo(run, trainSamples, testSamples);
            outcome.Result = datalib::kConstantResponse;
            return outcome;
        }
        // Only records actually deleted count as success; 0 means stopped or
        // no such record.
        if (deleted <= 0 || (goOn && !goOn())) {
            Undo(run, trainSamples, testSamples);
            return outcome;
        }
        // Normalised data are normalised again over the records left; data
        // never normalised stay as they are.
        if (type != 0) {
            const datalib::ContinueCallback go = [&] { return !goOn || goOn(); };
            const long normalised =
                datalib::NormalizeDataSets({}, go, connection->Db(), type, includeResponse, low, high);
            if (normalised != datalib::kSuccess) {
                Undo(run, trainSamples, testSamples);
                return outcome;
            }
        }
        run.CommitDataEdit();
        run.SetChanged(true);
        outcome = {datalib::kSuccess, deleted};
        return outcome;
    } catch (...) {
        Undo(run, trainSamples, testSamples);
        throw;
    }
}

} // namespace datapanel
