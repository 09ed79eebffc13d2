/*
 * Works out how many training records a time-series setting leaves and applies such a setting to a
 * run's data. ComputeRecordCount holds the arithmetic; the validity test, the record count and
 * ApplyTimeSeriesTransform all feed it the series length read from the run. Applying takes one of
 * two routes: a write object filled behind the wait form and then adopted, or, when the run offers
 * none, a data edit that is committed or cancelled as a whole.
 */
#include "TimeSeriesHelpers.h"
#include "interfaces/ProblemCategory.h"

#include "RunHelper.h"
#include "UserPromptLib.h"
#include "WaitHelpers.h"
#include "Logger.h"
#include "interfaces/IDataSet.h"
#include "interfaces/IRun.h"
#include "interfaces/ISeriesWindows.h"
#include "interfaces/MrvnError.h"
#include "platform/automation/NumberText.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/core/runfile/keys/General.h"

#include <cmath>
#include <limits>

namespace foundation {

std::int32_t TimeSeriesHelpers::ComputeRecordCount(double samples, std::int32_t embeddingDimension,
                                                   std::int32_t delayTime, std::int32_t testPredictions)
{
    // The training data are windows of the series that slide by one step,
    // their E inputs D steps apart: each record spans E D + 1 values, and
    // the last T values are held back for the testing predictions. At D = 1
    // this is S - T - E.
    if (delayTime == 0)
        throw MrvnError(11, "TimeSeriesHelpers::ComputeRecordCount", "Division by zero");
    // The product is formed in double, so large settings cannot overflow 32-bit arithmetic before
    // the range test. With S = 100, E = 3, D = 2 and T = 10 this is 100 - 10 - 6 = 84.
    const double records =
        samples - testPredictions - static_cast<double>(embeddingDimension) * static_cast<double>(delayTime);
    const double rounded = automation::NumberText::RoundHalfEven(records);
    // Written as a negated "in range" test so that NaN, for which each comparison is false, raises
    // the overflow error too. Zero and negative counts pass and are left to the callers to judge.
    if (!(rounded >= std::numeric_limits<std::int32_t>::min() && rounded <= std::numeric_limits<std::int32_t>::max()))
        throw MrvnError(6, "TimeSeriesHelpers::ComputeRecordCount", "Overflow");
    return static_cast<std::int32_t>(rounded);
}

namespace {

double TestSamples(IRun* run)
{
    // A value that does not convert to a number counts as 0, which leaves no records for ordinary
    // settings.
    return RunHelper::GetParam(QString::fromLatin1(runfile::keys::kTestSamples), run, 0).toDouble();
}

} // namespace

bool TimeSeriesHelpers::IsTimeSeriesTesting(IRun* run)
{
    if (!run || run->ProblemCategory() != categories::kTimeSeries)
        return false;
    return RunHelper::GetParamWhole(QString::fromLatin1(runfile::keys::kTsIsTesting), run, 0) == 1;
}

// This is the plain negation, so it is also true for a null run and for a run of another category,
// not just for a time-series run in prediction mode.
bool TimeSeriesHelpers::IsNotTimeSeriesTesting(IRun* run) { return !IsTimeSeriesTesting(run); }

std::int32_t TimeSeriesHelpers::GetTestPredictions(IRun* run)
{
    return static_cast<std::int32_t>(
        RunHelper::GetParamWhole(QString::fromLatin1(runfile::keys::kTsTestSamples), run, 0));
}

bool TimeSeriesHelpers::IsTimeSeriesSizeValid(IRun* run, std::int32_t embeddingDimension, std::int32_t delayTime,
                                              std::int32_t testPredictions)
{
    // Testing for zero first keeps the division error from being raised here; the overflow error
    // can still reach the caller.
    if (delayTime == 0 || embeddingDimension == 0)
        return false;
    // At least two records are required. S = 17, E = 3, D = 2, T = 10 leaves 17 - 10 - 6 = 1 and
    // is refused here, although ApplyTimeSeriesTransform itself rejects only counts of zero or
    // less.
    return ComputeRecordCount(TestSamples(run), embeddingDimension, delayTime, testPredictions) > 1;
}

std::int32_t TimeSeriesHelpers::GetTimeSeriesRecordCount(IRun* run, std::int32_t embeddingDimension,
                                                         std::int32_t delayTime, std::int32_t testPredictions)
{
    if (delayTime == 0 || embeddingDimension == 0)
        return 0;
    // The count is not clamped: a series too short for its settings gives a negative number.
    return ComputeRecordCount(TestSamples(run), embeddingDimension, delayTime, testPredictions);
}

bool TimeSeriesHelpers::ApplyTimeSeriesTransform(IRun* run, std::int32_t embeddingDimension, std::int32_t delayTime,
                                                 std::int32_t testPredictions, QWidget* owner)
{
    if (!run)
        return false;
    // This check stands outside the try blocks, so a zero delay raises error 11 out of this method
    // instead of answering false. That is why callers test the settings beforehand.
    if (ComputeRecordCount(TestSamples(run), embeddingDimension, delayTime, testPredictions) <= 0) {
        UserPromptLib::PromptInfo(
            QStringLiteral("The number of Testing samples is not valid. Please use a lower value."));
        return false;
    }
    const std::shared_ptr<IDataSet> training = run->GetDataset(IRun::kTraining);
    if (!training)
        return false;
    // A million values take seconds to form and write: off the window's
    // thread, behind the wait form whose Stop undoes the writing.
    auto* series = dynamic_cast<ISeriesWindows*>(run);
    // A run that does not implement ISeriesWindows, or that returns no write object, falls through
    // to the data edit below.
    if (std::unique_ptr<IDataSetsWrite> write =
            series ? series->BeginSeriesWindows(embeddingDimension, delayTime, testPredictions) : nullptr) {
        bool stopped = false;
        const long written = WaitHelpers::RunBehindWait(
            QStringLiteral("Time Series"), QStringLiteral("Forming the records of the series..."), owner,
            [&write](const std::function<void(double)>& progress, const std::function<bool()>& goOn) {
                return write->Write(progress, goOn) ? 1L : 0L;
            },
            stopped);
        // Only a stop that came before the writing was complete ends here, with nothing adopted.
        // If the writing finished anyway, the result is still adopted.
        if (written != 1 && stopped)
            return false;
        // A failed writing raises here what it failed with.
        try {
            write->Adopt();
        } catch (const std::exception& e) {
            Logger::Log(QStringLiteral("TimeSeriesHelpers_ApplyTimeSeriesTransform"), QString::fromUtf8(e.what()));
            return false;
        }
        return true;
    }
    // Beginning the edit has its own try block because a failure here leaves no edit to cancel.
    try {
        run->BeginDataEdit();
    } catch (const std::exception&) {
        return false;
    }
    try {
        // The three settings go in as text before FormatDataAs is called, inside the open edit, so
        // a later failure takes them back as well.
        training->SetProperty(QString::number(embeddingDimension), QStringLiteral("EmbeddingDimension"));
        training->SetProperty(QString::number(testPredictions), QStringLiteral("TestingSamples"));
        training->SetProperty(QString::number(delayTime), QStringLiteral("DelayTime"));
        // A false answer is turned into an exception so that it reaches the same cancel as every
        // other failure; the error number goes no further than the catch below.
        if (!training->FormatDataAs(1))
            throw MrvnError(10000, "TimeSeriesHelpers::ApplyTimeSeriesTransform", "");
        run->SaveDataSets();
        // The commit comes last and inside the try block, so a failure while saving or committing
        // also leads to the cancel.
        run->CommitDataEdit();
        return true;
    } catch (const std::exception&) {
        // The caller cancels the settings change; the data stay as they were.
        run->CancelDataEdit();
        return false;
    }
}

QString TimeSeriesHelpers::GetInvalidSettingMessage(std::int32_t fieldIndex)
{
    switch (fieldIndex) {
    case 3: return QStringLiteral("Invalid Embedding Dimension.");
    case 4: return QStringLiteral("Invalid Delay Time.");
    case 16: return QStringLiteral("Invalid number of Testing Predictions.");
    default: return QStringLiteral("Invalid Time Series settings.");
    }
}

} // namespace foundation
