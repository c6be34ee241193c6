// SPDX-License-Identifier: GPL-3.0-or-later
// Special functions against Boost.Math and closed forms; their argument checks and faults.
#include "TestSupport.h"

#include "distrib/DistributionErrors.h"
#include "distrib/MathFunctions.h"

#include <boost/math/special_functions/beta.hpp>
#include <boost/math/special_functions/gamma.hpp>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

TEST(LogGamma, AgreesWithBoostWithinTheLanczosError) {
    // The six-term series has an absolute error of about 2e-10; for large x the rounding of
    // (x - 1/2) ln(x + 4.5), a few ulps of a number near x ln x, comes on top (4e-9 at 2e9).
    for (const Extended x :
         {0.01L, 0.5L, 1.0L, 1.5L, 2.5L, 5.0L, 10.0L, 33.3L, 100.3L, 1e4L, 1e6L, 2.5e6L, 2e9L}) {
        const Extended expected = boost::math::lgamma(x);
        const Extended rounding =
            4 * std::numeric_limits<Extended>::epsilon() * x * std::log(x + 4.5L);
        EXPECT_LT(std::fabs(LogGamma(x) - expected), 2e-10L + rounding) << static_cast<double>(x);
    }
}

TEST(LogGamma, ClosedForms) {
    EXPECT_TRUE(Near(LogGamma(0.5L), std::log(std::sqrt(3.14159265358979323846L)), 1e-10L));
    EXPECT_TRUE(Near(LogGamma(5), std::log(24.0L), 1e-10L));
    // Not exactly 0: the series leaves about -4.6e-12 at 1.
    EXPECT_LT(std::fabs(LogGamma(1)), 1e-11L);
    EXPECT_TRUE(Near(LogGamma(1), -4.6e-12L, 0.1e-12L));
}

TEST(IncompleteGamma, AgreesWithBoostOnBothSidesOfTheSwitch) {
    struct Case {
        Extended X, A;
    };
    // x < a + 1 takes the series, x >= a + 1 the continued fraction.
    const Case cases[] = {
        {0.5L, 0.5L}, {1, 1},     {2, 1},     {0.1L, 2.5L}, {3.49L, 2.5L},    {3.5L, 2.5L},
        {10, 5},      {1e-3L, 3}, {25, 0.5L}, {50, 40},     {1e4L, 1e4L - 1},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(Near(IncompleteGamma(c.X, c.A), boost::math::gamma_p(c.A, c.X), 1e-10L))
            << "x = " << static_cast<double>(c.X) << ", a = " << static_cast<double>(c.A);
    // At a = 2e9 the prefactor exp(a ln x - x - ln Gamma(a)) is formed from terms near 4e10,
    // whose last bits are some 4e-9.
    EXPECT_TRUE(Near(IncompleteGamma(2e9L + 1, 2e9L), boost::math::gamma_p(2e9L, 2e9L + 1), 1e-8L));
}

TEST(IncompleteGamma, ClosedForms) {
    EXPECT_TRUE(Near(IncompleteGamma(1, 1), 1 - std::exp(-1.0L), 1e-10L));
    EXPECT_TRUE(Near(IncompleteGamma(2, 1), 1 - std::exp(-2.0L), 1e-10L));
    // P(1/2, 1/2): a standard normal variate within one standard deviation of its mean.
    EXPECT_TRUE(Near(IncompleteGamma(0.5L, 0.5L), std::erf(1 / std::sqrt(2.0L)), 1e-10L));
    for (const Extended a : {0.5L, 3.0L, 1e6L})
        EXPECT_EQ(IncompleteGamma(0, a), 0);
    // Regression: the series answered 0 for every x within 5e-12 of 0, where P(1/2, x) is still
    // about 2.3e-6.
    EXPECT_TRUE(Near(IncompleteGamma(4e-12L, 0.5L), boost::math::gamma_p(0.5L, 4e-12L), 1e-15L));
    EXPECT_TRUE(Near(IncompleteGamma(1e-300L, 0.5L), boost::math::gamma_p(0.5L, 1e-300L), 1e-15L));
    EXPECT_TRUE(Near(IncompleteGamma(4e-12L, 3), boost::math::gamma_p(3.0L, 4e-12L), 1e-15L));
}

TEST(IncompleteGamma, RefusesArgumentsOutsideItsDomainInOrder) {
    EXPECT_ARGUMENT_ERROR(IncompleteGamma(-1, 1), "0");
    EXPECT_ARGUMENT_ERROR(IncompleteGamma(1, 0), "0");
    EXPECT_ARGUMENT_ERROR(IncompleteGamma(1, -2), "0");
    EXPECT_ARGUMENT_ERROR(IncompleteGamma(3e9L, 1), "");
    EXPECT_ARGUMENT_ERROR(IncompleteGamma(1, 3e9L), "");
    // x is checked before a.
    EXPECT_ARGUMENT_ERROR(IncompleteGamma(3e9L, 0), "");
    EXPECT_ARGUMENT_ERROR(IncompleteGamma(-1, 3e9L), "0");
}

TEST(IncompleteBeta, AgreesWithBoost) {
    struct Case {
        Extended X, A, B;
    };
    const Case cases[] = {
        {0.5L, 3, 3},       {0.3L, 2, 1},       {0.3L, 2, 5},
        {0.9L, 0.5L, 0.5L}, {0.1L, 0.5L, 10},   {0.999L, 5, 0.5L},
        {0.02L, 50, 0.5L},  {0.5L, 1e6L, 1e6L}, {0.8333L, 2.5e6L + 0.5L, 5e5L},
        {0.99L, 1e4L, 50},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(Near(IncompleteBeta(c.X, c.A, c.B), boost::math::ibeta(c.A, c.B, c.X), 1e-9L))
            << static_cast<double>(c.X) << " " << static_cast<double>(c.A) << " "
            << static_cast<double>(c.B);
}

TEST(IncompleteBeta, EndsOfTheUnitIntervalAndClosedForms) {
    EXPECT_TRUE(Near(IncompleteBeta(0.5L, 3, 3), 0.5L, 1e-10L));
    EXPECT_TRUE(Near(IncompleteBeta(0.3L, 2, 1), 0.09L, 1e-10L)); // x^a when b = 1
    EXPECT_TRUE(Near(IncompleteBeta(0.3L, 2, 5), 0.579825L, 1e-10L));
    for (const Extended a : {-1.0L, 0.0L, 2.0L})
        for (const Extended b : {-3.0L, 0.0L, 0.5L}) {
            EXPECT_EQ(IncompleteBeta(0, a, b), 0);
            EXPECT_EQ(IncompleteBeta(-0.5L, a, b), 0);
            EXPECT_EQ(IncompleteBeta(1, a, b), 1);
            EXPECT_EQ(IncompleteBeta(2, a, b), 1);
        }
}

TEST(IncompleteBeta, AnyErrorInsideGivesOneAndTheCallersFlagsStay) {
    std::feclearexcept(FE_ALL_EXCEPT);
    std::feraiseexcept(FE_OVERFLOW);
    // LogGamma(-1) divides by zero inside.
    EXPECT_EQ(IncompleteBeta(0.5L, -1, 2), 1);
    EXPECT_TRUE(std::fetestexcept(FE_OVERFLOW));
    EXPECT_FALSE(std::fetestexcept(FE_DIVBYZERO | FE_INVALID));
    // A NaN argument is an error inside too.
    EXPECT_EQ(IncompleteBeta(NAN, 2, 3), 1);
    EXPECT_TRUE(std::fetestexcept(FE_OVERFLOW));
    std::feclearexcept(FE_ALL_EXCEPT);
}

TEST(RealPower, TestsInOrder) {
    EXPECT_EQ(RealPower(0, 0), 1);
    EXPECT_EQ(RealPower(-5, 0), 1);
    EXPECT_EQ(RealPower(0, 2.5L), 0);
    EXPECT_EQ(RealPower(-2, 3), -8);
    EXPECT_EQ(RealPower(-2, -2), 0.25L);
    EXPECT_TRUE(Near(RealPower(2, 0.5L), std::sqrt(2.0L), 1e-18L));
    EXPECT_TRUE(Near(RealPower(10, -1.5L), std::pow(10.0L, -1.5L), 1e-18L));
    EXPECT_FLOATING_POINT_ERROR(RealPower(-8, 1.0L / 3), "floating-point invalid operation");
    EXPECT_FLOATING_POINT_ERROR(RealPower(0, -2), "floating-point division by zero");
    EXPECT_FLOATING_POINT_ERROR(RealPower(0, -0.5L), "floating-point division by zero");
}

TEST(IntegerPower, RepeatedSquaring) {
    EXPECT_EQ(IntegerPower(2, -2), 0.25L);
    EXPECT_EQ(IntegerPower(3, 5), 243);
    EXPECT_EQ(IntegerPower(-1.5L, 3), -3.375L);
    for (const Extended x : {0.0L, -7.0L, 1e300L})
        EXPECT_EQ(IntegerPower(x, 0), 1);
    const std::int32_t most = std::numeric_limits<std::int32_t>::min();
    EXPECT_EQ(IntegerPower(1, most), 1);
    EXPECT_EQ(IntegerPower(-1, most), 1);
    EXPECT_FLOATING_POINT_ERROR(IntegerPower(10, 5000), "floating-point overflow");
    EXPECT_FLOATING_POINT_ERROR(IntegerPower(2, most), "floating-point overflow");
}

TEST(FloorToInteger, LargestWholeNumberNotAbove) {
    struct Case {
        Extended X;
        std::int32_t Expected;
    };
    const Case cases[] = {
        {-2.5L, -3},
        {2.5L, 2},
        {-3, -3},
        {0.999L, 0},
        {-1e-4L, -1},
        {0, 0},
        {2147483647.5L, 2147483647},
        {-2147483647.5L, -2147483647 - 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloorToInteger(c.X), c.Expected) << static_cast<double>(c.X);
    EXPECT_FLOATING_POINT_ERROR(FloorToInteger(3e9L), "floating-point invalid operation");
    EXPECT_FLOATING_POINT_ERROR(FloorToInteger(-2147483649.0L), "floating-point invalid operation");
    EXPECT_FLOATING_POINT_ERROR(FloorToInteger(NAN), "floating-point invalid operation");
}

TEST(ContinuedFractions, StopWithAnErrorWhenTheyDoNotSettle) {
    // Outside the ranges they are meant for, these fractions never meet their tolerance.
    EXPECT_THROW(BetaContinuedFraction(1.5L, 0.5L, 0.5L), EConvergenceError);
    EXPECT_THROW(GammaContinuedFraction(-5, 0.5L), EConvergenceError);
}

} // namespace
