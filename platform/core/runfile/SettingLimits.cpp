/*
 * Decides whether the settings of a run can be used and words the message when they cannot.
 * ReadSetting turns a parameter row into a number, or into the literal text of what the file held,
 * so that a bad value can be shown as it is. The Within tests and the two Check functions work on
 * that result, and a check returns the message of the first failing setting or an empty string
 * when all pass. The order of the checks matters, as later ones rely on values that earlier ones
 * have accepted.
 */
#include "platform/core/runfile/SettingLimits.h"

#include <cmath>
#include <cstdio>

#include "platform/core/runfile/FitnessCatalogue.h"
#include "platform/core/runfile/ThresholdTypes.h"

namespace runfile::limits {
namespace {

struct LinkingFunction {
    long Code;
    const char* Name;
};

// The codes have gaps and are looked up by value, so the order here only sets the order of the
// names in the error message.
constexpr LinkingFunction kLinkingFunctions[] = {
    {0, "Addition"},       {1, "Subtraction"},  {2, "Multiplication"},     {3, "Division"},     {98, "Avg2"},
    {92, "Min"},           {95, "Max"},         {10001, "And"},            {10002, "Or"},       {10003, "Nand"},
    {10004, "Nor"},        {10005, "Xor"},      {10006, "Nxor"},           {10022, "Less Than"},
    {10023, "Greater Than"}, {10024, "Less Or Equal"}, {10025, "Greater Or Equal"}};

constexpr long kClassification = 1;

// A code the settings hold as a number: a whole number, or nothing.
bool WholeNumber(double value) { return std::isfinite(value) && value == std::nearbyint(value); }

// 2^63: the first double beyond a 64-bit whole number.
constexpr double kBeyondWhole = 9223372036854775808.0;

} // namespace

bool Within(const SettingLimit& limit, double value)
{
    // Both ends are allowed. The whole-number test comes first and also turns away NaN and the
    // infinities, so 2.5 fails even between 1 and 10.
    return WholeNumber(value) && value >= static_cast<double>(limit.Min) && value <= static_cast<double>(limit.Max);
}

bool Within(const SettingLimit& limit, const StoredSetting& value)
{
    return value.IsNumber() && Within(limit, value.Number);
}

StoredSetting ReadSetting(const ParamEntry& row)
{
    // A blob is not read as a number even if its bytes look like one. Whatever fails keeps its
    // literal for the error message.
    const auto fromText = [](const StoredCell& cell) {
        double number = 0;
        if (!cell.Blob && ParamValue::FromText(cell.Characters).TryDouble(number) && std::isfinite(number))
            return StoredSetting(number);
        StoredSetting notANumber;
        notANumber.NotANumber = CellLiteral(cell);
        return notANumber;
    };
    if (!row.Stored) {
        // A value made in memory: the panels store numbers only.
        double number = 0;
        if (row.Value.TryDouble(number) && std::isfinite(number))
            return StoredSetting(number);
        StoredCell text;
        text.Of = StoredCell::Text;
        text.Characters = row.Value.AsText();
        return fromText(text);
    }
    // The parameter's type picks the column that counts: intvalue for the integer types,
    // floatvalue for a double, longtextvalue for the rest. A boolean is taken from the value
    // itself and looks at no cell.
    const StoredCell* cell = &row.Stored->LongText;
    switch (row.Value.Type) {
    case kParamInteger:
    case kParamLong: cell = &row.Stored->IntValue; break;
    case kParamDouble: cell = &row.Stored->FloatValue; break;
    case kParamBoolean: return StoredSetting(row.Value.AsDouble(0));
    default: break;
    }
    // The cell's kind can differ from the parameter's type, as SQLite lets any column hold text.
    // An integer parameter whose cell holds the text "30" still reads as 30, while a NULL becomes
    // a setting that is not a number.
    switch (cell->Of) {
    case StoredCell::Integer: return StoredSetting(static_cast<double>(cell->Whole));
    case StoredCell::Real: return StoredSetting(cell->Number);
    case StoredCell::Text: return fromText(*cell);
    default: {
        StoredSetting null;
        null.NotANumber = CellLiteral(*cell);
        return null;
    }
    }
}

std::string NumberText(double value)
{
    // A whole number in full, as it was stored (1000000000000000, not 1e+15).
    if (WholeNumber(value) && value < kBeyondWhole && value >= -kBeyondWhole)
        return std::to_string(static_cast<long long>(value));
    char buffer[32];
    // Fifteen digits hide the rounding of binary fractions: 0.1 + 0.2 prints as 0.3. The longest
    // result is well under 32 characters.
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return buffer;
}

std::string OutOfLimitMessage(const SettingLimit& limit, double value)
{
    // "a whole number" is added only when the value is not one: 2.5 gets it, while 0 below a
    // minimum of 1 is told just the range.
    return std::string(limit.Label) + " is " + NumberText(value) + ": it must be "
           + (WholeNumber(value) ? "" : "a whole number ") + "between " + std::to_string(limit.Min) + " and "
           + std::to_string(limit.Max) + ".";
}

std::string OutOfLimitMessage(const SettingLimit& limit, const StoredSetting& value)
{
    if (value.IsNumber())
        return OutOfLimitMessage(limit, value.Number);
    return std::string(limit.Label) + " is " + value.NotANumber + ": it must be a whole number between "
           + std::to_string(limit.Min) + " and " + std::to_string(limit.Max) + ".";
}

bool IsLinkingFunction(long code)
{
    for (const auto& l : kLinkingFunctions)
        if (l.Code == code)
            return true;
    return false;
}

std::string LinkingFunctionsText()
{
    std::string text;
    for (const auto& l : kLinkingFunctions)
        text += (text.empty() ? "" : ", ") + std::string(l.Name) + " (" + std::to_string(l.Code) + ")";
    return text;
}

std::string CheckSizedSettings(const RunSettings& s)
{
    for (const auto& [limit, value] : {std::pair{kGenesLimit, s.Genes}, std::pair{kHeadLimit, s.Head},
                                       std::pair{kPopulationLimit, s.Population}})
        if (!Within(limit, value))
            return OutOfLimitMessage(limit, value);
    // The number of constants matters only when the run uses constants; otherwise any value there
    // is accepted.
    if (s.WithConstants && !Within(kConstantsLimit, s.ConstantsPerGene))
        return OutOfLimitMessage(kConstantsLimit, s.ConstantsPerGene);
    return {};
}

std::string CheckRunSettings(const RunSettings& s)
{
    for (const auto& [limit, value] : {std::pair{kGenesLimit, s.Genes}, std::pair{kHeadLimit, s.Head},
                                       std::pair{kPopulationLimit, s.Population}})
        if (!Within(limit, value))
            return OutOfLimitMessage(limit, value);
    if (!WholeNumber(s.Category) || s.Category < kFirstCategory || s.Category > kLastCategory)
        return "The problem category " + NumberText(s.Category) + " is unknown: it must be between "
               + std::to_string(kFirstCategory) + " and " + std::to_string(kLastCategory) + ".";
    // A rate is a probability: NaN, an infinity or a negative rate would
    // make the operators' choices meaningless without a word.
    for (const auto& [name, rate] : s.Rates)
        if (!(rate >= 0 && rate <= 1))
            return "The rate of the operator " + name + " is " + NumberText(rate)
                   + ": a rate must be a number between 0 and 1.";
    if (s.WithConstants && !Within(kConstantsLimit, s.ConstantsPerGene))
        return OutOfLimitMessage(kConstantsLimit, s.ConstantsPerGene);
    if (s.Functions <= 0)
        return "The function set is empty: select at least one function that takes arguments.";
    // One gene is joined to nothing.
    if (s.Genes.Number > 1
        && !(WholeNumber(s.LinkingFunction) && IsLinkingFunction(static_cast<long>(s.LinkingFunction))))
        return "The linking function " + NumberText(s.LinkingFunction) + " is unknown: it must be one of "
               + LinkingFunctionsText() + ".";
    if (!(WholeNumber(s.Fitness) && fitness::IsKnown(static_cast<long>(s.Fitness))))
        return "The fitness function " + NumberText(s.Fitness)
               + " is unknown: choose one of the fitness functions the Settings panel lists for the problem.";
    // A classification run cuts its outputs at its own threshold where the
    // threshold type says so.
    const bool ownThreshold =
        s.ThresholdType == thresholdtype::kUserDefined || s.ThresholdType == thresholdtype::kActiveModel;
    // Other categories and threshold types skip this test, whatever Threshold holds. Both bounds
    // are allowed, and NaN fails the negated range as with the rates.
    if (s.Category == kClassification && ownThreshold
        && !(s.Threshold >= -kThresholdBound && s.Threshold <= kThresholdBound))
        return "The Rounding Threshold is " + NumberText(s.Threshold) + ": it must be a number between "
               + NumberText(-kThresholdBound) + " and " + NumberText(kThresholdBound) + ".";
    return {};
}

} // namespace runfile::limits
