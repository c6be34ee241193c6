// Student's t and the non-central t as mixtures over the chi variable (see the header).
//
// In w = log s, with a = nu/2 and S's density g,
//     g(s) s = exp(C0 - a E(2w)),   E(x) = expm1(x) - x,
//     C0 = log 2 + log(a)/2 - log(2 pi)/2 - stirlerr(a),
// where stirlerr(a) = log Gamma(a) - (a - 1/2) log a + a - log(2 pi)/2 (the Stirling remainder).
// Written so, nothing cancels however large a is: the a log a and log Gamma(a) of the plain form
// would cancel in their first ten digits at a = 1e9.
#include "distrib/ChiMixtureT.h"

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
// near-Gaussian integrand the error is about exp(-2 pi^2 / fraction^2), e^-130 here.
constexpr Extended StepFraction = 0.39L;
// ...and never more than this in w: for few degrees of freedom the integrand is far from
// Gaussian, and the step must stay well inside its strip of analyticity.
constexpr Extended LargestStep = 0.1L;
// The sum stops on each side once a term falls below this fraction of the sum so far (the terms
// fall at least geometrically beyond the peak of a log-concave integrand).
constexpr Extended NegligibleTerm = 1e-22L;
// More terms than any integrand of these distributions needs: a sum that has not ended here is
// a fault, reported rather than returned.
constexpr int MostTermsPerSide = 4000000;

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

// expm1(x) - x >= 0, without the cancellation of the plain difference for small x.
Extended ExpMinusOneMinusX(Extended x) {
    if (std::fabs(x) >= 0.7L)
        return std::expm1(x) - x;
    Extended term = x * x / 2, sum = term;
    for (int k = 3; k < 40 && std::fabs(term) > Epsilon * sum / 8; ++k) {
        term *= x / k;
        sum += term;
    }
    return sum;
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

// phi(y)/Phi(y) and y + phi(y)/Phi(y), for the derivatives of log Phi.
struct MillsTerms {
    Extended ratio = 0, yPlusRatio = 0;
};
MillsTerms Mills(Extended y) {
    if (y > MillsSeriesFrom) {
        const Extended ratio = std::exp(-y * y / 2 - LogTwoPi / 2) / NormalLowerTail(y);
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

    // log of the chi part g(s) s at s = e^w.
    Extended LogChiPart(Extended w) const { return c0_ - a_ * ExpMinusOneMinusX(2 * w); }

    // The peak of the log-concave integrand and its width there.
    void FindPeak() {
        Extended w = 0, width = 1;
        for (int step = 0; step < MostPeakSteps; ++step) {
            const Extended s = std::exp(w);
            const Extended y = t_ * s - delta_;
            const MillsTerms mills = Mills(y);
            const Extended first = -2 * a_ * std::expm1(2 * w) + mills.ratio * t_ * s;
            const Extended second = -4 * a_ * s * s + mills.ratio * t_ * s -
                                    mills.ratio * mills.yPlusRatio * t_ * t_ * s * s;
            width = second < 0 ? 1 / std::sqrt(-second) : 1;
            const Extended move = std::clamp(second < 0 ? -first / second : (first > 0 ? 1 : -1),
                                             -LongestPeakStep, LongestPeakStep);
            w += move;
            if (std::fabs(move) < PeakTolerance * width)
                break;
        }
        peak_ = w;
        step_ = std::min(StepFraction * width, LargestStep);
        // Where Phi(t s - delta) steps from 1 to 0 (at s = delta / t) its width in w is
        // 1/|delta|: with few degrees of freedom and a large |t| that step is much sharper than
        // the chi part, and the trapezoid must resolve it too.
        if (delta_ < 0 && t_ < 0)
            step_ = std::min(step_, StepFraction / -delta_);
    }

    // The trapezoid sums of the distribution function and (withSlopes) its first two
    // derivatives in delta.
    struct Sums {
        Extended cdf = 0, slope = 0, curvature = 0;
    };
    Sums Integrate(bool withSlopes) const {
        Sums sums;
        for (const int direction : {1, -1}) {
            int j = direction > 0 ? 0 : -1;
            for (int count = 0;; ++count, j += direction) {
                if (count > MostTermsPerSide)
                    throw std::runtime_error("the chi-mixture sum did not end");
                const Extended w = peak_ + j * step_;
                const Extended y = t_ * std::exp(w) - delta_;
                const Extended logChi = LogChiPart(w);
                const Extended term = y > AsymptoticTailFrom
                                          ? std::exp(logChi) * NormalLowerTail(y)
                                          : std::exp(logChi + LogNormalLowerTailFar(y));
                sums.cdf += term;
                if (withSlopes) {
                    const Extended density = std::exp(logChi - y * y / 2 - LogTwoPi / 2);
                    sums.slope -= density;
                    sums.curvature -= y * density;
                }
                if (term <= NegligibleTerm * sums.cdf && count >= 2)
                    break;
            }
        }
        sums.cdf *= step_;
        sums.slope *= step_;
        sums.curvature *= step_;
        return sums;
    }

private:
    Extended t_, delta_, a_, c0_;
    Extended peak_ = 0, step_ = 0;
};

void CheckArguments(Extended t, Extended df) {
    if (!(df > 0) || !(t <= 0) || !std::isfinite(df) || !std::isfinite(t))
        throw std::invalid_argument("the chi-mixture t needs df > 0 and a finite t <= 0");
}

// z with Phi(z) = p, by Newton's method from 0 (only a starting value needs it).
Extended NormalQuantile(Extended p) {
    Extended z = 0;
    for (int i = 0; i < 60; ++i) {
        const Extended density = std::exp(-z * z / 2 - LogTwoPi / 2);
        const Extended move = std::clamp((NormalLowerTail(z) - p) / density, -1.0L, 1.0L);
        z -= move;
        if (std::fabs(move) < 1e-12L)
            break;
    }
    return z;
}

} // namespace

Extended NormalLowerTail(Extended x) {
    return std::erfc(-x / std::numbers::sqrt2_v<Extended>) / 2;
}

Extended StudentTLowerTail(Extended t, Extended df) {
    CheckArguments(t, df);
    if (t == 0)
        return 0.5L;
    ChiMixture mixture(t, df, 0);
    mixture.FindPeak();
    return mixture.Integrate(false).cdf;
}

NonCentralTLowerValue NonCentralTLowerCdf(Extended t, Extended df, Extended delta) {
    CheckArguments(t, df);
    if (t == 0)
        return {NormalLowerTail(-delta), -std::exp(-delta * delta / 2 - LogTwoPi / 2)};
    ChiMixture mixture(t, df, delta);
    mixture.FindPeak();
    const auto sums = mixture.Integrate(true);
    return {sums.cdf, sums.slope};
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
    for (int step = 0; step < MostRootSteps; ++step) {
        Extended cdf = 0, slope = 0, curvature = 0;
        if (t == 0) {
            const auto value = NonCentralTLowerCdf(t, df, delta);
            cdf = value.cdf;
            slope = value.slope;
            curvature = delta * slope;
        } else {
            ChiMixture mixture(t, df, delta);
            mixture.FindPeak();
            const auto sums = mixture.Integrate(true);
            cdf = sums.cdf;
            slope = sums.slope;
            curvature = sums.curvature;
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
        if (slope < 0) {
            const Extended newton = -gap / slope;
            const Extended denominator = 1 - newton * curvature / (2 * slope);
            next = delta + (denominator > 0.5L ? newton / denominator : newton);
        } else {
            next = delta + (gap > 0 ? reach : -reach);
        }
        if (!std::isfinite(next))
            next = delta + (gap > 0 ? reach : -reach);
        if (std::isinf(lo) || std::isinf(hi)) {
            next = std::clamp(next, delta - reach, delta + reach);
            reach *= 2;
        }
        if (!(next > lo && next < hi)) {
            // Outside the bracket: its middle, or a reach beyond its one closed end.
            if (std::isinf(hi))
                next = lo + reach;
            else if (std::isinf(lo))
                next = hi - reach;
            else
                next = (lo + hi) / 2;
        }
        if (std::fabs(next - delta) <= tolerance)
            return next;
        delta = next;
    }
    throw std::runtime_error("the non-centrality search did not settle");
}
