// SPDX-License-Identifier: GPL-3.0-or-later
// Student's t distribution with nu degrees of freedom, nu any positive real.
//
// Distribution function through the incomplete beta function, 1 - I_w(nu/2, 1/2)/2 with
// w = nu/(x^2 + nu); for nu > 1000 the standard normal distribution function takes its place (the
// difference is below about 1.6e-4 there). Random variates: the polar method for nu = 1 and 3, a
// ratio of uniforms for other nu > 1 (Kinderman and Monahan, 1980), and a normal variate over the
// root of a chi-square variate for nu < 1. Quantiles by the generic search.
#pragma once

#include "distrib/Distribution.h"
#include "distrib/GammaDistribution.h"
#include "distrib/NormalDistribution.h"

class tT_distribution final : public tContinuous_distribution {
public:
    // nu in (0, 2147483647).
    explicit tT_distribution(Extended nu);

    bool SetParameters(Extended p1, Extended p2, Extended p3) override;
    Extended Density(Extended x) const override;
    Extended Cdf(Extended x) const override;
    bool MeanExists() const override;
    bool VarianceExists() const override;
    // 0; EArgumentError (empty message) when nu <= 1.
    Extended Mean() const override;
    // nu/(nu - 2); EArgumentError (empty message) when nu <= 2.
    Extended Variance() const override;
    Extended RandomVariate() const override;

    Extended Nu = 0;
    // ln Gamma((nu + 1)/2) - ln Gamma(nu/2) - ln(nu pi)/2.
    Extended LogNormaliser = 0;
    // nu >= 1: the half-width (nu - 1)^((nu - 1)/4) sqrt(2 nu) / (nu + 1)^((nu + 1)/4) of the
    // ratio-of-uniforms rectangle; nu < 1: the scale sqrt(nu/2).
    Extended VariateConst = 0;
    // The standard normal, and the gamma with shape nu/2 and rate 1 (kept current only while
    // nu < 1): the two parts of a variate for nu < 1.
    tNormal_distribution NormalDist;
    tGamma_distribution GammaDist;
};
