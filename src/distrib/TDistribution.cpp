// SPDX-License-Identifier: GPL-3.0-or-later
// Student's t distribution; see TDistribution.h.
#include "distrib/TDistribution.h"

#include "distrib/FloatingPointGuard.h"
#include "distrib/MathFunctions.h"
#include "distrib/MessageIds.h"
#include "distrib/UniformRandom.h"

#include <cmath>

namespace {

constexpr Extended kPi = 3.14159265358979323846L;
constexpr Extended kSqrt3 = 1.73205080756887729353L;

// Above this many degrees of freedom Cdf is the standard normal distribution function.
constexpr Extended kNormalFromNu = 1000;

// Safety bound of the rejection loops, which accept at least about 68% of their candidates.
constexpr long kMaxRejections = 1'000'000;

// (nu - 1)^((nu - 1)/4) sqrt(2 nu) / (nu + 1)^((nu + 1)/4) for nu >= 1. The two powers overflow
// the extended range from nu of about 5300 on, while their quotient stays near sqrt(2/e); the
// quotient is therefore formed from the logarithms. At nu = 1 the first power is 0^0 = 1.
Extended RatioHalfWidth(Extended nu) {
    if (nu == 1)
        return RealPower(nu - 1, (nu - 1) / 4) * std::sqrt(2 * nu) /
               RealPower(nu + 1, (nu + 1) / 4);
    return std::exp((nu - 1) / 4 * std::log(nu - 1) - (nu + 1) / 4 * std::log(nu + 1)) *
           std::sqrt(2 * nu);
}

} // namespace

tT_distribution::tT_distribution(Extended nu) : NormalDist(0, 1), GammaDist(nu / 2, 1) {
    ParameterCount = 1;
    DescribeParameter(1, 0, kMaxInt32);
    SetParameters(nu, 0, 0);
}

bool tT_distribution::SetParameters(Extended p1, Extended p2, Extended p3) {
    tFloatingPointGuard guard;
    const bool result = tDistribution::SetParameters(p1, p2, p3);
    const Extended nu = p1;
    const Extended logNormaliser =
        (LogGamma((nu + 1) / 2) - LogGamma(nu / 2)) - std::log(nu * kPi) / 2;
    const Extended variateConst = nu >= 1 ? RatioHalfWidth(nu) : std::sqrt(nu / 2);
    guard.Check({logNormaliser, variateConst});
    if (nu < 1)
        GammaDist.SetParameters(nu / 2, 1, 0);
    Nu = nu;
    LogNormaliser = logNormaliser;
    VariateConst = variateConst;
    return result;
}

Extended tT_distribution::Density(Extended x) const {
    tFloatingPointGuard guard;
    RaiseIfNaN(x);
    if (!InSupport(x))
        return 0;
    return guard.Checked(std::exp(std::log(Nu / (x * x + Nu)) * (Nu + 1) / 2 + LogNormaliser));
}

Extended tT_distribution::Cdf(Extended x) const {
    tFloatingPointGuard guard;
    RaiseIfNaN(x);
    if (!InSupport(x))
        return guard.Checked(tDistribution::Cdf(x));
    if (Nu > kNormalFromNu) {
        if (x > 0)
            return guard.Checked((IncompleteGamma(x * x / 2, 0.5L) + 1) / 2);
        return guard.Checked((1 - IncompleteGamma(x * x / 2, 0.5L)) / 2);
    }
    const Extended w = Nu / (x * x + Nu);
    if (x >= 0)
        return guard.Checked(1 - 0.5L * IncompleteBeta(w, Nu / 2, 0.5L));
    return guard.Checked(0.5L * IncompleteBeta(w, Nu / 2, 0.5L));
}

bool tT_distribution::MeanExists() const {
    return Nu > 1;
}

bool tT_distribution::VarianceExists() const {
    return Nu > 2;
}

Extended tT_distribution::Mean() const {
    RaiseArgumentErrorIf(!MeanExists(), kIdNoMean);
    return 0;
}

Extended tT_distribution::Variance() const {
    tFloatingPointGuard guard;
    RaiseArgumentErrorIf(!VarianceExists(), kIdNoVariance);
    return guard.Checked(Nu / (Nu - 2));
}

Extended tT_distribution::RandomVariate() const {
    tFloatingPointGuard guard;
    const Extended nu = Nu;
    if (nu == 1 || nu == 3) {
        // Polar method: a point uniform in the unit disc.
        for (long draw = 1;; ++draw) {
            if (draw > kMaxRejections)
                RaiseNoConvergence("the t random variate");
            const Extended u = 2 * UniformRandom() - 1;
            const Extended v = 2 * UniformRandom() - 1;
            if (u * u + v * v > 1)
                continue;
            if (nu == 1)
                return guard.Checked(v / u);
            return guard.Checked(kSqrt3 * v / (u + 1));
        }
    }
    if (nu > 1) {
        for (long draw = 1;; ++draw) {
            if (draw > kMaxRejections)
                RaiseNoConvergence("the t random variate");
            const Extended u1 = UniformRandom();
            const Extended x = (2 * UniformRandom() - 1) * VariateConst / u1;
            if (x * x <= nu * (RealPower(u1, -4 / (nu + 1)) - 1))
                return guard.Checked(x);
        }
    }
    const Extended z = NormalDist.RandomVariate();
    const Extended g = GammaDist.RandomVariate();
    return guard.Checked(z * VariateConst / std::sqrt(g));
}
