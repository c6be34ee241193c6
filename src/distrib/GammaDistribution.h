// SPDX-License-Identifier: GPL-3.0-or-later
// The gamma distribution with shape alpha and rate lambda: density
// lambda^alpha x^(alpha - 1) e^(-lambda x) / Gamma(alpha) on 0 to 2147483647 (0 itself left out
// when alpha < 1).
//
// Distribution function: P(alpha, lambda x) for alpha <= 500; above that the Wilson-Hilferty
// normal approximation Phi(t sqrt(9 alpha)), t = (lambda x / alpha)^(1/3) - 1 + 1/(9 alpha)
// (E. B. Wilson and M. M. Hilferty, PNAS 17, 1931), which is within about 1e-4 there. Note that
// P(alpha, x) by its 100-term series loses accuracy near the mean for shapes of a few hundred.
// Random variates: the exponential for alpha = 1, a ratio of uniforms on x - (alpha - 1) for
// alpha > 1 (Kinderman and Monahan's construction), Ahrens and Dieter's method GS for alpha < 1
// (J. H. Ahrens and U. Dieter, Computing 12, 1974). Quantiles by the generic search.
#pragma once

#include "distrib/Distribution.h"

class tGamma_distribution final : public tContinuous_distribution {
public:
    // Shape and rate in (0, 2147483647).
    tGamma_distribution(Extended shape, Extended rate);

    bool SetParameters(Extended p1, Extended p2, Extended p3) override;
    bool InSupport(Extended x) const override;
    Extended Density(Extended x) const override;
    Extended Cdf(Extended x) const override;
    Extended Mean() const override;
    Extended Variance() const override;
    Extended RandomVariate() const override;

    Extended Shape = 0;
    Extended Rate = 0;
    // alpha ln(lambda) - ln Gamma(alpha), the ln of the density's factor.
    Extended LogNormaliser = 0;
    // For alpha > 1 the lower and upper limits of v in the ratio-of-uniforms rectangle; for
    // alpha < 1 b = (e + alpha)/e and 1/alpha of method GS; untouched for alpha = 1.
    Extended VariateConstA = 0;
    Extended VariateConstB = 0;
};
