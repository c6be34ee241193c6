// SPDX-License-Identifier: GPL-3.0-or-later
// The normal distribution; see NormalDistribution.h.
#include "distrib/NormalDistribution.h"

#include "distrib/FloatingPointGuard.h"
#include "distrib/MathFunctions.h"
#include "distrib/UniformRandom.h"

#include <cmath>

namespace {

// Evaluates, inverts nothing itself, and samples a normal law from fields that SetParameters
// derives once. Density and Cdf standardise x with those fields, while RandomVariate draws a
// standard variate and then shifts and scales it. The constructor also goes through SetParameters,
// so the derived fields match the parameters before first use.
constexpr Extended kTwoPi = 6.283185307179586477L;

// Safety bound of the rejection loop, which accepts about 73% of its candidates: a million
// rejections in a row never happen with a working generator.
constexpr long kMaxRejections = 1'000'000;

} // namespace

tNormal_distribution::tNormal_distribution(Extended mean, Extended variance) {
    ParameterCount = 2;
    DescribeParameter(1, -kMaxInt32, kMaxInt32);
    DescribeParameter(2, 0, kMaxInt32);
    Parameters[0].Value = mean;
    Parameters[1].Value = variance;
    SetParameters(mean, variance, 0);
}

bool tNormal_distribution::SetParameters(Extended p1, Extended p2, Extended p3) {
    tFloatingPointGuard guard;
    const bool result = tDistribution::SetParameters(p1, p2, p3);
    const Extended sigma = std::sqrt(p2);
    const Extended logNormaliser = -(std::log(kTwoPi) + std::log(p2)) / 2;
    const Extended e = std::exp(1.0L);
    const Extended ratioBound = std::sqrt(2 / e);
    // The derived values stay in locals until the guard has checked them; only then are the fields
    // assigned.
    guard.Check({sigma, logNormaliser, ratioBound});
    Mu = p1;
    SigmaSquared = p2;
    Sigma = sigma;
    LogNormaliser = logNormaliser;
    RatioBound = ratioBound;
    return result;
}

Extended tNormal_distribution::Density(Extended x) const {
    tFloatingPointGuard guard;
    RaiseIfNaN(x);
    if (!InSupport(x))
        return 0;
    return guard.Checked(std::exp(LogNormaliser - (x - Mu) * (x - Mu) / (2 * SigmaSquared)));
}

Extended tNormal_distribution::Cdf(Extended x) const {
    tFloatingPointGuard guard;
    // Outside the support the base answers 0 or 1; z is formed only inside it, where it cannot
    // overflow.
    if (!InSupport(x))
        return guard.Checked(tDistribution::Cdf(x));
    const Extended z = (x - Mu) / Sigma;
    // IncompleteGamma gives the probability of lying within |z| of the mean, so half of it is
    // added to or taken from 0.5. For z = 1 it is about 0.6827, giving 0.8413; for z = -1 the
    // result is 0.1587.
    if (z >= 0)
        return guard.Checked(0.5L * IncompleteGamma(z * z / 2, 0.5L) + 0.5L);
    return guard.Checked(0.5L - 0.5L * IncompleteGamma(z * z / 2, 0.5L));
}

Extended tNormal_distribution::Mean() const {
    return Mu;
}

Extended tNormal_distribution::Variance() const {
    return SigmaSquared;
}

Extended tNormal_distribution::RandomVariate() const {
    tFloatingPointGuard guard;
    for (long draw = 1;; ++draw) {
        if (draw > kMaxRejections)
            RaiseNoConvergence("the normal random variate");
        // UniformRandom never returns 0, so the division and the logarithm below are defined.
        const Extended u = UniformRandom();
        const Extended v = RatioBound * (2 * UniformRandom() - 1);
        const Extended x = v / u;
        const Extended xx = x * x;
        // The exact test is x^2 <= -4 ln u; these two bounds enclose it and mostly spare the
        // logarithm. At u = 0.5 they are 2.5 and 3 around 2.77, so x^2 = 2.6 reaches the last test
        // and is accepted.
        if (xx <= 2 * u * u + (6 - 8 * u))
            return guard.Checked(Mu + Sigma * x);
        if (xx >= 2 / u - 2 * u)
            continue;
        if (xx <= -4 * std::log(u))
            return guard.Checked(Mu + Sigma * x);
    }
}
