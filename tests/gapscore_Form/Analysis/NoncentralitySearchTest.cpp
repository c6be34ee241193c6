// SPDX-License-Identifier: GPL-3.0-or-later
// The limit search: its brackets, its numbers of quantiles and steps, and its roots against
// Boost.Math's non-central t (a root of Boost's Cdf at the target, found by TOMS 748).
#include <gtest/gtest.h>

#include <boost/math/distributions/non_central_t.hpp>
#include <boost/math/tools/roots.hpp>
#include <iomanip>

#include "distrib/NonCentralTDistribution.h"
#include "gapscore_Form/Analysis/Analysis.h"

namespace {

// The δ at which Boost's non-central t with df degrees of freedom has its p-quantile at target,
// searched in [guess - 1, guess + 1].
long double BoostNoncentrality(long double df, long double target, long double p,
                               long double guess) {
    const auto f = [&](long double delta) {
        return boost::math::cdf(boost::math::non_central_t_distribution<long double>(df, delta),
                                target) -
               p;
    };
    boost::uintmax_t iterations = 200;
    const auto root = boost::math::tools::toms748_solve(
        f, guess - 1, guess + 1, boost::math::tools::eps_tolerance<long double>(50), iterations);
    return (root.first + root.second) / 2;
}

struct SearchCase {
    const char* name;
    Extended df, target, p;
    Extended bracketLower, bracketUpper;
    int bracketProbes, bisectionSteps;
    Extended approximateRoot; // as described, to four decimals
};

// The worked example's target c = -sqrt(30)·1.6/sqrt(0.8), and the equal-z-scores target 0.
const Extended WorkedTarget = -9.797958971132712L;

const SearchCase Cases[] = {
    // Downward through -2, -4, -8 to -16: probes at 1, -1, -2, -4, -8, -16.
    {"worked_lower", 29, WorkedTarget, 0.975L, -16, -8, 6, 23, -12.9485L},
    {"worked_upper", 29, WorkedTarget, 0.025L, -8, -4, 5, 22, -6.5806L},
    // Target 0: downward once at 0.975, upward once at 0.025 (the bracket [1, 2]).
    {"equal_lower", 29, 0, 0.975L, -2, -1, 3, 20, -1.959964L},
    {"equal_upper", 29, 0, 0.025L, 1, 2, 2, 20, 1.959964L},
};

} // namespace

TEST(NoncentralitySearch, BracketsStepsAndRootsOfTheReferenceCases) {
    for (const auto& c : Cases) {
        NoncentralitySearchTrace trace;
        const Extended delta = FindNoncentrality(c.df, c.target, c.p, &trace);
        EXPECT_EQ(trace.bracketLower, c.bracketLower) << c.name;
        EXPECT_EQ(trace.bracketUpper, c.bracketUpper) << c.name;
        EXPECT_EQ(trace.bracketProbes, c.bracketProbes) << c.name;
        EXPECT_EQ(trace.bisectionSteps, c.bisectionSteps) << c.name;
        EXPECT_NEAR(static_cast<double>(delta), static_cast<double>(c.approximateRoot), 0.5e-4)
            << c.name;
        // Within the last bracket's width (1e-6) of the root, with room for the quantile's own
        // accuracy.
        const long double reference = BoostNoncentrality(c.df, c.target, c.p, c.approximateRoot);
        EXPECT_NEAR(static_cast<double>(delta), static_cast<double>(reference), 1.5e-6)
            << std::setprecision(15) << c.name;
    }
}

TEST(NoncentralitySearch, ATargetEqualToTheQuantileAtOneSearchesTheBracketMinusOneToOne) {
    tNon_central_t_distribution distribution(29, 1);
    const Extended target = distribution.Quantile(0.975L);
    NoncentralitySearchTrace trace;
    const Extended delta = FindNoncentrality(29, target, 0.975L, &trace);
    EXPECT_EQ(trace.bracketLower, -1);
    EXPECT_EQ(trace.bracketUpper, 1);
    EXPECT_EQ(trace.bracketProbes, 2); // Q(1), then Q(-1), which lies below the target
    EXPECT_EQ(trace.bisectionSteps, 21);
    EXPECT_NEAR(static_cast<double>(delta), 1.0, 1e-6);
}

TEST(NoncentralitySearch, ATargetBetweenTheQuantilesAtOneAndTwoGoesUpOnce) {
    tNon_central_t_distribution distribution(29, 1);
    const Extended atOne = distribution.Quantile(0.025L);
    distribution.SetParameters(29, 2, 0);
    const Extended atTwo = distribution.Quantile(0.025L);
    NoncentralitySearchTrace trace;
    FindNoncentrality(29, (atOne + atTwo) / 2, 0.025L, &trace);
    EXPECT_EQ(trace.bracketLower, 1);
    EXPECT_EQ(trace.bracketUpper, 2);
    EXPECT_EQ(trace.bracketProbes, 2);
    EXPECT_EQ(trace.bisectionSteps, 20);
}

TEST(NoncentralitySearch, ALargeSampleNeedsAWideBracket) {
    // n = 999999, |zX - zY| = 2, r = 0.6: the target lies near -2236, so the bracket doubles
    // down to [-4096, -2048] and bisection needs ceil(log2(2048 / 1e-6)) = 31 steps.
    const Extended n = 999999;
    const Extended target = -std::sqrt(n) * (2 / std::sqrt(0.8L));
    NoncentralitySearchTrace trace;
    FindNoncentrality(n - 1, target, 0.975L, &trace);
    EXPECT_EQ(trace.bracketLower, -4096);
    EXPECT_EQ(trace.bracketUpper, -2048);
    EXPECT_EQ(trace.bisectionSteps, 31);
}
