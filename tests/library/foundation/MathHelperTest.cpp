/*
 * Checks the statistics wrappers, searches, rounding, tolerance comparisons, random ranges and the
 * empty-array test. Statistics calls accept an engine argument, which lets a mock stand in to
 * inspect the values passed on or to throw; without one the same calls compute real results. Many
 * searches take their count by reference and write the corrected value back, so the tests look at
 * that variable as well as at the result. Failures show up in different ways, as a failure value,
 * as zeros or as a raised error, and each group of tests fixes which one applies.
 */
#include "library/foundation/ArrayHelpers.h"
#include "support/ErrorNumber.h"
#include "library/foundation/MathHelper.h"
#include "interfaces/IEngineStatistics.h"
#include "interfaces/MrvnError.h"

#include "ScopedUserLocale.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using foundation::ArrayHelpers;
using foundation::MathHelper;
using testing::_;

namespace {

class MockEngineStatistics : public IEngineStatistics {
public:
    MOCK_METHOD(void, LinearRegression, (std::span<const double>, std::span<const double>, double&, double&),
                (const, override));
    MOCK_METHOD(double, StandardDeviation, (std::span<const double>), (const, override));
    MOCK_METHOD(double, Average, (std::span<const double>), (const, override));
    MOCK_METHOD(double, Median, (std::span<const double>), (const, override));
    MOCK_METHOD(void, CalculateMinMax, (std::span<const double>, double&, double&), (const, override));
};

} // namespace

TEST(MathHelperStatistics, WrappersPassTheFirstNValuesToTheEngine)
{
    MockEngineStatistics engine;
    const std::vector<double> values{1, 2, 3, 4, 5};
    // The checks sit inside the mock's action because that is where the passed span can be seen:
    // three values out of five, ending in 3.0.
    EXPECT_CALL(engine, Average(_)).WillOnce([](std::span<const double> v) {
        EXPECT_EQ(v.size(), 3u);
        EXPECT_EQ(v[2], 3.0);
        return 2.0;
    });
    EXPECT_EQ(MathHelper::Average(3, values, engine), 2.0);
}

TEST(MathHelperStatistics, FailuresBecomeTheFailureValueWithoutReachingTheCaller)
{
    MockEngineStatistics engine;
    // The engine's exception must be turned into the failure value and not reach the caller.
    EXPECT_CALL(engine, StandardDeviation(_)).WillOnce(testing::Throw(MrvnError(5, "engine", "failed")));
    const std::vector<double> values{1, 2};
    EXPECT_EQ(MathHelper::StdDev(2, values, engine), MathHelper::StatisticFailed);

    // An empty array or a count beyond it never reaches the engine.
    const std::vector<double> none;
    EXPECT_EQ(MathHelper::StdDev(0, none), -9999.0);
    EXPECT_EQ(MathHelper::Average(3, values), -9999.0);
    EXPECT_EQ(MathHelper::Median(-1, values), -9999.0);

    // Starting at 7 proves that the failed call writes both results. The count of 5 exceeds the
    // two values available.
    double slope = 7;
    double intercept = 7;
    MathHelper::LinearRegression(5, values, values, slope, intercept);
    EXPECT_EQ(slope, 0.0);
    EXPECT_EQ(intercept, 0.0);
}

// The engine has no line through a constant x: the wrapper reports the
// failure as a flat line through 0, never as the mean of y.
TEST(MathHelperStatistics, TheEnginesRegressionRefusesAConstantX)
{
    const std::vector<double> x{2, 2, 2, 2};
    const std::vector<double> y{3, 5, 7, 9};
    double slope = 7;
    double intercept = 7;
    MathHelper::LinearRegression(4, x, y, slope, intercept);
    EXPECT_EQ(slope, 0.0);
    EXPECT_EQ(intercept, 0.0);
    EXPECT_EQ(MathHelper::StdDev(4, x), 0.0);
    // A single value gives 0, not the failure value.
    EXPECT_EQ(MathHelper::StdDev(1, y), 0.0) << "one value has no spread";
}

TEST(MathHelperStatistics, EngineStatisticsOnKnownData)
{
    const std::vector<double> x{1, 2, 3, 4};
    const std::vector<double> y{3, 5, 7, 9};
    double slope = 0;
    double intercept = 0;
    // The points lie exactly on y = 2x + 1.
    MathHelper::LinearRegression(4, x, y, slope, intercept);
    EXPECT_DOUBLE_EQ(slope, 2.0);
    EXPECT_DOUBLE_EQ(intercept, 1.0);
    EXPECT_DOUBLE_EQ(MathHelper::Average(4, y), 6.0);
    // With an even count the median is the mean of the two middle values, (5 + 7) / 2 = 6. With
    // the first three values it is the middle one, 5.
    EXPECT_DOUBLE_EQ(MathHelper::Median(4, y), 6.0);
    EXPECT_DOUBLE_EQ(MathHelper::Median(3, y), 5.0);
    // The mean is 6, so the squared deviations are 9, 1, 1 and 9. Their sum of 20 is divided by n
    // - 1 = 3, which is the sample form.
    EXPECT_NEAR(MathHelper::StdDev(4, y), std::sqrt(20.0 / 3.0), 1e-12);
    const auto [lo, hi] = MathHelper::MinMax(y);
    EXPECT_EQ(lo, 3.0);
    EXPECT_EQ(hi, 9.0);
}

TEST(MathHelperStatistics, MinMaxRaisesItsFailure)
{
    // Unlike the averages and deviations above, MinMax reports an empty array or a count beyond it
    // by raising an error.
    const std::vector<double> none;
    EXPECT_THROW(MathHelper::MinMax(none), MrvnError);
    const std::vector<double> two{1, 2};
    EXPECT_THROW(MathHelper::MinMax(two, 3), MrvnError);
}

TEST(MathHelperSearches, MaxValueTakesACountAndMinValueTakesALastIndex)
{
    const std::vector<double> values{4, 9, -2, 7};
    // A count of 0 searches nothing, so the result is the very low value that the search starts
    // from.
    std::int32_t n = 0;
    EXPECT_EQ(MathHelper::MaxValue(values, n), -1.79769313486231E+308);
    EXPECT_EQ(n, 0);
    n = 2;
    EXPECT_EQ(MathHelper::MaxValue(values, n), 9.0);
    // A negative count asks for the whole array, and the variable then holds the real count, 4.
    n = -1;
    EXPECT_EQ(MathHelper::MaxValue(values, n), 9.0);
    EXPECT_EQ(n, 4);
    // A count beyond the array is cut down to 4 instead of raising an error.
    n = 99;
    MathHelper::MaxValue(values, n);
    EXPECT_EQ(n, 4);

    n = 1; // indices 0 and 1
    EXPECT_EQ(MathHelper::MinValue(values, n), 4.0);
    // For the minimum the variable is a last index, so the whole array of four values is written
    // back as 3, not 4.
    n = -1;
    EXPECT_EQ(MathHelper::MinValue(values, n), -2.0);
    EXPECT_EQ(n, 3);
    n = 4; // beyond the last index
    MathHelper::MinValue(values, n);
    EXPECT_EQ(n, 3);
}

TEST(MathHelperSearches, MinMaxLongAndCountEqual)
{
    const std::vector<std::int32_t> longs{3, -8, 12};
    EXPECT_EQ(MathHelper::MinMaxLong(longs), std::make_pair(-8.0, 12.0));
    EXPECT_EQ(MathHelper::MinMaxLong(longs, 1), std::make_pair(3.0, 3.0));
    // With a count of 0 both results stay at their starting limits, which leaves the minimum above
    // the maximum. A caller can recognise an empty search by that.
    EXPECT_EQ(MathHelper::MinMaxLong(longs, 0), std::make_pair(2147483647.0, -2147483648.0));

    const std::vector<double> values{1, 0, 1, 1};
    std::int32_t n = -1;
    EXPECT_EQ(MathHelper::CountEqual(values, 1.0, n), 3);
    n = 100;
    EXPECT_EQ(MathHelper::CountEqual(values, 1.0, n), 3);
    // The variable is a count here: the first two values, 1 and 0, hold one match. Read as a last
    // index it would take in a third value and give 2.
    n = 2;
    EXPECT_EQ(MathHelper::CountEqual(values, 1.0, n), 1);
}

TEST(MathHelperSearches, VariantsAreConvertedOrRefused)
{
    // Numeric text takes part in the comparison as a number, so "7.5" wins over 1.
    EXPECT_EQ(MathHelper::MaxOfVariants({1, QString("7.5"), -3}), 7.5);
    EXPECT_EQ(MathHelper::MinOfVariants({1, 2.5, -3}), -3.0);
    EXPECT_EQ(ErrorNumberOf([] { MathHelper::MaxOfVariants({1, QString("abc")}); }), 13);
}

TEST(MathHelperSearches, ClassValuesOfATarget)
{
    // In each case the pair is the smallest and the largest value, whatever their order or number.
    // An array with one distinct value gives that value twice.
    const struct {
        std::vector<double> values;
        double lower;
        double upper;
    } cases[] = {
        {{1, 1, 0}, 0, 1}, {{0, 0, 0, 1}, 0, 1}, {{5, 5}, 5, 5}, {{2, 3, 1}, 1, 3}, {{-1}, -1, -1},
    };
    for (const auto& c : cases) {
        const auto [lower, upper] = MathHelper::GetClassValues(c.values);
        EXPECT_EQ(lower, c.lower);
        EXPECT_EQ(upper, c.upper);
    }
    // There is no class value to return for an empty array, so error 9 is raised.
    EXPECT_EQ(ErrorNumberOf([] { MathHelper::GetClassValues({}); }), 9);
}

TEST(MathHelperNumbers, EvenSturgesCeilingFloor)
{
    EXPECT_TRUE(MathHelper::IsEven(-4));
    // In C++ -3 % 2 is -1, so a check for a remainder of 1 would wrongly call this number even.
    EXPECT_FALSE(MathHelper::IsEven(-3));
    EXPECT_TRUE(MathHelper::IsEven(0));

    // The expected counts equal the base-2 logarithm rounded up, plus 1. For 10 that is 3.32,
    // rounded up to 4, giving 5; for 1024 it is exactly 10, giving 11.
    const struct {
        int n;
        int bins;
    } sturges[] = {{1, 1}, {8, 4}, {10, 5}, {100, 8}, {1000, 11}, {1024, 11}};
    for (const auto& c : sturges)
        EXPECT_EQ(MathHelper::GetSturgesBinCount(c.n), c.bins) << c.n;
    EXPECT_EQ(ErrorNumberOf([] { MathHelper::GetSturgesBinCount(0); }), 5);

    // A value a hair above 3 still has the ceiling 3, so float noise does not add a whole step.
    // Negative values round by direction, not by size: -2.5 goes up to -2 and down to -3. The
    // large values check that results are not limited to 16 bits.
    const struct {
        float x;
        float ceiling;
        float floor;
    } rounding[] = {
        {2.5f, 3, 2},
        {3.0f, 3, 3},
        {3.0000002f, 3, 3},
        {-2.5f, -2, -3},
        {0.1f, 1, 0},
        {40000.0f, 40000, 40000},
        {-70000.5f, -70000, -70001},
    };
    for (const auto& c : rounding) {
        EXPECT_EQ(MathHelper::Ceiling(c.x), c.ceiling) << c.x;
        EXPECT_EQ(MathHelper::Floor(c.x), c.floor) << c.x;
    }
}

TEST(MathHelperNumbers, IntegerAndFiniteTests)
{
    ScopedUserLocale locale(ScopedUserLocale::PointDecimal());
    // A whole number also has to fit a 32-bit integer, which is why 3000000000 is refused. Text
    // that is empty or no number gives false and raises nothing.
    const struct {
        const char* text;
        bool integer;
    } cases[] = {
        {"4.0", true}, {"4", true}, {"-12", true}, {"4.5", false}, {"3000000000", false}, {"abc", false}, {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MathHelper::IsInteger(QString::fromLatin1(c.text)), c.integer) << c.text;

    EXPECT_FALSE(MathHelper::IsFiniteNumber(std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(MathHelper::IsFiniteNumber(-std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(MathHelper::IsFiniteNumber(std::nan("")));
    EXPECT_TRUE(MathHelper::IsFiniteNumber(1E+300));
}

TEST(MathHelperNumbers, IntegerTestReadsTheUsersDecimalComma)
{
    ScopedUserLocale locale(ScopedUserLocale::CommaDecimal());
    EXPECT_TRUE(MathHelper::IsInteger("4,0"));
    EXPECT_FALSE(MathHelper::IsInteger("4,5"));
    // The result must not change with the decimal comma in force.
    EXPECT_EQ(MathHelper::Ceiling(2.5f), 3.0f);
}

TEST(MathHelperNumbers, ToleranceComparisons)
{
    const double a = 1.0;
    // The gap is far below the tolerance, so the two count as equal: not less, and therefore
    // greater or equal.
    const double b = 1.0 + 1E-15;
    const double t = MathHelper::DisplayTolerance;
    EXPECT_TRUE(MathHelper::IsEqualTol(a, b, t));
    EXPECT_FALSE(MathHelper::IsNotEqualTol(a, b, t));
    EXPECT_FALSE(MathHelper::IsLessTol(a, b, t));
    EXPECT_TRUE(MathHelper::IsGreaterOrEqualTol(a, b, t));

    EXPECT_TRUE(MathHelper::IsLessTol(1.0, 2.0, t));
    EXPECT_FALSE(MathHelper::IsGreaterOrEqualTol(1.0, 2.0, t));
    EXPECT_FALSE(MathHelper::IsEqualTol(1.0, 1.0, 0.0)); // d < 0 never holds
}

TEST(MathHelperNumbers, RandomNumbersStayInTheirRange)
{
    for (int i = 0; i < 1000; ++i) {
        // The second argument is the number of possible values, not the upper bound: five values
        // from -3 end at -3 + 5 - 1 = 1.
        const auto r = MathHelper::RandomInt(-3.0f, 5.0f);
        EXPECT_GE(r, -3);
        EXPECT_LE(r, 1);
        // The lower bound can occur, the upper one cannot.
        const double d = MathHelper::RandomBetween(2.0, 2.5);
        EXPECT_GE(d, 2.0);
        EXPECT_LT(d, 2.5);
    }
    EXPECT_EQ(ErrorNumberOf([] { MathHelper::RandomInt(40000.0f, 0.5f); }), 6);
}

TEST(ArrayHelpers, EmptyArrays)
{
    EXPECT_TRUE(ArrayHelpers::IsArrayEmpty(QVariant()));
    EXPECT_TRUE(ArrayHelpers::IsArrayEmpty(QVariantList()));
    // Whatever is not a list counts as an empty array, even a text with characters in it or a
    // plain number.
    EXPECT_TRUE(ArrayHelpers::IsArrayEmpty(QString("abc")));
    EXPECT_TRUE(ArrayHelpers::IsArrayEmpty(5));
    EXPECT_FALSE(ArrayHelpers::IsArrayEmpty(QVariantList{1}));
}
