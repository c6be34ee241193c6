// SPDX-License-Identifier: GPL-3.0-or-later
// The benchmarks' Boost.Math peer of the limit search: the δ with Boost's
// Cdf(target; df, δ) = p, by TOMS 748 from a bracket around the normal approximation
// δ + z_p·sqrt(1 + δ²/(2 df)) = target, widened until it holds the root; the search stops
// once the bracket is narrower than tolerance.
#pragma once

#include <boost/math/distributions/non_central_t.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/tools/toms748_solve.hpp>
#include <cmath>
#include <cstdint>

template <typename Real> Real BoostNoncentrality(Real df, Real target, Real p, Real tolerance) {
    using Nct = boost::math::non_central_t_distribution<Real>;
    const auto f = [&](Real delta) { return boost::math::cdf(Nct(df, delta), target) - p; };
    const Real zp = boost::math::quantile(boost::math::normal_distribution<Real>(), p);
    const Real spread = std::sqrt(1 + target * target / (2 * df));
    const Real guess = target - zp * spread;
    Real width = spread;
    Real lo = guess - width, hi = guess + width;
    Real flo = f(lo), fhi = f(hi);
    while (!(flo > 0 && fhi < 0)) { // the Cdf at the target falls as δ rises
        width *= 2;
        if (flo <= 0)
            flo = f(lo = guess - width);
        if (fhi >= 0)
            fhi = f(hi = guess + width);
    }
    std::uintmax_t iterations = 200;
    const auto close = [tolerance](Real a, Real b) { return std::fabs(b - a) < tolerance; };
    const auto root = boost::math::tools::toms748_solve(f, lo, hi, flo, fhi, close, iterations);
    return (root.first + root.second) / 2;
}
