// SPDX-License-Identifier: GPL-3.0-or-later
// Where the fast limit search's root search starts (NoncentralityRoot.h): the normal
// approximation of the root δ* of F(δ) = Cdf_δ(target) = p by the Cornish-Fisher expansion
// (Cornish and Fisher 1938, Rev. Inst. Int. Stat. 5), with the slope and curvature of
// h = Φ⁻¹(F) - z_p that it implies, for the Newton steps and the margin.
//
// T = (Z + δ)/S with S = sqrt(χ²_ν/ν), so F(δ) = P(T <= c) = P(cS - Z >= δ) with c the target:
// δ* is the (1 - p)-quantile of W = cS - Z, expanded here from W's first four cumulants. Since
// F(δ) ≈ Φ(-w⁻¹(δ)), h(δ) has the slope -1/w'(u) at u = Φ⁻¹(1 - p).
#pragma once

#include "distrib/Extended.h"

// The expansion w(u) of the quantiles of W = cS - Z for ν degrees of freedom and target c.
class CornishFisherExpansion {
public:
    CornishFisherExpansion(Extended nu, Extended c);

    // w(u): the (Φ(u))-quantile of W, so the root δ* for u = Φ⁻¹(1 - p).
    Extended W(Extended u) const;
    // w'(u) and w''(u).
    Extended DW(Extended u) const;
    Extended D2W(Extended u) const;
    // dh/dδ at u = -(h + z_p); never zero, always negative.
    Extended Slope(Extended u) const;
    // |h''/(2h')| at u, the secant and Newton error factor.
    Extended Curvature(Extended u) const;
    // A rough size of the expansion's own error: its next terms.
    Extended ErrorEstimate(Extended u) const;

private:
    Extended sigma_ = 1, gamma1_ = 0, gamma2_ = 0, mean_ = 0;
};
