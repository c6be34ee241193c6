// SPDX-License-Identifier: GPL-3.0-or-later
// The generic quantile search of every continuous distribution: the x with Cdf(x) = p, found from
// the object's Cdf, Density, moments and support alone.
//
// Four stages: the argument checks, with p within 5e-12 of 0 or 1 answered by the ends of the
// support; a starting bracket of two standard deviations on each side of the mean (8 on each side
// of the middle of the support when the moments do not exist), cut to the support; expansion by a
// factor of 8 away from the mean until the bracket holds the answer; Newton steps safeguarded by
// bisection (a Newton step is taken only when it is shorter than half the bracket) until the
// estimate moves by less than 5e-12, an absolute tolerance on x.
#include "distrib/Distribution.h"

#include "distrib/FloatingPointGuard.h"
#include "distrib/MessageIds.h"
#include "distrib/StopTolerances.h"

#include <cmath>

namespace {

// Growth of the bracket per expansion step.
constexpr Extended kExpansionFactor = 8;

// Safety bound of each expansion loop. Growing by 8 per step, even a half-width as small as the
// least positive extended real reaches across the whole support in under 5500 steps.
constexpr int kMaxExpansionSteps = 10'000;
// Safety bound of the refinement. Bisection alone narrows the widest bracket (the whole support,
// about 4.3e9) below the tolerance in about 70 steps, and a Newton step is taken only where it
// moves by less than half the bracket; a search far beyond 10000 steps has gone astray.
constexpr int kMaxRefinementSteps = 10'000;

} // namespace

Extended tContinuous_distribution::Quantile(Extended p) const {
    tFloatingPointGuard guard;

    // Stage 1: checks, and the two ends of the probability scale.
    CheckArgument(kIdNotNegative, p, 0);
    if (ApproxEqual(0, p))
        return SupportLower;
    CheckArgument(kIdNotAboveOne, p, 1);
    if (ApproxEqual(1, p))
        return SupportUpper;

    // Stage 2: the starting bracket [m - w, m + w], cut to the support.
    Extended lo = SupportLower;
    Extended hi = SupportUpper;
    const Extended m = MeanExists() ? Mean() : (lo + hi) / 2;
    const Extended w = VarianceExists() ? 2 * StdDev() : 8;
    RaiseIfNaN(m);
    RaiseIfNaN(w);
    if (hi > m + w)
        hi = m + w;
    if (lo < m - w)
        lo = m - w;

    // Stage 3: expansion. Upward first, always.
    bool movedUp = false;
    for (int step = 0; Cdf(hi) < p; ++step) {
        // The upper end of the support has been reached and Cdf there has still not passed p:
        // nothing lies further up, so that end is the answer.
        if (hi >= SupportUpper)
            return guard.Checked(SupportUpper);
        const Extended previous = hi;
        lo = hi;
        hi = m + kExpansionFactor * (hi - m);
        if (hi > SupportUpper)
            hi = SupportUpper;
        if (!(hi > previous) || step >= kMaxExpansionSteps)
            RaiseNoConvergence("the quantile search");
        movedUp = true;
    }
    // Downward, when the upward loop left the bracket where stage 2 put it. The width test is the
    // classic form of that condition; it misses a bracket that stage 2 cut at the upper end of the
    // support, and one whose ends lie so far out that m + w and m - w round to a width that is
    // not 2w within 5e-12 (a mean of 2e9 has an ulp of 2e-10): in both cases an answer below
    // m - w would otherwise be missed, so an unmoved bracket always takes the downward loop.
    if (!movedUp || ApproxEqual(hi - lo, 2 * w)) {
        for (int step = 0; Cdf(lo) > p; ++step) {
            if (lo <= SupportLower)
                return guard.Checked(SupportLower);
            const Extended previous = lo;
            hi = lo;
            lo = m + kExpansionFactor * (lo - m);
            if (lo < SupportLower)
                lo = SupportLower;
            if (!(lo < previous) || step >= kMaxExpansionSteps)
                RaiseNoConvergence("the quantile search");
        }
    }

    // Stage 4: Newton steps safeguarded by bisection.
    Extended x = (lo + hi) / 2;
    for (int step = 0;; ++step) {
        const Extended d = Cdf(x) - p;
        const Extended f = Density(x);
        RaiseIfNaN(d);
        RaiseIfNaN(f);
        const Extended xPrevious = x;
        if (d <= 0)
            lo = x;
        if (d >= 0)
            hi = x;
        if ((hi - lo) * f > std::fabs(2 * d))
            x = x - d / f;
        else
            x = (lo + hi) / 2;
        if (std::fabs(x - xPrevious) < kQuantileTolerance)
            break;
        if (step >= kMaxRefinementSteps)
            RaiseNoConvergence("the quantile search");
    }
    return guard.Checked(x);
}
