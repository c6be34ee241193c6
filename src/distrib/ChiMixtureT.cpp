// SPDX-License-Identifier: GPL-3.0-or-later
// Student's t and the non-central t as mixtures over the chi variable (see the header).
//
// In w = log s, with a = nu/2 and S's density g,
//     g(s) s = exp(C0 - a E(2w)),   E(x) = expm1(x) - x,
//     C0 = log 2 + log(a)/2 - log(2 pi)/2 - stirlerr(a),
// where stirlerr(a) = log Gamma(a) - (a - 1/2) log a + a - log(2 pi)/2 (the Stirling remainder).
// Written so, nothing cancels however large a is: the a log a and log Gamma(a) of the plain form
// would cancel in their first ten digits at a = 1e9.
#include "distrib/ChiMixtureT.h"

#include "distrib/StandardNormal.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>

namespace {

constexpr Extended Epsilon = std::numeric_limits<Extended>::epsilon();
constexpr Extended LogTwoPi = 1.837877066409345483560659472811235279723L;
constexpr Extended Ln2 = std::numbers::ln2_v<Extended>;

// Below this Stirling's series (eight terms) is not used directly: its last term at 16 is
// 2.6e-20.
constexpr Extended StirlingFrom = 16;

// Trapezoid step as a fraction of the integrand's width at its peak (1/sqrt(-L'')): for a
// near-Gaussian integrand the error is about exp(-2 pi^2 / fraction^2), e^-65 here.
constexpr Extended StepFraction = 0.55L;
// ...and never more than this in w: for few degrees of freedom the integrand is far from
// Gaussian, and the step must stay well inside its strip of analyticity.
constexpr Extended LargestStep = 0.1L;
// ...and small enough for the error bound of StripStep to reach e^-StripExponent (about 1e-26,
// where its neglected factors leave the sums' own rounding, near 1e-17, as the larger error).
constexpr double StripExponent = 60;
// (the search narrows the best height to 0.618^10, 1%: near its maximum the step found is within
// about 1e-4 of the largest).
constexpr int StripSearchSteps = 10;
// The sum stops on each side once a term falls below this fraction of the sum so far (the terms
// fall at least geometrically beyond the peak of a log-concave integrand).
constexpr Extended NegligibleTerm = 1e-20L;
// More terms than any integrand of these distributions needs: a sum that has not ended here is
// a fault, reported rather than returned.
constexpr int MostTermsPerSide = 4000000;
// Once the terms have fallen below this fraction of the sum, each is needed to 1e-15 only
// and is computed in double precision (about three times cheaper); not where the sum lies
// so low that double's range would cut the terms.
constexpr Extended CheapBelow = 1e-4L;
constexpr Extended CheapSumsAbove = 1e-250L;

// The peak search: Newton steps in w, each at most this long (a factor e^2 in s), until a step
// is this fraction of the width.
constexpr Extended LongestPeakStep = 2;
constexpr Extended PeakTolerance = 1e-3L;
constexpr int MostPeakSteps = 400;

// Below this the normal tail is taken from its asymptotic series in log form: erfc itself
// would leave extended precision's range near -150.
constexpr Extended AsymptoticTailFrom = -100;
// Below this the ratio phi/Phi is taken from the same series.
constexpr Extended MillsSeriesFrom = -30;

// The root search: at most this many steps; a step this many units of rounding of the scale
// ends it (the distribution function's own rounding makes smaller steps noise).
constexpr int MostRootSteps = 200;
constexpr Extended RootTolerance = 64 * Epsilon;
constexpr Extended FinalStep = 1e-10L;

Extended StirlingSeries(Extended a) {
    const Extended r = 1 / a, r2 = r * r;
    return r * (1.0L / 12 -
                r2 * (1.0L / 360 -
                      r2 * (1.0L / 1260 -
                            r2 * (1.0L / 1680 -
                                  r2 * (1.0L / 1188 -
                                        r2 * (691.0L / 360360 -
                                              r2 * (1.0L / 156 - r2 * 3617.0L / 122400)))))));
}

// log Gamma(a) - (a - 1/2) log a + a - log(2 pi)/2, for a > 0. Below StirlingFrom the series is
// used at a + m and the recurrence Gamma(a + m) = a (a + 1) ... (a + m - 1) Gamma(a) brings it
// back (a product of at most 16 factors, so no lgamma, which is not thread safe).
Extended StirlingRemainder(Extended a) {
    if (a >= StirlingFrom)
        return StirlingSeries(a);
    Extended b = a, product = 1;
    while (b < StirlingFrom) {
        product *= b;
        b += 1;
    }
    const Extended logGammaB = (b - 0.5L) * std::log(b) - b + LogTwoPi / 2 + StirlingSeries(b);
    const Extended logGammaA = logGammaB - std::log(product);
    return logGammaA - (a - 0.5L) * std::log(a) + a - LogTwoPi / 2;
}

// expm1(x) - x >= 0, without the cancellation of the plain difference for small x: below
// ExpSeriesBelow its Taylor series (12 terms reach 0.1^13/13! ~ 1.6e-23), above it the difference
// loses less than 5 bits.
constexpr Extended ExpSeriesBelow = 0.1L;
Extended ExpMinusOneMinusX(Extended x) {
    if (std::fabs(x) >= ExpSeriesBelow)
        return std::expm1(x) - x;
    Extended sum = 0;
    for (int k = 13; k >= 2; --k)
        sum = (sum + 1) * x / k;
    return sum * x;
}

// sum over k >= 1 of (-1)^k (2k-1)!! / y^(2k): Phi(y) = phi(y)/|y| (1 + this) for y -> -inf.
Extended AsymptoticTailCorrection(Extended y) {
    const Extended q = 1 / (y * y);
    Extended term = 1, sum = 0;
    for (int k = 1; k <= 14; ++k) {
        term *= -(2 * k - 1) * q;
        sum += term;
    }
    return sum;
}

// log Phi(y) for y <= AsymptoticTailFrom.
Extended LogNormalLowerTailFar(Extended y) {
    return -y * y / 2 - std::log(-y) - LogTwoPi / 2 + std::log1p(AsymptoticTailCorrection(y));
}

// The trapezoid rule's error on the whole line is about M(y) exp(-2 pi y / h) for a step h and
// any height y at which the integrand stays analytic (the theorem for the real line in Trefethen
// and Weideman, SIAM Review 56, 2014), M(y) the integrand's size along Im w = y over its size on
// the line. In w the integrand is analytic for |Im w| < pi/4, and its size grows there:
//   the chi part |exp(2a w - a e^(2w))| at its peak by (1/cos 2y)^a;
//   Phi(T - delta), T = t e^w, in its lower tail like exp(-(T - delta)^2 / 2): by
//   exp(T^2 sin^2 y - T delta (1 - cos y)), taken at the peak's T and at Phi's step (T = delta).
// The width rule above is this bound's Gaussian limit; at few degrees of freedom (and beside a
// sharp step of Phi) the growth is far faster than Gaussian: there the width rule's steps missed
// by up to 1e-11 (df = 5 to 11).
// Returns the proposed step where its bound reaches e^-StripExponent at some height, else the
// largest step that does. The step allowed at height y is 2 pi y / (StripExponent + log M(y));
// it is searched by golden sections between 0 and the Gaussian limit's best height,
// sqrt(2 StripExponent) width (faster growth only lowers it). Any height gives a valid step, so
// where log M is not convex and the search stops at a lesser maximum the step is only smaller.
double StripStep(double a, double peakT, double delta, double width, double proposed) {
    const auto stepAt = [&](double y) {
        // sin^2 y, 1 - cos y and cos 2y from the one sine
        const double sine = std::sin(y), sine2 = sine * sine;
        const double versine = sine2 / (1 + std::sqrt(1 - sine2));
        double phiGrowth = 0;
        for (const double T : {peakT, delta})
            phiGrowth = std::max(phiGrowth, T * T * sine2 - T * delta * versine);
        const double growth = -a * std::log1p(-2 * sine2) + phiGrowth;
        return 2 * std::numbers::pi * y / (StripExponent + growth);
    };
    // Mostly the proposed step already passes at the height that suits it in the Gaussian limit,
    // 2 pi width^2 / step: no search then.
    const double highest = std::min(std::numbers::pi / 4, std::sqrt(2 * StripExponent) * width);
    if (stepAt(std::min(highest, 2 * std::numbers::pi * width * width / proposed)) >= proposed)
        return proposed;
    constexpr double Golden = 0.6180339887498949;
    double lo = 0, hi = highest;
    double left = hi - Golden * (hi - lo), right = lo + Golden * (hi - lo);
    double stepLeft = stepAt(left), stepRight = stepAt(right);
    for (int i = 0; i < StripSearchSteps; ++i) {
        if (stepLeft < stepRight) {
            lo = left;
            left = right;
            stepLeft = stepRight;
            right = lo + Golden * (hi - lo);
            stepRight = stepAt(right);
        } else {
            hi = right;
            right = left;
            stepRight = stepLeft;
            left = hi - Golden * (hi - lo);
            stepLeft = stepAt(left);
        }
    }
    return std::min(proposed, std::max(stepLeft, stepRight));
}

// phi(y)/Phi(y) and y + phi(y)/Phi(y), for the derivatives of log Phi.
// The distribution function F and (where asked) its first two derivatives in delta.
struct CdfAndSlopes {
    Extended cdf = 0, slope = 0, curvature = 0;
};

struct MillsTerms {
    Extended ratio = 0, yPlusRatio = 0;
};
MillsTerms Mills(double y) {
    if (y > static_cast<double>(MillsSeriesFrom)) {
        const double ratio = std::exp(-y * y / 2) / std::sqrt(2 * std::numbers::pi) /
                             (std::erfc(-y / std::numbers::sqrt2) / 2);
        return {ratio, y + ratio};
    }
    const Extended correction = AsymptoticTailCorrection(y);
    const Extended ratio = -y / (1 + correction);
    return {ratio, -y * -correction / (1 + correction)};
}

// The integrand of P(T <= t) in w, and what the root search needs besides.
class ChiMixture {
public:
    ChiMixture(Extended t, Extended df, Extended delta)
        : t_(t), delta_(delta), a_(df / 2),
          c0_(Ln2 + std::log(a_) / 2 - LogTwoPi / 2 - StirlingRemainder(a_)) {}

    // log of the chi part g(s) s at s = e^w (s given too): E(2w) = s^2 - 1 - 2w directly where
    // that loses few bits (|2w| >= ExpSeriesBelow), which saves an exponential.
    Extended LogChiPart(Extended w, Extended s) const {
        const Extended x = 2 * w;
        const Extended e = std::fabs(x) >= ExpSeriesBelow ? (s * s - 1) - x : ExpMinusOneMinusX(x);
        return c0_ - a_ * e;
    }

    // The peak of the log-concave integrand and its width there, from `start` (the peak of a
    // nearby integrand saves most of the steps). Double precision: only the step depends on it.
    void FindPeak(Extended start) {
        double w = static_cast<double>(start), width = 1;
        const double t = static_cast<double>(t_), delta = static_cast<double>(delta_);
        const double a = static_cast<double>(a_);
        for (int step = 0; step < MostPeakSteps; ++step) {
            const double s = std::exp(w);
            const double y = t * s - delta;
            const MillsTerms mills = Mills(y);
            const double ratio = static_cast<double>(mills.ratio);
            const double yPlusRatio = static_cast<double>(mills.yPlusRatio);
            const double first = -2 * a * std::expm1(2 * w) + ratio * t * s;
            const double second =
                -4 * a * s * s + ratio * t * s - ratio * yPlusRatio * t * t * s * s;
            width = second < 0 ? 1 / std::sqrt(-second) : 1;
            const double move = std::clamp(second < 0 ? -first / second : (first > 0 ? 1.0 : -1.0),
                                           -static_cast<double>(LongestPeakStep),
                                           static_cast<double>(LongestPeakStep));
            w += move;
            if (std::fabs(move) < static_cast<double>(PeakTolerance) * width)
                break;
        }
        peak_ = w;
        step_ = std::min(StepFraction * width, LargestStep);
        // Where Phi(t s - delta) steps from 1 to 0 (at s = delta / t) its width in w is
        // 1/|delta|: with few degrees of freedom and a large |t| that step is much sharper than
        // the chi part, and the trapezoid must resolve it too.
        if (delta_ < 0 && t_ < 0)
            step_ = std::min(step_, StepFraction / -delta_);
        step_ = StripStep(a, t * std::exp(w), delta, width, static_cast<double>(step_));
    }

    // The trapezoid sums of the distribution function and (withSlopes) its first two
    // derivatives in delta.
    CdfAndSlopes Integrate(bool withSlopes) const {
        CdfAndSlopes sums;
        for (const int direction : {1, -1}) {
            int j = direction > 0 ? 0 : -1;
            Extended lastTerm = 1;
            for (int count = 0;; ++count, j += direction) {
                if (count > MostTermsPerSide)
                    throw std::runtime_error("the chi-mixture sum did not end");
                const Extended w = peak_ + j * step_;
                Extended term = 0;
                if (count > 2 && sums.cdf > CheapSumsAbove && lastTerm < CheapBelow * sums.cdf) {
                    // Far from the peak a term needs only a few digits: double precision.
                    const double wd = static_cast<double>(w);
                    const double sd = std::exp(wd);
                    const double yd = static_cast<double>(t_) * sd - static_cast<double>(delta_);
                    const double logChi = static_cast<double>(LogChiPart(w, sd));
                    term = std::exp(logChi) * (std::erfc(-yd / std::numbers::sqrt2) / 2);
                    if (withSlopes) {
                        const double density =
                            std::exp(logChi - yd * yd / 2 - static_cast<double>(LogTwoPi) / 2);
                        sums.slope -= density;
                        sums.curvature -= yd * density;
                    }
                } else {
                    const Extended s = std::exp(w);
                    const Extended y = t_ * s - delta_;
                    const Extended logChi = LogChiPart(w, s);
                    term = y > AsymptoticTailFrom ? std::exp(logChi) * NormalLowerTail(y)
                                                  : std::exp(logChi + LogNormalLowerTailFar(y));
                    if (withSlopes) {
                        // The slopes only steer the root search: double precision.
                        const double yd = static_cast<double>(y);
                        const double density = std::exp(static_cast<double>(logChi) - yd * yd / 2 -
                                                        static_cast<double>(LogTwoPi) / 2);
                        sums.slope -= density;
                        sums.curvature -= yd * density;
                    }
                }
                sums.cdf += term;
                lastTerm = term;
                if (term <= NegligibleTerm * sums.cdf && count >= 2)
                    break;
            }
        }
        sums.cdf *= step_;
        sums.slope *= step_;
        sums.curvature *= step_;
        return sums;
    }

    Extended Peak() const { return peak_; }

private:
    Extended t_, delta_, a_, c0_;
    Extended peak_ = 0, step_ = 0;
};

// log Gamma(a) for a > 0, from the Stirling remainder.
Extended LogGamma(Extended a) {
    return (a - 0.5L) * std::log(a) - a + LogTwoPi / 2 + StirlingRemainder(a);
}

// The regularized lower incomplete gamma function P(a, x) and log(x^a e^-x / Gamma(a)), by its
// series below a + 1 (relative accuracy in the lower tail) and the continued fraction of the
// upper function above (Press et al., Numerical Recipes, 6.2: gser and gcf, modified Lentz).
struct LowerGamma {
    Extended p = 0, logPrefix = 0;
};
constexpr int MostGammaTerms = 100000;
LowerGamma RegularizedLowerGamma(Extended a, Extended x, Extended logGammaA) {
    if (x <= 0)
        return {0, -std::numeric_limits<Extended>::infinity()};
    const Extended logPrefix = a * std::log(x) - x - logGammaA;
    if (x < a + 1) {
        Extended term = 1 / a, sum = term;
        for (int n = 1; n < MostGammaTerms && term > Epsilon * sum / 4; ++n) {
            term *= x / (a + n);
            sum += term;
        }
        return {std::exp(logPrefix) * sum, logPrefix};
    }
    constexpr Extended Tiny = std::numeric_limits<Extended>::min() / Epsilon; // Lentz's guard
    Extended b = x + 1 - a, c = 1 / Tiny, d = 1 / b, h = d;
    for (int i = 1; i < MostGammaTerms; ++i) {
        const Extended an = -i * (i - a);
        b += 2;
        d = an * d + b;
        if (std::fabs(d) < Tiny)
            d = Tiny;
        c = b + an / c;
        if (std::fabs(c) < Tiny)
            c = Tiny;
        d = 1 / d;
        const Extended factor = d * c;
        h *= factor;
        if (std::fabs(factor - 1) <= Epsilon / 4)
            break;
    }
    return {1 - std::exp(logPrefix) * h, logPrefix};
}

// The same distribution function as a mixture over the normal variable,
//     P(T <= t) = P(S <= (Z + delta)/t) = integral over z < -delta of phi(z) G((z + delta)/t) dz,
// G the distribution function of S, P(a, a s^2). Used where Phi(t s - delta) steps much more
// sharply in s than the chi density changes (few degrees of freedom, large |t|): then G is the
// smooth factor, and phi (width 1) sets the trapezoid's step.
class NormalMixture {
public:
    NormalMixture(Extended t, Extended df, Extended delta)
        : t_(t), delta_(delta), a_(df / 2), logGammaA_(LogGamma(a_)) {}

    CdfAndSlopes Integrate(bool withSlopes) const {
        CdfAndSlopes sums;
        for (const int direction : {1, -1}) {
            int j = direction > 0 ? 0 : -1;
            for (int count = 0; count < MostNormalTerms; ++count, j += direction) {
                const Extended z = j * NormalStep;
                if (z >= -delta_) {
                    if (direction > 0)
                        break;
                    continue;
                }
                const Extended s = (z + delta_) / t_;
                const Extended logPhi = -z * z / 2 - LogTwoPi / 2;
                const LowerGamma g = RegularizedLowerGamma(a_, a_ * s * s, logGammaA_);
                const Extended term = std::exp(logPhi) * g.p;
                sums.cdf += term;
                if (withSlopes) {
                    // g_S(s) = 2 (a s^2)^a e^(-a s^2) / (Gamma(a) s)
                    const Extended density = 2 * std::exp(logPhi + g.logPrefix) / s;
                    sums.slope += density / t_;
                    sums.curvature += density * ((2 * a_ - 1) / s - 2 * a_ * s) / (t_ * t_);
                }
                if (term <= NegligibleTerm * sums.cdf && std::fabs(z) > 1)
                    break;
            }
        }
        sums.cdf *= NormalStep;
        sums.slope *= NormalStep;
        sums.curvature *= NormalStep;
        return sums;
    }

private:
    // The integrand is log-concave with a width of at most 1 (phi's); its error at this step is
    // about exp(-2 pi^2 / 0.3^2) ~ e^-219 where the width is 1.
    static constexpr Extended NormalStep = 0.3L;
    static constexpr int MostNormalTerms = 400;
    Extended t_, delta_, a_, logGammaA_;
};

// Phi's step, of width 1/|t| in s, is this many times narrower than the chi density (width
// 1/sqrt(2 df)): the normal-variable mixture takes over, for df up to NormalMixtureUpTo (its
// incomplete gamma takes about sqrt(df) terms).
constexpr Extended SharpStepRatio = 4;
constexpr Extended NormalMixtureUpTo = 20000;

// The normal mixture ends at z = -delta, where G's own start (like s^df) is not smooth enough
// for the trapezoid: phi must have fallen to nothing there (phi(12) ~ 5e-32).
constexpr Extended NormalMixtureEndFrom = 12;

bool UseNormalMixture(Extended t, Extended df, Extended delta) {
    return t < 0 && delta < -NormalMixtureEndFrom && df <= NormalMixtureUpTo &&
           -t > SharpStepRatio * std::sqrt(2 * df);
}

// F, dF/d delta and d2F/d delta2 at t < 0 by the suitable mixture.
CdfAndSlopes Evaluate(Extended t, Extended df, Extended delta, bool withSlopes,
                      Extended* peak = nullptr) {
    if (UseNormalMixture(t, df, delta))
        return NormalMixture(t, df, delta).Integrate(withSlopes);
    ChiMixture mixture(t, df, delta);
    mixture.FindPeak(peak ? *peak : 0);
    if (peak)
        *peak = mixture.Peak();
    return mixture.Integrate(withSlopes);
}

void CheckArguments(Extended t, Extended df) {
    if (!(df > 0) || !(t <= 0) || !std::isfinite(df) || !std::isfinite(t))
        throw std::invalid_argument("the chi-mixture t needs df > 0 and a finite t <= 0");
}

} // namespace

Extended StudentTLowerTail(Extended t, Extended df) {
    CheckArguments(t, df);
    if (t == 0)
        return 0.5L;
    ChiMixture mixture(t, df, 0);
    mixture.FindPeak(0);
    return mixture.Integrate(false).cdf;
}

NonCentralTLowerValue NonCentralTLowerCdf(Extended t, Extended df, Extended delta) {
    CheckArguments(t, df);
    if (t == 0)
        return {NormalLowerTail(-delta), -NormalDensity(delta)};
    const auto value = Evaluate(t, df, delta, true);
    return {value.cdf, value.slope};
}

Extended NonCentralityForCdf(Extended t, Extended df, Extended p) {
    CheckArguments(t, df);
    if (!(p > 0 && p < 1))
        throw std::invalid_argument("the probability must lie between 0 and 1");
    // Start: Z - t S is nearly normal, with mean -t E[S] and variance 1 + t^2 Var[S], where
    // E[S] ~ 1 - 1/(4 df) and Var[S] ~ 1/(2 df); F(delta) = P(Z - t S <= -delta).
    const Extended scale = std::sqrt(1 + t * t / (2 * df));
    Extended delta = t * (1 - 1 / (4 * std::max(df, 1.0L))) - NormalQuantile(p) * scale;
    Extended lo = -std::numeric_limits<Extended>::infinity();
    Extended hi = std::numeric_limits<Extended>::infinity();
    Extended reach = scale; // the longest step while one side of the bracket is open
    Extended peak = 0;      // the integrand's peak at the last delta, where the next search starts
    for (int step = 0; step < MostRootSteps; ++step) {
        Extended cdf = 0, slope = 0, curvature = 0;
        if (t == 0) {
            const auto value = NonCentralTLowerCdf(t, df, delta);
            cdf = value.cdf;
            slope = value.slope;
            curvature = -delta * slope; // F = Phi(-delta): F'' = delta phi(delta)
        } else {
            const auto value = Evaluate(t, df, delta, true, &peak);
            cdf = value.cdf;
            slope = value.slope;
            curvature = value.curvature;
        }
        const Extended gap = cdf - p;
        if (gap == 0)
            return delta;
        // F falls as delta rises.
        if (gap > 0)
            lo = delta;
        else
            hi = delta;
        const Extended tolerance = RootTolerance * (std::fabs(delta) + scale);
        if (hi - lo <= tolerance)
            return (lo + hi) / 2;
        // Halley's step (cubic convergence) where the slope is usable, else a reach outwards.
        Extended next = 0;
        bool halley = false;
        if (slope < 0) {
            const Extended newton = -gap / slope;
            const Extended denominator = 1 - newton * curvature / (2 * slope);
            next = delta + (denominator > 0.5L ? newton / denominator : newton);
            halley = std::isfinite(next);
        }
        if (!halley)
            next = delta + (gap > 0 ? reach : -reach);
        // A Halley step within the rounding of delta: delta is the root. (Tested before the
        // bracket, which such a step need not enter: delta is one of its ends.)
        if (halley && std::fabs(next - delta) <= tolerance)
            return next;
        if (std::isinf(lo) || std::isinf(hi)) {
            const Extended clamped = std::clamp(next, delta - reach, delta + reach);
            halley = halley && clamped == next;
            next = clamped;
            reach *= 2;
        }
        if (!(next > lo && next < hi)) {
            // Outside the bracket: its middle, or a reach beyond its one closed end.
            halley = false;
            if (std::isinf(hi))
                next = lo + reach;
            else if (std::isinf(lo))
                next = hi - reach;
            else
                next = (lo + hi) / 2;
        }
        // Halley's error after a step of relative size r is of order r^3: a Halley step below
        // FinalStep leaves an error far below the distribution function's own rounding. (Not so
        // a step to the bracket's middle, whose error is the bracket's half width.)
        if (halley && std::fabs(next - delta) <= FinalStep * (std::fabs(delta) + scale))
            return next;
        delta = next;
    }
    throw std::runtime_error("the non-centrality search did not settle");
}
