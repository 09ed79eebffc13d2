#pragma once
#include <QString>
#include <QVariant>
#include <QVariantList>

class IRun;

namespace runner {

// The control library's own test of custom fitness code: the user's body is
// wrapped into CustomFitness(mrvnTarget, mrvnOutput, mrvnParams,
// mrvnModelInfo) and run once on the training data in a new script control,
// as a perfect model (outputs = targets), to tell whether it compiles and runs.
class CustomFitnessScript final {
public:
    CustomFitnessScript() = delete;

    // The script text around the user's body; the run path is a JSON string
    // literal, so no path can change what the script does.
    static QString WrapCustomFitnessCode(const QString& code, const QString& path);

    // A test passes when the code compiles, runs and returns a finite number;
    // otherwise errorText says why (a script error as ErrorText words it).
    //
    // Tests the run's stored code ("set_ff#CustomFitnessFunction") under the
    // run's own time-out (runfile::keys::kCFFTimeout, bounded).
    static bool TestCustomFitnessTraining(IRun* run, QString& errorText, QVariant& result);
    // Tests the given code under the given time-out in milliseconds (the
    // custom fitness dialog's box; 0 or less gives the default).
    static bool TestCustomFitnessTesting(IRun* run, const QString& code, QString& errorText, QVariant& result,
                                         long timeoutMs);

    // The four arguments of a test (targets, outputs, the 51 parameters, the
    // model information), as the tests build them; stored: the stored-code
    // test's parameters 8 and 9, else the given-code test's.
    static QVariantList Arguments(IRun* run, bool stored);
    // "Error n at line l: description".
    static QString ErrorText(long number, long line, const QString& description);
    // Why a script's value is no fitness (no value, NaN, infinite, a text,
    // true or false); empty for a finite number.
    static QString NotAFitness(const QVariant& result);

    // Places in the parameters array.
    static constexpr int kParameterCount = 51;
    static constexpr int kModelInfoCount = 4;

private:
    static bool Test(IRun* run, const QString& code, bool stored, long timeoutMs, QString& errorText, QVariant& result);
};

} // namespace runner
