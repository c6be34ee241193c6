// SPDX-License-Identifier: GPL-3.0-or-later
// The analysis's own Student t and standard normal distribution functions, against published
// figures and Boost.Math (an independent implementation, used here only as a reference).
#include <gtest/gtest.h>

#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/students_t.hpp>
#include <cmath>
#include <cstring>
#include <iomanip>
#include <limits>
#include <random>
#include <vector>

#include "Metrics_Papers/AnalysisDistributions.h"
#include "RecordingDialogs.h"

TEST(StudentTCdf, MatchesTheReferenceValues) {
    EXPECT_NEAR(StudentTCdf(19, 2.093024), 0.975, 0.5e-8);
    EXPECT_NEAR(StudentTCdf(2, 1), 0.7886751, 0.5e-7);
    // Not 0.75: the constant 0.636619772 stands for 2/pi.
    EXPECT_NEAR(StudentTCdf(1, 1), 0.74999999986, 0.5e-11);
    for (const int df : {1, 2, 3, 29, 30, 999998})
        EXPECT_EQ(StudentTCdf(df, 0), 0.5) << "df " << df;
}

TEST(StudentTCdf, AgreesWithBoostAcrossDegreesOfFreedom) {
    // The short constant for 2/pi costs up to about 3e-10 for odd df.
    for (const int df : {2, 3, 4, 5, 10, 29, 30, 101, 299, 2999, 29999, 999998}) {
        boost::math::students_t_distribution<long double> reference(df);
        for (const double x : {0.1, 0.5, 1.0, 1.7597649, 2.5, 4.0, 10.0, 50.0}) {
            const double expected = static_cast<double>(boost::math::cdf(reference, x));
            EXPECT_NEAR(StudentTCdf(df, x), expected, 1e-9)
                << std::setprecision(17) << "df " << df << " x " << x;
        }
    }
}

// The density skips its exponential where the result rounds to 0: the same 64-bit values as the
// formula, bit for bit, on a seeded table across the whole range and dense around the edge
// (|x| near 38.6), with infinities and the largest doubles.
TEST(StdNormalDensity, GivesTheFormulasValuesBitForBit) {
    std::mt19937_64 random(20261217);
    std::uniform_real_distribution<double> wide(-1e4, 1e4), edge(38.0, 39.5), centre(-40, 40);
    std::vector<double> points = {0,
                                  -0.0,
                                  38.6,
                                  -38.6,
                                  1e300,
                                  -1e300,
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::denorm_min()};
    for (int i = 0; i < 200000; ++i) {
        points.push_back(wide(random));
        points.push_back(centre(random));
        points.push_back(random() % 2 ? edge(random) : -edge(random));
    }
    for (const double x : points) {
        const double fast = StdNormalDensity(x), plain = StdNormalDensityByExponential(x);
        ASSERT_EQ(std::memcmp(&fast, &plain, sizeof fast), 0)
            << std::setprecision(17) << "x " << x << ": " << fast << " against " << plain;
    }
}

TEST(StdNormalCdf, MatchesTheReferenceValues) {
    RecordingDialogs dialogs;
    EXPECT_NEAR(StdNormalCdf(1, dialogs), 0.8413447, 0.5e-7);
    EXPECT_NEAR(StdNormalCdf(-1, dialogs), 0.1586553, 0.5e-7);
    EXPECT_NEAR(StdNormalCdf(1.96, dialogs), 0.9750021, 0.5e-7);
    // The tolerance is relative to the integral from 0, so a far tail is off in the 5th digit.
    EXPECT_NEAR(StdNormalCdf(-3.5, dialogs), 0.00023265, 0.5e-8);
    EXPECT_TRUE(dialogs.warnings.empty());
}

TEST(StdNormalCdf, AgreesWithBoostWithinTheIntegrationTolerance) {
    const boost::math::normal_distribution<long double> reference;
    RecordingDialogs dialogs;
    for (double x = -6; x <= 6; x += 0.37) {
        const double expected = static_cast<double>(boost::math::cdf(reference, x));
        EXPECT_NEAR(StdNormalCdf(x, dialogs), expected, 1e-6) << x;
    }
    EXPECT_TRUE(dialogs.warnings.empty());
}

TEST(StdNormalCdf, AtZeroRunsAllStagesThenWarnsTooManySteps) {
    RecordingDialogs dialogs;
    EXPECT_EQ(StdNormalCdf(0, dialogs), 0.5);
    ASSERT_EQ(dialogs.warnings.size(), 1u);
    EXPECT_EQ(dialogs.warnings[0], "Too many steps");
}

TEST(SimpsonIntegral, RunsBackwardsWhenTheEndsAreSwapped) {
    RecordingDialogs dialogs;
    EXPECT_NEAR(SimpsonIntegral(1.2, 0, dialogs), -SimpsonIntegral(0, 1.2, dialogs), 1e-15);
    EXPECT_TRUE(dialogs.warnings.empty());
}

TEST(TrapezoidStage, RefinesTowardsTheIntegralAndRestartsAtStageOne) {
    const boost::math::normal_distribution<long double> reference;
    const double exact = static_cast<double>(boost::math::cdf(reference, 2.0L) - 0.5L);
    double previousError = 1;
    for (int stage = 1; stage <= 8; ++stage) {
        const double error = std::fabs(TrapezoidStage(0, 2, stage) - exact);
        EXPECT_LT(error, previousError) << "stage " << stage;
        previousError = error;
    }
    // The trapezoid error shrinks by four with each stage; eight stages bring it below 1e-5.
    EXPECT_LT(previousError, 1e-5);
    // A new stage 1 forgets the integral before it.
    const double first = TrapezoidStage(0, 1, 1);
    EXPECT_DOUBLE_EQ(first, 0.5 * (StdNormalDensity(0) + StdNormalDensity(1)));
    EXPECT_DOUBLE_EQ(StdNormalDensity(0), 0.39894228);
}
