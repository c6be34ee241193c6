// SPDX-License-Identifier: GPL-3.0-or-later
// The standard normal's density, distribution function and quantile; see StandardNormal.h.
#include "distrib/StandardNormal.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr Extended LogTwoPi = 1.837877066409345483560659472811235279723L;

// The centre, Φ⁻¹(p) within ±3, where p lies between Φ(-3) and 1 - Φ(-3): Newton's method from 0.
// Beyond it Newton's steps shrink to about 1/|z| (Mills' ratio) and would crawl: the tails take
// Acklam's approximation.
constexpr Extended CentreTail = 0.00134989803163009452665L; // Φ(-3)
constexpr int MostNewtonSteps = 60;
// Each Newton step moves at most this far (the first, from 0, would overshoot otherwise).
constexpr Extended LongestNewtonStep = 1;
// Newton's method converges quadratically: after a move this small the error is at rounding.
constexpr Extended NewtonStop = 1e-12L;
// Halley's method triples the correct digits: 1.2e-9 becomes rounding after two steps.
constexpr int HalleySteps = 2;

// Φ⁻¹(p) in the centre by Newton's method from 0 on Φ(z) = p. The chi-mixture's non-centrality
// search starts from this value, and its last digits carry into the batch's columns: the
// centre's method is kept exactly as it is.
Extended CentralNormalQuantile(Extended p) {
    Extended z = 0;
    for (int i = 0; i < MostNewtonSteps; ++i) {
        const Extended move = std::clamp((NormalLowerTail(z) - p) / NormalDensity(z),
                                         -LongestNewtonStep, LongestNewtonStep);
        z -= move;
        if (std::fabs(move) < NewtonStop)
            break;
    }
    return z;
}

// Φ⁻¹(p) in the lower tail, 0 < p < Φ(-3): P. J. Acklam's rational approximation for
// p below 0.02425 ("An algorithm for computing the inverse normal cumulative distribution
// function", 2003; relative error 1.2e-9), then Halley steps on Φ(z) = p.
Extended LowerTailNormalQuantile(Extended p) {
    static constexpr Extended c[] = {-7.784894002430293e-03L, -3.223964580411365e-01L,
                                     -2.400758276161838e+00L, -2.549732539343734e+00L,
                                     4.374664141464968e+00L,  2.938163982698783e+00L};
    static constexpr Extended d[] = {7.784695709041462e-03L, 3.224671290700398e-01L,
                                     2.445134137142996e+00L, 3.754408661907416e+00L};
    const Extended q = std::sqrt(-2 * std::log(p));
    Extended z = (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
                 ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
    for (int i = 0; i < HalleySteps; ++i) {
        const Extended e = NormalLowerTail(z) - p;
        const Extended u = e / NormalDensity(z);
        z = z - u / (1 + z * u / 2);
    }
    return z;
}

} // namespace

Extended NormalDensity(Extended z) {
    return std::exp(-z * z / 2 - LogTwoPi / 2);
}

Extended NormalLowerTail(Extended x) {
    return std::erfc(-x / std::numbers::sqrt2_v<Extended>) / 2;
}

Extended NormalQuantile(Extended p) {
    if (p == 0)
        return -std::numeric_limits<Extended>::infinity();
    if (p == 1)
        return std::numeric_limits<Extended>::infinity();
    if (!(p > 0 && p < 1))
        return std::numeric_limits<Extended>::quiet_NaN();
    if (p < CentreTail)
        return LowerTailNormalQuantile(p);
    // The upper tail by symmetry: 1 - p is exact there (Sterbenz), and the lower tail keeps
    // its relative accuracy.
    if (p > 1 - CentreTail)
        return -LowerTailNormalQuantile(1 - p);
    return CentralNormalQuantile(p);
}
