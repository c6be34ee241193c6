// SPDX-License-Identifier: GPL-3.0-or-later
// The error budget of the fast limit search: how far the computed distribution function may
// stray in a way that does not cancel between the reference's quantiles and the fast search's
// root, and the margin around the root that this sets (the derivation is in the .cpp, beside
// the constants).
#pragma once

#include "distrib/Extended.h"

// Where the margin is wider than the reference's last bracket (the allowed exception may apply),
// the root may be searched on F(δ) by quadrature (the chi mixture of ChiMixtureT.h) instead of
// the series: thousands of times cheaper where λ is large. Its difference from the module's Cdf
// is taken as at most this, and widens the margin and the window over which the printed text
// must agree. (The quadrature's own error is some 1e-15; the module's Cdf differs from it by up
// to 7e-11 measured at λ = 5.4e8, df from 2 to 999998, by less at smaller λ.)
inline constexpr Extended QuadratureDifference = 1e-5L;

// The margin around a root near δ (df degrees of freedom, z_p = Φ⁻¹(p)) for a slope of
// magnitude slope of h = Φ⁻¹(F) - z_p: probes farther than this from the root's bracket are
// decided alike by the reference and by their side. With the quadrature the root is that of a
// function within QuadratureDifference of the module's Cdf, which widens it.
Extended RootMargin(Extended delta, Extended df, Extended zp, Extended slope, bool quadrature);

// Whether a root search's evaluation F at δ lies so far from p that the monotone F alone
// carries the decision beyond δ (no margin needed on that side).
bool ClearOfP(Extended F, Extended p, Extended delta, Extended df, bool quadrature);

// How far from p one Cdf at the target must lie to decide a probe at δ inside the margin.
Extended OneCdfThreshold(Extended delta, Extended df);

// The same at the lower domain end, δ = -DomainEnd, for the target: the jitter of the module's Cdf
// along x alone, counted from the operations that move with x (the derivation is in the .cpp),
// some hundred times below OneCdfThreshold there. For a target >= 0, OneCdfThreshold.
Extended OneCdfThresholdAtLowerEnd(Extended df, Extended target);

// How far the module's Cdf at a target x < 0 and δ = -DomainEnd may lie from the true
// distribution function F there (the derivation is in the .cpp): a value of F farther than this
// from p puts the reference's quantile at the domain end on the side of the target it shows.
Extended ModuleCdfAllowanceAtLowerEnd(Extended df, Extended F);

// Whether a margin is wide enough for the allowed exception (see NoncentralitySearch.h).
bool MarginAllowsException(Extended margin);
