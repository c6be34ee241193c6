// SPDX-License-Identifier: GPL-3.0-or-later
// The non-central t distribution with nu degrees of freedom and non-centrality delta: the
// distribution of (Z + delta)/sqrt(chi^2_nu / nu), Z standard normal.
//
// Distribution function by the series in incomplete beta functions with Poisson weights (D. B.
// Owen, Technometrics 10, 1968; R. V. Lenth, Applied Statistics 38, 1989, algorithm AS 243; summed
// from the Poisson mode outward as by D. Benton and K. Krishnamoorthy, Computational Statistics &
// Data Analysis 43, 2003),
//   F(x) = Phi(-d) + 1/2 sum_k [ s p_k I_y(k + 1/2, nu/2) + q_k I_y(k + 1, nu/2) ],
// with d = |delta| (x reflected when delta < 0), lambda = d^2/2, y = x^2/(x^2 + nu), s the sign
// of x, p_k = e^-lambda lambda^k / k! and q_k = d e^-lambda lambda^k / (sqrt 2 Gamma(k + 3/2)).
// The sum starts at k0 ~ lambda, where the weights peak, and runs outward by recurrences, so one
// call costs two incomplete beta functions and a handful of ln Gamma; terms below
// kmin = floor(lambda - 8 sqrt(lambda)) are left out, and the upward pass stops once the Poisson
// mass left, times I_y, is below 2.5e-12 (or once the Poisson weights fall below the smallest
// normal number). The density is the term-by-term derivative; its upward pass stops when a q term
// is below 5e-12. Where the tests compare with Boost.Math and mpmath (nu from 2 to 999998, |delta|
// up to 2000, x across both tails) the absolute error of Cdf is below 1e-10, that of Density
// below 1e-9 + 5e-12 sqrt(lambda) (the terms left after the stop). ln Gamma's error of some 2e-10
// bounds both. With |delta| below 5e-12 the central t answers, which above 1000 degrees of
// freedom is the normal distribution (an error of up to 1.6e-4 against the true t).
//
// Non-centralities with delta^2/2 above 2147483647 (|delta| above about 65536) are refused by Cdf
// and Density with EArgumentError (empty message): the series index no longer fits 32 bits.
#pragma once

#include "distrib/Distribution.h"
#include "distrib/TDistribution.h"

class tNon_central_t_distribution final : public tContinuous_distribution {
public:
    // nu in (0, 2147483647), delta in (-2147483647, 2147483647).
    tNon_central_t_distribution(Extended nu, Extended delta);

    bool SetParameters(Extended p1, Extended p2, Extended p3) override;
    Extended Density(Extended x) const override;
    Extended Cdf(Extended x) const override;
    bool MeanExists() const override;
    bool VarianceExists() const override;
    // delta sqrt(nu/2) Gamma((nu - 1)/2)/Gamma(nu/2); EArgumentError (empty) when nu <= 1.
    Extended Mean() const override;
    // (delta^2 + 1) nu/(nu - 2) - Mean^2; EArgumentError (empty) when nu <= 2.
    Extended Variance() const override;

    Extended Nu = 0;
    Extended Delta = 0;
    // The central t with the same nu: answers Cdf and Density when |delta| < 5e-12.
    tT_distribution CentralT;
};
