// SPDX-License-Identifier: GPL-3.0-or-later
// The standard normal's quantile and lower tail against Boost.Math's normal distribution in
// extended precision, across the centre, where the quantile's method changes, and far into
// both tails.
#include "TestSupport.h"

#include "distrib/StandardNormal.h"

#include <boost/math/distributions/normal.hpp>

#include <cmath>
#include <iomanip>
#include <limits>

namespace {

using BoostNormal = boost::math::normal_distribution<long double>;

// |actual - expected| within tolerance relative to |expected| (expected nonzero).
::testing::AssertionResult RelativelyNear(long double actual, long double expected,
                                          long double tolerance) {
    if (std::fabs(actual - expected) <= tolerance * std::fabs(expected))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::setprecision(21) << actual << " against "
                                         << expected << " (relative tolerance " << tolerance << ")";
}

} // namespace

TEST(StandardNormal, QuantileMatchesBoostInTheCentreAndBothTails) {
    // Far into both tails, and each side of Acklam's switch at 0.02425 and of the symmetry at 0.5.
    const long double ps[] = {1e-4000L, 1e-300L, 1e-20L,       1e-5L,        0.00134L, 0.00136L,
                              0.02L,    0.025L,  0.03L,        0.3L,         0.5L,     0.7L,
                              0.975L,   0.99L,   1 - 0.00136L, 1 - 0.00134L, 1 - 1e-5L};
    for (const long double p : ps) {
        const long double expected = boost::math::quantile(BoostNormal(), p);
        if (expected == 0) {
            EXPECT_EQ(NormalQuantile(p), 0) << p;
            continue;
        }
        const long double tolerance = 1e-18L;
        EXPECT_TRUE(RelativelyNear(NormalQuantile(p), expected, tolerance)) << "p = " << p;
    }
}

TEST(StandardNormal, QuantileAnswersTheEndsAndRefusesWhatIsNoProbability) {
    EXPECT_EQ(NormalQuantile(0), -std::numeric_limits<long double>::infinity());
    EXPECT_EQ(NormalQuantile(1), std::numeric_limits<long double>::infinity());
    EXPECT_TRUE(std::isnan(NormalQuantile(-0.1L)));
    EXPECT_TRUE(std::isnan(NormalQuantile(1.5L)));
    EXPECT_TRUE(std::isnan(NormalQuantile(std::numeric_limits<long double>::quiet_NaN())));
}

TEST(StandardNormal, LowerTailKeepsItsRelativeAccuracyFarOut) {
    for (const long double x : {-100.0L, -37.5L, -8.0L, -1.96L, 0.0L, 1.0L, 5.0L}) {
        const long double expected = boost::math::cdf(BoostNormal(), x);
        EXPECT_TRUE(RelativelyNear(NormalLowerTail(x), expected, 1e-17L)) << "x = " << x;
    }
}
