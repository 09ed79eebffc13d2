#pragma once
#include <cstddef>

namespace engine {

// Applies the catalogue function `index` element-wise over n values:
// out[i] = f(args[0][i], ..., args[arity-1][i]). `out` may be the same array
// as args[0]; other arguments never alias it. Follows the catalogue's
// definitions: undefined results are NaN and NaN arguments give NaN.
// Vectorised (AVX2 with glibc's vector math; the common functions in eight
// lanes on processors with AVX-512) when the processor has it.
void ApplyFunction(int index, double* out, const double* const* args, std::size_t n);

// Sums over n values of d = x[i] - shift: of d, of d * d and of d * w[i].
// Eight interleaved running sums per quantity, combined pairwise at the end,
// with fused multiply-adds: every processor path adds in the same order and
// gives the same bits.
struct ShiftedSums {
    double D = 0, DD = 0, DW = 0;
};
ShiftedSums SumShifted(const double* x, const double* w, std::size_t n, double shift);

// The number of undefined (NaN) values among n.
std::size_t CountUndefined(const double* x, std::size_t n);

// True when the vectorised kernels are in use on this processor.
bool KernelsVectorised();
// Switches to the portable kernels (false) or back to the vectorised ones
// where the processor has them; lets tests check both on one machine.
void UseVectorisedKernels(bool on);

} // namespace engine
