/*
 * Holds two constant tables of functions, one over real numbers and one over truth values, and
 * offers them as whole spans or by lookup on an index. Each entry pairs descriptive strings and an
 * argument count with a captureless lambda that reads its arguments from an array of doubles. NaN
 * stands for an undefined result: the math entries turn domain errors and overflow into it through
 * a few small helpers, while the logic entries reduce arguments to true or false and give back 1
 * or 0. The helpers and tables are private to this unit, and nothing here changes after
 * initialisation, so callers share the same entries.
 */
#include "platform/engine/FunctionCatalogue.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace engine {
namespace {

// The one marker for "undefined". NaN compares unequal even to itself, so a result must be tested
// with std::isnan; a comparison with kNaN using == is false for every value.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Results that are not finite are undefined.
double Def(double v) { return std::isfinite(v) ? v : kNaN; }

// Looks for NaN only; infinities pass as ordinary values here, unlike in Def, which rejects them
// too. An n of 0 gives false.
bool AnyNaN(const double* a, int n)
{
    for (int i = 0; i < n; ++i)
        if (std::isnan(a[i]))
            return true;
    return false;
}

// Comparisons and branches do not carry NaN by themselves; an undefined
// argument must still make the result undefined.
template <int N>
double Guard(const double* a, double v)
{
    // v is already worked out when the arguments are checked, which costs nothing because callers
    // pass only comparisons and selections. N has to equal the entry's argument count: a smaller
    // one would let an undefined argument slip through, a larger one would read past the
    // arguments. All N are checked, so a conditional is undefined even when only the branch not
    // taken is: x = -1, y = 5, z = NaN in "if x < 0 then y else z" gives NaN, not 5.
    return AnyNaN(a, N) ? kNaN : v;
}

// Running minimum over n arguments, with n at least 1 because a[0] is read unconditionally. Serves
// the two, three and four argument entries alike.
double Min(const double* a, int n)
{
    double m = a[0];
    // A comparison with NaN is false, so a NaN after the first element is simply skipped: 3, NaN,
    // 1 leaves m at 1.
    for (int i = 1; i < n; ++i)
        m = a[i] < m ? a[i] : m;
    // Needed because the loop can lose a NaN; for 3, NaN, 1 this turns the 1 into NaN.
    return AnyNaN(a, n) ? kNaN : m;
}

// Mirror image of Min, with the same need for n of at least 1 and the same separate NaN check at
// the end.
double Max(const double* a, int n)
{
    // Starting from the first argument rather than from 0 keeps all-negative input right: -5, -2
    // gives -2, where a start at 0 would give 0.
    double m = a[0];
    for (int i = 1; i < n; ++i)
        m = a[i] > m ? a[i] : m;
    return AnyNaN(a, n) ? kNaN : m;
}

// Truth is "not zero", so 1, 0.5 and -3 all count as true and -0.0 as false. NaN != 0.0 holds, so
// NaN counts as true as well.
bool B(double v) { return v != 0.0; }
// Back from truth value to number, always exactly 1.0 or 0.0, so that comparison and logic entries
// can return a double like the rest.
double F(bool b) { return b ? 1.0 : 0.0; }

using A = const double*;

// The first number is the lookup index, not the position: indices jump from 44 to 50 and from 67
// to 92, so 50 sits at position 45. The argument count must cover the highest a[] its lambda
// reads. Entries without Def either cannot overflow on finite input or settle by themselves:
// Logistic at x = -1000 divides 1 by infinity and gives 0. Fifth Root takes the root of |x| and
// copies the sign back, because std::pow of a negative base with exponent 0.2 is NaN: -32 goes
// through 32 and 2 to -2.
const CatalogueFunction kMath[] = {
    {0, "Addition", "Arithmetic", "+", 2, "x + y", [](A a) { return Def(a[0] + a[1]); }},
    {1, "Subtraction", "Arithmetic", "-", 2, "x - y", [](A a) { return Def(a[0] - a[1]); }},
    {2, "Multiplication", "Arithmetic", "*", 2, "x * y", [](A a) { return Def(a[0] * a[1]); }},
    {3, "Division", "Arithmetic", "/", 2, "x / y; undefined where y = 0",
     [](A a) { return a[1] == 0.0 ? kNaN : Def(a[0] / a[1]); }},
    {4, "Square Root", "Powers and roots", "Sqrt", 1, "square root of x; undefined where x < 0",
     [](A a) { return a[0] < 0.0 ? kNaN : std::sqrt(a[0]); }},
    {5, "Exponential", "Exponentials and logarithms", "Exp", 1,
     "e^x; undefined where the result overflows (x > 709.78)", [](A a) { return Def(std::exp(a[0])); }},
    {6, "Natural Logarithm", "Exponentials and logarithms", "Ln", 1, "ln(x); undefined where x <= 0",
     [](A a) { return a[0] <= 0.0 ? kNaN : Def(std::log(a[0])); }},
    {7, "x to the power of 2", "Powers and roots", "X2", 1, "x^2", [](A a) { return Def(a[0] * a[0]); }},
    {8, "x to the power of 3", "Powers and roots", "X3", 1, "x^3", [](A a) { return Def(a[0] * a[0] * a[0]); }},
    {9, "Cube Root", "Powers and roots", "3Rt", 1, "real cube root of x (negative for x < 0)",
     [](A a) { return std::cbrt(a[0]); }},
    {10, "Sine", "Trigonometric", "Sin", 1, "sin(x), x in radians", [](A a) { return Def(std::sin(a[0])); }},
    {11, "Cosine", "Trigonometric", "Cos", 1, "cos(x), x in radians", [](A a) { return Def(std::cos(a[0])); }},
    {12, "Arctangent", "Trigonometric", "Atan", 1, "arctan(x) in radians, in (-pi/2, pi/2)",
     [](A a) { return std::atan(a[0]); }},
    {13, "Power", "Powers and roots", "Pow", 2,
     "x^y; undefined where x < 0 and y is not a whole number, where x = 0 and y < 0, and where the result overflows",
     [](A a) { return Def(std::pow(a[0], a[1])); }},
    {14, "10 to the power of x", "Exponentials and logarithms", "Pow10", 1,
     "10^x; undefined where the result overflows", [](A a) { return Def(std::pow(10.0, a[0])); }},
    {15, "Logarithm of base 10", "Exponentials and logarithms", "Log", 1, "log10(x); undefined where x <= 0",
     [](A a) { return a[0] <= 0.0 ? kNaN : Def(std::log10(a[0])); }},
    {16, "Inverse", "Arithmetic", "Inv", 1, "1 / x; undefined where x = 0",
     [](A a) { return a[0] == 0.0 ? kNaN : Def(1.0 / a[0]); }},
    {17, "Negation", "Arithmetic", "Neg", 1, "-x", [](A a) { return -a[0]; }},
    {18, "Absolute Value", "Arithmetic", "Abs", 1, "|x|", [](A a) { return std::fabs(a[0]); }},
    {19, "Floor", "Rounding", "Floor", 1, "the largest whole number not above x", [](A a) { return std::floor(a[0]); }},
    {20, "Ceiling", "Rounding", "Ceil", 1, "the smallest whole number not below x",
     [](A a) { return std::ceil(a[0]); }},
    {21, "Round", "Rounding", "Round", 1,
     "the nearest whole number to x, halves away from zero (2.5 gives 3, -2.5 gives -3)",
     [](A a) { return std::round(a[0]); }},
    {22, "Sign", "Rounding", "Sign", 1, "-1 where x < 0, 0 where x = 0, 1 where x > 0",
     [](A a) { return Guard<1>(a, a[0] > 0.0 ? 1.0 : (a[0] < 0.0 ? -1.0 : 0.0)); }},
    {23, "Tangent", "Trigonometric", "Tan", 1, "tan(x), x in radians", [](A a) { return Def(std::tan(a[0])); }},
    {24, "Arcsine", "Trigonometric", "Asin", 1, "arcsin(x) in radians; undefined where |x| > 1",
     [](A a) { return std::fabs(a[0]) > 1.0 ? kNaN : std::asin(a[0]); }},
    {25, "Arccosine", "Trigonometric", "Acos", 1, "arccos(x) in radians; undefined where |x| > 1",
     [](A a) { return std::fabs(a[0]) > 1.0 ? kNaN : std::acos(a[0]); }},
    {26, "Hyperbolic Sine", "Hyperbolic", "Sinh", 1, "sinh(x); undefined where the result overflows",
     [](A a) { return Def(std::sinh(a[0])); }},
    {27, "Hyperbolic Cosine", "Hyperbolic", "Cosh", 1, "cosh(x); undefined where the result overflows",
     [](A a) { return Def(std::cosh(a[0])); }},
    {28, "Hyperbolic Tangent", "Hyperbolic", "Tanh", 1, "tanh(x)", [](A a) { return std::tanh(a[0]); }},
    {29, "Hyperbolic Arcsine", "Hyperbolic", "Asinh", 1, "asinh(x)", [](A a) { return Def(std::asinh(a[0])); }},
    {30, "Hyperbolic Arccosine", "Hyperbolic", "Acosh", 1, "acosh(x); undefined where x < 1",
     [](A a) { return a[0] < 1.0 ? kNaN : Def(std::acosh(a[0])); }},
    {31, "Hyperbolic Arctangent", "Hyperbolic", "Atanh", 1, "atanh(x); undefined where |x| >= 1",
     [](A a) { return std::fabs(a[0]) >= 1.0 ? kNaN : std::atanh(a[0]); }},
    {32, "Logistic", "Special", "Logi", 1, "1 / (1 + e^-x)", [](A a) { return 1.0 / (1.0 + std::exp(-a[0])); }},
    {33, "Gaussian", "Special", "Gau", 1, "e^(-x^2)", [](A a) { return std::exp(-a[0] * a[0]); }},
    {34, "Step", "Special", "Step", 1, "1 where x >= 0, 0 where x < 0",
     [](A a) { return Guard<1>(a, a[0] >= 0.0 ? 1.0 : 0.0); }},
    {35, "x to the power of 4", "Powers and roots", "X4", 1, "x^4",
     [](A a) {
         // Squaring twice takes two multiplications instead of three: x = 3 gives s = 9 and then
         // 81.
         const double s = a[0] * a[0];
         // For x = 1e100, s is still finite at 1e200, but s * s overflows to infinity and Def
         // makes it undefined.
         return Def(s * s);
     }},
    {36, "x to the power of 5", "Powers and roots", "X5", 1, "x^5",
     [](A a) {
         const double s = a[0] * a[0];
         // s * s is not negative, so the last factor alone carries the sign: x = -2 gives s = 4,
         // then 16, then -32.
         return Def(s * s * a[0]);
     }},
    {37, "Fourth Root", "Powers and roots", "4Rt", 1, "x^(1/4); undefined where x < 0",
     [](A a) { return a[0] < 0.0 ? kNaN : std::sqrt(std::sqrt(a[0])); }},
    {38, "Fifth Root", "Powers and roots", "5Rt", 1, "real fifth root of x (negative for x < 0)",
     [](A a) { return std::copysign(std::pow(std::fabs(a[0]), 0.2), a[0]); }},
    {39, "2 to the power of x", "Exponentials and logarithms", "Pow2", 1, "2^x; undefined where the result overflows",
     [](A a) { return Def(std::exp2(a[0])); }},
    {40, "Logarithm of base 2", "Exponentials and logarithms", "Log2", 1, "log2(x); undefined where x <= 0",
     [](A a) { return a[0] <= 0.0 ? kNaN : Def(std::log2(a[0])); }},
    {41, "Addition 3", "Arithmetic", "Add3", 3, "x + y + z", [](A a) { return Def(a[0] + a[1] + a[2]); }},
    {42, "Addition 4", "Arithmetic", "Add4", 4, "x + y + z + w", [](A a) { return Def(a[0] + a[1] + a[2] + a[3]); }},
    {43, "Multiplication 3", "Arithmetic", "Mul3", 3, "x * y * z", [](A a) { return Def(a[0] * a[1] * a[2]); }},
    {44, "Multiplication 4", "Arithmetic", "Mul4", 4, "x * y * z * w",
     [](A a) { return Def(a[0] * a[1] * a[2] * a[3]); }},
    {50, "Less Than 2", "Comparison", "LT2", 2, "1 where x < y, else 0",
     [](A a) { return Guard<2>(a, F(a[0] < a[1])); }},
    {51, "Greater Than 2", "Comparison", "GT2", 2, "1 where x > y, else 0",
     [](A a) { return Guard<2>(a, F(a[0] > a[1])); }},
    {52, "Less Or Equal 2", "Comparison", "LOE2", 2, "1 where x <= y, else 0",
     [](A a) { return Guard<2>(a, F(a[0] <= a[1])); }},
    {53, "Greater Or Equal 2", "Comparison", "GOE2", 2, "1 where x >= y, else 0",
     [](A a) { return Guard<2>(a, F(a[0] >= a[1])); }},
    {54, "Equal 2", "Comparison", "ET2", 2, "1 where x = y, else 0", [](A a) { return Guard<2>(a, F(a[0] == a[1])); }},
    {55, "Not Equal 2", "Comparison", "NET2", 2, "1 where x <> y, else 0",
     [](A a) { return Guard<2>(a, F(a[0] != a[1])); }},
    {56, "If Less Than Zero", "Conditional", "LT3", 3, "if x < 0 then y else z",
     [](A a) { return Guard<3>(a, a[0] < 0.0 ? a[1] : a[2]); }},
    {57, "If Greater Than Zero", "Conditional", "GT3", 3, "if x > 0 then y else z",
     [](A a) { return Guard<3>(a, a[0] > 0.0 ? a[1] : a[2]); }},
    {58, "If Less Or Equal Zero", "Conditional", "LOE3", 3, "if x <= 0 then y else z",
     [](A a) { return Guard<3>(a, a[0] <= 0.0 ? a[1] : a[2]); }},
    {59, "If Greater Or Equal Zero", "Conditional", "GOE3", 3, "if x >= 0 then y else z",
     [](A a) { return Guard<3>(a, a[0] >= 0.0 ? a[1] : a[2]); }},
    {60, "If Equal Zero", "Conditional", "ET3", 3, "if x = 0 then y else z",
     [](A a) { return Guard<3>(a, a[0] == 0.0 ? a[1] : a[2]); }},
    {61, "If Not Equal Zero", "Conditional", "NET3", 3, "if x <> 0 then y else z",
     [](A a) { return Guard<3>(a, a[0] != 0.0 ? a[1] : a[2]); }},
    {62, "If Less Than", "Conditional", "LT4", 4, "if x < y then z else w",
     [](A a) { return Guard<4>(a, a[0] < a[1] ? a[2] : a[3]); }},
    {63, "If Greater Than", "Conditional", "GT4", 4, "if x > y then z else w",
     [](A a) { return Guard<4>(a, a[0] > a[1] ? a[2] : a[3]); }},
    {64, "If Less Or Equal", "Conditional", "LOE4", 4, "if x <= y then z else w",
     [](A a) { return Guard<4>(a, a[0] <= a[1] ? a[2] : a[3]); }},
    {65, "If Greater Or Equal", "Conditional", "GOE4", 4, "if x >= y then z else w",
     [](A a) { return Guard<4>(a, a[0] >= a[1] ? a[2] : a[3]); }},
    {66, "If Equal", "Conditional", "ET4", 4, "if x = y then z else w",
     [](A a) { return Guard<4>(a, a[0] == a[1] ? a[2] : a[3]); }},
    {67, "If Not Equal", "Conditional", "NET4", 4, "if x <> y then z else w",
     [](A a) { return Guard<4>(a, a[0] != a[1] ? a[2] : a[3]); }},
    {92, "Min", "Minimum, maximum, average", "Min2", 2, "the smaller of x and y", [](A a) { return Min(a, 2); }},
    {93, "Min3", "Minimum, maximum, average", "Min3", 3, "the smallest of x, y, z", [](A a) { return Min(a, 3); }},
    {94, "Min4", "Minimum, maximum, average", "Min4", 4, "the smallest of x, y, z, w", [](A a) { return Min(a, 4); }},
    {95, "Max", "Minimum, maximum, average", "Max2", 2, "the larger of x and y", [](A a) { return Max(a, 2); }},
    {96, "Max3", "Minimum, maximum, average", "Max3", 3, "the largest of x, y, z", [](A a) { return Max(a, 3); }},
    {97, "Max4", "Minimum, maximum, average", "Max4", 4, "the largest of x, y, z, w", [](A a) { return Max(a, 4); }},
    {98, "Avg2", "Minimum, maximum, average", "Avg2", 2, "(x + y) / 2", [](A a) { return Def((a[0] + a[1]) / 2.0); }},
    {99, "Avg3", "Minimum, maximum, average", "Avg3", 3, "(x + y + z) / 3",
     [](A a) { return Def((a[0] + a[1] + a[2]) / 3.0); }},
    {100, "Avg4", "Minimum, maximum, average", "Avg4", 4, "(x + y + z + w) / 4",
     [](A a) { return Def((a[0] + a[1] + a[2] + a[3]) / 4.0); }},
};

// Arguments go through B before they are combined, so Xor of 2 and 5 is 0 as both are true, and
// First returns 1 for 2.5, not 2.5. If and Multiplexer pick opposite branches: for x = 1, y = 1, z
// = 0 the first gives y = 1, the second z = 0. Majority and Minority count the true arguments and
// always disagree: 1, 1, 0 counts 2, so 1 and 0. Contradiction and Tautology ignore their two
// arguments but still declare them. Indices run from 10001 to 10025 with 10018 to 10021 unused.
const CatalogueFunction kLogic[] = {
    {10001, "And", "Boolean", "And", 2, "x and y", [](A a) { return F(B(a[0]) && B(a[1])); }},
    {10002, "Or", "Boolean", "Or", 2, "x or y", [](A a) { return F(B(a[0]) || B(a[1])); }},
    {10003, "Nand", "Boolean", "Nand", 2, "not (x and y)", [](A a) { return F(!(B(a[0]) && B(a[1]))); }},
    {10004, "Nor", "Boolean", "Nor", 2, "not (x or y)", [](A a) { return F(!(B(a[0]) || B(a[1]))); }},
    {10005, "Xor", "Boolean", "Xor", 2, "x exclusive-or y: 1 where exactly one of x, y is 1",
     [](A a) { return F(B(a[0]) != B(a[1])); }},
    {10006, "Nxor", "Boolean", "Nxor", 2, "not (x exclusive-or y): 1 where x equals y",
     [](A a) { return F(B(a[0]) == B(a[1])); }},
    {10007, "Not", "Boolean", "Not", 1, "not x", [](A a) { return F(!B(a[0])); }},
    {10008, "If", "Boolean", "If", 3, "if x then y else z", [](A a) { return F(B(a[0]) ? B(a[1]) : B(a[2])); }},
    {10009, "Multiplexer", "Boolean", "Mux", 3, "3-input multiplexer: y where x = 0, z where x = 1",
     [](A a) { return F(B(a[0]) ? B(a[2]) : B(a[1])); }},
    {10010, "Majority", "Boolean", "Maj", 3, "1 where at least two of x, y, z are 1",
     [](A a) { return F(int(B(a[0])) + int(B(a[1])) + int(B(a[2])) >= 2); }},
    {10011, "Minority", "Boolean", "Mnr", 3, "1 where at most one of x, y, z is 1",
     [](A a) { return F(int(B(a[0])) + int(B(a[1])) + int(B(a[2])) <= 1); }},
    {10012, "Contradiction", "Boolean", "Fls", 2, "always 0", [](A) { return 0.0; }},
    {10013, "Tautology", "Boolean", "Tru", 2, "always 1", [](A) { return 1.0; }},
    {10014, "First", "Boolean", "Fst", 2, "x", [](A a) { return F(B(a[0])); }},
    {10015, "Second", "Boolean", "Snd", 2, "y", [](A a) { return F(B(a[1])); }},
    {10016, "Not First", "Boolean", "NFst", 2, "not x", [](A a) { return F(!B(a[0])); }},
    {10017, "Not Second", "Boolean", "NSnd", 2, "not y", [](A a) { return F(!B(a[1])); }},
    {10022, "Less Than", "Boolean", "LT", 2, "(not x) and y: 1 only where x = 0 and y = 1",
     [](A a) { return F(!B(a[0]) && B(a[1])); }},
    {10023, "Greater Than", "Boolean", "GT", 2, "x and (not y): 1 only where x = 1 and y = 0",
     [](A a) { return F(B(a[0]) && !B(a[1])); }},
    {10024, "Less Or Equal", "Boolean", "LOE", 2, "(not x) or y: 0 only where x = 1 and y = 0",
     [](A a) { return F(!B(a[0]) || B(a[1])); }},
    {10025, "Greater Or Equal", "Boolean", "GOE", 2, "x or (not y): 0 only where x = 0 and y = 1",
     [](A a) { return F(B(a[0]) || !B(a[1])); }},
};

} // namespace

// The span views a static array, so it stays valid for the whole run and the caller owns nothing.
// Position in the span is not the index; use FindCatalogueFunction for that.
std::span<const CatalogueFunction> MathCatalogue() { return kMath; }
std::span<const CatalogueFunction> LogicCatalogue() { return kLogic; }

// Linear search through the math table and then the logic table. Their index ranges, 0 to 100 and
// 10001 to 10025, do not overlap, so the order affects only speed. The pointer refers to a static
// entry and must not be freed.
const CatalogueFunction* FindCatalogueFunction(int index)
{
    // f has to be a reference: its address is returned, and the address of a loop copy would
    // dangle.
    for (const auto& f : kMath)
        if (f.Index == index)
            return &f;
    for (const auto& f : kLogic)
        if (f.Index == index)
            return &f;
    // Reached for negative numbers and for the gaps in the numbering, such as 45 or 10018, so
    // callers must be ready for null.
    return nullptr;
}

} // namespace engine
