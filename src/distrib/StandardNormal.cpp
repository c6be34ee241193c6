// SPDX-License-Identifier: GPL-3.0-or-later
// The standard normal's density, distribution function and quantile; see StandardNormal.h.
#include "distrib/StandardNormal.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr Extended LogTwoPi = 1.837877066409345483560659472811235279723L;

// Where Acklam's approximation switches from its central to its tail rational function.
constexpr Extended AcklamTailBelow = 0.02425L;
// Halley's method triples the correct digits: 1.2e-9 becomes rounding after two steps.
constexpr int HalleySteps = 2;

// Φ⁻¹(p) for 0 < p <= 0.5: P. J. Acklam's rational approximation, relative error 1.2e-9 ("An
// algorithm for computing the inverse normal cumulative distribution function", 2003), then
// Halley steps on Φ(z) = p.
Extended LowerNormalQuantile(Extended p) {
    static constexpr Extended a[] = {-3.969683028665376e+01L, 2.209460984245205e+02L,
                                     -2.759285104469687e+02L, 1.383577518672690e+02L,
                                     -3.066479806614716e+01L, 2.506628277459239e+00L};
    static constexpr Extended b[] = {-5.447609879822406e+01L, 1.615858368580409e+02L,
                                     -1.556989798598866e+02L, 6.680131188771972e+01L,
                                     -1.328068155288572e+01L};
    static constexpr Extended c[] = {-7.784894002430293e-03L, -3.223964580411365e-01L,
                                     -2.400758276161838e+00L, -2.549732539343734e+00L,
                                     4.374664141464968e+00L,  2.938163982698783e+00L};
    static constexpr Extended d[] = {7.784695709041462e-03L, 3.224671290700398e-01L,
                                     2.445134137142996e+00L, 3.754408661907416e+00L};
    Extended z;
    if (p < AcklamTailBelow) {
        const Extended q = std::sqrt(-2 * std::log(p));
        z = (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
            ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
    } else {
        const Extended q = p - 0.5L;
        const Extended r = q * q;
        z = (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q /
            (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1);
    }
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
    // The upper half by symmetry: 1 - p is exact there (Sterbenz), and the lower tail keeps
    // its relative accuracy.
    return p <= 0.5L ? LowerNormalQuantile(p) : -LowerNormalQuantile(1 - p);
}
