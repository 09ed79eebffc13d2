/*
 * Holds the state and the rules of the custom fitness dialog apart from its widgets. Init copies
 * the run's values into text members and must come before Test, which passes the run to the
 * script. Edits replace those texts, and the numeric getters convert them when asked, so a bad
 * text shows up there and not while typing. Test leaves its outcome in m_message and also reports
 * exceptions to the view, if one is set.
 */
#include "library/functions/CustomFitnessForm.h"
#include "platform/automation/NumberText.h"

#include "interfaces/IRun.h"
#include "interfaces/IRunParameters.h"
#include "interfaces/MrvnError.h"
#include "library/foundation/RunHelper.h"
#include "library/runner/CustomFitnessScript.h"
#include "platform/core/runfile/keys/Fitness.h"
#include "platform/core/runfile/keys/General.h"
#include "platform/engine/CustomFitnessProvider.h"

#include <QLocale>
#include <QUrl>

#include <cmath>

namespace functions {
namespace {

namespace keys = runfile::keys;

// Tries the user's locale first and the C locale second, so both "2,5" in a decimal-comma locale
// and "1e3" are read. Infinity and NaN count as no number.
bool ToNumber(const QString& text, double& value)
{
    bool ok = false;
    value = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok)
        value = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(value);
}

// Throws where ToNumber returns false, so a getter cannot pass off an unreadable text as 0.
double Convert(const QString& text)
{
    double value = 0;
    if (!ToNumber(text, value))
        throw MrvnError(13, "frmCustomFitnessFunction", "Type mismatch");
    return value;
}

// A value that is no number keeps its own text, which Test can then reject with a message.
QString NumberText(const QVariant& value)
{
    bool ok = false;
    const double d = value.toDouble(&ok);
    if (!ok)
        return value.toString();
    return automation::NumberText::FormatUser(d);
}

// Percent-encoding yields plain ASCII, so the Latin-1 step loses nothing; an "&" in a box becomes
// "%26" and cannot start a new parameter.
QString Encoded(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

} // namespace

void CustomFitnessForm::Init(IRun* run)
{
    m_run = run;
    m_okPressed = false;
    m_hidden = false;
    // Set first, so a run with no stored library index, or with an unknown one, still has a
    // language.
    SelectLanguage(JavaScript);
    m_message.clear();
    // Time series runs decide by a parameter, other runs by whether they have a validation
    // dataset.
    if (run->ProblemCategory() == kTimeSeriesCategory)
        m_validationVisible =
            foundation::RunHelper::GetParam(QLatin1String(keys::kTsIsTesting), run, 0).toDouble() != 0;
    else
        m_validationVisible = run->GetDataset(IRun::kValidation) != nullptr;
    IRunParameters* params = run->Parameters();
    // The box is written only when the run has the key; otherwise it keeps its text.
    const auto load = [&](const char* key, QString& box) {
        if (params && params->Exists(QLatin1String(key)))
            box = NumberText(foundation::RunHelper::GetParam(QLatin1String(key), run));
    };
    load(keys::kCFFTrainMaxFitness, m_train);
    load(keys::kCFFTestMaxFitness, m_test);
    load(keys::kCFFTimeout, m_timeout);
    if (params && params->Exists(QLatin1String(keys::kCFFLibraryIndex))) {
        const int index = foundation::RunHelper::GetParam(QLatin1String(keys::kCFFLibraryIndex), run).toInt();
        if (index == JavaScript || index == Python)
            SelectLanguage(index);
    }
    // A run without custom fitness code starts with an empty editor.
    m_code = foundation::RunHelper::GetParam(QLatin1String(keys::kCustomFitnessFunction), run, QString()).toString();
}

// Index and library name change together; an unknown index changes neither.
void CustomFitnessForm::SelectLanguage(int index)
{
    if (index == JavaScript)
        m_library = QLatin1String(engine::kBuiltInCustomFitnessProvider);
    else if (index == Python)
        m_library = QStringLiteral("MRVNCustomFitnessPython.dll");
    else
        return;
    m_languageIndex = index;
}

QString CustomFitnessForm::BoxText(int box) const
{
    switch (box) {
    case TrainingBox: return m_train;
    case ValidationBox: return m_test;
    case TimeoutBox: return m_timeout;
    default: return {};
    }
}

// A number is kept as typed, not reformatted: "007" stays "007", while "abc" becomes "1000".
void CustomFitnessForm::SetBoxText(int box, const QString& text)
{
    double value = 0;
    const QString kept = ToNumber(text, value) ? text : QString::fromLatin1(kDefaultBoxText);
    switch (box) {
    case TrainingBox: m_train = kept; break;
    case ValidationBox: m_test = kept; break;
    case TimeoutBox: m_timeout = kept; break;
    default: break;
    }
}

double CustomFitnessForm::TrainingMaxFitness() const { return Convert(m_train); }

double CustomFitnessForm::TestingMaxFitness() const { return Convert(m_test); }

// Rounds halves away from zero: "2.5" gives 3.
long CustomFitnessForm::TimeOut() const { return std::lround(Convert(m_timeout)); }

// Save and Cancel both hide the form; OKPressed is what tells them apart.
void CustomFitnessForm::Click(int button)
{
    switch (button) {
    case SaveButton:
        m_okPressed = true;
        m_hidden = true;
        break;
    case CancelButton:
        m_okPressed = false;
        m_hidden = true;
        break;
    case TestButton: Test(); break;
    default: break; // Stop does nothing: a test ends at its time-out
    }
}

// The first check that fails sets the message and ends the test, so the script runs only with code
// and valid maxima. The testing maximum is checked only while its box is visible.
void CustomFitnessForm::Test()
{
    double value = 0;
    // Only blanks count as nothing: a code of line breaks or tabs goes on
    // to the test.
    if (m_code.count(QLatin1Char(' ')) == m_code.size()) {
        m_message = QStringLiteral("Function is empty.");
        return;
    }
    if (m_train.trimmed().isEmpty()) {
        m_message = QStringLiteral("Max. Training Fitness is empty.");
        return;
    }
    if (!ToNumber(m_train, value) || value <= 0) {
        m_message = QStringLiteral("Max. Training Fitness is invalid; must be greater than zero.");
        return;
    }
    if (m_validationVisible) {
        if (m_test.trimmed().isEmpty()) {
            m_message = QStringLiteral("Max. Testing Fitness is empty.");
            return;
        }
        if (!ToNumber(m_test, value) || value <= 0) {
            m_message = QStringLiteral("Max. Testing Fitness is invalid; must be greater than zero.");
            return;
        }
    }
    // Cleared before the script runs because the handlers below append to the message instead of
    // replacing it.
    m_message.clear();
    // Repairs the box so that TimeOut, called below, does not throw.
    if (!ToNumber(m_timeout, value))
        m_timeout = QString::fromLatin1(kDefaultBoxText);
    try {
        QString error;
        QVariant result;
        // The test runs under the time-out the user set in the box.
        if (runner::CustomFitnessScript::TestCustomFitnessTesting(m_run, m_code, error, result, TimeOut()))
            m_message = QStringLiteral("Correct function. ");
        else
            m_message = error;
    } catch (const MrvnError& e) {
        if (m_view)
            m_view->ReportError(e.Number(), QLatin1String(kTestSource), QString::fromStdString(e.Description()));
        m_message += QStringLiteral("\n") + QStringLiteral("Error evaluating function.");
    } catch (const std::exception& e) {
        // A standard exception carries no error number, so kInvalidCall stands in for it.
        if (m_view)
            m_view->ReportError(kInvalidCall, QLatin1String(kTestSource), QString::fromLocal8Bit(e.what()));
        m_message += QStringLiteral("\n") + QStringLiteral("Error evaluating function.");
    }
}

QString CustomFitnessForm::HelpContext() const
{
    // Before Init there is no run, and the category is sent as 0.
    return QStringLiteral("location=customfitness&mx=") + Encoded(m_train) + QStringLiteral("&mv=") + Encoded(m_test)
           + QStringLiteral("&t=") + Encoded(m_timeout) + QStringLiteral("&cat=")
           + QString::number(m_run ? m_run->ProblemCategory() : 0);
}

} // namespace functions
