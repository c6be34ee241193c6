// SPDX-License-Identifier: GPL-3.0-or-later
// The start of the root search; see NoncentralityStartValue.h.
//
// The cumulants of W = cS - Z follow from those of S, E[S] = sqrt(2/ν) Γ((ν + 1)/2)/Γ(ν/2),
// E[S²] = 1, E[S³] = E[S](ν + 1)/ν, E[S⁴] = (ν + 2)/ν:
// κ1 = c E[S], κ2 = c² v + 1 with v = 1 - E[S]², κ3 = c³ E[S] (1/ν - 2v),
// κ4 = c⁴ (4v - 2/ν + 4v/ν - 6v²). With u = Φ⁻¹(1 - p) the Cornish-Fisher expansion
// w(u) = κ1 + σ (u + γ1 (u² - 1)/6 + γ2 (u³ - 3u)/24 - γ1² (2u³ - 5u)/36) gives δ*.
#include "gapscore_Form/Analysis/NoncentralityStartValue.h"

#include <algorithm>
#include <cmath>

namespace {

// From this ν on, ln E[S] comes from its asymptotic series: the difference of two lnΓ of size
// ν ln ν would lose the v = 1 - E[S]² (about 1/(2ν)) that the expansion needs.
constexpr Extended AsymptoticMeanFrom = 200;
// w'(u) is held at least this fraction of σ, so that a flat stretch of the expansion (far in its
// tails, where it is least accurate) never gives a vanishing or reversed slope.
constexpr Extended SlopeHeldAbove = 0.25L;
// The curvature is taken this many times larger than the expansion's, to spare.
constexpr Extended CurvatureSpare = 4;
// ...plus this over σ, for where the expansion's own curvature vanishes.
constexpr Extended CurvatureFloor = 1e-3L;

} // namespace

CornishFisherExpansion::CornishFisherExpansion(Extended nu, Extended c) {
    // ln E[S]: lnΓ((ν + 1)/2) - lnΓ(ν/2) + ln sqrt(2/ν), or for large ν its asymptotic
    // series -1/(4ν) + 1/(24ν³) - 1/(20ν⁵).
    const Extended logMeanS =
        nu < AsymptoticMeanFrom
            ? std::lgamma((nu + 1) / 2) - std::lgamma(nu / 2) + 0.5L * std::log(2 / nu)
            : -1 / (4 * nu) + 1 / (24 * nu * nu * nu) - 1 / (20 * nu * nu * nu * nu * nu);
    const Extended meanS = std::exp(logMeanS);
    const Extended v = -std::expm1(2 * logMeanS);
    const Extended d3 = 1 / nu - 2 * v;
    const Extended kappa4S = -2 * d3 + 4 * v / nu - 6 * v * v;
    mean_ = c * meanS;
    const Extended k2 = c * c * v + 1;
    sigma_ = std::sqrt(k2);
    gamma1_ = c * c * c * meanS * d3 / (k2 * sigma_);
    gamma2_ = c * c * c * c * kappa4S / (k2 * k2);
}

Extended CornishFisherExpansion::W(Extended u) const {
    return mean_ + sigma_ * (u + gamma1_ * (u * u - 1) / 6 + gamma2_ * (u * u * u - 3 * u) / 24 -
                             gamma1_ * gamma1_ * (2 * u * u * u - 5 * u) / 36);
}

Extended CornishFisherExpansion::DW(Extended u) const {
    return sigma_ * (1 + gamma1_ * u / 3 + gamma2_ * (u * u - 1) / 8 -
                     gamma1_ * gamma1_ * (6 * u * u - 5) / 36);
}

Extended CornishFisherExpansion::D2W(Extended u) const {
    return sigma_ * (gamma1_ / 3 + gamma2_ * u / 4 - gamma1_ * gamma1_ * u / 3);
}

Extended CornishFisherExpansion::Slope(Extended u) const {
    const Extended dw = DW(u);
    return dw > sigma_ * SlopeHeldAbove ? -1 / dw : -1 / (sigma_ * SlopeHeldAbove);
}

Extended CornishFisherExpansion::Curvature(Extended u) const {
    const Extended dw = std::max(DW(u), sigma_ * SlopeHeldAbove);
    return CurvatureSpare * std::fabs(D2W(u)) / (2 * dw * dw) + CurvatureFloor / sigma_;
}

Extended CornishFisherExpansion::ErrorEstimate(Extended u) const {
    const Extended g1 = std::fabs(gamma1_);
    const Extended g2 = std::fabs(gamma2_);
    const Extended au = std::fabs(u);
    return sigma_ * (g1 * g1 * g1 + g1 * g2 + g2 * g2) * (1 + au * au * au);
}
