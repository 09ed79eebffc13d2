#pragma once
#include <QString>
#include <QVariantList>

#include <cstdint>
#include <span>
#include <utility>

class IEngineStatistics;

namespace foundation {

// Small numeric routines shared by the data sets, charts and panels. Arrays
// are zero-based; errors are MrvnError with the numbers the callers expect
// (6 overflow, 9 subscript out of range, 13 type mismatch, 5 invalid argument).
class MathHelper final {
public:
    MathHelper() = delete;

    // Value the statistics wrappers return when the engine cannot answer.
    static constexpr double StatisticFailed = -9999.0;
    // The two tolerances the callers compare with.
    static constexpr double MachineTolerance = 2.22044604925031E-16;
    static constexpr double DisplayTolerance = 1E-14;

    // The statistics used when the caller names none: the evolution
    // engine's own (engine::EngineStatistics).
    static const IEngineStatistics& DefaultStatistics();

    // Engine statistics over the first n values. A failure gives (0, 0) for
    // the regression and StatisticFailed for the others; MinMax raises it.
    static void LinearRegression(std::int32_t n, std::span<const double> x, std::span<const double> y, double& slope,
                                 double& intercept, const IEngineStatistics& stats = DefaultStatistics());
    static double StdDev(std::int32_t n, std::span<const double> values,
                         const IEngineStatistics& stats = DefaultStatistics());
    static double Average(std::int32_t n, std::span<const double> values,
                          const IEngineStatistics& stats = DefaultStatistics());
    static double Median(std::int32_t n, std::span<const double> values,
                         const IEngineStatistics& stats = DefaultStatistics());
    // n = -1 means every element.
    static std::pair<double, double> MinMax(std::span<const double> values, std::int32_t n = -1,
                                            const IEngineStatistics& stats = DefaultStatistics());

    // n = -1 means every element; an empty walk gives (2147483647, -2147483648).
    static std::pair<double, double> MinMaxLong(std::span<const std::int32_t> values, std::int32_t n = -1);
    // n is a count here; out-of-range counts are corrected and written back.
    static double MaxValue(std::span<const double> values, std::int32_t& n);
    // n is the last index here (not a count); corrected and written back.
    static double MinValue(std::span<const double> values, std::int32_t& n);
    static double MaxOfVariants(const QVariantList& values);
    static double MinOfVariants(const QVariantList& values);
    static std::int32_t CountEqual(std::span<const double> values, double value, std::int32_t& n);
    // The two class values of a binary target, lower first.
    static std::pair<double, double> GetClassValues(std::span<const double> values);
    static bool IsEven(std::int32_t v);

    static std::int16_t RandomInt(float low, float range);
    static double RandomBetween(double low, double high);
    static std::int32_t GetSturgesBinCount(std::int32_t n);
    static float Ceiling(float x);
    static float Floor(float x);
    // The text is read in the user's locale.
    static bool IsInteger(const QString& text);
    static bool IsFiniteNumber(double x);

    static bool IsEqualTol(double a, double b, double tolerance);
    static bool IsNotEqualTol(double a, double b, double tolerance);
    static bool IsLessTol(double a, double b, double tolerance);
    static bool IsGreaterOrEqualTol(double a, double b, double tolerance);
};

} // namespace foundation
