// SPDX-License-Identifier: GPL-3.0-or-later
// The normal distribution, given by its mean and its variance (not its standard deviation).
// Distribution function Phi(z) = (1 +- P(1/2, z^2/2))/2 through the incomplete gamma function;
// random variates by Kinderman and Monahan's ratio of uniforms with quick tests (A. J. Kinderman
// and J. F. Monahan, ACM Transactions on Mathematical Software 3, 1977). Quantiles by the generic
// search. Cdf refuses points more than about 65536 standard deviations from the mean inside the
// support (EArgumentError, empty message: the limit of IncompleteGamma).
#pragma once

#include "distrib/Distribution.h"

class tNormal_distribution final : public tContinuous_distribution {
public:
    // Mean in (-2147483647, 2147483647), variance in (0, 2147483647).
    tNormal_distribution(Extended mean, Extended variance);

    bool SetParameters(Extended p1, Extended p2, Extended p3) override;
    Extended Density(Extended x) const override;
    Extended Cdf(Extended x) const override;
    Extended Mean() const override;
    Extended Variance() const override;
    Extended RandomVariate() const override;

    Extended Mu = 0;
    Extended SigmaSquared = 0;
    Extended Sigma = 0;
    // ln of the density's factor 1/sqrt(2 pi SigmaSquared).
    Extended LogNormaliser = 0;
    // sqrt(2/e), the half-height of the ratio-of-uniforms rectangle.
    Extended RatioBound = 0;
};
