// SPDX-License-Identifier: GPL-3.0-or-later
// The gamma distribution; see GammaDistribution.h.
#include "distrib/GammaDistribution.h"

#include "distrib/FloatingPointGuard.h"
#include "distrib/MathFunctions.h"
#include "distrib/UniformRandom.h"

#include <cmath>

namespace {

// Above this shape Cdf uses the Wilson-Hilferty approximation.
constexpr Extended kLargestExactShape = 500;
constexpr Extended kOneThird = 1.0L / 3.0L;

// Safety bound of the rejection loops, which accept well over half of their candidates: a million
// rejections in a row never happen with a working generator.
constexpr long kMaxRejections = 1'000'000;

} // namespace

tGamma_distribution::tGamma_distribution(Extended shape, Extended rate) {
    ParameterCount = 2;
    DescribeParameter(1, 0, kMaxInt32);
    DescribeParameter(2, 0, kMaxInt32);
    SetParameters(shape, rate, 0);
}

bool tGamma_distribution::SetParameters(Extended p1, Extended p2, Extended p3) {
    tFloatingPointGuard guard;
    const bool result = tDistribution::SetParameters(p1, p2, p3);
    // The support of every gamma distribution starts at 0, whatever happens below.
    SupportLower = 0;
    const Extended alpha = p1;
    const Extended logNormaliser = std::log(p2) * alpha - LogGamma(alpha);
    Extended constA = VariateConstA;
    Extended constB = VariateConstB;
    if (alpha > 1) {
        // The extremes of y sqrt(h(y)) for h(y) = ((y + alpha - 1)/(alpha - 1))^(alpha - 1) e^-y
        // lie at y = 1 -+ s. alpha - s is formed as (alpha - 1)^2/(alpha + s), the same number:
        // the subtraction cancels completely for alpha within about 1e-9 of 1 (a t distribution
        // with nu = 2 + 1e-10 owns such a gamma) and would take the logarithm of 0.
        const Extended s = std::sqrt(2 * alpha - 1);
        const Extended alphaMinusS = (alpha - 1) * (alpha - 1) / (alpha + s);
        constA = (1 - s) *
                 std::sqrt(
                     std::exp((alpha - 1) * (std::log(alphaMinusS) - std::log(alpha - 1)) + s - 1));
        constB =
            (1 + s) *
            std::sqrt(std::exp((alpha - 1) * (std::log(alpha + s) - std::log(alpha - 1)) - s - 1));
    } else if (alpha < 1) {
        const Extended e = std::exp(1.0L);
        constA = (e + alpha) / e;
        constB = 1 / alpha;
    }
    guard.Check({logNormaliser, constA, constB});
    Shape = alpha;
    Rate = p2;
    LogNormaliser = logNormaliser;
    VariateConstA = constA;
    VariateConstB = constB;
    return result;
}

bool tGamma_distribution::InSupport(Extended x) const {
    if (Shape < 1)
        return tDistribution::InSupport(x) && x > 0;
    return tDistribution::InSupport(x);
}

Extended tGamma_distribution::Density(Extended x) const {
    tFloatingPointGuard guard;
    RaiseIfNaN(x);
    if (InSupport(x) && x > 0)
        return guard.Checked(std::exp(std::log(x) * (Shape - 1) + LogNormaliser - Rate * x));
    if (ApproxEqual(1, Shape) && x == 0)
        return Rate;
    return 0;
}

Extended tGamma_distribution::Cdf(Extended x) const {
    tFloatingPointGuard guard;
    RaiseIfNaN(x);
    if (!InSupport(x)) {
        // 0 itself when alpha < 1: neither below the support nor in it. The base Cdf would hand
        // it to IntervalProbability, which asks Cdf again; the distribution function is 0 there.
        if (SupportLower <= x && x <= SupportUpper)
            return 0;
        return guard.Checked(tDistribution::Cdf(x));
    }
    if (Shape <= kLargestExactShape)
        return guard.Checked(IncompleteGamma(x * Rate, Shape));
    const Extended c = RealPower(Rate * x / Shape, kOneThird);
    const Extended t = c - 1 + 1 / (9 * Shape);
    const Extended q = IncompleteGamma(4.5L * Shape * (t * t), 0.5L);
    if (t >= 0)
        return guard.Checked((q + 1) / 2);
    return guard.Checked((1 - q) / 2);
}

Extended tGamma_distribution::Mean() const {
    tFloatingPointGuard guard;
    return guard.Checked(Shape / Rate);
}

Extended tGamma_distribution::Variance() const {
    tFloatingPointGuard guard;
    return guard.Checked(Shape / (Rate * Rate));
}

Extended tGamma_distribution::RandomVariate() const {
    tFloatingPointGuard guard;
    const Extended alpha = Shape;
    if (alpha == 1)
        return guard.Checked(-std::log(UniformRandom()) / Rate);

    if (alpha > 1) {
        for (long draw = 1;; ++draw) {
            if (draw > kMaxRejections)
                RaiseNoConvergence("the gamma random variate");
            const Extended u = UniformRandom();
            const Extended v = UniformRandom() * (VariateConstB - VariateConstA) + VariateConstA;
            const Extended y = v / u;
            const Extended z = y + alpha - 1;
            const Extended q = -2 * u * u + 8 * u - 6;
            bool quickAccept;
            bool quickReject;
            if (y >= 0) {
                quickAccept = -y * y * (y + z) >= q * z * z;
                quickReject = -u * y * y <= (2 * u * u - 2) * z;
            } else {
                quickAccept = -y * y >= q * z;
                quickReject = -u * y * y <= (2 * u * u - 2) * (alpha - 1);
            }
            if (!quickAccept) {
                if (quickReject || z <= 0)
                    continue;
                if (2 * std::log(u) + y > (alpha - 1) * std::log(y / (alpha - 1) + 1))
                    continue;
            }
            return guard.Checked(z / Rate);
        }
    }

    // alpha < 1: method GS.
    const Extended b = VariateConstA;
    for (long draw = 1;; ++draw) {
        if (draw > kMaxRejections)
            RaiseNoConvergence("the gamma random variate");
        const Extended p = b * UniformRandom();
        const Extended u2 = UniformRandom();
        Extended x;
        if (p <= 1) {
            x = RealPower(p, VariateConstB);
            if (std::log(u2) <= -x)
                return guard.Checked(x / Rate);
        } else {
            x = -std::log((b - p) * VariateConstB);
            if (u2 <= RealPower(x, alpha - 1))
                return guard.Checked(x / Rate);
        }
    }
}
