// SPDX-License-Identifier: GPL-3.0-or-later
// The limit search: the reference search step by step, and the same search at the cost of one
// root search.
//
// Write Q(δ) for the p-quantile of the non-central t with df degrees of freedom and
// non-centrality δ, as the distribution module computes it, and F(δ) = Cdf_δ(target). The
// reference decides every probe by "Q(δ) < target" (or "> target" while bracketing downward),
// each from a full quantile search. Q rises with δ, so for the exact functions that decision is
// "δ < δ*", δ* the root of F(δ) = p. The computed functions carry small errors, so the fast
// search decides by side only probes farther than a margin from δ*; a probe inside the margin is
// decided by one Cdf at the target when that is clearly on one side of p, and otherwise by the
// real quantile on an object set up as the reference sets it.
//
// The root: a Cornish-Fisher start, then Newton and secant steps on h = Φ⁻¹(F) - z_p (nearly
// linear in δ) kept inside a bracket, until two evaluations straddle the root within a quarter
// of the margin. Probes run for real, as the reference runs them: δ = 0 (the central t answers
// there, so Q jumps) and |δ| beyond 32768 (the next doubling, 65536, ends in the distribution's
// bound error, which must be the reference's error). When anything in the root search fails,
// the reference search runs instead.
//
// The allowed exception (see the header): where the margin is wider than the reference's last
// bracket and the report prints the same text at both ends of it, probes inside it are decided
// by side; the root is then found by quadrature rather than the series where |δ| is large.
#include "gapscore_Form/Analysis/NoncentralitySearch.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <exception>
#include <limits>

#include "distrib/Distribution.h"
#include "distrib/MathFunctions.h"
#include "distrib/NonCentralTDistribution.h"

namespace {

// Bisection stops once the bracket is narrower than this (the result is the last midpoint,
// so it lies within this distance of the root).
constexpr Extended NoncentralityTolerance = 1e-6L;

// ---------------------------------------------------------------------------------------------
// The reference search, written as the straightforward algorithm.
// ---------------------------------------------------------------------------------------------

Extended StepByStep(Extended df, Extended target, Extended p, NoncentralitySearchTrace& record) {
    record = NoncentralitySearchTrace{};

    Extended hi = 1;
    Extended lo = -1;
    tNon_central_t_distribution distribution(df, 1);
    const auto quantile = [&]() {
        ++record.bracketProbes;
        return distribution.Quantile(p);
    };

    // Upward: while the quantile at hi lies strictly below the target, double. The first
    // comparison uses the object as created, at δ = 1.
    while (quantile() < target) {
        lo = hi;
        hi = 2 * hi;
        distribution.SetParameters(df, hi, 0);
    }
    // Downward, only when the upward loop never moved (lo is still -1): while the quantile at
    // lo lies strictly above the target, double downwards. A quantile equal to the target at
    // δ = 1 comes here too and leaves the bracket [-1, 1].
    if (lo < 0) {
        distribution.SetParameters(df, lo, 0);
        while (quantile() > target) {
            hi = lo;
            lo = 2 * lo;
            distribution.SetParameters(df, lo, 0);
        }
    }
    record.bracketLower = lo;
    record.bracketUpper = hi;

    // Bisection, at least once; a quantile equal to the target moves hi.
    Extended mid = 0;
    do {
        mid = (hi + lo) / 2;
        distribution.SetParameters(df, mid, 0);
        ++record.bisectionSteps;
        if (distribution.Quantile(p) < target)
            lo = mid;
        else
            hi = mid;
    } while (hi - lo >= NoncentralityTolerance);
    // The last midpoint evaluated, not the middle of the final bracket.
    return mid;
}

// ---------------------------------------------------------------------------------------------
// Error bounds of the computed functions, and the margin around the root.
// ---------------------------------------------------------------------------------------------
//
// Both the reference's quantiles and the fast search's root come from the same computed
// distribution function F(x; δ). Its systematic error (of order 1e-10 against the exact
// function) is shared and cancels; what can make the two disagree is the part of the error that
// is not smooth, the "jitter", bounded here.
//
// Along x at a fixed δ (J_x):
//  - the quantile search stops when its estimate moves by less than 5e-12 (a Newton step, after
//    which Cdf(Q) is within a tiny quadratic term of p, or a bisection step, after which the
//    computed sign change lies within 2·5e-12): Q lies within 1e-11 of a point where the computed
//    F crosses p. In probability that is 1e-11 times the largest density, and the density of
//    (Z + δ)/S is E_S[S φ(S x - δ)] <= E[S] φ(0) < 0.4: 4e-12;
//  - the upward pass of the series stops once the mass left is below 2.5e-12, in each of its two
//    series: up to 5e-12, which jumps as the stopping index moves with x;
//  - the two continued fractions of the incomplete beta stop at a relative change of 5e-12:
//    up to 1e-11 together (their weights sum to about 1);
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

#if LDBL_MANT_DIG == 64
constexpr Extended UnitRoundoff = 5.421010862427522170e-20L; // 2^-64
#else
// The rounding term scales with the arithmetic's unit roundoff: 2^-113 for binary128 (the
// WebAssembly build), whose exp and log are of that precision too (web/core/ExtendedMath.h).
// The other terms are the stopping tolerances of the series and searches, the same in any
// arithmetic.
constexpr Extended UnitRoundoff = std::numeric_limits<Extended>::epsilon() / 2;
#endif
constexpr Extended QuantileStopJitter = 1e-11L * 0.4L;
constexpr Extended SeriesCutOffJitter = 2 * 2.5e-12L;
constexpr Extended FractionJitter = 2 * 5e-12L;
constexpr Extended LogGammaStepJitter = 2 * 8.6e-12L;
constexpr Extended IncompleteGammaJitter = 5e-12L;
constexpr Extended MarginSafety = 10;
constexpr Extended OneCdfSafety = 10;

// Where the margin is wider than the reference's last bracket (the allowed exception may apply),
// the root may be searched on F(δ) = E_Z[P(S <= (Z + δ)/c)] by quadrature instead of the series:
// thousands of times cheaper where λ is large. Its difference from the module's Cdf is taken as
// at most this, and widens the margin and the window over which the printed text must agree.
// (The quadrature's own error is below 1e-15; the module's Cdf differs from it by up to some
// 1e-7 at λ = 5e8, by far less at smaller λ: measured at n = 38, c = -26182.)
constexpr Extended QuadratureDifference = 1e-5L;
// Whether a margin is wide enough for the allowed exception. Natively only a margin wider than
// the reference's last bracket, where a real quantile costs seconds. In the WebAssembly build
// (binary128 in software, a real quantile some ten times slower) any margin: a probe inside it
// decided by side still leaves the value inside [lo - margin - tolerance, hi + margin +
// tolerance], as the reference's value is, and the exception applies only where the printed
// text is the same at both ends of that window.
inline bool MarginAllowsException(Extended margin) {
#if LDBL_MANT_DIG == 64
    return margin > NoncentralityTolerance;
#else
    return margin > 0;
#endif
}

// Trapezoid rule over z in [-12, 12] with step 1/4: for an integrand φ(z) g(z) with g smooth
// on a scale of several units, the error is of order exp(-2π²/h²) plus φ(12), below 1e-30.
constexpr int QuadratureHalfPoints = 48;
constexpr Extended QuadratureStep = 0.25L;
// g(z) = P(S <= (z + δ)/c) changes on the scale |c|·sd(S) in z: the quadrature is used only
// where that scale is at least this.
constexpr Extended QuadratureSmoothness = 8;
// Below this |δ| a few series evaluations cost less than the quadrature's 97 incomplete gammas
// (the series' cost grows with |δ|; at n = 30 the two break even near |δ| = 200).
constexpr Extended QuadratureFrom = 200;

// The roots are searched, and probes decided by side, only for |δ| up to this: beyond it the
// reference's next doubling (65536) ends in the distribution's bound error, which the fast search
// reproduces by running that probe for real.
constexpr Extended DomainEnd = 32768;

Extended RoundingBound(Extended delta, Extended df) {
    const Extended lambda = delta * delta / 2;
    const Extended halfNu = df / 2;
    const Extended m = lambda * (1 + std::log1p(lambda)) + halfNu * (1 + std::log1p(halfNu)) + 100;
    return 16 * UnitRoundoff * m;
}

Extended JitterAlongX(Extended delta, Extended df) {
    return QuantileStopJitter + SeriesCutOffJitter + FractionJitter + RoundingBound(delta, df);
}

Extended JitterAlongDelta(Extended delta, Extended df) {
    return LogGammaStepJitter + IncompleteGammaJitter + RoundingBound(delta, df);
}

// ---------------------------------------------------------------------------------------------
// The standard normal, for the root search's scale h = Φ⁻¹(F) - z_p (nearly linear in δ).
// ---------------------------------------------------------------------------------------------

constexpr Extended SqrtTwoPi = 2.506628274631000502416L;
constexpr Extended SqrtHalf = 0.707106781186547524401L;

Extended NormalDensity(Extended z) {
    return std::exp(-z * z / 2) / SqrtTwoPi;
}

// Φ⁻¹(P) for 0 < P <= 0.5: P. J. Acklam's rational approximation (relative error 1.2e-9), then
// two Halley steps on Φ(z) = P with the extended erfc.
Extended LowerNormalQuantile(Extended P) {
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
    if (P < 0.02425L) {
        const Extended q = std::sqrt(-2 * std::log(P));
        z = (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
            ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
    } else {
        const Extended q = P - 0.5L;
        const Extended r = q * q;
        z = (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q /
            (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1);
    }
    for (int i = 0; i < 2; ++i) {
        const Extended e = 0.5L * std::erfc(-z * SqrtHalf) - P;
        const Extended u = e * SqrtTwoPi * std::exp(z * z / 2);
        z = z - u / (1 + z * u / 2);
    }
    return z;
}

// Φ⁻¹(P), held within ±40 (P of 0 or 1 included).
Extended NormalQuantile(Extended P) {
    constexpr Extended Limit = 40;
    if (!(P > 0))
        return -Limit;
    if (!(P < 1))
        return Limit;
    const Extended z = P <= 0.5L ? LowerNormalQuantile(P) : -LowerNormalQuantile(1 - P);
    return std::clamp(z, -Limit, Limit);
}

// ---------------------------------------------------------------------------------------------
// A normal approximation of the root: Cornish-Fisher from four cumulants.
// ---------------------------------------------------------------------------------------------
//
// T = (Z + δ)/S with S = sqrt(χ²_ν/ν), so F(δ) = P(T <= c) = P(cS - Z >= δ) with c the target:
// δ* is the (1 - p)-quantile of W = cS - Z. The cumulants of W follow from those of S,
// E[S] = sqrt(2/ν) Γ((ν + 1)/2)/Γ(ν/2), E[S²] = 1, E[S³] = E[S](ν + 1)/ν, E[S⁴] = (ν + 2)/ν:
// κ1 = c E[S], κ2 = c² v + 1 with v = 1 - E[S]², κ3 = c³ E[S] (1/ν - 2v),
// κ4 = c⁴ (4v - 2/ν + 4v/ν - 6v²). With u = Φ⁻¹(1 - p) the Cornish-Fisher expansion
// w(u) = κ1 + σ (u + γ1 (u² - 1)/6 + γ2 (u³ - 3u)/24 - γ1² (2u³ - 5u)/36) gives δ*, and since
// F(δ) ≈ Φ(-w⁻¹(δ)), h(δ) = Φ⁻¹(F(δ)) - z_p has the slope -1/w'(u).
struct CornishFisher {
    Extended sigma = 1, gamma1 = 0, gamma2 = 0, mean = 0;

    CornishFisher(Extended nu, Extended c) {
        // ln E[S]: lnΓ((ν + 1)/2) - lnΓ(ν/2) + ln sqrt(2/ν), or for large ν its asymptotic
        // series -1/(4ν) + 1/(24ν³) - 1/(20ν⁵), which keeps v = 1 - E[S]² (about 1/(2ν))
        // accurate where the difference of two large lnΓ would not.
        const Extended logMeanS =
            nu < 200 ? std::lgamma((nu + 1) / 2) - std::lgamma(nu / 2) + 0.5L * std::log(2 / nu)
                     : -1 / (4 * nu) + 1 / (24 * nu * nu * nu) - 1 / (20 * nu * nu * nu * nu * nu);
        const Extended meanS = std::exp(logMeanS);
        const Extended v = -std::expm1(2 * logMeanS);
        const Extended d3 = 1 / nu - 2 * v;
        const Extended kappa4S = -2 * d3 + 4 * v / nu - 6 * v * v;
        mean = c * meanS;
        const Extended k2 = c * c * v + 1;
        sigma = std::sqrt(k2);
        gamma1 = c * c * c * meanS * d3 / (k2 * sigma);
        gamma2 = c * c * c * c * kappa4S / (k2 * k2);
    }

    Extended W(Extended u) const {
        return mean + sigma * (u + gamma1 * (u * u - 1) / 6 + gamma2 * (u * u * u - 3 * u) / 24 -
                               gamma1 * gamma1 * (2 * u * u * u - 5 * u) / 36);
    }
    Extended DW(Extended u) const {
        return sigma * (1 + gamma1 * u / 3 + gamma2 * (u * u - 1) / 8 -
                        gamma1 * gamma1 * (6 * u * u - 5) / 36);
    }
    Extended D2W(Extended u) const {
        return sigma * (gamma1 / 3 + gamma2 * u / 4 - gamma1 * gamma1 * u / 3);
    }
    // dh/dδ at the point where h = hValue (u = -(h + z_p)); never zero, always negative.
    Extended Slope(Extended u) const {
        const Extended dw = DW(u);
        return dw > sigma / 4 ? -1 / dw : -4 / sigma;
    }
    // |h''/(2h')| at u, the secant and Newton error factor, with a factor 4 to spare.
    Extended Curvature(Extended u) const {
        const Extended dw = std::max(DW(u), sigma / 4);
        return 4 * std::fabs(D2W(u)) / (2 * dw * dw) + 1e-3L / sigma;
    }
    // A rough size of the expansion's own error: its next terms.
    Extended ErrorEstimate(Extended u) const {
        const Extended g1 = std::fabs(gamma1);
        const Extended g2 = std::fabs(gamma2);
        const Extended au = std::fabs(u);
        return sigma * (g1 * g1 * g1 + g1 * g2 + g2 * g2) * (1 + au * au * au);
    }
};

// ---------------------------------------------------------------------------------------------
// The root search.
// ---------------------------------------------------------------------------------------------

struct Evaluation {
    Extended delta = 0;
    Extended F = 0; // Cdf_δ(target)
    Extended h = 0; // Φ⁻¹(F) - z_p, falling with δ
};

// What the probes are decided by. lo: a δ whose computed F lies above p (so below the root);
// hi: one whose F lies at or below p. An end is "clear" when its F lies so far from p that the
// monotone F alone carries the decision beyond it; otherwise decisions by side keep `margin` away.
struct RootBracket {
    bool hasLo = false, hasHi = false;
    Evaluation lo, hi;
    bool loClear = false, hiClear = false;
    Extended margin = 0;
};

class RootSearch {
public:
    RootSearch(Extended df, Extended target, Extended p, NoncentralityFastStats& stats,
               bool quadrature = false)
        : df_(df), target_(target), p_(p), zp_(NormalQuantile(p)), stats_(stats),
          distribution_(df, 1), cf_(df, target), quadrature_(quadrature) {}

    // Whether the quadrature may stand in for the module's Cdf: the margin (by the normal
    // approximation) is wider than the reference's last bracket, so that only the allowed
    // exception can use the root, and the quadrature's integrand is smooth.
    bool QuadratureSuits() const {
        const Extended u = -zp_;
        const Extended root = cf_.W(u);
        return std::fabs(root) > QuadratureFrom && std::fabs(root) < DomainEnd && target_ < 0 &&
               cf_.sigma >= QuadratureSmoothness &&
               Margin(root, -cf_.Slope(u)) > NoncentralityTolerance;
    }

    RootBracket Run() {
        const Extended u = -zp_;
        Extended x = std::clamp(cf_.W(u), -DomainEnd, DomainEnd);
        Extended q = Margin(x, -cf_.Slope(u)) / 8;
        if (x <= -DomainEnd && SettledBeyondLowerEnd()) {
            // The loop below stops at once: the root lies beyond the domain end.
        } else if (cf_.ErrorEstimate(u) <= q / 4) {
            Straddle(x, q);
        } else {
            Evaluate(x);
        }

        int stalls = 0;
        Extended previousWidth = std::numeric_limits<Extended>::infinity();
        for (int iteration = 0; iteration < 60 && evaluations_ < 80; ++iteration) {
            if (bracket_.hasLo && bracket_.hasHi) {
                const Extended width = bracket_.hi.delta - bracket_.lo.delta;
                if (width <= 2 * q * 1.000001L)
                    break;
                stalls = width > previousWidth / 2 ? stalls + 1 : 0;
                previousWidth = width;
            }
            // Beyond the domain: both sides of a domain end evaluated on the same side.
            if (!bracket_.hasLo && bracket_.hasHi && bracket_.hi.delta <= -DomainEnd)
                break;
            if (!bracket_.hasHi && bracket_.hasLo && bracket_.lo.delta >= DomainEnd)
                break;

            const Evaluation& last = last_;
            const Extended uLast = -(last.h + zp_);
            Extended slope = cf_.Slope(uLast);
            bool secant = false;
            if (havePrevious_) {
                const Extended span = last.delta - previous_.delta;
                const Extended s = (last.h - previous_.h) / span;
                if (std::fabs(span) >= 32 * q && s < 0 && std::isfinite(s) &&
                    std::fabs(last.h) < 8 && std::fabs(previous_.h) < 8) {
                    slope = s;
                    secant = true;
                }
            }
            Extended next = last.delta - last.h / slope;
            const Extended step = std::fabs(next - last.delta);
            const Extended curvature = cf_.Curvature(uLast);
            Extended predicted =
                secant ? curvature * step * std::fabs(next - previous_.delta) + step * 1e-6L
                       : curvature * step * step + 0.02L * step;
            if (bracket_.hasLo && bracket_.hasHi &&
                (!(next > bracket_.lo.delta && next < bracket_.hi.delta) || stalls >= 2)) {
                next = (bracket_.lo.delta + bracket_.hi.delta) / 2;
                predicted = std::numeric_limits<Extended>::infinity();
                stalls = 0;
            }
            if (bracket_.hasLo && !bracket_.hasHi && next <= bracket_.lo.delta)
                next = bracket_.lo.delta + std::max(step, q);
            if (bracket_.hasHi && !bracket_.hasLo && next >= bracket_.hi.delta)
                next = bracket_.hi.delta - std::max(step, q);
            next = std::clamp(next, -DomainEnd, DomainEnd);
            q = Margin(next, -slope) / 8;
            if (predicted <= q / 2)
                Straddle(next, q);
            else
                Evaluate(next);
        }

        // The margin: the slope of h near the root is the Cornish-Fisher one or, where two
        // evaluations near the root lie far enough apart, their secant, whichever is flatter.
        Extended slope = -cf_.Slope(-zp_);
        if (haveWide_)
            slope = std::min(slope, wideSlope_);
        Extended margin = 0;
        if (bracket_.hasLo)
            margin = std::max(margin, Margin(bracket_.lo.delta, slope));
        if (bracket_.hasHi)
            margin = std::max(margin, Margin(bracket_.hi.delta, slope));
        bracket_.margin = margin;
        return bracket_;
    }

private:
    // The margin around a root near δ, for an h slope of magnitude slope. With the quadrature
    // the root is that of a function within QuadratureDifference of the module's Cdf.
    Extended Margin(Extended delta, Extended slope) const {
        const Extended jitter = JitterAlongX(delta, df_) + JitterAlongDelta(delta, df_);
        const Extended slopeF = 0.5L * NormalDensity(zp_) * slope;
        return MarginSafety * jitter / slopeF + (quadrature_ ? QuadratureDifference / slopeF : 0);
    }

    // Whether a bound settles, without the module's Cdf, that F at -DomainEnd lies clearly
    // below p (the root beyond the domain end); then it stands as the bracket's clear upper end.
    // One Cdf there costs 40-70 ms (λ ≈ 5.4e8), most of the time of an input whose search ends
    // in the bound error.
    //
    // For c < δ - a < 0 (so 0 < s < 1 below): if Z > -a, then cS - Z >= δ gives cS > δ - a,
    // so S < s = (δ - a)/c, and F(δ) = P(cS - Z >= δ) <= P(Z <= -a) + P(S < s). With Mills'
    // ratio P(Z <= -a) <= φ(a)/a, and the Chernoff bound of the chi-square's lower tail,
    // P(S < s) = P(χ²_ν < ν s²) <= (s² e^(1 - s²))^(ν/2). The module's Cdf differs from the
    // true F by far less than the allowance (up to about 1e-7 seen at this λ), so a bound below
    // p by the allowance means a module Cdf clearly below p, as the probes' decisions need.
    bool SettledBeyondLowerEnd() {
        constexpr Extended a = 8;
        constexpr Extended ModuleAllowance = 0.01L;
        const Extended delta = -DomainEnd;
        if (!(target_ < delta - a))
            return false;
        const Extended s = (delta - a) / target_;
        const Extended t = s * s;
        const Extended bound = NormalDensity(a) / a + std::exp(df_ / 2 * (1 - t + std::log(t)));
        if (!(bound < p_ - ModuleAllowance))
            return false;
        bracket_.hi = Evaluation{delta, bound, NormalQuantile(bound) - zp_};
        bracket_.hasHi = true;
        bracket_.hiClear = true;
        ++stats_.boundDecisions;
        return true;
    }

    bool IsClear(const Evaluation& e) const {
        const Extended jitter = JitterAlongX(e.delta, df_) + JitterAlongDelta(e.delta, df_);
        return std::fabs(e.F - p_) >
               OneCdfSafety * jitter + (quadrature_ ? 2 * QuadratureDifference : 0);
    }

    // F(δ) = P(cS - Z >= δ) = E_Z[P(S <= (Z + δ)/c)] for c < 0, with
    // P(S <= s) = P(ν/2, ν s²/2) (the regularised incomplete gamma), by the trapezoid rule.
    Extended QuadratureCdf(Extended delta) const {
        Extended sum = 0;
        for (int i = -QuadratureHalfPoints; i <= QuadratureHalfPoints; ++i) {
            const Extended z = i * QuadratureStep;
            const Extended s = (z + delta) / target_;
            if (s <= 0)
                continue;
            sum += NormalDensity(z) * IncompleteGamma(df_ * s * s / 2, df_ / 2);
        }
        return sum * QuadratureStep;
    }

    void Straddle(Extended x, Extended q) {
        const Extended a = std::max(x - q, -DomainEnd);
        const Extended b = std::min(x + q, DomainEnd);
        if (!(bracket_.hasLo && bracket_.lo.delta >= a))
            Evaluate(a);
        if (!(bracket_.hasHi && bracket_.hi.delta <= b))
            Evaluate(b);
    }

    void Evaluate(Extended delta) {
        // Keep clear of δ = 0, where the distribution switches to the central t.
        if (std::fabs(delta) < 1e-9L)
            delta = delta < 0 ? -1e-9L : 1e-9L;
        Extended F;
        if (quadrature_) {
            F = QuadratureCdf(delta);
            ++stats_.quadratureCalls;
        } else {
            distribution_.SetParameters(df_, delta, 0);
            F = distribution_.Cdf(target_);
            ++stats_.rootCdfCalls;
        }
        ++evaluations_;
        if (!std::isfinite(F))
            throw std::domain_error("no finite distribution function");
        Evaluation e{delta, F, NormalQuantile(F) - zp_};
        if (F > p_) {
            if (!bracket_.hasLo || delta > bracket_.lo.delta) {
                bracket_.lo = e;
                bracket_.hasLo = true;
                bracket_.loClear = IsClear(e);
            }
        } else if (!bracket_.hasHi || delta < bracket_.hi.delta) {
            bracket_.hi = e;
            bracket_.hasHi = true;
            bracket_.hiClear = IsClear(e);
        }
        // A secant slope over a wide span near the root, for the margin.
        if (evaluations_ > 1) {
            const Extended span = e.delta - last_.delta;
            const Extended s = -(e.h - last_.h) / span;
            if (std::fabs(e.h) < 1 && std::fabs(last_.h) < 1 && s > 0 && std::isfinite(s) &&
                std::fabs(span) > 1e-4L * (1 + std::fabs(e.delta))) {
                wideSlope_ = haveWide_ ? std::min(wideSlope_, s) : s;
                haveWide_ = true;
            }
        }
        if (evaluations_ > 1) {
            previous_ = last_;
            havePrevious_ = true;
        }
        last_ = e;
    }

    Extended df_, target_, p_, zp_;
    NoncentralityFastStats& stats_;
    tNon_central_t_distribution distribution_;
    CornishFisher cf_;
    bool quadrature_;
    RootBracket bracket_;
    Evaluation last_, previous_;
    bool havePrevious_ = false;
    int evaluations_ = 0;
    bool haveWide_ = false;
    Extended wideSlope_ = 0;
};

// Restores the floating-point flags of the caller: the root search's own arithmetic (erfc in a
// far tail, for one) may raise flags that mean nothing to anyone.
class FlagsKeeper {
public:
    FlagsKeeper() { std::fegetexceptflag(&saved_, FE_ALL_EXCEPT); }
    ~FlagsKeeper() { std::fesetexceptflag(&saved_, FE_ALL_EXCEPT); }
    FlagsKeeper(const FlagsKeeper&) = delete;
    FlagsKeeper& operator=(const FlagsKeeper&) = delete;

private:
    std::fexcept_t saved_{};
};

enum class Side { BelowTarget, AboveTarget, Unknown };

} // namespace

Extended FindNoncentralityStepByStep(Extended df, Extended target, Extended p,
                                     NoncentralitySearchTrace* trace) {
    NoncentralitySearchTrace local;
    return StepByStep(df, target, p, trace != nullptr ? *trace : local);
}

Extended FindNoncentrality(Extended df, Extended target, Extended p,
                           NoncentralitySearchTrace* trace, NoncentralityFastStats* stats,
                           const PrintedNoncentrality& printed) {
    NoncentralitySearchTrace localTrace;
    NoncentralitySearchTrace& record = trace != nullptr ? *trace : localTrace;
    NoncentralityFastStats localStats;
    NoncentralityFastStats& counts = stats != nullptr ? *stats : localStats;
    record = NoncentralitySearchTrace{};
    counts = NoncentralityFastStats{};

    // Created as the reference creates it, so that a bad df fails in the same way.
    tNon_central_t_distribution distribution(df, 1);
    Extended current = 1;

    RootBracket bracket;
    // Set when the root came from the quadrature and the printed text is the same across its
    // margin: every probe inside the margin is then decided by its side.
    bool byQuadrature = false;
    {
        FlagsKeeper flags;
        try {
            if (printed) {
                RootSearch search(df, target, p, counts, true);
                if (search.QuadratureSuits()) {
                    const RootBracket found = search.Run();
                    if (found.hasLo && found.hasHi && !found.loClear && !found.hiClear &&
                        printed(found.lo.delta - found.margin - NoncentralityTolerance) ==
                            printed(found.hi.delta + found.margin + NoncentralityTolerance)) {
                        bracket = found;
                        byQuadrature = true;
                    }
                }
            }
        } catch (const std::exception&) {
            byQuadrature = false; // the series root search below decides
        }
        try {
            if (!byQuadrature) {
                RootSearch search(df, target, p, counts);
                bracket = search.Run();
            }
        } catch (const std::exception&) {
            // The root could not be found (an error of the distribution where the reference
            // may never look): the reference search decides everything, errors included.
            counts.usedReference = true;
            return StepByStep(df, target, p, record);
        }
    }

    // The allowed exception (see the header): decided once, when first needed.
    int exceptionAllowed = byQuadrature ? 1 : -1; // -1: not yet known
    const auto printedAlike = [&]() {
        if (exceptionAllowed < 0) {
            exceptionAllowed = 0;
            if (printed && bracket.hasLo && bracket.hasHi && !bracket.loClear && !bracket.hiClear &&
                MarginAllowsException(bracket.margin)) {
                FlagsKeeper flags;
                const Extended below = bracket.lo.delta - bracket.margin - NoncentralityTolerance;
                const Extended above = bracket.hi.delta + bracket.margin + NoncentralityTolerance;
                exceptionAllowed = printed(below) == printed(above) ? 1 : 0;
            }
        }
        return exceptionAllowed == 1;
    };

    // The probe's quantile as the reference computes it.
    const auto realQuantile = [&](Extended delta) {
        ++counts.probesByQuantile;
        if (delta != current) {
            distribution.SetParameters(df, delta, 0);
            current = delta;
        }
        return distribution.Quantile(p);
    };
    // Which side of the target the reference's quantile at delta lies on, when that is certain
    // without the quantile.
    const auto sideOf = [&](Extended delta) {
        // δ = 0 switches to the central t; beyond the domain lies the bound error.
        if (ApproxEqual(delta, 0) || std::fabs(delta) > DomainEnd)
            return Side::Unknown;
        if (bracket.hasHi && delta >= bracket.hi.delta + (bracket.hiClear ? 0 : bracket.margin)) {
            ++counts.probesBySide;
            return Side::AboveTarget;
        }
        if (bracket.hasLo && delta <= bracket.lo.delta - (bracket.loClear ? 0 : bracket.margin)) {
            ++counts.probesBySide;
            return Side::BelowTarget;
        }
        ++counts.marginProbes;
        // The allowed exception first: where it holds, the side decides without any Cdf (one
        // Cdf costs milliseconds where the margin is this wide).
        if (printedAlike()) {
            ++counts.printedExceptions;
            return delta < (bracket.lo.delta + bracket.hi.delta) / 2 ? Side::BelowTarget
                                                                     : Side::AboveTarget;
        }
        Extended F;
        {
            FlagsKeeper flags;
            try {
                if (delta != current) {
                    distribution.SetParameters(df, delta, 0);
                    current = delta;
                }
                F = distribution.Cdf(target);
            } catch (const std::exception&) {
                return Side::Unknown;
            }
        }
        const Extended threshold = OneCdfSafety * JitterAlongX(delta, df);
        if (F - p > threshold) {
            ++counts.probesByOneCdf;
            return Side::BelowTarget;
        }
        if (F - p < -threshold) {
            ++counts.probesByOneCdf;
            return Side::AboveTarget;
        }
        ++counts.marginQuantiles;
        return Side::Unknown;
    };
    const auto quantileBelowTarget = [&](Extended delta) {
        switch (sideOf(delta)) {
        case Side::BelowTarget:
            return true;
        case Side::AboveTarget:
            return false;
        case Side::Unknown:
            break;
        }
        return realQuantile(delta) < target;
    };
    const auto quantileAboveTarget = [&](Extended delta) {
        switch (sideOf(delta)) {
        case Side::BelowTarget:
            return false;
        case Side::AboveTarget:
            return true;
        case Side::Unknown:
            break;
        }
        return realQuantile(delta) > target;
    };

    // The reference's probes, in its order.
    Extended hi = 1;
    Extended lo = -1;
    const auto bracketProbeBelowTarget = [&](Extended delta) {
        ++record.bracketProbes;
        return quantileBelowTarget(delta);
    };
    const auto bracketProbeAboveTarget = [&](Extended delta) {
        ++record.bracketProbes;
        return quantileAboveTarget(delta);
    };
    while (bracketProbeBelowTarget(hi)) {
        lo = hi;
        hi = 2 * hi;
    }
    if (lo < 0) {
        while (bracketProbeAboveTarget(lo)) {
            hi = lo;
            lo = 2 * lo;
        }
    }
    record.bracketLower = lo;
    record.bracketUpper = hi;

    Extended mid = 0;
    do {
        mid = (hi + lo) / 2;
        ++record.bisectionSteps;
        if (quantileBelowTarget(mid))
            lo = mid;
        else
            hi = mid;
    } while (hi - lo >= NoncentralityTolerance);
    return mid;
}
