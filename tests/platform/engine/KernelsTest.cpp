#include "platform/engine/Kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "CatalogueCases.h"
#include "platform/engine/FunctionCatalogue.h"
#include "platform/engine/Rng.h"

namespace {

// Every catalogue case through the block kernels, at every position of
// blocks of several lengths so that both the vector body and the scalar
// remainder are exercised, with the output written over the first argument
// as the evaluator does.
void CheckAllCases();

TEST(Kernels, FollowTheCatalogueDefinitionsIncludingUndefinedPoints)
{
    engine::UseVectorisedKernels(true);
    CheckAllCases();
}

TEST(Kernels, ThePortableKernelsFollowThemToo)
{
    engine::UseVectorisedKernels(false);
    EXPECT_FALSE(engine::KernelsVectorised());
    CheckAllCases();
    engine::UseVectorisedKernels(true);
}

void CheckAllCases()
{
    for (const std::size_t n : {1u, 3u, 4u, 7u, 9u, 16u}) {
        for (const auto& c : enginetest::CatalogueCases()) {
            const auto* f = engine::FindCatalogueFunction(c.Index);
            ASSERT_NE(f, nullptr);
            std::vector<std::vector<double>> args(4, std::vector<double>(n));
            for (int k = 0; k < 4; ++k)
                for (std::size_t i = 0; i < n; ++i)
                    args[k][i] = c.Args[k];
            // Neighbouring elements hold other values so a lane mix-up shows.
            if (n > 1)
                for (int k = 0; k < f->Arity; ++k)
                    args[k][0] = 0.25 + k;
            const double* ptrs[4] = {args[0].data(), args[1].data(), args[2].data(), args[3].data()};
            std::vector<double> firstArg = args[0];
            engine::ApplyFunction(c.Index, args[0].data(), ptrs, n);
            for (std::size_t i = (n > 1 ? 1 : 0); i < n; ++i) {
                const double got = args[0][i];
                if (std::isnan(c.Expected))
                    EXPECT_TRUE(std::isnan(got)) << f->Name << " n=" << n << " i=" << i << " gave " << got;
                else
                    EXPECT_NEAR(got, c.Expected, 4e-15 * std::max(1.0, std::fabs(c.Expected)))
                        << f->Name << " n=" << n << " i=" << i;
            }
            if (n > 1) {
                double a[4] = {0.25, 1.25, 2.25, 3.25};
                for (int k = f->Arity; k < 4; ++k)
                    a[k] = c.Args[k];
                const double expected = f->Reference(a);
                if (std::isnan(expected))
                    EXPECT_TRUE(std::isnan(args[0][0])) << f->Name;
                else
                    EXPECT_NEAR(args[0][0], expected, 4e-15 * std::max(1.0, std::fabs(expected))) << f->Name;
            }
        }
    }
}

TEST(Kernels, UnknownFunctionsGiveUndefinedValues)
{
    std::vector<double> x(5, 1.0), out(5, 0.0);
    const double* args[1] = {x.data()};
    engine::ApplyFunction(999, out.data(), args, out.size());
    for (double v : out)
        EXPECT_TRUE(std::isnan(v));
}

TEST(Kernels, ShiftedSumsAreExactAndTheSameOnEveryPath)
{
    // Lengths around the eight lanes, and data far from zero beside its
    // spread, where a plain sum of squares loses its digits.
    for (const std::size_t n : {0u, 1u, 7u, 8u, 9u, 17u, 1000u, 1003u}) {
        std::vector<double> x(n), w(n);
        for (std::size_t i = 0; i < n; ++i) {
            x[i] = 1e8 + 0.001 * static_cast<double>((i * 7919) % 101);
            w[i] = std::sin(static_cast<double>(i));
        }
        const double shift = n ? x[0] : 0.0;
        long double d = 0, dd = 0, dw = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const long double v = static_cast<long double>(x[i]) - shift;
            d += v;
            dd += v * v;
            dw += v * w[i];
        }
        engine::UseVectorisedKernels(true);
        const engine::ShiftedSums fast = engine::SumShifted(x.data(), w.data(), n, shift);
        engine::UseVectorisedKernels(false);
        const engine::ShiftedSums portable = engine::SumShifted(x.data(), w.data(), n, shift);
        engine::UseVectorisedKernels(true);
        EXPECT_EQ(fast.D, portable.D) << n;
        EXPECT_EQ(fast.DD, portable.DD) << n;
        EXPECT_EQ(fast.DW, portable.DW) << n;
        EXPECT_NEAR(fast.D, static_cast<double>(d), 1e-12 * (1 + std::fabs(static_cast<double>(d)))) << n;
        EXPECT_NEAR(fast.DD, static_cast<double>(dd), 1e-12 * (1 + static_cast<double>(dd))) << n;
        EXPECT_NEAR(fast.DW, static_cast<double>(dw), 1e-12 * (1 + std::fabs(static_cast<double>(dw)))) << n;
    }
}

TEST(Kernels, SineAndCosineAreAccurateOverTheirRange)
{
    // Random arguments over several magnitudes, points next to multiples of
    // pi/2 (where argument reduction matters most), huge arguments,
    // infinities and NaN, through the vector and the portable kernels.
    engine::Rng rng(17);
    std::vector<double> x;
    for (const double scale : {1e-300, 1e-8, 1.0, 10.0, 1e3, 1e6 - 1, 1e9})
        for (int i = 0; i < 400; ++i)
            x.push_back(rng.Uniform(-scale, scale));
    for (int k = -2000; k <= 2000; k += 7)
        for (const double d : {-1e-12, 0.0, 1e-12})
            x.push_back(k * 1.5707963267948966 + d);
    const double inf = std::numeric_limits<double>::infinity();
    for (const double v : {0.0, -0.0, 1048576.0, -1048577.0, inf, -inf, std::numeric_limits<double>::quiet_NaN()})
        x.push_back(v);
    x.push_back(1.0); // a remainder after the last full vector
    for (const bool vectorised : {true, false}) {
        engine::UseVectorisedKernels(vectorised);
        for (const int index : {10, 11}) {
            std::vector<double> out(x.size());
            const double* args[1] = {x.data()};
            engine::ApplyFunction(index, out.data(), args, x.size());
            double worst = 0;
            for (std::size_t i = 0; i < x.size(); ++i) {
                const double expected = index == 10 ? std::sin(x[i]) : std::cos(x[i]);
                if (!std::isfinite(expected)) {
                    EXPECT_TRUE(std::isnan(out[i])) << x[i];
                    continue;
                }
                worst = std::max(worst, std::fabs(out[i] - expected));
            }
            EXPECT_LT(worst, 1e-15) << (index == 10 ? "sin" : "cos") << (vectorised ? "" : " (portable)");
        }
    }
    engine::UseVectorisedKernels(true);
}

// Distance from `got` to `expected` in units in the last place of `expected`
// (the gap to the next double away from zero); NaN and a zero of the wrong
// sign count as far off.
double UlpError(double got, double expected)
{
    constexpr double kFarOff = 1e300;
    if (got == expected)
        return std::signbit(got) == std::signbit(expected) ? 0.0 : kFarOff;
    if (std::isnan(got))
        return kFarOff;
    const double a = std::fabs(expected);
    return std::fabs(got - expected) / (std::nextafter(a, std::numeric_limits<double>::infinity()) - a);
}

// The doubles next to the multiples of pi/2 up to `limit` in magnitude, a few
// on each side: there sine or cosine is tiny and its argument reduction must
// carry pi to well beyond double precision. Long double products are close
// enough to find them.
std::vector<double> NextToMultiplesOfHalfPi(double limit)
{
    constexpr long double kHalfPi = 1.570796326794896619231321691639751442L;
    constexpr int kSide = 3;
    std::vector<double> x;
    const long last = static_cast<long>(limit / 1.5707963267948966);
    for (long m = -last; m <= last; ++m) {
        double v = static_cast<double>(m * kHalfPi);
        for (int k = 0; k < kSide; ++k)
            v = std::nextafter(v, -limit);
        for (int k = 0; k <= 2 * kSide; ++k, v = std::nextafter(v, limit))
            if (std::fabs(v) <= limit)
                x.push_back(v);
    }
    // The double nearest to a multiple of pi/2 in that range (29 pi/2, off
    // by 2^-60.5) and its doublings.
    for (double v = 0x1.6c6cbc45dc8dep+5; v <= limit; v *= 2) {
        x.push_back(v);
        x.push_back(-v);
    }
    return x;
}

TEST(Kernels, SineCosineAndExponentialStayWithinAFewUlpOfTheCLibrary)
{
    // Worst error in ulp of the C library's result, over random arguments in
    // each band (spread evenly over the exponents) and at the hard points,
    // through the vector and the portable kernels. Sine and cosine also take
    // each argument's negative.
    constexpr double kMaxUlp = 4.0;
    constexpr int kPerBand = 20000;
    constexpr double kTrigLimit = 65536.0;
    const double tiny = std::numeric_limits<double>::denorm_min();
    const std::vector<double> trigHard = NextToMultiplesOfHalfPi(kTrigLimit);
    const std::vector<std::pair<double, double>> trigBands = {
        {tiny, 1e-300}, {1e-300, 1e-20}, {1e-20, 1e-8}, {1e-8, 1e-3}, {1e-3, 0.5}, {0.5, 1.0},       {1.0, 2.0},
        {2.0, 4.0},     {4.0, 8.0},      {8.0, 100.0},  {100.0, 1e3}, {1e3, 1e4},  {1e4, kTrigLimit}};
    const std::vector<double> trigEdges = {0.0, -0.0, tiny, -tiny, 1e-300, kTrigLimit, -kTrigLimit};
    // Subnormal results at the low end, the largest ones at the top.
    const std::vector<std::pair<double, double>> expBands = {
        {-745.0, -708.4}, {-708.4, -100.0}, {-100.0, -1.0}, {-1.0, -1e-3},  {-1e-3, -1e-300}, {1e-300, 1e-3},
        {1e-3, 0.35},     {0.35, 1.0},      {1.0, 100.0},   {100.0, 700.0}, {700.0, 709.78}};
    // Zeros, the ends of the range, where the results turn subnormal, and the
    // points where the reduction moves to the next power of two.
    const double ln2 = std::log(2.0), lowestNormal = std::log(std::numeric_limits<double>::min());
    const std::vector<double> expHard = {0.0,    -0.0,  1e-300,    -1e-300,    -745.0,    -744.4, lowestNormal,
                                         709.78, 709.7, 0.5 * ln2, -0.5 * ln2, 1.5 * ln2, 700.0,  -700.0};
    const struct {
        int Index;
        double (*Expected)(double);
        bool Symmetric;
        std::vector<std::pair<double, double>> Bands;
        std::vector<double> Hard;
    } cases[] = {
        {10, [](double v) { return std::sin(v); }, true, trigBands, trigHard},
        {11, [](double v) { return std::cos(v); }, true, trigBands, trigHard},
        {5, [](double v) { return std::exp(v); }, false, expBands, expHard},
    };
    engine::Rng rng(29);
    for (const auto& c : cases) {
        std::vector<double> x = c.Hard;
        if (c.Symmetric)
            x.insert(x.end(), trigEdges.begin(), trigEdges.end());
        for (const auto& [lo, hi] : c.Bands)
            for (int i = 0; i < kPerBand; ++i) {
                const double sign = lo < 0 ? -1.0 : 1.0;
                const double v = sign * std::exp(rng.Uniform(std::log(std::fabs(lo)), std::log(std::fabs(hi))));
                x.push_back(v);
                if (c.Symmetric)
                    x.push_back(-v);
            }
        const auto* f = engine::FindCatalogueFunction(c.Index);
        ASSERT_NE(f, nullptr);
        for (const bool vectorised : {true, false}) {
            engine::UseVectorisedKernels(vectorised);
            std::vector<double> out(x.size());
            const double* args[1] = {x.data()};
            engine::ApplyFunction(c.Index, out.data(), args, x.size());
            double worst = 0;
            std::size_t worstAt = 0;
            for (std::size_t i = 0; i < x.size(); ++i) {
                const double error = UlpError(out[i], c.Expected(x[i]));
                if (error > worst) {
                    worst = error;
                    worstAt = i;
                }
            }
            EXPECT_LE(worst, kMaxUlp) << f->Name << (vectorised ? "" : " (portable)") << " of " << std::hexfloat
                                      << x[worstAt] << " gave " << out[worstAt] << " for " << c.Expected(x[worstAt]);
        }
    }
    engine::UseVectorisedKernels(true);
}

TEST(Kernels, VectorsMixingOrdinaryAndExtremeArgumentsKeepEveryLaneRight)
{
    // Evolved programs feed the exponentials and logarithms arguments their
    // vector forms cannot take (overflow, underflow, NaN, non-positive or
    // subnormal numbers, huge angles). One such lane in a vector must not
    // change its neighbours, and must get the catalogue's value itself, on
    // every lane position, also where the result overwrites the argument.
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    const double extremes[] = {nan,  inf,  -inf,  800.0, -800.0, 709.5,  -720.0, 1e-310, 0.0,
                               -0.0, -1.0, 1e300, 1e6,   -3e7,   1e-320, 1e30,   -1e30,  701.0};
    const double ordinary[] = {0.5, -1.25, 3.0, 0.001, 12.0, -40.0, 2.5, 100.0};
    for (const bool vectorised : {true, false}) {
        engine::UseVectorisedKernels(vectorised);
        for (const int index : {5, 6, 10, 11, 14, 15, 39, 40}) {
            const auto* f = engine::FindCatalogueFunction(index);
            ASSERT_NE(f, nullptr);
            for (const double extreme : extremes)
                for (std::size_t lane = 0; lane < 9; ++lane) {
                    // 19 values: two full eight-lane vectors and a remainder.
                    std::vector<double> x(19);
                    for (std::size_t i = 0; i < x.size(); ++i)
                        x[i] = ordinary[i % 8];
                    x[lane] = extreme;
                    x[lane + 8] = extreme;
                    for (const bool inPlace : {false, true}) {
                        std::vector<double> arg = x, separate(x.size());
                        double* out = inPlace ? arg.data() : separate.data();
                        const double* args[1] = {arg.data()};
                        engine::ApplyFunction(index, out, args, x.size());
                        for (std::size_t i = 0; i < x.size(); ++i) {
                            double a[4] = {x[i]};
                            const double expected = f->Reference(a);
                            if (std::isnan(expected))
                                EXPECT_TRUE(std::isnan(out[i])) << f->Name << " of " << x[i] << " gave " << out[i];
                            else
                                EXPECT_NEAR(out[i], expected, 4e-15 * std::max(1.0, std::fabs(expected)))
                                    << f->Name << " of " << x[i] << " at " << i << (inPlace ? " in place" : "")
                                    << (vectorised ? "" : " (portable)");
                        }
                    }
                }
        }
    }
    engine::UseVectorisedKernels(true);
}

TEST(Kernels, UndefinedValuesAreCountedAtEveryPosition)
{
    // NaN of either sign among numbers, infinities and zeros (which are not
    // undefined), at positions in the vector body and in the remainder.
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const struct {
        std::size_t Length;
        std::vector<std::size_t> Nans;
    } cases[] = {
        {0, {}}, {1, {0}}, {3, {}}, {8, {7}}, {9, {8}}, {17, {0, 3, 8, 15, 16}}, {1024, {5, 511, 1000, 1023}},
    };
    for (const bool vectorised : {true, false}) {
        engine::UseVectorisedKernels(vectorised);
        for (const auto& c : cases) {
            std::vector<double> x(c.Length);
            for (std::size_t i = 0; i < x.size(); ++i)
                x[i] = i % 3 == 0 ? inf : (i % 3 == 1 ? -0.0 : static_cast<double>(i));
            for (std::size_t k = 0; k < c.Nans.size(); ++k)
                x[c.Nans[k]] = k % 2 ? -nan : nan;
            EXPECT_EQ(engine::CountUndefined(x.data(), x.size()), c.Nans.size())
                << c.Length << (vectorised ? "" : " (portable)");
        }
    }
    engine::UseVectorisedKernels(true);
}

} // namespace
