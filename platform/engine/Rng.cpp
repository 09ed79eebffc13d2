/*
 * Turns uniform draws into a standard normal value by the Box-Muller transform.
 */
#include "platform/engine/Rng.h"

#include <cmath>
#include <numbers>

namespace engine {

double Rng::Normal()
{
    double u1 = Uniform();
    // Zero is drawn again, as its logarithm is infinite.
    while (u1 <= 0.0)
        u1 = Uniform();
    const double u2 = Uniform();
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
}

} // namespace engine
