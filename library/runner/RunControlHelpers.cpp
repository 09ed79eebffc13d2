/*
 * Answers the questions asked around an evolution: whether the run may start, what to tell the
 * user once it has ended, and whether its result code means that models are there to fetch.
 * Nothing is kept between calls; the run, the code and the callback for messages come in as
 * arguments. The checks before a run stop at the first failure and have already informed the user
 * by then, whereas the text for a result code is handed back for the caller to show.
 */
#include "library/runner/RunControlHelpers.h"

#include "library/runner/FitnessFunctionHelpers.h"

#include "interfaces/IDataSet.h"
#include "interfaces/IRun.h"
#include "library/foundation/RunHelper.h"

namespace runner::RunControlHelpers {

namespace {
const QString kLineBreak = QStringLiteral("\r\n");
} // namespace

// A stopped run counts only with at least one result: code kStopped with a count of 0 gives false,
// with 3 gives true. For kOk and kLoadedPartly the count is not looked at.
bool ResultHoldsModels(long code, long resultCount)
{
    return code == runresult::kOk || code == runresult::kLoadedPartly
           || (code == runresult::kStopped && resultCount > 0);
}

// Wider than ResultHoldsModels: a run stopped with no result is complete here, and so is
// kShowModel, although neither promises new models.
bool CompletedRun(long code)
{
    return code == runresult::kOk || code == runresult::kStopped || code == runresult::kLoadedPartly
           || code == runresult::kShowModel;
}

QString MemoryMessage()
{
    return QStringLiteral("It is not possible to start the run. Please increase the amount of available memory")
           + kLineBreak + QStringLiteral("or decrease the number of samples in the training dataset.");
}

// Type stays None and Text empty when there is nothing to tell, so the caller has to test Type
// before showing anything.
RunResultMessage ResultMessage(long code, bool several, long tries, bool regressionLike, const QString& engineReason)
{
    RunResultMessage m;
    auto info = [&m](const QString& text) {
        m.Type = RunResultMessage::Information;
        m.Text = text;
    };
    auto error = [&m](const QString& text) {
        m.Type = RunResultMessage::Error;
        m.Text = text;
    };
    // Codes from 0 up are silent. kShowModel is negative and has to be named here, or the default
    // case would report it as an error.
    if (code >= 0 || code == runresult::kShowModel)
        return m;
    switch (code) {
    case runresult::kDataFileMissing:
        error(QStringLiteral("Data set file not found.") + kLineBreak
              + QStringLiteral("The data file and the run file must be in the same folder."));
        break;
    case runresult::kUdfTraining:
    case runresult::kUdfTesting:
        info(QStringLiteral("UDF calculation errors.") + kLineBreak + kLineBreak
             + QStringLiteral("Please check the correctness of the UDFs."));
        break;
    case runresult::kConstantResponse:
        if (regressionLike)
            info(QStringLiteral("Unable to proceed: The Response Variable is a constant in the Training data.")
                 + kLineBreak + kLineBreak
                 + QStringLiteral("Please make sure to include at least two different values in the dataset."));
        else
            info(QStringLiteral("Unable to proceed: The Response Variable has only 1 kind of class in the Training "
                                "dataset.")
                 + kLineBreak + kLineBreak
                 + QStringLiteral("Please make sure to include both classes in the dataset."));
        break;
    // The engine's reason is shown as information; without one the user gets the same general
    // error as for an unknown code.
    case runresult::kBadSettings:
        // The engine refused the settings and says which one.
        if (!engineReason.isEmpty()) {
            info(QStringLiteral("Wrong settings.") + kLineBreak + kLineBreak + engineReason);
            break;
        }
        error(QStringLiteral("There was an error in the run (") + QString::number(code) + QStringLiteral(").")
              + kLineBreak + QStringLiteral("Restart the application before continuing."));
        break;
    case runresult::kCustomFitnessFailed:
        info(engineReason.isEmpty() ? QStringLiteral("The custom fitness function failed.") : engineReason);
        break;
    // Within a series the message stays empty, so one run that finds no start does not interrupt
    // the user.
    case runresult::kStartupFailed:
        if (!several)
            info(QStringLiteral("It wasn't possible to start the run after <TRIES> tries using the current settings. "
                                "Try changing either the Fitness Function or the Training Data")
                     .replace(QStringLiteral("<TRIES>"), QString::number(tries))
                 + kLineBreak + QStringLiteral("or choosing a simpler model structure and composition."));
        break;
    case runresult::kOutOfMemory:
        error(QStringLiteral("Out of memory.") + kLineBreak
              + QStringLiteral("The run settings exceed the capabilities of the computer.") + kLineBreak
              + QStringLiteral("Try closing other applications, reducing the number of") + kLineBreak
              + QStringLiteral("samples or removing the UDFs."));
        break;
    // kNoMemoryForSamples has no case of its own and ends here, with its number in the text.
    default:
        error(QStringLiteral("There was an error in the run (") + QString::number(code) + QStringLiteral(").")
              + kLineBreak + QStringLiteral("Restart the application before continuing."));
        break;
    }
    return m;
}

// The answer runs opposite to ValidateRun: true means the check failed and the user was told. A
// data set that is not there gives false and no message.
bool CheckResponseVariable(IRun& run, int dataSet, const std::function<void(const QString&)>& inform)
{
    const auto ds = run.GetDataset(dataSet);
    if (!ds)
        return false;
    const int column = ds->TerminalCount();
    // Equal extremes mean a single value: a column holding nothing but 1 has maximum 1 and minimum
    // 1 and is refused, while one 0 among them lets it pass.
    if (ds->GetMax(column, 0, 0) != ds->GetMin(column, 0, 0))
        return false;
    inform(QStringLiteral("Unable to proceed: The Response Variable has only 1 kind of class in the ")
           + (dataSet == IRun::kTraining ? QStringLiteral("Training") : QStringLiteral("Validation"))
           + QStringLiteral(" dataset.") + kLineBreak + kLineBreak
           + QStringLiteral("Please make sure to include both classes in the dataset."));
    return true;
}

bool ValidateRun(IRun& run, double stopValue, const std::function<void(const QString&)>& inform)
{
    if (stopValue < 0) {
        inform(QStringLiteral("Invalid stop condition."));
        return false;
    }
    // The fitness settings, each check telling the user what is wrong.
    QVariant customFitness;
    // The chain stops at the first check that fails, so the later ones do not add their own
    // messages.
    if (!FitnessFunctionHelpers::ValidateCustomFitness(&run, customFitness)
        || !FitnessFunctionHelpers::ValidateOutOfRangeBounds(&run) || !FitnessFunctionHelpers::ValidateReward(&run)
        || !FitnessFunctionHelpers::ValidateBins(&run) || !FitnessFunctionHelpers::ValidateFunctionCount(&run))
        return false;
    if (!foundation::RunHelper::ValidateSettings(&run))
        return false;
    // Regression-like runs skip the class check; for them a constant response is worded separately
    // in ResultMessage, under kConstantResponse.
    if (!foundation::RunHelper::IsRegressionLike(&run)) {
        if (CheckResponseVariable(run, IRun::kTraining, inform))
            return false;
        if (run.HasTestingSet() && CheckResponseVariable(run, IRun::kValidation, inform))
            return false;
    }
    if (!foundation::RunHelper::IsChromosomeSizeValid(&run)) {
        inform(QStringLiteral("Wrong settings.") + kLineBreak + kLineBreak
               + QStringLiteral("The chromosone size exceeds the maximum allowable size.") + kLineBreak
               + QStringLiteral("Please reduce either the Head Size or the Number of Genes."));
        return false;
    }
    return true;
}

} // namespace runner::RunControlHelpers
