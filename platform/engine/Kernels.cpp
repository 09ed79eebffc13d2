#include "platform/engine/Kernels.h"

#include <atomic>
#include <cmath>
#include <limits>

#include "platform/engine/FunctionCatalogue.h"
#include "platform/engine/VectorMath.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define MRVN_HAVE_AVX2_KERNELS 1
#endif

namespace engine {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMax = std::numeric_limits<double>::max();

inline double Def(double v) { return std::fabs(v) <= kMax ? v : kNaN; }

// Any function of the catalogue, one element at a time through its reference
// definition. Used for the rarer functions and for the last few elements.
void ApplyReference(const CatalogueFunction& f, double* out, const double* const* args, std::size_t from, std::size_t n)
{
    double a[kMaxCatalogueArity] = {};
    for (std::size_t i = from; i < n; ++i) {
        for (int k = 0; k < f.Arity; ++k)
            a[k] = args[k][i];
        out[i] = f.Reference(a);
    }
}

// Arithmetic and selection loops that the compiler vectorises by itself in
// either build of the kernels.
#define MRVN_BINARY_LOOP(expr)                                                                                         \
    {                                                                                                                  \
        const double* x = args[0];                                                                                     \
        const double* y = args[1];                                                                                     \
        for (std::size_t i = 0; i < n; ++i) {                                                                          \
            const double a = x[i], b = y[i];                                                                           \
            out[i] = (expr);                                                                                           \
        }                                                                                                              \
        return true;                                                                                                   \
    }
#define MRVN_UNARY_LOOP(expr)                                                                                          \
    {                                                                                                                  \
        const double* x = args[0];                                                                                     \
        for (std::size_t i = 0; i < n; ++i) {                                                                          \
            const double a = x[i];                                                                                     \
            out[i] = (expr);                                                                                           \
        }                                                                                                              \
        return true;                                                                                                   \
    }

// Branch-free forms: a comparison with NaN is false, so NaN checks are
// explicit to keep undefined arguments undefined.
#define MRVN_KERNEL_COMMON_CASES                                                                                       \
    case 0: MRVN_BINARY_LOOP(Def(a + b))                                                                               \
    case 1: MRVN_BINARY_LOOP(Def(a - b))                                                                               \
    case 2: MRVN_BINARY_LOOP(Def(a* b))                                                                                \
    case 3: MRVN_BINARY_LOOP(Def(a / b))                                                                               \
    case 7: MRVN_UNARY_LOOP(Def(a* a))                                                                                 \
    case 8: MRVN_UNARY_LOOP(Def(a* a* a))                                                                              \
    case 16: MRVN_UNARY_LOOP(Def(1.0 / a))                                                                             \
    case 17: MRVN_UNARY_LOOP(-a)                                                                                       \
    case 18: MRVN_UNARY_LOOP(std::fabs(a))                                                                             \
    case 35: MRVN_UNARY_LOOP(Def((a * a) * (a * a)))                                                                   \
    case 36: MRVN_UNARY_LOOP(Def((a * a) * (a * a) * a))                                                               \
    case 50: MRVN_BINARY_LOOP((a != a || b != b) ? kNaN : (a < b ? 1.0 : 0.0))                                         \
    case 51: MRVN_BINARY_LOOP((a != a || b != b) ? kNaN : (a > b ? 1.0 : 0.0))                                         \
    case 52: MRVN_BINARY_LOOP((a != a || b != b) ? kNaN : (a <= b ? 1.0 : 0.0))                                        \
    case 53: MRVN_BINARY_LOOP((a != a || b != b) ? kNaN : (a >= b ? 1.0 : 0.0))                                        \
    case 92: MRVN_BINARY_LOOP((a != a || b != b) ? kNaN : (b < a ? b : a))                                             \
    case 95: MRVN_BINARY_LOOP((a != a || b != b) ? kNaN : (b > a ? b : a))                                             \
    case 98: MRVN_BINARY_LOOP(Def((a + b) * 0.5))                                                                      \
    case 10001: MRVN_BINARY_LOOP((a != 0.0 && b != 0.0) ? 1.0 : 0.0)                                                   \
    case 10002: MRVN_BINARY_LOOP((a != 0.0 || b != 0.0) ? 1.0 : 0.0)                                                   \
    case 10003: MRVN_BINARY_LOOP((a != 0.0 && b != 0.0) ? 0.0 : 1.0)                                                   \
    case 10004: MRVN_BINARY_LOOP((a != 0.0 || b != 0.0) ? 0.0 : 1.0)                                                   \
    case 10005: MRVN_BINARY_LOOP(((a != 0.0) != (b != 0.0)) ? 1.0 : 0.0)                                               \
    case 10006: MRVN_BINARY_LOOP(((a != 0.0) == (b != 0.0)) ? 1.0 : 0.0)                                               \
    case 10007: MRVN_UNARY_LOOP(a != 0.0 ? 0.0 : 1.0)

bool ApplyCommonScalar(int index, double* out, const double* const* args, std::size_t n)
{
    switch (index) {
        MRVN_KERNEL_COMMON_CASES
    default: return false;
    }
}

#ifdef MRVN_HAVE_AVX2_KERNELS

extern "C" {
__m256d _ZGVdN4v_sin(__m256d);
__m256d _ZGVdN4v_cos(__m256d);
__m256d _ZGVdN4v_tan(__m256d);
__m256d _ZGVdN4v_exp(__m256d);
__m256d _ZGVdN4v_log(__m256d);
__m256d _ZGVdN4v_log10(__m256d);
__m256d _ZGVdN4v_log2(__m256d);
__m256d _ZGVdN4v_exp2(__m256d);
__m256d _ZGVdN4v_exp10(__m256d);
__m256d _ZGVdN4v_atan(__m256d);
__m256d _ZGVdN4v_asin(__m256d);
__m256d _ZGVdN4v_acos(__m256d);
__m256d _ZGVdN4v_sinh(__m256d);
__m256d _ZGVdN4v_cosh(__m256d);
__m256d _ZGVdN4v_tanh(__m256d);
__m256d _ZGVdN4v_asinh(__m256d);
__m256d _ZGVdN4v_acosh(__m256d);
__m256d _ZGVdN4v_atanh(__m256d);
__m256d _ZGVdN4v_cbrt(__m256d);
}

using VecFn = __m256d (*)(__m256d);

// Eight-lane forms of the transcendental functions that evolved programs use
// most; on processors with AVX-512 they take about half the time per value.
// Sine, cosine and the exponential are our own (VectorMath.h), inlined into
// the loop; the logarithm is glibc's.
extern "C" {
__m512d _ZGVeN8v_log(__m512d);
}

using VecFn8 = __m512d (*)(__m512d);

bool DetectAvx512()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f");
}

const bool g_haveAvx512 = DetectAvx512();

// The arguments on which a vector function takes its fast path. Outside it
// (NaN, infinities, overflowing or underflowing exponentials, logarithms of
// non-positive or subnormal numbers, huge angles) the vector functions fall
// back to scalar code for the whole vector, which costs many times the fast
// path; evolved programs meet such arguments all the time. Lanes outside the
// range go to the vector function as `Safe` and take the catalogue's
// reference value instead, which is what the scalar fallback computes.
struct FastRange {
    double Lo, Hi, Safe;
};

constexpr FastRange kExpRange{-700.0, 700.0, 0.0};
constexpr FastRange kExp2Range{-1000.0, 1000.0, 0.0};
constexpr FastRange kExp10Range{-300.0, 300.0, 0.0};
constexpr FastRange kLogRange{std::numeric_limits<double>::min(), kMax, 1.0};
constexpr FastRange kSinCosRange{-65536.0, 65536.0, 0.0};
static_assert(kSinCosRange.Hi <= vmath::kTrigMax);
// The eight-lane exponential also takes the arguments whose results are
// subnormal or close to overflowing.
constexpr FastRange kExp8Range{vmath::kExpMin, vmath::kExpMax, 0.0};

// The fast range of a vector function, or none where every finite argument
// is on it as far as we know (the guard is then off).
const FastRange* FastRangeOf(int index)
{
    switch (index) {
    case 5: return &kExpRange;
    case 6:
    case 15:
    case 40: return &kLogRange;
    case 10:
    case 11: return &kSinCosRange;
    case 14: return &kExp10Range;
    case 39: return &kExp2Range;
    default: return nullptr;
    }
}

// Reference values for the lanes of `x` that `inside` leaves out, written
// over those lanes of `y`.
inline void PatchLanes(const CatalogueFunction& f, const double* x, double* y, unsigned inside, int lanes)
{
    for (int k = 0; k < lanes; ++k)
        if (!(inside & (1u << k))) {
            double a[kMaxCatalogueArity] = {x[k]};
            y[k] = f.Reference(a);
        }
}

// One template per function: a direct call, and no check where the function
// cannot give an infinity (sine, cosine: NaN in, NaN out, else [-1, 1]).
template <VecFn8 Fn, bool Bounded>
__attribute__((target("avx512f"))) void UnaryVec8(const CatalogueFunction& f, const FastRange& range, double* out,
                                                  const double* const* args, std::size_t n)
{
    const double* x = args[0];
    const __m512d nan = _mm512_set1_pd(kNaN);
    const __m512d max = _mm512_set1_pd(kMax);
    const __m512d lo = _mm512_set1_pd(range.Lo), hi = _mm512_set1_pd(range.Hi), safe = _mm512_set1_pd(range.Safe);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m512d v = _mm512_loadu_pd(x + i);
        // Ordered comparisons: NaN is outside.
        const __mmask8 inside = _mm512_cmp_pd_mask(v, lo, _CMP_GE_OQ) & _mm512_cmp_pd_mask(v, hi, _CMP_LE_OQ);
        __m512d y = Fn(_mm512_mask_blend_pd(inside, safe, v));
        if constexpr (!Bounded) {
            // Infinities and NaN become NaN, as in the four-lane path.
            const __mmask8 finite = _mm512_cmp_pd_mask(_mm512_abs_pd(y), max, _CMP_LE_OQ);
            y = _mm512_mask_blend_pd(finite, nan, y);
        }
        if (inside != 0xFF) {
            // out may be the argument itself: the lanes are read first.
            alignas(64) double xs[8], ys[8];
            _mm512_store_pd(xs, v);
            _mm512_store_pd(ys, y);
            PatchLanes(f, xs, ys, inside, 8);
            y = _mm512_load_pd(ys);
        }
        _mm512_storeu_pd(out + i, y);
    }
    ApplyReference(f, out, args, i, n);
}

// The four arithmetic operators in eight lanes: the most common steps of
// evolved programs. Same results as the common loops, twice the width; the
// last few elements go through those.
template <int Index>
__attribute__((target("avx512f"))) void Arithmetic8(double* out, const double* const* args, std::size_t n)
{
    const double* x = args[0];
    const double* y = args[1];
    const __m512d nan = _mm512_set1_pd(kNaN);
    const __m512d max = _mm512_set1_pd(kMax);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m512d a = _mm512_loadu_pd(x + i), b = _mm512_loadu_pd(y + i);
        __m512d r;
        if constexpr (Index == 0)
            r = _mm512_add_pd(a, b);
        else if constexpr (Index == 1)
            r = _mm512_sub_pd(a, b);
        else if constexpr (Index == 2)
            r = _mm512_mul_pd(a, b);
        else
            r = _mm512_div_pd(a, b);
        const __mmask8 finite = _mm512_cmp_pd_mask(_mm512_abs_pd(r), max, _CMP_LE_OQ);
        _mm512_storeu_pd(out + i, _mm512_mask_blend_pd(finite, nan, r));
    }
    const double* rest[2] = {x + i, y + i};
    ApplyCommonScalar(Index, out + i, rest, n - i);
}

__attribute__((target("avx2,fma"))) inline __m256d DefV(__m256d y)
{
    const __m256d absMask = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFFll));
    const __m256d finite = _mm256_cmp_pd(_mm256_and_pd(y, absMask), _mm256_set1_pd(kMax), _CMP_LE_OQ);
    return _mm256_blendv_pd(_mm256_set1_pd(kNaN), y, finite);
}

// The catalogue's reference handles domain limits (ln of 0, asin beyond 1)
// explicitly; the vector functions give NaN or an infinity there, which
// DefV turns into NaN as well.
__attribute__((target("avx2,fma"))) void UnaryVec(VecFn fn, const CatalogueFunction& f, double* out,
                                                  const double* const* args, std::size_t n)
{
    const double* x = args[0];
    std::size_t i = 0;
    const FastRange* range = FastRangeOf(f.Index);
    if (!range) {
        for (; i + 4 <= n; i += 4)
            _mm256_storeu_pd(out + i, DefV(fn(_mm256_loadu_pd(x + i))));
        ApplyReference(f, out, args, i, n);
        return;
    }
    const __m256d lo = _mm256_set1_pd(range->Lo), hi = _mm256_set1_pd(range->Hi), safe = _mm256_set1_pd(range->Safe);
    for (; i + 4 <= n; i += 4) {
        const __m256d v = _mm256_loadu_pd(x + i);
        const __m256d in = _mm256_and_pd(_mm256_cmp_pd(v, lo, _CMP_GE_OQ), _mm256_cmp_pd(v, hi, _CMP_LE_OQ));
        const auto inside = static_cast<unsigned>(_mm256_movemask_pd(in));
        __m256d y = DefV(fn(_mm256_blendv_pd(safe, v, in)));
        if (inside != 0xF) {
            alignas(32) double xs[4], ys[4];
            _mm256_store_pd(xs, v);
            _mm256_store_pd(ys, y);
            PatchLanes(f, xs, ys, inside, 4);
            y = _mm256_load_pd(ys);
        }
        _mm256_storeu_pd(out + i, y);
    }
    ApplyReference(f, out, args, i, n);
}

__attribute__((target("avx2,fma"))) bool ApplyCommonAvx2(int index, double* out, const double* const* args,
                                                         std::size_t n)
{
    switch (index) {
        MRVN_KERNEL_COMMON_CASES
    case 4: MRVN_UNARY_LOOP(std::sqrt(a))
    default: return false;
    }
}

__attribute__((target("avx2,fma"))) void ApplyAvx2(int index, double* out, const double* const* args, std::size_t n)
{
    if (g_haveAvx512 && index >= 0 && index <= 3) {
        switch (index) {
        case 0: return Arithmetic8<0>(out, args, n);
        case 1: return Arithmetic8<1>(out, args, n);
        case 2: return Arithmetic8<2>(out, args, n);
        default: return Arithmetic8<3>(out, args, n);
        }
    }
    if (ApplyCommonAvx2(index, out, args, n))
        return;
    if (g_haveAvx512) {
        switch (index) {
        case 5: return UnaryVec8<vmath::Exp, false>(*FindCatalogueFunction(index), kExp8Range, out, args, n);
        case 6: return UnaryVec8<_ZGVeN8v_log, false>(*FindCatalogueFunction(index), kLogRange, out, args, n);
        case 10: return UnaryVec8<vmath::Sin, true>(*FindCatalogueFunction(index), kSinCosRange, out, args, n);
        case 11: return UnaryVec8<vmath::Cos, true>(*FindCatalogueFunction(index), kSinCosRange, out, args, n);
        default: break;
        }
    }
    VecFn fn = nullptr;
    switch (index) {
    case 5: fn = _ZGVdN4v_exp; break;
    case 6: fn = _ZGVdN4v_log; break;
    case 9: fn = _ZGVdN4v_cbrt; break;
    case 10: fn = _ZGVdN4v_sin; break;
    case 11: fn = _ZGVdN4v_cos; break;
    case 12: fn = _ZGVdN4v_atan; break;
    case 14: fn = _ZGVdN4v_exp10; break;
    case 15: fn = _ZGVdN4v_log10; break;
    case 23: fn = _ZGVdN4v_tan; break;
    case 24: fn = _ZGVdN4v_asin; break;
    case 25: fn = _ZGVdN4v_acos; break;
    case 26: fn = _ZGVdN4v_sinh; break;
    case 27: fn = _ZGVdN4v_cosh; break;
    case 28: fn = _ZGVdN4v_tanh; break;
    case 29: fn = _ZGVdN4v_asinh; break;
    case 30: fn = _ZGVdN4v_acosh; break;
    case 31: fn = _ZGVdN4v_atanh; break;
    case 39: fn = _ZGVdN4v_exp2; break;
    case 40: fn = _ZGVdN4v_log2; break;
    default: break;
    }
    const CatalogueFunction* f = FindCatalogueFunction(index);
    if (!f) {
        for (std::size_t i = 0; i < n; ++i)
            out[i] = kNaN;
        return;
    }
    if (fn)
        UnaryVec(fn, *f, out, args, n);
    else
        ApplyReference(*f, out, args, 0, n);
}

// Static initialisation may run before the compiler's own processor probe,
// so probe explicitly first.
bool DetectAvx2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

const bool g_haveAvx2 = DetectAvx2();
std::atomic<bool> g_avx2{g_haveAvx2};

#endif

} // namespace

namespace {

constexpr int kLanes = 8;

// Adds the values from `from` on to the lane sums (the tail and the portable
// path) and combines the lanes.
ShiftedSums FinishSums(double* a, double* b, double* c, const double* x, const double* w, std::size_t from,
                       std::size_t n, double shift)
{
    for (std::size_t i = from; i < n; ++i) {
        const int k = static_cast<int>((i - from) % kLanes);
        const double d = x[i] - shift;
        a[k] += d;
        b[k] = std::fma(d, d, b[k]);
        c[k] = std::fma(d, w[i], c[k]);
    }
    auto combine = [](const double* v) { return ((v[0] + v[1]) + (v[2] + v[3])) + ((v[4] + v[5]) + (v[6] + v[7])); };
    return {combine(a), combine(b), combine(c)};
}

#ifdef MRVN_HAVE_AVX2_KERNELS
__attribute__((target("avx512f"))) ShiftedSums SumShifted512(const double* x, const double* w, std::size_t n,
                                                             double shift)
{
    const __m512d s = _mm512_set1_pd(shift);
    __m512d a = _mm512_setzero_pd(), b = a, c = a;
    std::size_t i = 0;
    for (; i + kLanes <= n; i += kLanes) {
        const __m512d d = _mm512_sub_pd(_mm512_loadu_pd(x + i), s);
        a = _mm512_add_pd(a, d);
        b = _mm512_fmadd_pd(d, d, b);
        c = _mm512_fmadd_pd(d, _mm512_loadu_pd(w + i), c);
    }
    alignas(64) double la[kLanes], lb[kLanes], lc[kLanes];
    _mm512_store_pd(la, a);
    _mm512_store_pd(lb, b);
    _mm512_store_pd(lc, c);
    return FinishSums(la, lb, lc, x, w, i, n, shift);
}

__attribute__((target("avx2,fma"))) ShiftedSums SumShifted256(const double* x, const double* w, std::size_t n,
                                                              double shift)
{
    // Lanes 0-3 in the first register of each pair, 4-7 in the second.
    const __m256d s = _mm256_set1_pd(shift);
    __m256d a0 = _mm256_setzero_pd(), a1 = a0, b0 = a0, b1 = a0, c0 = a0, c1 = a0;
    std::size_t i = 0;
    for (; i + kLanes <= n; i += kLanes) {
        const __m256d d0 = _mm256_sub_pd(_mm256_loadu_pd(x + i), s);
        const __m256d d1 = _mm256_sub_pd(_mm256_loadu_pd(x + i + 4), s);
        a0 = _mm256_add_pd(a0, d0);
        a1 = _mm256_add_pd(a1, d1);
        b0 = _mm256_fmadd_pd(d0, d0, b0);
        b1 = _mm256_fmadd_pd(d1, d1, b1);
        c0 = _mm256_fmadd_pd(d0, _mm256_loadu_pd(w + i), c0);
        c1 = _mm256_fmadd_pd(d1, _mm256_loadu_pd(w + i + 4), c1);
    }
    alignas(32) double la[kLanes], lb[kLanes], lc[kLanes];
    _mm256_store_pd(la, a0);
    _mm256_store_pd(la + 4, a1);
    _mm256_store_pd(lb, b0);
    _mm256_store_pd(lb + 4, b1);
    _mm256_store_pd(lc, c0);
    _mm256_store_pd(lc + 4, c1);
    return FinishSums(la, lb, lc, x, w, i, n, shift);
}

__attribute__((target("avx512f"))) std::size_t CountUndefined512(const double* x, std::size_t n)
{
    std::size_t count = 0, i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m512d v = _mm512_loadu_pd(x + i);
        count += static_cast<std::size_t>(__builtin_popcount(_mm512_cmp_pd_mask(v, v, _CMP_UNORD_Q)));
    }
    for (; i < n; ++i)
        count += std::isnan(x[i]) ? 1 : 0;
    return count;
}

__attribute__((target("avx2,fma"))) std::size_t CountUndefined256(const double* x, std::size_t n)
{
    std::size_t count = 0, i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m256d v = _mm256_loadu_pd(x + i);
        count += static_cast<std::size_t>(__builtin_popcount(_mm256_movemask_pd(_mm256_cmp_pd(v, v, _CMP_UNORD_Q))));
    }
    for (; i < n; ++i)
        count += std::isnan(x[i]) ? 1 : 0;
    return count;
}
#endif

} // namespace

std::size_t CountUndefined(const double* x, std::size_t n)
{
#ifdef MRVN_HAVE_AVX2_KERNELS
    if (g_avx2.load(std::memory_order_relaxed))
        return g_haveAvx512 ? CountUndefined512(x, n) : CountUndefined256(x, n);
#endif
    std::size_t count = 0;
    for (std::size_t i = 0; i < n; ++i)
        count += std::isnan(x[i]) ? 1 : 0;
    return count;
}

ShiftedSums SumShifted(const double* x, const double* w, std::size_t n, double shift)
{
#ifdef MRVN_HAVE_AVX2_KERNELS
    if (g_avx2.load(std::memory_order_relaxed))
        return g_haveAvx512 ? SumShifted512(x, w, n, shift) : SumShifted256(x, w, n, shift);
#endif
    double a[kLanes] = {}, b[kLanes] = {}, c[kLanes] = {};
    return FinishSums(a, b, c, x, w, 0, n, shift);
}

bool KernelsVectorised()
{
#ifdef MRVN_HAVE_AVX2_KERNELS
    return g_avx2.load(std::memory_order_relaxed);
#else
    return false;
#endif
}

void UseVectorisedKernels(bool on)
{
#ifdef MRVN_HAVE_AVX2_KERNELS
    g_avx2.store(on && g_haveAvx2, std::memory_order_relaxed);
#else
    (void)on;
#endif
}

void ApplyFunction(int index, double* out, const double* const* args, std::size_t n)
{
#ifdef MRVN_HAVE_AVX2_KERNELS
    if (g_avx2.load(std::memory_order_relaxed))
        return ApplyAvx2(index, out, args, n);
#endif
    if (ApplyCommonScalar(index, out, args, n))
        return;
    const CatalogueFunction* f = FindCatalogueFunction(index);
    if (!f) {
        for (std::size_t i = 0; i < n; ++i)
            out[i] = kNaN;
        return;
    }
    ApplyReference(*f, out, args, 0, n);
}

} // namespace engine
