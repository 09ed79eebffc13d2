/*
 * Runs a user's fitness code once against a run's training targets and tells whether it yields a
 * usable number. The two public tests differ in where the code and time-out come from and in the
 * stored flag; both end in Test, which builds the arguments, wraps the code, runs it in a new
 * script control and judges the value. Failures take two routes: a missing or empty training set
 * throws to the caller, while a MrvnError from the script steps becomes error text and a false
 * return.
 */
#include "library/runner/CustomFitnessScript.h"

#include "interfaces/IDataSet.h"
#include "interfaces/IRun.h"
#include "interfaces/MrvnError.h"
#include "library/foundation/RunHelper.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/core/runfile/keys/Fitness.h"
#include "platform/engine/CustomFitness.h"
#include "platform/engine/CustomFitnessProvider.h"
#include "platform/script/ScriptControl.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace runner {
namespace {

namespace keys = runfile::keys;
constexpr const char* kSource = "FitnessFunctionHelpers";

QVariant Param(IRun* run, const char* key)
{
    return foundation::RunHelper::GetParam(QLatin1String(key), run, QVariant::fromValue<qlonglong>(0));
}

// Rounds to the nearest whole number, halves away from zero: 2.5 gives 3 and -2.5 gives -3. Text
// that is no number, NaN and infinity give 0, which Arguments then reads as "no count given".
long Whole(const QVariant& v)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok && std::isfinite(d) ? static_cast<long>(std::llround(d)) : 0;
}

} // namespace

QString CustomFitnessScript::WrapCustomFitnessCode(const QString& code, const QString& path)
{
    return QString::fromStdString(engine::WrapCustomFitnessCode(code.toStdString(), path.toStdString()));
}

QString CustomFitnessScript::ErrorText(long number, long line, const QString& description)
{
    return QStringLiteral("Error %1 at line %2: %3").arg(number).arg(line).arg(description);
}

// An empty string is the sign of success, and Test turns it into its return value. The checks run
// from no value, through numbers and booleans, to everything else as text.
QString CustomFitnessScript::NotAFitness(const QVariant& result)
{
    if (!result.isValid() || result.isNull())
        return QStringLiteral("The code returned no value. It is the body of the fitness function, not a function "
                              "of its own: it reads aOutputTarget, aOutputModel, aParameters and aModelInfo and "
                              "ends with return and the fitness (a number), for example: return 1000 / (1 + "
                              "aOutputModel.length);");
    if (result.typeId() == QMetaType::Double || result.typeId() == QMetaType::Int
        || result.typeId() == QMetaType::LongLong) {
        const double value = result.toDouble();
        if (std::isfinite(value))
            return {};
        // NaN is tested first because NaN > 0 is false and it would otherwise be reported as
        // -Infinity.
        return QStringLiteral("The code returned %1: the fitness must be a finite number.")
            .arg(std::isnan(value) ? QStringLiteral("NaN")
                                   : (value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity")));
    }
    if (result.typeId() == QMetaType::Bool)
        return QStringLiteral("The code returned %1: the fitness must be a number.")
            .arg(result.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
    QString text = result.toString();
    // Long texts are cut so the message stays short: 45 characters show as the first 40 and three
    // dots.
    if (text.size() > 40)
        text = text.left(40) + QStringLiteral("...");
    return QStringLiteral("The code returned \"%1\", not a number: the fitness must be a number.").arg(text);
}

// Throws when there is no training set or it has no records. The order of the returned list is the
// order of the script function's parameters.
QVariantList CustomFitnessScript::Arguments(IRun* run, bool stored)
{
    const std::shared_ptr<IDataSet> data = run->GetDataset(IRun::kTraining);
    if (!data)
        throw MrvnError(91, kSource, "The run has no training set.");
    long n = Whole(Param(run, keys::kTrainSamples));
    // A run without the count: every record of the set.
    if (n <= 0)
        n = data->Rows();
    // Never past the records the set holds.
    n = std::clamp<long>(n, 0, data->Rows());
    // Must come before the mean, which divides by n.
    if (n == 0)
        throw MrvnError(11, kSource, "The training set has no records.");
    // The target is the last column, and columns count from 0.
    const int response = data->Columns() - 1;
    QVariantList targets;
    targets.reserve(n);
    double total = 0;
    for (long i = 0; i < n; ++i) {
        const double t = data->GetItem(response, static_cast<int>(i));
        targets << t;
        total += t;
    }
    // The squared deviations need the finished mean, hence a second pass over the targets. For 1,
    // 0, 1, 1 the mean is 0.75, squares is 0.75 and s is 3.
    const double mean = total / static_cast<double>(n);
    double squares = 0;
    double s = 0;
    for (long i = 0; i < n; ++i) {
        const double t = targets[i].toDouble();
        squares += (t - mean) * (t - mean);
        s += t;
    }
    // With targets of 0 and 1, s becomes the size of the larger class: for n = 10 and a sum of 3,
    // 5 > 3 gives 7. When one class holds every record, s ends as 0: a sum of 0 first becomes 10,
    // then equals n. Other categories pass 0.
    if (run->ProblemCategory() == 1) {
        if (static_cast<double>(n) / 2 > s)
            s = static_cast<double>(n) - s;
        if (s == static_cast<double>(n))
            s = 0;
    } else {
        s = 0;
    }
    // All 51 places are filled with invalid variants first, so the assignments by index below hit
    // existing entries and places not set here reach the script without a value.
    QVariantList params;
    for (int i = 0; i < kParameterCount; ++i)
        params << QVariant();
    params[0] = QVariant::fromValue<qlonglong>(n);
    params[1] = mean;
    params[2] = squares;
    params[3] = Param(run, keys::kThreshold);
    params[4] = s;
    params[5] = 0;
    params[6] = 0;
    params[7] = QVariant::fromValue<qlonglong>(n - data->GetTargetMinorityClassCount());
    const int terminals = data->TerminalCount();
    // This pair depends on the test: stored code gets the majority class and 0, given code gets
    // the maximum and minimum of the column at TerminalCount().
    params[8] = stored ? data->GetTargetMajorityClass() : data->GetMax(terminals, 0, 0);
    params[9] = stored ? QVariant(0) : QVariant(data->GetMin(terminals, 0, 0));
    params[10] = 1;
    // Cost/gain where the engine hands them to the custom fitness function
    // during a run.
    params[engine::customparam::kCostGainTP] = Param(run, keys::kCostGainTP);
    params[engine::customparam::kCostGainTN] = Param(run, keys::kCostGainTN);
    params[engine::customparam::kCostGainFP] = Param(run, keys::kCostGainFP);
    params[engine::customparam::kCostGainFN] = Param(run, keys::kCostGainFN);
    params[15] = Param(run, keys::kLowerBound);
    params[16] = Param(run, keys::kUpperBound);
    params[17] = Param(run, keys::kParsimonyPressureRate);
    params[18] = Param(run, keys::kVariablePressureRate);
    const QVariantList info{0, 0, 0, QVariant()};
    // The same targets go in twice, the second time as the model's outputs.
    return {QVariant(targets), QVariant(targets), QVariant(params), QVariant(info)};
}

bool CustomFitnessScript::Test(IRun* run, const QString& code, bool stored, long timeoutMs, QString& errorText,
                               QVariant& result)
{
    // Steps before the script control exists raise to the caller.
    const QVariantList arguments = Arguments(run, stored);
    // Declared outside the try block so the handler can still read the error details from it.
    script::ScriptControl control;
    try {
        control.SetLanguage(QStringLiteral("JScript"));
        control.SetTimeout(engine::BoundCustomFitnessTimeout(timeoutMs));
        control.AddCode(WrapCustomFitnessCode(code, run->OriginalPath()));
        // If Run throws, the assignment does not happen and the caller's result keeps its earlier
        // value.
        result = control.Run(QStringLiteral("CustomFitness"), arguments);
    } catch (const MrvnError&) {
        // The number, line and description come from the control, not from the caught exception,
        // because ErrorText needs the script line.
        const script::ScriptControl::ScriptError& e = control.Error();
        errorText = ErrorText(e.Number, e.Line, e.Description);
        return false;
    }
    // The evolution takes what is no number as a fitness of 0 for every
    // model, and the run could never start: such code fails here, saying why.
    errorText = NotAFitness(result);
    return errorText.isEmpty();
}

bool CustomFitnessScript::TestCustomFitnessTraining(IRun* run, QString& errorText, QVariant& result)
{
    // Code and time-out both come from the run's parameters; a time-out that is no number becomes
    // 0 before it is bounded in Test.
    const QString code = Param(run, keys::kCustomFitnessFunction).toString();
    const long timeout = Whole(Param(run, keys::kCFFTimeout));
    return Test(run, code, true, timeout, errorText, result);
}

bool CustomFitnessScript::TestCustomFitnessTesting(IRun* run, const QString& code, QString& errorText, QVariant& result,
                                                   long timeoutMs)
{
    return Test(run, code, false, timeoutMs, errorText, result);
}

} // namespace runner
