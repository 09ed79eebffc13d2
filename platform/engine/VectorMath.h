#pragma once
// Sine, cosine and the exponential over eight lanes of double (AVX-512F),
// written to be inlined into the kernels' loops so that the compiler can
// overlap neighbouring iterations, which a call into the vector maths library
// cannot. On the arguments the kernels give them, sine and cosine are within
// two ulp of the correctly rounded result and the exponential within one;
// other arguments go to the scalar functions.
//
// Only for x86-64 with GCC or Clang; the callers check at run time that the
// processor has AVX-512F.

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

#define MRVN_VMATH_INLINE inline __attribute__((target("avx512f"), always_inline))

namespace engine::vmath {

// Arguments on which the functions below keep their accuracy.
// Sine and cosine: |x| <= kTrigMax, reduction by at most 2^15 multiples of pi.
constexpr double kTrigMax = 65536.0;
// Exponential: from where the results are the smallest subnormal numbers up
// to just short of overflow.
constexpr double kExpMin = -745.0;
constexpr double kExpMax = 709.78;

namespace detail {

// Adding then subtracting 1.5 * 2^52 rounds a double of magnitude below 2^51
// to the nearest integer (ties to even); the integer's low bit is then the
// low bit of the sum's mantissa, and rounding -0 gives +0.
constexpr double kRoundShift = 0x1.8p52;

// pi as the unevaluated sum of three doubles: pi = kPi1 + kPi2 + kPi3 with an
// error below 2^-159. The second part is rounded down so that all three are
// positive: subtracting n * part with n = +0 then keeps the sign of x = -0.
constexpr double kPi1 = 0x1.921fb54442d18p+1;
constexpr double kPi2 = 0x1.1a62633145c06p-53;
constexpr double kPi3 = 0x1.c1cd129024e09p-106;
constexpr double kInvPi = 0x1.45f306dc9c883p-2;

// sin(r) ~= r + r^3 * P(r^2) on |r| <= pi/2, P of degree 7 (sine of degree
// 17), fitted for least maximum relative error (below 2^-61 with these
// rounded coefficients).
constexpr double kSin3 = -0x1.5555555555555p-3;
constexpr double kSin5 = 0x1.11111111110c8p-7;
constexpr double kSin7 = -0x1.a01a01a014d6fp-13;
constexpr double kSin9 = 0x1.71de3a52a0b16p-19;
constexpr double kSin11 = -0x1.ae6454d474682p-26;
constexpr double kSin13 = 0x1.6123cd07497b4p-33;
constexpr double kSin15 = -0x1.ae4384746ecc8p-41;
constexpr double kSin17 = 0x1.8832a85ea8710p-49;

// ln 2 = kLn2Hi + kLn2Lo with an error below 2^-110.
constexpr double kLn2Hi = 0x1.62e42fefa39efp-1;
constexpr double kLn2Lo = 0x1.abc9e3b39803fp-56;
constexpr double kLog2E = 0x1.71547652b82fep+0;

// e^r ~= 1 + r + r^2 / 2 + E3 r^3 + ... + E12 r^12 on |r| <= ln(2) / 2,
// fitted for least maximum relative error (below 2^-57 with these rounded
// coefficients).
constexpr double kExp3 = 0x1.555555555555dp-3;
constexpr double kExp4 = 0x1.555555555556cp-5;
constexpr double kExp5 = 0x1.111111110e54bp-7;
constexpr double kExp6 = 0x1.6c16c16c0a3fap-10;
constexpr double kExp7 = 0x1.a01a01b5f3ad3p-13;
constexpr double kExp8 = 0x1.a01a01e8c2592p-16;
constexpr double kExp9 = 0x1.71ddeaa5edf37p-19;
constexpr double kExp10 = 0x1.27e44a3af0d5fp-22;
constexpr double kExp11 = 0x1.af751ddae7663p-26;
constexpr double kExp12 = 0x1.20433a9d74620p-29;

MRVN_VMATH_INLINE __m512d Set(double v) { return _mm512_set1_pd(v); }

// The polynomial with the given coefficients, highest degree first, at x by
// Horner's rule: one fused multiply-add per coefficient after the first.
template <class... Rest>
MRVN_VMATH_INLINE __m512d Horner(__m512d x, double highest, Rest... rest)
{
    __m512d p = Set(highest);
    ((p = _mm512_fmadd_pd(p, x, Set(rest))), ...);
    return p;
}

// The zero-masked forms of intrinsics are used with all lanes on: the plain
// ones draw a false warning about an uninitialised value from GCC 12.
constexpr __mmask8 kAllLanes = 0xFF;

// The low bit of each lane moved to the sign bit, the rest cleared.
MRVN_VMATH_INLINE __m512i ShiftLowBitToSign(__m512d v)
{
    return _mm512_maskz_slli_epi64(kAllLanes, _mm512_castpd_si512(v), 63);
}

// r - n * pi with n a whole or half-whole number, |n| <= 2^15: the products
// are exact inside the fused multiply-adds. The first step is exact whenever
// its result is below 1 (x and n * kPi1 then share the scale of x's last
// bit), and the second whenever its result is below 2^-53 (a multiple of
// 2^-106), so the rounding errors stay relative to the final remainder even
// where it is tiny next to x, down to the closest approach of a double in range
// to a multiple of pi/2 (about 2^-60.5).
MRVN_VMATH_INLINE __m512d SubtractMultipleOfPi(__m512d x, __m512d n)
{
    __m512d r = _mm512_fnmadd_pd(n, Set(kPi1), x);
    r = _mm512_fnmadd_pd(n, Set(kPi2), r);
    return _mm512_fnmadd_pd(n, Set(kPi3), r);
}

// sin(r) for |r| <= pi/2 (a little beyond is harmless), with the sign bit
// of `sign` added on: the result's sign is that of r (also for -0) flipped
// when `sign` has its sign bit set.
MRVN_VMATH_INLINE __m512d SinReduced(__m512d r, __m512i sign)
{
    const __m512d z = _mm512_mul_pd(r, r);
    const __m512d p = Horner(z, kSin17, kSin15, kSin13, kSin11, kSin9, kSin7, kSin5, kSin3);
    const __m512d y = _mm512_fmadd_pd(_mm512_mul_pd(r, z), p, r);
    // y has the sign of r except that r = -0 gives +0: take the sign bit
    // from r (0xCA: first operand ? second : third, bit by bit).
    const __m512i signBit = _mm512_set1_epi64(static_cast<long long>(0x8000000000000000ull));
    const __m512i s = _mm512_xor_si512(_mm512_castpd_si512(r), sign);
    return _mm512_castsi512_pd(_mm512_ternarylogic_epi64(signBit, s, _mm512_castpd_si512(y), 0xCA));
}

} // namespace detail

// sin(x) for |x| <= kTrigMax: x = n pi + r with n the nearest whole number to
// x / pi, sin(x) = (-1)^n sin(r).
MRVN_VMATH_INLINE __m512d Sin(__m512d x)
{
    using namespace detail;
    const __m512d shifted = _mm512_fmadd_pd(x, Set(kInvPi), Set(kRoundShift));
    const __m512d n = _mm512_sub_pd(shifted, Set(kRoundShift));
    const __m512i odd = ShiftLowBitToSign(shifted);
    return SinReduced(SubtractMultipleOfPi(x, n), odd);
}

// cos(x) for |x| <= kTrigMax: x = (n + 1/2) pi - r with n the nearest whole
// number to x / pi - 1/2, cos(x) = (-1)^n sin(r). Zeros of the cosine are
// then at r = 0, where the sine keeps its relative accuracy.
MRVN_VMATH_INLINE __m512d Cos(__m512d x)
{
    using namespace detail;
    const __m512d shifted = _mm512_add_pd(_mm512_fmsub_pd(x, Set(kInvPi), Set(0.5)), Set(kRoundShift));
    const __m512d n = _mm512_add_pd(_mm512_sub_pd(shifted, Set(kRoundShift)), Set(0.5));
    const __m512i odd = ShiftLowBitToSign(shifted);
    // As SubtractMultipleOfPi, with the opposite sign.
    __m512d r = _mm512_fmsub_pd(n, Set(kPi1), x);
    r = _mm512_fmadd_pd(n, Set(kPi2), r);
    r = _mm512_fmadd_pd(n, Set(kPi3), r);
    return SinReduced(r, odd);
}

// e^x for kExpMin <= x <= kExpMax: x = k ln 2 + r with k the nearest whole
// number to x / ln 2, e^x = 2^k e^r; the scaling rounds once, also into the
// subnormal numbers.
MRVN_VMATH_INLINE __m512d Exp(__m512d x)
{
    using namespace detail;
    const __m512d k = _mm512_sub_pd(_mm512_fmadd_pd(x, Set(kLog2E), Set(kRoundShift)), Set(kRoundShift));
    // Exact: k is 0 unless |x| > 0.34, so x and k * kLn2Hi are multiples of
    // 2^-54, and so is their difference, which is below 1/2 and fits.
    __m512d r = _mm512_fnmadd_pd(k, Set(kLn2Hi), x);
    r = _mm512_fnmadd_pd(k, Set(kLn2Lo), r);
    const __m512d r2 = _mm512_mul_pd(r, r);
    const __m512d q = Horner(r, kExp12, kExp11, kExp10, kExp9, kExp8, kExp7, kExp6, kExp5, kExp4, kExp3, 0.5);
    // 1 + (r + r^2 q): the small terms are summed first.
    const __m512d p = _mm512_add_pd(_mm512_fmadd_pd(r2, q, r), Set(1.0));
    return _mm512_maskz_scalef_pd(kAllLanes, p, k);
}

} // namespace engine::vmath

#undef MRVN_VMATH_INLINE
#endif
