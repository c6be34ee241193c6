// SPDX-License-Identifier: GPL-3.0-or-later
// The limit search's skeleton, written once: the doublings that bracket the non-centrality,
// the bisection, its tie rules and its last midpoint. The reference search and the fast search
// both run it, each with its own way of deciding a probe (whether the p-quantile at δ lies
// below or above the target), so they make the same probes in the same order by construction.
#pragma once

#include "distrib/Extended.h"
#include "gapscore_Form/Analysis/NoncentralitySearchTrace.h"

// Bisection stops once the bracket is narrower than this (the result is the last midpoint,
// so it lies within this distance of the root).
inline constexpr Extended NoncentralityTolerance = 1e-6L;

// The largest |δ| the skeleton probes without ending in the distribution's bound error: the
// doubling after it, 65536, has δ²/2 beyond 32 bits, which the non-central t refuses.
inline constexpr Extended DomainEnd = 32768;

// The first probes: the upward doubling starts at δ = FirstProbe, the downward at -FirstProbe.
// Both searches create their probes' distribution object at δ = FirstProbe.
inline constexpr Extended FirstProbe = 1;

// What the skeleton asks of a probe δ: strictly below, or strictly above, the target.
enum class ProbeQuestion { QuantileBelowTarget, QuantileAboveTarget };

// quantileIs(δ, question) answers the question for the p-quantile at δ; the trace is reset,
// then filled. Errors of quantileIs pass through.
template <typename DecideProbe>
Extended BracketAndBisect(DecideProbe&& quantileIs, NoncentralitySearchTrace& record) {
    record = NoncentralitySearchTrace{};
    Extended hi = FirstProbe;
    Extended lo = -FirstProbe;

    // Upward: while the quantile at hi lies strictly below the target, double.
    while ((++record.bracketProbes, quantileIs(hi, ProbeQuestion::QuantileBelowTarget))) {
        lo = hi;
        hi = 2 * hi;
    }
    // Downward, only when the upward pass never moved (lo is still -FirstProbe): while the
    // quantile at lo lies strictly above the target, double downwards. A quantile equal to the
    // target at δ = FirstProbe comes here too and leaves the bracket [-FirstProbe, FirstProbe].
    if (lo < 0) {
        while ((++record.bracketProbes, quantileIs(lo, ProbeQuestion::QuantileAboveTarget))) {
            hi = lo;
            lo = 2 * lo;
        }
    }
    record.bracketLower = lo;
    record.bracketUpper = hi;

    // Bisection, at least once; a quantile equal to the target moves hi.
    Extended mid = 0;
    do {
        mid = (hi + lo) / 2;
        ++record.bisectionSteps;
        if (quantileIs(mid, ProbeQuestion::QuantileBelowTarget))
            lo = mid;
        else
            hi = mid;
    } while (hi - lo >= NoncentralityTolerance);
    // The last midpoint evaluated, not the middle of the final bracket.
    return mid;
}
