// SPDX-License-Identifier: GPL-3.0-or-later
// The root δ* of F(δ) = Cdf_δ(target) = p for the fast limit search, bracketed closely enough
// that the reference's probes can be decided by their side of it (NoncentralityErrorBudget.h):
// a Cornish-Fisher start (NoncentralityStartValue.h), then Newton and secant steps on
// h = Φ⁻¹(F) - z_p (nearly linear in δ) kept inside a bracket, until two evaluations straddle the
// root within a quarter of the margin.
#pragma once

#include <optional>

#include "distrib/Extended.h"

class NoncentralitySearchObserver;

// One evaluation of the root search.
struct RootEvaluation {
    Extended delta = 0;
    Extended F = 0; // Cdf_δ(target)
    Extended h = 0; // Φ⁻¹(F) - z_p, falling with δ
};

// What the probes are decided by. lo: a δ whose computed F lies above p (so below the root);
// hi: one whose F lies at or below p. An end is "clear" when its F lies so far from p that the
// monotone F alone carries the decision beyond it; otherwise decisions by side keep `margin` away.
struct RootBracket {
    bool hasLo = false, hasHi = false;
    RootEvaluation lo, hi;
    bool loClear = false, hiClear = false;
    Extended margin = 0;

    bool Closed() const { return hasLo && hasHi; }
    // Both ends closed and neither clear: the margin applies on both sides.
    bool ClosedWithinMargins() const { return Closed() && !loClear && !hiClear; }
};

// The root's bracket by the module's Cdf. Throws (std::exception) when the root cannot be found.
RootBracket SearchRoot(Extended df, Extended target, Extended p,
                       NoncentralitySearchObserver* observer);

// The same by quadrature, where it may stand in for the module's Cdf: the margin (by the normal
// approximation) is wider than the reference's last bracket, so that only the allowed exception
// can use the root, and the quadrature's integrand is smooth. Nothing where it may not.
std::optional<RootBracket> SearchRootByQuadrature(Extended df, Extended target, Extended p,
                                                  NoncentralitySearchObserver* observer);

// Whether the module's Cdf at the target and δ = -DomainEnd lies above p (so that the reference's
// quantile there lies below the target), where the chi mixture settles it: its value farther
// from p than the module's allowance there (NoncentralityErrorBudget.h); closer, where the
// module's own Cdf there lies farther from p than its jitter along x. Nothing where neither does
// (a target >= 0, a value too close to p, an error). F receives the value that decided, the chi
// mixture's otherwise.
std::optional<bool> ModuleCdfAboveAtLowerEnd(Extended df, Extended target, Extended p, Extended& F);

// While one lives, the module's Cdf at the domain end that ModuleCdfAboveAtLowerEnd computes
// (40-70 ms natively) is kept on this thread for the next same question: one limit search asks
// it up to three times (the quadrature's root search, the series', the probe at -DomainEnd).
class LowerEndAnswersKept {
public:
    LowerEndAnswersKept();
    ~LowerEndAnswersKept();
    LowerEndAnswersKept(const LowerEndAnswersKept&) = delete;
    LowerEndAnswersKept& operator=(const LowerEndAnswersKept&) = delete;
};
