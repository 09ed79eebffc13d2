/*
 * Holds the stop condition, its value or bounds and the number of runs as the texts the user sees,
 * and turns them into numbers for the engine. Choosing or restoring a condition ends in
 * AdjustStopValue, which fits the texts to that condition. Edits store the text first and correct
 * it only when it parses, so half-typed input survives until the Leave methods replace it.
 * StopConditionValue and RunCount read the texts last, and may rewrite them as they do. Limits
 * that depend on the run come from the MaxFitness callback, asked anew each time.
 */
#include "library/runner/StopInputs.h"
#include "library/foundation/NumericValidationHelpers.h"
#include "platform/automation/NumberText.h"

#include <cmath>

namespace runner {

// Takes a comma as the decimal point, so "1,5" gives 1.5, but "1,000.5" turns into "1.000.5" and
// fails. A comma is thus never a thousands separator.
bool ParseNumber(const QString& text, double& value)
{
    bool ok = false;
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    value = t.toDouble(&ok);
    return ok && std::isfinite(value);
}

// The two accuracy conditions are left out for regression-like runs. The order of insertion is the
// order of the list, and each code travels with its text, so callers need not rely on positions.
std::vector<std::pair<long, QString>> StopInputs::Conditions(bool regressionLike)
{
    std::vector<std::pair<long, QString>> list{
        {stop::kGenerationNumber, QStringLiteral("Generation Number")},
        {stop::kFitnessThreshold, QStringLiteral("Fitness Threshold")},
        {stop::kRSquareThreshold, QStringLiteral("R-square Threshold")},
    };
    if (!regressionLike)
        list.emplace_back(stop::kAccuracyThreshold, QStringLiteral("Accuracy Threshold"));
    list.emplace_back(stop::kMaximumFitness, QStringLiteral("Max Fitness"));
    list.emplace_back(stop::kGenerationOrMaximumFitness, QStringLiteral("Generation Or Max Fitness"));
    list.emplace_back(stop::kRandomGenerationNumber, QStringLiteral("Random Generation Number"));
    list.emplace_back(stop::kRandomFitnessThreshold, QStringLiteral("Random Fitness Threshold"));
    list.emplace_back(stop::kRandomRSquareThreshold, QStringLiteral("Random R-square Threshold"));
    if (!regressionLike)
        list.emplace_back(stop::kRandomAccuracyThreshold, QStringLiteral("Random Accuracy Threshold"));
    return list;
}

// Sets only the texts the condition uses: a random condition leaves m_value as it was, and the
// others leave the bounds.
void StopInputs::Choose(long condition)
{
    m_condition = condition;
    switch (condition) {
    case stop::kGenerationNumber:
    case stop::kGenerationOrMaximumFitness: m_value = QStringLiteral("999"); break;
    case stop::kFitnessThreshold:
    case stop::kMaximumFitness: m_value = QStringLiteral("1000"); break;
    case stop::kRSquareThreshold: m_value = QStringLiteral("1"); break;
    case stop::kAccuracyThreshold: m_value = QStringLiteral("100"); break;
    case stop::kRandomGenerationNumber:
        m_from = QStringLiteral("10");
        m_to = QStringLiteral("1000");
        break;
    case stop::kRandomFitnessThreshold:
        m_from = QStringLiteral("0");
        m_to = QStringLiteral("1000");
        break;
    case stop::kRandomRSquareThreshold:
        m_from = QStringLiteral("0");
        m_to = QStringLiteral("1");
        break;
    case stop::kRandomAccuracyThreshold:
        m_from = QStringLiteral("0");
        m_to = QStringLiteral("100");
        break;
    default: break;
    }
    // The defaults above are fixed texts, so they must still be fitted to the run: with a maximum
    // fitness of 500, the "1000" of the fitness threshold becomes 500 here.
    AdjustStopValue();
}

void StopInputs::Restore(long condition, const QString& value, const QString& from, const QString& to,
                         const QString& runs)
{
    m_condition = condition;
    m_value = value;
    m_from = from;
    m_to = to;
    // An empty text means that no number of runs was stored.
    m_runs = runs.isEmpty() ? QStringLiteral("1") : runs;
    AdjustStopValue();
}

bool StopInputs::ShowsRange() const
{
    // Relies on the codes of the random conditions lying together between these two; a code placed
    // among them would show the bounds too.
    return m_condition >= stop::kRandomGenerationNumber && m_condition <= stop::kRandomAccuracyThreshold;
}

bool StopInputs::AcceptsKey(Box box, std::uint16_t key) const
{
    using foundation::NumericValidationHelpers;
    bool digitsOnly = false;
    switch (box) {
    case ValueBox:
        digitsOnly = m_condition == stop::kGenerationNumber || m_condition == stop::kGenerationOrMaximumFitness;
        break;
    case FromBox:
    case ToBox: digitsOnly = RangeTakesDigitsOnly(); break;
    case RunsBox: break;
    }
    // The filters answer 0 for a key they refuse.
    return (digitsOnly ? NumericValidationHelpers::FilterDigitKey(key)
                       : NumericValidationHelpers::FilterPositiveRealKey(key))
           != 0;
}

// Applies the limits in two steps: first the general range from 0 to kMaxStopValue, then the
// condition's own. With the accuracy threshold, "-3" becomes "0" and "250" becomes "100".
void StopInputs::EditValue(const QString& text)
{
    m_value = text;
    double v = 0;
    // A text such as "" or "-" stays as typed; LeaveValue deals with it when the box is left.
    if (!ParseNumber(text, v))
        return;
    if (v < 0)
        m_value = QStringLiteral("0");
    else if (v > kMaxStopValue)
        m_value = QStringLiteral("2000000000");
    // Read again, because the step above may have replaced the text and the condition's limit must
    // be tested against the corrected number.
    ParseNumber(m_value, v);
    switch (m_condition) {
    case stop::kRSquareThreshold:
        if (v > 1)
            m_value = QStringLiteral("1");
        break;
    case stop::kAccuracyThreshold:
        if (v > 100)
            m_value = QStringLiteral("100");
        break;
    case stop::kFitnessThreshold:
    case stop::kMaximumFitness:
        if (v > MaxFitness())
            m_value = automation::NumberText::FormatFixed(MaxFitness());
        break;
    default: break;
    }
}

void StopInputs::EditRuns(const QString& text)
{
    m_runs = text;
    double v = 0;
    // "0" or "0.5" becomes "1" at once, while an empty text is kept so that the user can clear the
    // box and type a new number.
    if (ParseNumber(text, v) && v < 1)
        m_runs = QStringLiteral("1");
}

void StopInputs::LeaveValue()
{
    double v = 0;
    if (!ParseNumber(m_value, v))
        m_value = QStringLiteral("1000");
}

void StopInputs::LeaveRuns()
{
    double v = 0;
    if (!ParseNumber(m_runs, v))
        m_runs = QStringLiteral("1");
}

long StopInputs::RunCount()
{
    double v = 0;
    if (!ParseNumber(m_runs, v))
        m_runs = QStringLiteral("1");
    // After the replacement above the text surely parses, so v holds a number here.
    ParseNumber(m_runs, v);
    return automation::NumberText::RoundHalfEvenToInteger(v);
}

// Fits the texts to the present condition. A value that is not a number is left alone unless it is
// empty and the condition has a default for it.
void StopInputs::AdjustStopValue()
{
    double v = 0;
    const bool numeric = ParseNumber(m_value, v);
    switch (m_condition) {
    case stop::kFitnessThreshold:
        if (numeric && v > MaxFitness())
            m_value = automation::NumberText::FormatFixed(MaxFitness());
        break;
    case stop::kRSquareThreshold:
        if (m_value.isEmpty() || (numeric && v > 1))
            m_value = QStringLiteral("1");
        break;
    // Overwritten whatever it held, since this condition has no value of its own to enter.
    case stop::kMaximumFitness: m_value = automation::NumberText::FormatFixed(MaxFitness()); break;
    case stop::kAccuracyThreshold:
        if (m_value.isEmpty() || (numeric && v > 100))
            m_value = QStringLiteral("100");
        break;
    case stop::kRandomGenerationNumber: {
        if (m_from.isEmpty())
            m_from = QStringLiteral("0");
        if (m_to.isEmpty())
            m_to = QStringLiteral("100");
        double from = 0, to = 0;
        // Both bounds are replaced together when either is not a number or the upper one is not
        // greater: 50 to 50 becomes 0 to 100.
        if (!ParseNumber(m_from, from) || !ParseNumber(m_to, to) || !(to > from)) {
            m_from = QStringLiteral("0");
            m_to = QStringLiteral("100");
        }
        break;
    }
    case stop::kRandomFitnessThreshold: AdjustRandomRange(0, MaxFitness()); break;
    case stop::kRandomRSquareThreshold: AdjustRandomRange(0, 1); break;
    case stop::kRandomAccuracyThreshold: AdjustRandomRange(0, 100); break;
    default: break;
    }
}

// Fills empty bounds, corrects a negative lower bound and an upper bound past the limit, and only
// then compares the two. A text that is not a number passes through unchanged, so callers must
// still parse the bounds.
void StopInputs::AdjustRandomRange(double lowerDefault, double upperDefault)
{
    if (m_from.isEmpty())
        m_from = automation::NumberText::FormatFixed(lowerDefault);
    if (m_to.isEmpty())
        m_to = automation::NumberText::FormatFixed(upperDefault);
    double from = 0, to = 0;
    if (ParseNumber(m_from, from) && from < 0)
        m_from = automation::NumberText::FormatFixed(lowerDefault);
    if (ParseNumber(m_to, to) && to > upperDefault)
        m_to = automation::NumberText::FormatFixed(upperDefault);
    // The order is mended rather than refused: 0.8 to 0.2 becomes 0.2 to 0.8. Equal bounds stay
    // and make each draw give that same number.
    if (ParseNumber(m_from, from) && ParseNumber(m_to, to) && to < from)
        std::swap(m_from, m_to);
}

double StopInputs::StopConditionValue()
{
    // The maximum fitness and the random conditions do not read m_value, so an empty or wrong text
    // there must not stop them.
    if (m_value.trimmed().isEmpty() && m_condition != stop::kMaximumFitness && !ShowsRange()) {
        Tell(QStringLiteral("Empty Stop Condition."));
        return -1;
    }
    double v = 0;
    const bool numeric = ParseNumber(m_value, v);
    if (m_condition != stop::kMaximumFitness && !ShowsRange() && !numeric) {
        Tell(QStringLiteral("Invalid Stop Condition."));
        return -1;
    }
    // Draws evenly between the bounds: for 200 to 600 and a random 0.25 the result is 200 + 400 *
    // 0.25 = 300. The bounds are adjusted first, and their texts may change with it.
    auto draw = [this](double lowerDefault, double upperDefault) {
        AdjustRandomRange(lowerDefault, upperDefault);
        double from = 0, to = 0;
        if (!ParseNumber(m_from, from) || !ParseNumber(m_to, to)) {
            Tell(QStringLiteral("Invalid Stop Condition."));
            return -1.0;
        }
        std::uniform_real_distribution<double> uniform(0.0, 1.0);
        return from + (to - from) * uniform(m_random);
    };
    switch (m_condition) {
    // The cap applies to the returned number only; the text in the box is not rewritten.
    case stop::kFitnessThreshold: return std::min(v, MaxFitness());
    case stop::kMaximumFitness: return MaxFitness();
    case stop::kRSquareThreshold:
        if (const double whole = automation::NumberText::RoundHalfEven(v); whole > 1 || whole < 0) {
            m_value = QStringLiteral("1");
            v = 1;
        }
        return v;
    case stop::kAccuracyThreshold:
        if (automation::NumberText::RoundHalfEven(v) > 100) {
            m_value = QStringLiteral("100");
            v = 100;
        }
        return v;
    case stop::kRandomGenerationNumber: return draw(0, 1000);
    case stop::kRandomFitnessThreshold: return draw(0, MaxFitness());
    case stop::kRandomRSquareThreshold: return draw(0, 1);
    case stop::kRandomAccuracyThreshold: return draw(0, 100);
    // The generation conditions that take a single value end here, as they count whole
    // generations.
    default: return automation::NumberText::RoundHalfEven(v);
    }
}

} // namespace runner
