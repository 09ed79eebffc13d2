/*
 * Numeric helpers in a few groups that share little beyond the error raising. The statistics
 * wrappers cut their input to the first n values and hand it to an IEngineStatistics; a failure
 * there becomes a fallback result, except in MinMax, which lets it through. The array scans walk
 * the values themselves, and the meaning of n differs between them, so check it per method.
 * Ceiling and Floor first ask whether the value prints as a whole number, and the bin count builds
 * on Ceiling.
 */
#include "MathHelper.h"

#include "FoundationLocale.h"
#include "interfaces/MrvnError.h"
#include "platform/automation/NumberText.h"
#include "platform/engine/EngineStatistics.h"

#include <QRandomGenerator>

#include <cmath>
#include <cstdio>
#include <limits>

namespace foundation {

namespace {

[[noreturn]] void Raise(long number, const char* routine, const char* description)
{
    throw MrvnError(number, std::string("MathHelper::") + routine, description);
}

[[noreturn]] void RaiseOverflow(const char* routine) { Raise(6, routine, "Overflow"); }
[[noreturn]] void RaiseSubscript(const char* routine) { Raise(9, routine, "Subscript out of range"); }

// The first n values as one block; the engine reads n values from element 0,
// so an n beyond the array is refused rather than read past its end.
std::span<const double> Block(std::span<const double> values, std::int32_t n)
{
    // An empty array is refused even for n = 0, while n = 0 on a filled array passes an empty
    // block on to the engine.
    if (n < 0 || static_cast<std::size_t>(n) > values.size() || values.empty())
        Raise(9, "Block", "Subscript out of range");
    return values.first(static_cast<std::size_t>(n));
}

// The uniform generator of the program: 0 <= r < 1 in single precision.
float NextUniform()
{
    float r = static_cast<float>(QRandomGenerator::global()->generateDouble());
    // Narrowing to float can round a double just below 1 up to 1.0f, for example 0.99999999; the
    // largest float below 1 then takes its place, so 1 stays excluded.
    return r < 1.0f ? r : std::nextafter(1.0f, 0.0f);
}

// Halves to even, as the whole-number conversions of the numeric helpers do.
double RoundHalfEven(double x) { return automation::NumberText::RoundHalfEven(x); }

// A float as its shortest text of at most 7 significant digits, the way the
// user would see a single-precision value.
QString SingleText(float x)
{
    char buffer[32];
    // Seven digits drop the noise of a float: 3.0000002 prints as "3". The point is then swapped
    // for the user's separator because IsInteger reads the text in that locale.
    std::snprintf(buffer, sizeof buffer, "%.7g", static_cast<double>(x));
    QString text = QString::fromLatin1(buffer);
    return text.replace(QLatin1Char('.'), detail::UserDecimalSeparator());
}

} // namespace

const IEngineStatistics& MathHelper::DefaultStatistics()
{
    // Built on first use and kept until the process ends, so the reference stays valid wherever it
    // serves as a default argument.
    static const engine::EngineStatistics statistics;
    return statistics;
}

void MathHelper::LinearRegression(std::int32_t n, std::span<const double> x, std::span<const double> y, double& slope,
                                  double& intercept, const IEngineStatistics& stats)
{
    try {
        // Both blocks are cut to the same n, so an array shorter than n on either side throws here
        // and ends as the flat line (0, 0), which also replaces anything the engine had already
        // written.
        stats.LinearRegression(Block(x, n), Block(y, n), slope, intercept);
    } catch (const std::exception&) {
        // A regression that cannot be computed is reported as a flat line.
        slope = 0.0;
        intercept = 0.0;
    }
}

double MathHelper::StdDev(std::int32_t n, std::span<const double> values, const IEngineStatistics& stats)
{
    try {
        return stats.StandardDeviation(Block(values, n));
    } catch (const std::exception&) {
        // The marker is an ordinary number, so the caller has to compare with StatisticFailed
        // before calculating with the result.
        return StatisticFailed;
    }
}

double MathHelper::Average(std::int32_t n, std::span<const double> values, const IEngineStatistics& stats)
{
    try {
        return stats.Average(Block(values, n));
    } catch (const std::exception&) {
        return StatisticFailed;
    }
}

double MathHelper::Median(std::int32_t n, std::span<const double> values, const IEngineStatistics& stats)
{
    try {
        return stats.Median(Block(values, n));
    } catch (const std::exception&) {
        return StatisticFailed;
    }
}

std::pair<double, double> MathHelper::MinMax(std::span<const double> values, std::int32_t n,
                                             const IEngineStatistics& stats)
{
    // The -1 must be resolved before Block, which refuses every negative n.
    if (n == -1)
        n = static_cast<std::int32_t>(values.size());
    double minimum = 0.0;
    double maximum = 0.0;
    // Nothing is caught here: an empty array or an n beyond its end reaches the caller as error 9.
    stats.CalculateMinMax(Block(values, n), minimum, maximum);
    return {minimum, maximum};
}

std::pair<double, double> MathHelper::MinMaxLong(std::span<const std::int32_t> values, std::int32_t n)
{
    // Signed on purpose: an empty array gives -1, and the loop does not run.
    const long upper = static_cast<long>(values.size()) - 1;
    // Unlike in Block, an n beyond the array is clamped. With 5 values, n = 9 walks indexes 0 to
    // 4, and n = 0 gives last = -1 and walks nothing.
    long last = n == -1 ? upper : static_cast<long>(n) - 1;
    if (last > upper)
        last = upper;
    std::int32_t largest = std::numeric_limits<std::int32_t>::min();
    std::int32_t smallest = std::numeric_limits<std::int32_t>::max();
    for (long i = 0; i <= last; ++i) {
        const std::int32_t v = values[static_cast<std::size_t>(i)];
        if (v > largest)
            largest = v;
        if (v < smallest)
            smallest = v;
    }
    return {static_cast<double>(smallest), static_cast<double>(largest)};
}

double MathHelper::MaxValue(std::span<const double> values, std::int32_t& n)
{
    const auto count = static_cast<std::int32_t>(values.size());
    // With 5 values, n = -1 or n = 9 becomes 5 and the caller sees the 5. An n of 0 is valid and
    // stays, so the start value below is returned.
    if (n < 0 || n > count)
        n = count;
    double result = -1.79769313486231E+308;
    for (std::int32_t i = 0; i < n; ++i) {
        if (values[static_cast<std::size_t>(i)] > result)
            result = values[static_cast<std::size_t>(i)];
    }
    return result;
}

double MathHelper::MinValue(std::span<const double> values, std::int32_t& n)
{
    const auto upper = static_cast<std::int32_t>(values.size()) - 1;
    // The limit is the last index: with 5 values, n = 4 walks all of them and n = 5 is set to 4.
    // For an empty array n becomes -1 and the start value below is returned.
    if (n < 0 || n > upper)
        n = upper;
    double result = 1.79769313486231E+308;
    for (std::int32_t i = 0; i <= n; ++i) {
        if (!(values[static_cast<std::size_t>(i)] >= result))
            result = values[static_cast<std::size_t>(i)];
    }
    return result;
}

namespace {

std::vector<double> ToDoubles(const QVariantList& values, const char* routine)
{
    std::vector<double> numbers;
    numbers.reserve(static_cast<std::size_t>(values.size()));
    for (const QVariant& v : values) {
        // One value that does not convert rejects the whole list with error 13, under the name of
        // the calling routine.
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (!ok)
            Raise(13, routine, "Type mismatch");
        numbers.push_back(d);
    }
    return numbers;
}

} // namespace

double MathHelper::MaxOfVariants(const QVariantList& values)
{
    const auto numbers = ToDoubles(values, "MaxOfVariants");
    // -1 is out of range for MaxValue, which replaces it with the full count; the local variable
    // takes the write-back.
    std::int32_t n = -1;
    return MaxValue(numbers, n);
}

double MathHelper::MinOfVariants(const QVariantList& values)
{
    const auto numbers = ToDoubles(values, "MinOfVariants");
    // Here MinValue turns -1 into the last index, so again the whole list is walked.
    std::int32_t n = -1;
    return MinValue(numbers, n);
}

std::int32_t MathHelper::CountEqual(std::span<const double> values, double value, std::int32_t& n)
{
    const long upper = static_cast<long>(values.size()) - 1;
    // n is a count, with -1 for all values. Although passed by reference it is left unchanged,
    // unlike in MaxValue and MinValue.
    long last = n == -1 ? upper : static_cast<long>(n) - 1;
    if (last > upper)
        last = upper;
    std::int32_t count = 0;
    for (long i = 0; i <= last; ++i) {
        if (values[static_cast<std::size_t>(i)] == value)
            ++count;
    }
    return count;
}

std::pair<double, double> MathHelper::GetClassValues(std::span<const double> values)
{
    if (values.empty())
        RaiseSubscript("GetClassValues");
    const double first = values[0];
    double upper = first;
    double lower = first;
    bool upperFound = false;
    bool lowerFound = false;
    // Takes the first value above and the first below values[0], not the extremes: 3, 3, 5, 1, 9
    // gives (1, 5). For a binary target such as 1, 0, 1 one side keeps the first value, giving (0,
    // 1); a constant array gives the same value twice.
    for (double v : values) {
        if (!upperFound && v > first) {
            upper = v;
            upperFound = true;
        }
        if (!lowerFound && v < first) {
            lower = v;
            lowerFound = true;
        }
    }
    return {lower, upper};
}

bool MathHelper::IsEven(std::int32_t v) { return v % 2 == 0; }

std::int16_t MathHelper::RandomInt(float low, float range)
{
    // The floor makes low the smallest result and leaves low + range out: low 1 and range 6 give 1
    // to 6, and a uniform value of 0.5 gives 4.
    const double value = std::floor(static_cast<double>(NextUniform()) * range + low);
    // Checked before the cast, because converting a double outside the 16-bit range is undefined
    // behaviour.
    if (value < std::numeric_limits<std::int16_t>::min() || value > std::numeric_limits<std::int16_t>::max())
        RaiseOverflow("RandomInt");
    return static_cast<std::int16_t>(value);
}

double MathHelper::RandomBetween(double low, double high)
{
    return low + (high - low) * static_cast<double>(NextUniform());
}

std::int32_t MathHelper::GetSturgesBinCount(std::int32_t n)
{
    if (n <= 0)
        Raise(5, "GetSturgesBinCount", "Invalid procedure call or argument");
    // log2(n) + 1, rounded up: n = 100 gives 7.64 and so 8 bins. For n = 8 the result is 4; should
    // the quotient of logarithms be off by a tiny amount, the narrowing to float and the text test
    // in Ceiling keep it from becoming 5.
    const auto x = static_cast<float>(std::log(static_cast<double>(n)) / std::log(2.0) + 1.0);
    return static_cast<std::int32_t>(RoundHalfEven(Ceiling(x)));
}

// A value that prints as a whole number counts as one, so float noise such as
// 3.0000002 does not push the result to the next integer.
float MathHelper::Ceiling(float x)
{
    if (IsInteger(SingleText(x)))
        return static_cast<float>(RoundHalfEven(x));
    // Negating twice turns floor into a ceiling: 2.3 becomes -floor(-2.3) = 3.
    return -std::floor(-x);
}

float MathHelper::Floor(float x)
{
    // Noise below a whole number is absorbed as well: 2.9999998 prints as "3" and gives 3, where a
    // plain floor would give 2.
    if (IsInteger(SingleText(x)))
        return static_cast<float>(RoundHalfEven(x));
    return std::floor(x);
}

bool MathHelper::IsInteger(const QString& text)
{
    double d = 0.0;
    if (!detail::ParseUserDouble(text, d))
        return false;
    const double k = RoundHalfEven(d);
    // Whole numbers outside the 32-bit range do not count as integers, so 3000000000 gives false.
    // The negated form also turns away a NaN, for which both comparisons are false.
    if (!(k >= std::numeric_limits<std::int32_t>::min() && k <= std::numeric_limits<std::int32_t>::max()))
        return false;
    return d - k == 0.0;
}

bool MathHelper::IsFiniteNumber(double x) { return std::isfinite(x); }

bool MathHelper::IsEqualTol(double a, double b, double tolerance) { return std::fabs(a - b) < tolerance; }

bool MathHelper::IsNotEqualTol(double a, double b, double tolerance) { return std::fabs(a - b) >= tolerance; }

bool MathHelper::IsLessTol(double a, double b, double tolerance) { return std::fabs(a - b) >= tolerance && a < b; }

bool MathHelper::IsGreaterOrEqualTol(double a, double b, double tolerance)
{
    return std::fabs(a - b) < tolerance || a > b;
}

} // namespace foundation
