// SPDX-License-Identifier: GPL-3.0-or-later
// The non-central t distribution; see NonCentralTDistribution.h.
#include "distrib/NonCentralTDistribution.h"

#include "distrib/FloatingPointGuard.h"
#include "distrib/MathFunctions.h"
#include "distrib/MessageIds.h"
#include "distrib/StopTolerances.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr Extended kLn2 = 0.693147180559945309417L;

// The upward pass of Density stops when a q term is below this.
constexpr Extended kDensityTermTolerance = 5e-12L;
// Terms below lambda - 8 sqrt(lambda) are left out: their Poisson mass is below about 1e-15.
constexpr Extended kLowerTermsInSd = 8;

// Safety bound of the upward passes. They stop after about 7 sqrt(lambda) + 40 terms, some 330000
// for the largest lambda accepted (2147483647), and in any case once the weights have fallen below
// the smallest normal number, about 151 sqrt(lambda) terms (7e6) past the peak; fifty million
// terms mean the arithmetic has gone astray.
constexpr std::int64_t kMaxUpwardTerms = 50'000'000;

constexpr Extended kSmallestNormal = std::numeric_limits<Extended>::min();

// What Cdf and Density share: the reflected point, the Poisson parameter, where the sum starts
// and where it ends below, and the beta argument.
struct tSeriesSetUp {
    bool Reflected;
    Extended X;      // the point, reflected when delta < 0
    Extended D;      // |delta|
    Extended Lambda; // d^2/2
    std::int32_t KMin;
    std::int32_t K0;
    Extended S; // -1 for x < 0, else +1
    Extended Y; // x^2/(x^2 + nu)
};

tSeriesSetUp SetUpSeries(Extended x, Extended delta, Extended nu) {
    tSeriesSetUp setUp{};
    setUp.Reflected = delta < 0;
    setUp.X = setUp.Reflected ? -x : x;
    setUp.D = setUp.Reflected ? -delta : delta;
    setUp.Lambda = delta * delta / 2;
    // The series index is a 32-bit integer: beyond that the non-centrality is refused.
    RaiseArgumentErrorIf(setUp.Lambda > kMaxInt32, kIdAboveInt32);
    const std::int32_t kMin =
        FloorToInteger(setUp.Lambda - kLowerTermsInSd * std::sqrt(setUp.Lambda));
    setUp.KMin = kMin < 0 ? 0 : kMin;
    // Ties to the even integer (the default rounding mode).
    const auto k0 = static_cast<std::int32_t>(std::nearbyint(setUp.Lambda));
    setUp.K0 = k0 < setUp.KMin ? setUp.KMin : k0;
    setUp.S = setUp.X < 0 ? -1 : 1;
    const Extended xx = setUp.X * setUp.X;
    setUp.Y = xx / (xx + nu);
    return setUp;
}

// exp(logFactor) * y^a * (1 - y)^b. For 0 < y < 1 it is formed as one exponential of the summed
// logarithms: taken one by one, the factor (the reciprocal of a beta function) overflows and the
// powers underflow once k0 and nu/2 reach some tens of thousands (nu = 29999, delta = -385 does
// it), although their product is an ordinary number. At y = 0 or 1 the powers keep their own
// rules (0^0 = 1, 0^b = 0 for b > 0), and a power of 0 makes the product 0 whatever the factor,
// which may itself be beyond the extended range (Cdf(0) at nu = 29999, delta = -385).
Extended PowerProduct(Extended logFactor, Extended y, Extended a, Extended b) {
    const Extended oneMinusY = 1 - y;
    if (y > 0 && oneMinusY > 0)
        return std::exp(logFactor + a * std::log(y) + b * std::log(oneMinusY));
    const Extended powers = RealPower(y, a) * RealPower(oneMinusY, b);
    if (powers == 0)
        return 0;
    return std::exp(logFactor) * powers;
}

// One of the two series of Cdf, sum_k w_k I_y(k + c, nu/2), with c = 1/2 for the p terms and c = 1
// for the q terms, each summed in loops of its own: together the two series carry eight extended
// reals from term to term, more than the x87 registers hold, and spilling them costs more than
// the arithmetic. Every term is computed as in one loop over both; only the order in which the
// terms are added differs.
struct tCdfSeries {
    Extended C;         // 1/2 or 1
    Extended Weight;    // at k0: p_k0/2 or q_k0/2
    Extended Beta;      // at k0: I_y(k0 + c, nu/2)
    Extended Increment; // at k0: I_y(k0 + c, nu/2) - I_y(k0 + c + 1, nu/2)
};

// A series' running state as it walks outward from k0: c, the weight, I_y, its increment, the
// mass left and the sum so far.
struct tSeriesWalk {
    Extended C, Weight, Beta, Increment, Left, Sum;
};

tSeriesWalk StartWalk(const tCdfSeries& series, Extended mass) {
    return {series.C, series.Weight, series.Beta, series.Increment, mass, 0};
}

// The terms k = k0 - 1 down to kmin:
//   w_k = w_(k+1) (k + c + 1/2)/lambda,
//   g_k = g_(k+1) (k + c + 1)/((k + c + nu/2) y)  (kept when y = 0: MovesIncrement false),
//   I_k = I_(k+1) + g_k.
// With TakeMass each weight is also taken from mass. The test of y stays out of the loop.
template <bool TakeMass, bool MovesIncrement>
Extended WalkDownward(const tCdfSeries& series, std::int32_t k0, std::int32_t kMin, Extended lambda,
                      Extended y, Extended halfNu, Extended& mass) {
    auto [c, w, beta, g, left, sum] = StartWalk(series, mass);
    for (std::int32_t k = k0 - 1; k >= kMin; --k) {
        const Extended kk = k;
        w = w * ((kk + c + 0.5L) / lambda);
        if constexpr (TakeMass)
            left = left - w;
        if constexpr (MovesIncrement)
            g = g * ((kk + c + 1) / ((kk + c + halfNu) * y));
        beta = beta + g;
        sum = sum + w * beta;
    }
    mass = left;
    return sum;
}

template <bool TakeMass>
Extended SumDownward(const tCdfSeries& series, std::int32_t k0, std::int32_t kMin, Extended lambda,
                     Extended y, Extended halfNu, Extended& mass) {
    return y > 0 ? WalkDownward<TakeMass, true>(series, k0, kMin, lambda, y, halfNu, mass)
                 : WalkDownward<TakeMass, false>(series, k0, kMin, lambda, y, halfNu, mass);
}

// The terms k = k0 + 1, k0 + 2, ...:
//   w_k = w_(k-1) lambda/(k + c - 1/2),
//   I_k = I_(k-1) - g_(k-1),
//   g_k = g_(k-1) y (k + c - 1 + nu/2)/(k + c).
// The p series (StopsByMass) takes each weight from the mass left and stops after the term at
// which that mass times I_y(k + 3/2, nu/2) falls below the tolerance, which it reports in last;
// the q series runs to the same last term.
template <bool StopsByMass>
Extended SumUpward(const tCdfSeries& series, std::int32_t k0, Extended lambda, Extended y,
                   Extended halfNu, Extended& mass, std::int64_t& last) {
    auto [c, w, beta, g, left, sum] = StartWalk(series, mass);
    for (std::int64_t k = std::int64_t{k0} + 1;; ++k) {
        const Extended kk = static_cast<Extended>(k);
        w = w * (lambda / (kk + c - 0.5L));
        if constexpr (StopsByMass)
            left = left - w;
        beta = beta - g;
        sum = sum + w * beta;
        g = g * (y * (kk + c - 1 + halfNu) / (kk + c));
        if constexpr (StopsByMass) {
            // Once the weight is below the smallest normal number no later term can change the
            // sum: past the peak each weight is smaller than the one before, and all of them
            // together stay below 1e-4922. The mass test alone may never hold: for lambda near
            // 2^31 the rounding of k0 ln(lambda) (some 4.6e10) leaves the mass left near +1e-9
            // instead of 0, and with y near 1 the incomplete beta factor stays near 1. (Waiting
            // for 0 is no good either: a denormal weight times a ratio near 1 rounds back to
            // itself.)
            if ((beta - g) * left < kNonCentralTCdfTailTolerance || w < kSmallestNormal) {
                last = k;
                break;
            }
            RaiseIfNaN(sum);
            RaiseIfNaN(left);
            if (k - k0 >= kMaxUpwardTerms)
                RaiseNoConvergence("the non-central t distribution function");
        } else if (k >= last) {
            break;
        }
    }
    mass = left;
    return sum;
}

// From this nu on (x = (nu - 1)/2 of at least 1000) ln b comes from its asymptotic series, whose
// first neglected term, 17/(14336 x^7), is below 1.2e-24.
constexpr Extended kVarianceSeriesFrom = 2001;

// nu/(nu - 2) + delta^2 (2/(nu - 2) - (b^2 - 1)), with
// ln b = -log1p(-1/nu)/2 + 1/(8x) - 1/(192x^3) + 1/(640x^5), x = (nu - 1)/2
// (the series of ln Gamma(x + 1/2) - ln Gamma(x); Abramowitz and Stegun 6.1.47).
Extended VarianceWithoutCancellation(Extended nu, Extended delta) {
    const Extended x = (nu - 1) / 2;
    const Extended x2 = x * x;
    const Extended logB =
        -std::log1p(-1 / nu) / 2 + 1 / (8 * x) - 1 / (192 * x * x2) + 1 / (640 * x * x2 * x2);
    return nu / (nu - 2) + delta * delta * (2 / (nu - 2) - std::expm1(2 * logB));
}

} // namespace

tNon_central_t_distribution::tNon_central_t_distribution(Extended nu, Extended delta)
    : CentralT(nu) {
    ParameterCount = 2;
    DescribeParameter(1, 0, kMaxInt32);
    DescribeParameter(2, -kMaxInt32, kMaxInt32);
    SetParameters(nu, delta, 0);
}

bool tNon_central_t_distribution::SetParameters(Extended p1, Extended p2, Extended p3) {
    tFloatingPointGuard guard;
    const bool result = tDistribution::SetParameters(p1, p2, p3);
    CentralT.SetParameters(p1, 0, 0);
    Nu = p1;
    Delta = p2;
    guard.Check();
    return result;
}

Extended tNon_central_t_distribution::Cdf(Extended x) const {
    tFloatingPointGuard guard;
    RaiseIfNaN(x);
    if (ApproxEqual(Delta, 0))
        return guard.Checked(CentralT.Cdf(x));
    if (!InSupport(x))
        return guard.Checked(tDistribution::Cdf(x));

    const tSeriesSetUp setUp = SetUpSeries(x, Delta, Nu);
    const Extended lambda = setUp.Lambda;
    const Extended d = setUp.D;
    const Extended s = setUp.S;
    const Extended y = setUp.Y;
    const Extended halfNu = Nu / 2;
    const Extended k0 = setUp.K0;
    const Extended logLambda = std::log(lambda);
    const Extended logGammaHalfNu = LogGamma(halfNu);

    // The central terms.
    const Extended p0 = 0.5L * std::exp(k0 * logLambda - lambda - LogGamma(k0 + 1));
    const Extended q0 =
        0.5L * d * std::exp(k0 * logLambda - lambda - 0.5L * kLn2 - LogGamma(k0 + 1.5L));
    const Extended ip0 = IncompleteBeta(y, k0 + 0.5L, halfNu);
    const Extended iq0 = IncompleteBeta(y, k0 + 1, halfNu);
    // I_y(k0 + 1/2, nu/2) - I_y(k0 + 3/2, nu/2) and I_y(k0 + 1, nu/2) - I_y(k0 + 2, nu/2).
    const Extended gp0 = PowerProduct(
        LogGamma(k0 + 0.5L + halfNu) - LogGamma(k0 + 1.5L) - logGammaHalfNu, y, k0 + 0.5L, halfNu);
    const Extended gq0 = PowerProduct(LogGamma(k0 + 1 + halfNu) - LogGamma(k0 + 2) - logGammaHalfNu,
                                      y, k0 + 1, halfNu);
    // The half Poisson mass not yet summed.
    Extended r = 0.5L - p0;
    Extended sum = 0.5L * (1 - IncompleteGamma(lambda, 0.5L)) + s * p0 * ip0 + q0 * iq0;

    const tCdfSeries pSeries{0.5L, p0, ip0, gp0};
    const tCdfSeries qSeries{1, q0, iq0, gq0};
    Extended unused = 0;
    const Extended pDownward =
        SumDownward<true>(pSeries, setUp.K0, setUp.KMin, lambda, y, halfNu, r);
    const Extended qDownward =
        SumDownward<false>(qSeries, setUp.K0, setUp.KMin, lambda, y, halfNu, unused);
    // Upward from k0 + 1 until the mass left is negligible (at least one term).
    std::int64_t last = -1;
    const Extended pUpward = SumUpward<true>(pSeries, setUp.K0, lambda, y, halfNu, r, last);
    const Extended qUpward = SumUpward<false>(qSeries, setUp.K0, lambda, y, halfNu, unused, last);
    sum = sum + (s * pDownward + qDownward) + (s * pUpward + qUpward);
    return guard.Checked(setUp.Reflected ? 1 - sum : sum);
}

Extended tNon_central_t_distribution::Density(Extended x) const {
    tFloatingPointGuard guard;
    RaiseIfNaN(x);
    if (ApproxEqual(Delta, 0))
        return guard.Checked(CentralT.Density(x));
    if (!InSupport(x))
        return 0;

    tSeriesSetUp setUp = SetUpSeries(x, Delta, Nu);
    const Extended xr = setUp.X;
    // At x = 0 only the term k = 0 carries density: the sum starts there.
    if (xr == 0)
        setUp.K0 = 0;
    const Extended lambda = setUp.Lambda;
    const Extended d = setUp.D;
    const Extended s = setUp.S;
    const Extended y = setUp.Y;
    const Extended nu = Nu;
    const Extended halfNu = nu / 2;
    const Extended k0 = setUp.K0;
    const Extended logLambda = std::log(lambda);
    const Extended logGammaHalfNu = LogGamma(halfNu);

    const Extended p0 = std::exp(k0 * logLambda - lambda - LogGamma(k0 + 1));
    const Extended q0 = d * std::exp(k0 * logLambda - lambda - 0.5L * kLn2 - LogGamma(k0 + 1.5L));
    // Half the derivatives of I_y(k0 + 1/2, nu/2) and I_y(k0 + 1, nu/2) with respect to x.
    Extended dp0;
    Extended dq0;
    const Extended xx = xr * xr;
    if (xr == 0) {
        dp0 = std::exp(LogGamma(halfNu + 0.5L) - LogGamma(0.5L) - logGammaHalfNu -
                       0.5L * std::log(nu));
        dq0 = 0;
    } else {
        const Extended c = xr * nu / ((xx + nu) * (xx + nu));
        dp0 = c * PowerProduct(LogGamma(k0 + 0.5L + halfNu) - LogGamma(k0 + 0.5L) - logGammaHalfNu,
                               y, k0 - 0.5L, halfNu - 1);
        dq0 = c * PowerProduct(LogGamma(k0 + 1 + halfNu) - LogGamma(k0 + 1) - logGammaHalfNu, y, k0,
                               halfNu - 1);
    }
    Extended sum = s * p0 * dp0 + q0 * dq0;

    // Downward from k0 - 1 to kmin.
    {
        const Extended up = xr != 0 ? (xx + nu) / xx : 0;
        Extended p = p0, q = q0, dp = dp0, dq = dq0;
        for (std::int32_t k = setUp.K0 - 1; k >= setUp.KMin; --k) {
            const Extended kk = k;
            p = p * (kk + 1) / lambda;
            q = q * (kk + 1.5L) / lambda;
            if (xr != 0) {
                dp = dp * up * (kk + 0.5L) / (kk + 0.5L + halfNu);
                dq = dq * up * (kk + 1) / (kk + 1 + halfNu);
            }
            sum = sum + s * p * dp + q * dq;
        }
    }

    // Upward from k0 + 1 until a q term is negligible (at least one term).
    {
        const Extended down = xx / (xx + nu);
        Extended p = p0, q = q0, dp = dp0, dq = dq0;
        for (std::int64_t k = std::int64_t{setUp.K0} + 1;; ++k) {
            const Extended kk = static_cast<Extended>(k);
            p = p * lambda / kk;
            q = q * lambda / (kk + 0.5L);
            dp = dp * down * (kk - 0.5L + halfNu) / (kk - 0.5L);
            dq = dq * down * (kk + halfNu) / kk;
            sum = sum + s * p * dp + q * dq;
            if (std::fabs(q * dq) < kDensityTermTolerance)
                break;
            RaiseIfNaN(sum);
            if (k - setUp.K0 >= kMaxUpwardTerms)
                RaiseNoConvergence("the non-central t density");
        }
    }
    return guard.Checked(sum);
}

bool tNon_central_t_distribution::MeanExists() const {
    return Nu > 1;
}

bool tNon_central_t_distribution::VarianceExists() const {
    return Nu > 2;
}

Extended tNon_central_t_distribution::Mean() const {
    tFloatingPointGuard guard;
    RaiseArgumentErrorIf(!MeanExists(), kIdNoMean);
    return guard.Checked(Delta * std::sqrt(Nu / 2) *
                         std::exp(LogGamma((Nu - 1) / 2) - LogGamma(Nu / 2)));
}

Extended tNon_central_t_distribution::Variance() const {
    tFloatingPointGuard guard;
    RaiseArgumentErrorIf(!VarianceExists(), kIdNoVariance);
    const Extended m = Mean();
    const Extended variance = (Delta * Delta + 1) * Nu / (Nu - 2) - m * m;
    // The variance is at least 1, so a difference that comes out at or below 0 is the rounding of
    // its two terms, each near delta^2 (1e9 and more where nu runs into the billions and |delta|
    // into the tens of thousands): their difference, delta^2 (nu/(nu - 2) - b^2) with
    // b = sqrt(nu/2) Gamma((nu - 1)/2)/Gamma(nu/2), is then formed without the cancellation.
    // Every variance that comes out positive is kept as it is.
    if (variance > 0 || Nu < kVarianceSeriesFrom)
        return guard.Checked(variance);
    return guard.Checked(VarianceWithoutCancellation(Nu, Delta));
}
