// SPDX-License-Identifier: GPL-3.0-or-later
// The error budget of the fast limit search; see NoncentralityErrorBudget.h.
//
// Both the reference's quantiles and the fast search's root come from the same computed
// distribution function F(x; δ). Its systematic error (of order 1e-10 against the exact
// function) is shared and cancels; what can make the two disagree is the part of the error that
// is not smooth, the "jitter", bounded here.
//
// Along x at a fixed δ (J_x):
//  - the quantile search stops when its estimate moves by less than kQuantileTolerance = 5e-12
//    (this and the two tolerances below are in distrib/StopTolerances.h): after a Newton step
//    Cdf(Q) is within a tiny quadratic term of p, after a bisection step the computed sign
//    change lies within 2·5e-12, so Q lies within 1e-11 of a point where the computed F
//    crosses p. In probability that is 1e-11 times the largest density, and the density of
//    (Z + δ)/S is E_S[S φ(S x - δ)] <= E[S] φ(0) < 0.4: 4e-12;
//  - the upward pass of the series stops once the mass left is below
//    kNonCentralTCdfTailTolerance = 2.5e-12, in each of its two series: up to 5e-12, which
//    jumps as the stopping index moves with x;
//  - the two continued fractions of the incomplete beta stop at a relative change of
//    kSpecialFunctionTolerance = 5e-12: up to 1e-11 together (their weights sum to about 1);
//  - rounding: the weights are exponentials of sums of terms as large as λ ln λ and
//    (ν/2) ln(ν/2), each carried with a relative error of u = 2^-64, so 16·u·M with
//    M = λ(1 + ln(1 + λ)) + (ν/2)(1 + ln(1 + ν/2)) + 100 (16: a handful of such terms and
//    operations, and a factor to spare).
// Along δ (J_δ), as the probe moves from δ* to δ: the series starts at k0 = round(λ), and when
// k0 moves, the central weights take lnΓ at neighbouring arguments, whose errors differ by up to
// 8.6e-12 (two weights); the incomplete gamma of Φ(-δ) carries its relative tolerance of 5e-12;
// plus the same rounding 16·u·M.
//
// A probe at δ is decided alike by the reference and by its side of δ* once
// |F_smooth(δ) - p| exceeds the jitter: the reference's Q(δ) lies where the computed F at δ
// crosses p (within J_x), and our root where the computed F crosses p at δ* (within J_x + J_δ
// of the smooth crossing). Near δ*, |dF/dδ| = φ(z) |dh/dδ| with h = Φ⁻¹(F) - z_p, φ(z) at
// z = z_p; with half of that slope as a lower bound over the margin (the slope varies by far
// less than a factor of 2 over a margin of this size), a distance of
//     (J_x + J_δ) / (0.5 φ(z_p) |dh/dδ|)
// from δ* suffices; the margin takes ten times that, and is measured from the ends of the root's
// bracket (so the root's own error is inside it).
//
// Inside the margin one Cdf at the target decides: if F(target; δ) - p > 10 J_x, the computed F
// crosses p below the target (by more than the jitter), so the reference's quantile lies below
// the target; if it is below -10 J_x, above. Otherwise the real quantile decides.
//
// At the lower domain end, δ = -DomainEnd, and a target x < 0, the module's Cdf is set against the
// true F (from the chi mixture, ChiMixtureT.h, accurate to some 1e-15) rather than against itself.
// There the series is reflected and the reflected point -x is positive, so the module computes
// 1 - S with S = ½(1 - IG(λ, ½)) + Σ p_k I_k + Σ q_k I'_k, every term positive and S = 1 - F.
// The rounding of the central weights (exponentials of sums as large as M) gives every weight
// the same relative error within 16·u·M, which scales S by at most that; the rounding of the
// central increments moves every I_k by at most 16·u·M·I_k0, and as I_k falls with k and about
// half of each series' mass lies at or below k0, Σ w_k I_k0 stays within about 2 S: together
// within 3·16·u·M·S, taken as 4·16·u·M·S. So S carries a rounding error in proportion to S, not
// to 1: at λ ≈ 5.4e8 and F near 0.975 some 1e-9 rather than 1e-8 (measured: 1e-11 to 3e-11).
// The steps of the recurrences add some 1e-19 each over 16 √λ steps, 3e-14. The rest are the
// absolute terms above: the two cut-offs, the continued fractions, the incomplete gamma and the
// quantile search's stop. The allowance takes ten times their sum. A value of F farther than that
// below p puts the module's Cdf below p at every point up to the target (the bound rises with F),
// so that the reference's quantile lies above the target; farther above p, above p at every point
// from the target on, so that the quantile lies below it.
#include "gapscore_Form/Analysis/NoncentralityErrorBudget.h"

#include <cmath>
#include <initializer_list>
#include <limits>

#include "distrib/MathFunctions.h"
#include "distrib/StandardNormal.h"
#include "distrib/StopTolerances.h"
#include "gapscore_Form/Analysis/BracketAndBisect.h"

namespace {

#if LDBL_MANT_DIG == 64
constexpr Extended UnitRoundoff = 5.421010862427522170e-20L; // 2^-64
#else
// The rounding term scales with the arithmetic's unit roundoff: 2^-113 for binary128 (the
// WebAssembly build), whose exp and log are of that precision too (web/core/ExtendedMath.h).
// The other terms are the stop tolerances of the series and searches (distrib/StopTolerances.h),
// the same in any arithmetic.
constexpr Extended UnitRoundoff = std::numeric_limits<Extended>::epsilon() / 2;
#endif
// J_x's parts, from the module's stop tolerances: the quantile search's stop (twice its tolerance
// on x, times a density below 0.4), the two series' cut-offs, the two continued fractions.
constexpr Extended MaxDensity = 0.4L;
constexpr Extended QuantileStopJitter = 2 * kQuantileTolerance * MaxDensity;
constexpr Extended SeriesCutOffJitter = 2 * kNonCentralTCdfTailTolerance;
constexpr Extended FractionJitter = 2 * kSpecialFunctionTolerance;
// J_δ's parts: lnΓ at neighbouring starting indices (two weights; the error of the Lanczos series,
// not a stop tolerance), the incomplete gamma of Φ(-δ).
constexpr Extended LogGammaStepJitter = 2 * 8.6e-12L;
constexpr Extended IncompleteGammaJitter = kSpecialFunctionTolerance;
// The rounding term: a handful of terms and operations, and a factor to spare.
constexpr Extended RoundingTerms = 16;
// The margin: ten times the distance at which the jitter could still decide a probe.
constexpr Extended MarginSafety = 10;
// One Cdf decides inside the margin only when it lies ten jitters from p.
constexpr Extended OneCdfSafety = 10;
// At the domain end: the weights' rounding once and the increments' up to three times (see above).
constexpr Extended RoundingsPerTerm = 4;
// The slope of F over the margin is at least half its value at the root.
constexpr Extended SlopeFloor = 0.5L;

Extended RoundingBound(Extended delta, Extended df) {
    const Extended lambda = delta * delta / 2;
    const Extended halfNu = df / 2;
    const Extended m = lambda * (1 + std::log1p(lambda)) + halfNu * (1 + std::log1p(halfNu)) + 100;
    return RoundingTerms * UnitRoundoff * m;
}

Extended JitterAlongX(Extended delta, Extended df) {
    return QuantileStopJitter + SeriesCutOffJitter + FractionJitter + RoundingBound(delta, df);
}

Extended JitterAlongDelta(Extended delta, Extended df) {
    return LogGammaStepJitter + IncompleteGammaJitter + RoundingBound(delta, df);
}

} // namespace

Extended RootMargin(Extended delta, Extended df, Extended zp, Extended slope, bool quadrature) {
    const Extended jitter = JitterAlongX(delta, df) + JitterAlongDelta(delta, df);
    const Extended slopeF = SlopeFloor * NormalDensity(zp) * slope;
    return MarginSafety * jitter / slopeF + (quadrature ? QuadratureDifference / slopeF : 0);
}

bool ClearOfP(Extended F, Extended p, Extended delta, Extended df, bool quadrature) {
    const Extended jitter = JitterAlongX(delta, df) + JitterAlongDelta(delta, df);
    return std::fabs(F - p) > OneCdfSafety * jitter + (quadrature ? 2 * QuadratureDifference : 0);
}

Extended OneCdfThreshold(Extended delta, Extended df) {
    return OneCdfSafety * JitterAlongX(delta, df);
}

Extended ModuleCdfAllowanceAtLowerEnd(Extended df, Extended F) {
    const Extended tolerances =
        QuantileStopJitter + SeriesCutOffJitter + FractionJitter + IncompleteGammaJitter;
    const Extended upperTail = std::fmin(std::fmax(1 - F, Extended{0}), Extended{1});
    return OneCdfSafety *
           (RoundingsPerTerm * RoundingBound(-DomainEnd, df) * upperTail + tolerances);
}

// One Cdf at the lower domain end (δ = -DomainEnd, λ = 2^29, a target x < 0): the jitter along x
// alone, counted operation by operation rather than by the rounding bound above, which takes every
// exponential's rounding as jitter. At a fixed δ the weights, lnΓ(ν/2) and the incomplete gamma
// are the same numbers at every x, so their rounding scales S smoothly and cancels as the
// systematic error does. What moves with x (the reflected point X = -x > 0, y = X²/(X² + ν)):
//  - the incomplete betas I_y(a, b), a = k0 + c, b = ν/2, at k0 (MathFunctions.cpp): their
//    prefactor is exp(((lnΓ(a + b) + a ln y) + b ln(1 - y)) - lnΓ(a) - lnΓ(b)). The two
//    additions round at the size L = |lnΓ(a + b)| + |a ln y| + |b ln(1 - y)| (some 1e10 here), by
//    at most u·L each; the products a ln y and b ln(1 - y) carry some 3u of their size (ln within
//    an ulp, the product's rounding); the exponential a few u. Below the beta's mean the module
//    returns the prefactor times the fraction, so I moves by that relative error times I; above it
//    one minus that, so by it times 1 - I: times the side it computes. Every I_k of the series is
//    I_k0 plus increments and moves by as much, and the weights of each series sum to at most 1/2
//    (½ Σ Poisson for p, ½ erf(√λ) for q): S moves by half the error times the side, per series;
//  - the increments at k0, exp(lnΓ-difference + a ln y + b ln(1 - y)): the same count at the size
//    of those three terms (a few hundred to a few million). It scales every increment alike, which
//    moves each I_k - I_k0 (at most 1) by that relative error: S by half of it, per series;
//  - the recurrences: some 16 √λ steps of a few operations each, each rounding by u.
// Deciding needs the computed F above p at every point from the target on (or below it up to the
// target): the errors at two points, so twice the bound. The sides are those at the target; the
// points that matter lie within a few jitters' worth of F of it, where they agree to many digits.
// As above, a value decides only ten times that far from p, with the tolerances of the series and
// searches added.
constexpr Extended OperationsPerStep = 8;
constexpr Extended StepsPerRootLambda = 16;
constexpr Extended ProductRoundings = 3;
constexpr Extended ExponentialRoundings = 4;
constexpr Extended TwoPoints = 2;

Extended OneCdfThresholdAtLowerEnd(Extended df, Extended target) {
    const Extended delta = -DomainEnd;
    if (!(target < 0))
        return OneCdfThreshold(delta, df);
    // As the module sets its series up (NonCentralTDistribution.cpp).
    const Extended lambda = delta * delta / 2;
    const Extended k0 = std::nearbyint(lambda);
    const Extended b = df / 2;
    const Extended xx = target * target;
    const Extended y = xx / (xx + df);
    const Extended powers = std::fabs(k0 * std::log(y)) + std::fabs(b * std::log1p(-y));
    Extended bound = OperationsPerStep * StepsPerRootLambda * std::sqrt(lambda) * UnitRoundoff;
    for (const Extended c : {Extended{0.5L}, Extended{1}}) {
        const Extended a = k0 + c;
        const Extended beta = IncompleteBeta(y, a, b);
        // IncompleteBeta answers 1 (or 0) on an error, which says nothing of the side.
        Extended side = 1;
        if (beta > 0 && beta < 1)
            side = y < (a + 1) / (a + b + 2) ? beta : 1 - beta;
        const Extended betaSize = std::fabs(LogGamma(a + b)) + powers;
        const Extended incrementSize =
            std::fabs(LogGamma(a + b) - LogGamma(a + 1) - LogGamma(b)) + powers;
        const auto relativeError = [&](Extended size) {
            return UnitRoundoff * (2 * size + ProductRoundings * powers + ExponentialRoundings);
        };
        bound += (relativeError(betaSize) * side + relativeError(incrementSize)) / 2;
    }
    if (!std::isfinite(bound))
        return OneCdfThreshold(delta, df);
    return OneCdfSafety *
           (QuantileStopJitter + SeriesCutOffJitter + FractionJitter + TwoPoints * bound);
}

// Natively only a margin wider than the reference's last bracket, where a real quantile costs
// seconds. In the WebAssembly build (binary128 in software, a real quantile some ten times
// slower) any margin: a probe inside it decided by side still leaves the value inside
// [lo - margin - tolerance, hi + margin + tolerance], as the reference's value is, and the
// exception applies only where the printed text is the same at both ends of that window.
bool MarginAllowsException(Extended margin) {
#if LDBL_MANT_DIG == 64
    return margin > NoncentralityTolerance;
#else
    return margin > 0;
#endif
}
