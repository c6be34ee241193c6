// SPDX-License-Identifier: GPL-3.0-or-later
// The four distributions: reference values (Boost.Math, closed forms), identities, moments,
// their own edge cases, and regressions.
#include "TestSupport.h"

#include "distrib/GammaDistribution.h"
#include "distrib/NonCentralTDistribution.h"
#include "distrib/NormalDistribution.h"
#include "distrib/TDistribution.h"

#include <boost/math/distributions/gamma.hpp>
#include <boost/math/distributions/non_central_t.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/students_t.hpp>

#include <cmath>
#include <functional>
#include <numbers>

namespace {

using boost::math::cdf;
using boost::math::pdf;
using BoostNormal = boost::math::normal_distribution<long double>;
using BoostGamma = boost::math::gamma_distribution<long double>;
using BoostT = boost::math::students_t_distribution<long double>;
using BoostNct = boost::math::non_central_t_distribution<long double>;

constexpr Extended kPi = std::numbers::pi_v<Extended>;

// One row of a reference table: our value, the reference value, the tolerance (relative to
// max(|expected|, 1)) and where the reference comes from.
struct Row {
    const char* What;
    std::function<Extended()> Ours;
    std::function<Extended()> Reference;
    Extended Tolerance;
    const char* Source;
};

void CheckTable(const std::vector<Row>& rows) {
    for (const Row& row : rows)
        EXPECT_TRUE(Near(row.Ours(), row.Reference(), row.Tolerance))
            << row.What << " (reference: " << row.Source << ")";
}

// ---------------------------------------------------------------------------------------------
// Normal

TEST(NormalDistribution, ReferenceValues) {
    const tNormal_distribution standard(0, 1);
    const tNormal_distribution n10(10, 4);
    const BoostNormal bStandard(0, 1);
    const BoostNormal b10(10, 2);
    CheckTable({
        {"N(0,1) Density(0)", [&] { return standard.Density(0); },
         [] { return 1 / std::sqrt(2 * kPi); }, 1e-17L, "closed form"},
        {"N(0,1) Cdf(-1)", [&] { return standard.Cdf(-1); }, [&] { return cdf(bStandard, -1.0L); },
         1e-11L, "Boost.Math"},
        {"N(0,1) Cdf(1.959963985)", [&] { return standard.Cdf(1.959963985L); },
         [&] { return cdf(bStandard, 1.959963985L); }, 1e-11L, "Boost.Math"},
        {"N(0,1) Cdf(-7.5)", [&] { return standard.Cdf(-7.5L); },
         [&] { return cdf(bStandard, -7.5L); }, 1e-11L, "Boost.Math"},
        {"N(0,1) Density(2.5)", [&] { return standard.Density(2.5L); },
         [&] { return pdf(bStandard, 2.5L); }, 1e-17L, "Boost.Math"},
        {"N(10,4) Cdf(12)", [&] { return n10.Cdf(12); }, [&] { return cdf(b10, 12.0L); }, 1e-11L,
         "Boost.Math"},
        {"N(10,4) Density(10)", [&] { return n10.Density(10); },
         [] { return 1 / std::sqrt(8 * kPi); }, 1e-17L, "closed form"},
        {"N(10,4) Quantile(0.975)", [&] { return n10.Quantile(0.975L); },
         [&] { return quantile(b10, 0.975L); }, 1e-11L, "Boost.Math"},
    });
    EXPECT_EQ(standard.Cdf(0), 0.5L);
    EXPECT_EQ(n10.Sigma, 2);
    EXPECT_EQ(n10.Mean(), 10);
    EXPECT_EQ(n10.Variance(), 4);
    EXPECT_EQ(n10.StdDev(), 2);
}

// Regression: within 3.2e-6 standard deviations of the mean Cdf answered exactly 1/2.
TEST(NormalDistribution, z1e_6_cdfIsNotOneHalf) {
    const tNormal_distribution standard(0, 1);
    const BoostNormal reference(0, 1);
    for (const Extended z : {1e-6L, -3e-6L, 2e-9L})
        EXPECT_TRUE(Near(standard.Cdf(z), cdf(reference, z), 1e-15L)) << static_cast<double>(z);
}

TEST(NormalDistribution, FarFromTheMeanInsideAndOutsideTheSupport) {
    const tNormal_distribution standard(0, 1);
    // z^2/2 above 2147483647 exceeds the limit of IncompleteGamma.
    EXPECT_ARGUMENT_ERROR(standard.Cdf(70000), "");
    EXPECT_EQ(standard.Cdf(3e9L), 1);
    EXPECT_EQ(standard.Cdf(-3e9L), 0);
    EXPECT_EQ(standard.Density(3e9L), 0);
    EXPECT_EQ(standard.Density(40000), 0); // underflows quietly
    EXPECT_ARGUMENT_ERROR(tNormal_distribution(0, 0), "0");
    EXPECT_ARGUMENT_ERROR(tNormal_distribution(0, 2147483647), "2147483647");
    EXPECT_ARGUMENT_ERROR(tNormal_distribution(-2147483647, 1), "-2147483647");
}

// ---------------------------------------------------------------------------------------------
// Gamma

TEST(GammaDistribution, ReferenceValues) {
    const tGamma_distribution exponential(1, 2);
    const tGamma_distribution g2(2, 1);
    const tGamma_distribution g25(2.5L, 2);
    const tGamma_distribution half(0.5L, 1);
    CheckTable({
        {"G(1,2) Cdf(1)", [&] { return exponential.Cdf(1); }, [] { return 1 - std::exp(-2.0L); },
         1e-10L, "closed form"},
        // ln Gamma(2) carries the Lanczos error, about 4e-12.
        {"G(2,1) Density(1)", [&] { return g2.Density(1); }, [] { return std::exp(-1.0L); }, 1e-10L,
         "closed form"},
        {"G(2,1) Cdf(2)", [&] { return g2.Cdf(2); }, [] { return 1 - 3 * std::exp(-2.0L); }, 1e-10L,
         "closed form"},
        {"G(2.5,2) Cdf(0.7)", [&] { return g25.Cdf(0.7L); },
         [] { return cdf(BoostGamma(2.5L, 0.5L), 0.7L); }, 1e-10L, "Boost.Math"},
        {"G(2.5,2) Cdf(4)", [&] { return g25.Cdf(4); },
         [] { return cdf(BoostGamma(2.5L, 0.5L), 4.0L); }, 1e-10L, "Boost.Math"},
        {"G(2.5,2) Density(1.3)", [&] { return g25.Density(1.3L); },
         [] { return pdf(BoostGamma(2.5L, 0.5L), 1.3L); }, 1e-9L, "Boost.Math"},
        {"G(0.5,1) Cdf(0.01)", [&] { return half.Cdf(0.01L); },
         [] { return cdf(BoostGamma(0.5L, 1), 0.01L); }, 1e-10L, "Boost.Math"},
        {"G(2.5,2) Quantile(0.9)", [&] { return g25.Quantile(0.9L); },
         [] { return quantile(BoostGamma(2.5L, 0.5L), 0.9L); }, 1e-9L, "Boost.Math"},
    });
    EXPECT_EQ(exponential.Density(0), 2);
    EXPECT_EQ(exponential.Mean(), 0.5L);
    EXPECT_EQ(exponential.Variance(), 0.25L);
    EXPECT_EQ(g2.Density(0), 0);
}

TEST(GammaDistribution, ShapesAbove500UseTheWilsonHilfertyApproximation) {
    const tGamma_distribution g(1000, 1);
    const BoostNormal standard(0, 1);
    // Phi(t sqrt(9 alpha)), t = (x/alpha)^(1/3) - 1 + 1/(9 alpha), within about 1e-4 of P(alpha,
    // x).
    for (const Extended x : {900.0L, 1000.0L, 1100.0L}) {
        const Extended t = std::cbrt(x / 1000) - 1 + 1 / 9000.0L;
        EXPECT_TRUE(Near(g.Cdf(x), cdf(standard, t * std::sqrt(9000.0L)), 1e-10L)) << x;
        EXPECT_TRUE(Near(g.Cdf(x), cdf(BoostGamma(1000, 1), x), 2e-4L)) << x;
    }
}

TEST(GammaDistribution, TheSupportStartsAtZeroAndLeavesZeroOutBelowShapeOne) {
    const tGamma_distribution half(0.5L, 1);
    EXPECT_FALSE(half.InSupport(0));
    EXPECT_TRUE(half.InSupport(1e-300L));
    EXPECT_EQ(half.Density(0), 0);
    // Regression: at 0 itself neither the class's rule nor the base rule answered, and the base
    // Cdf and IntervalProbability called each other without end.
    EXPECT_EQ(half.Cdf(0), 0);
    EXPECT_EQ(half.Cdf(-1), 0);
    EXPECT_ARGUMENT_ERROR(tGamma_distribution(0, 1), "0");
    EXPECT_ARGUMENT_ERROR(tGamma_distribution(1, 3e9L), "2147483647");
}

TEST(GammaDistribution, ShapeOneLeavesTheVariateConstantsAlone) {
    tGamma_distribution g(3, 1);
    const Extended a = g.VariateConstA;
    const Extended b = g.VariateConstB;
    g.SetParameters(1, 1, 0);
    EXPECT_EQ(g.VariateConstA, a);
    EXPECT_EQ(g.VariateConstB, b);
    g.SetParameters(0.25L, 1, 0);
    EXPECT_TRUE(Near(g.VariateConstA, (std::exp(1.0L) + 0.25L) / std::exp(1.0L), 1e-18L));
    EXPECT_EQ(g.VariateConstB, 4);
}

// Regression: alpha - sqrt(2 alpha - 1) cancelled to 0 for a shape within about 1e-9 of 1, and
// its logarithm divided by zero, so a gamma with shape 1 + 1e-10 (owned by a t distribution with
// nu = 2 + 2e-10) could not be created.
TEST(GammaDistribution, shape_1plus1e10_constructs) {
    const tGamma_distribution g(1 + 1e-10L, 1);
    EXPECT_TRUE(std::isfinite(g.VariateConstA));
    EXPECT_TRUE(std::isfinite(g.VariateConstB));
    EXPECT_NO_THROW(tT_distribution(2 + 2e-10L));
}

// ---------------------------------------------------------------------------------------------
// Student t

TEST(TDistribution, ReferenceValues) {
    const tT_distribution t5(5);
    const tT_distribution t10(10);
    const tT_distribution cauchy(1);
    const tT_distribution t1000(1000);
    const tT_distribution t1000p5(1000.5L);
    const tT_distribution t2p5(2.5L);
    CheckTable({
        {"t5 Cdf(2)", [&] { return t5.Cdf(2); }, [] { return cdf(BoostT(5), 2.0L); }, 1e-9L,
         "Boost.Math"},
        {"t5 Density(2)", [&] { return t5.Density(2); }, [] { return pdf(BoostT(5), 2.0L); }, 1e-9L,
         "Boost.Math"},
        {"t10 Cdf(-1)", [&] { return t10.Cdf(-1); }, [] { return cdf(BoostT(10), -1.0L); }, 1e-9L,
         "Boost.Math"},
        {"t1 Density(0)", [&] { return cauchy.Density(0); }, [] { return 1 / kPi; }, 1e-9L,
         "closed form"},
        {"t1 Cdf(1)", [&] { return cauchy.Cdf(1); }, [] { return 0.75L; }, 1e-9L, "closed form"},
        {"t1000 Cdf(1.96)", [&] { return t1000.Cdf(1.96L); },
         [] { return cdf(BoostT(1000), 1.96L); }, 1e-9L, "Boost.Math"},
        // Above 1000 degrees of freedom the standard normal takes the t's place.
        {"t1000.5 Cdf(1.96)", [&] { return t1000p5.Cdf(1.96L); },
         [] { return cdf(BoostNormal(0, 1), 1.96L); }, 1e-11L, "Boost.Math (normal)"},
        {"t2.5 Cdf(-30)", [&] { return t2p5.Cdf(-30); }, [] { return cdf(BoostT(2.5L), -30.0L); },
         1e-9L, "Boost.Math"},
        {"t2.5 Quantile(0.99)", [&] { return t2p5.Quantile(0.99L); },
         [] { return quantile(BoostT(2.5L), 0.99L); }, 1e-8L, "Boost.Math"},
    });
    for (const Extended nu : {0.3L, 1.0L, 4.0L, 999.0L, 5000.0L}) {
        const tT_distribution t(nu);
        EXPECT_EQ(t.Cdf(0), 0.5L) << static_cast<double>(nu);
        for (const Extended x : {0.4L, 3.0L, 40.0L})
            EXPECT_TRUE(Near(t.Cdf(-x), 1 - t.Cdf(x), 1e-15L));
    }
}

TEST(TDistribution, MomentsAndTheirAbsence) {
    const tT_distribution t2(2);
    EXPECT_TRUE(t2.MeanExists());
    EXPECT_EQ(t2.Mean(), 0);
    EXPECT_FALSE(t2.VarianceExists());
    EXPECT_ARGUMENT_ERROR(t2.Variance(), "");
    EXPECT_ARGUMENT_ERROR(t2.StdDev(), "");
    EXPECT_ARGUMENT_ERROR(tT_distribution(1).Mean(), "");
    EXPECT_TRUE(Near(tT_distribution(5).Variance(), 5.0L / 3, 1e-18L));
    // The constructor's gamma refuses nu <= 0 first.
    EXPECT_ARGUMENT_ERROR(tT_distribution(0), "0");
    EXPECT_ARGUMENT_ERROR(tT_distribution(-3), "0");
    EXPECT_ARGUMENT_ERROR(tT_distribution(2147483647), "2147483647");
}

TEST(TDistribution, VariateConstant) {
    // (nu - 1)^((nu - 1)/4) sqrt(2 nu) / (nu + 1)^((nu + 1)/4) for nu >= 1, sqrt(nu/2) below.
    EXPECT_TRUE(Near(tT_distribution(3.5L).VariateConst,
                     std::pow(2.5L, 0.625L) * std::sqrt(7.0L) / std::pow(4.5L, 1.125L), 1e-17L));
    EXPECT_TRUE(Near(tT_distribution(1).VariateConst, 1, 1e-18L));
    EXPECT_TRUE(Near(tT_distribution(0.5L).VariateConst, 0.5L, 1e-18L));
}

// Regression: (nu + 1)^((nu + 1)/4) overflows the extended range from nu of about 5300 on, so no
// t distribution (and no non-central t) with more degrees of freedom could be created.
TEST(TDistribution, nu30000_constructs) {
    const tT_distribution t(30000);
    // The half-width tends to sqrt(2/e) as nu grows.
    const Extended expected =
        std::exp(29999.0L / 4 * std::log(29999.0L) - 30001.0L / 4 * std::log(30001.0L)) *
        std::sqrt(60000.0L);
    EXPECT_TRUE(Near(t.VariateConst, expected, 1e-14L));
    EXPECT_TRUE(Near(t.VariateConst, std::sqrt(2 / std::exp(1.0L)), 1e-4L));
    EXPECT_NO_THROW(tT_distribution(2147483646));
}

// ---------------------------------------------------------------------------------------------
// Non-central t

TEST(NonCentralTDistribution, ReferenceValues) {
    struct Case {
        Extended X, Nu, Delta;
    };
    const Case cases[] = {
        {1.5L, 10, 1}, {-0.7L, 5, 2},  {3, 20, 3},      {12, 10, 12},
        {0, 7, 1.2L},  {-2, 3, -1.5L}, {40, 10, 38.5L}, {0.3L, 1.5L, 0.2L},
    };
    for (const Case& c : cases) {
        const tNon_central_t_distribution d(c.Nu, c.Delta);
        const BoostNct reference(c.Nu, c.Delta);
        EXPECT_TRUE(Near(d.Cdf(c.X), cdf(reference, c.X), 1e-9L)) << "Cdf " << c.X << " " << c.Nu;
        EXPECT_TRUE(Near(d.Density(c.X), pdf(reference, c.X), 1e-9L))
            << "Density " << c.X << " " << c.Nu;
    }
}

TEST(NonCentralTDistribution, AtZeroItIsTheNormalTail) {
    const tNon_central_t_distribution d(7, 1.2L);
    EXPECT_TRUE(Near(d.Cdf(0), cdf(BoostNormal(0, 1), -1.2L), 1e-11L));
    const Extended density =
        std::exp(-0.72L + std::lgamma(4.0L) - std::lgamma(3.5L)) / std::sqrt(7 * kPi);
    EXPECT_TRUE(Near(d.Density(0), density, 1e-9L));
}

TEST(NonCentralTDistribution, Identities) {
    for (const Extended nu : {2.0L, 9.0L, 150.0L}) {
        for (const Extended delta : {0.4L, 3.0L, 25.0L}) {
            const tNon_central_t_distribution plus(nu, delta);
            const tNon_central_t_distribution minus(nu, -delta);
            for (const Extended x : {-4.0L, -0.5L, 0.0L, 1.0L, 2.5L, 30.0L}) {
                // Reflection.
                EXPECT_TRUE(Near(minus.Cdf(x), 1 - plus.Cdf(-x), 1e-15L));
                EXPECT_EQ(minus.Density(x), plus.Density(-x));
                // The density is the derivative of the distribution function.
                const Extended h = 1e-4L;
                const Extended slope = (plus.Cdf(x + h) - plus.Cdf(x - h)) / (2 * h);
                EXPECT_TRUE(Near(plus.Density(x), slope, 1e-6L)) << nu << " " << delta << " " << x;
            }
        }
    }
}

TEST(NonCentralTDistribution, BelowTheToleranceOfDeltaItIsTheCentralT) {
    const tT_distribution central(12);
    for (const Extended delta : {0.0L, 4e-12L, -4e-12L}) {
        const tNon_central_t_distribution d(12, delta);
        for (const Extended x : {-3.0L, 0.0L, 0.7L}) {
            EXPECT_EQ(d.Cdf(x), central.Cdf(x));
            EXPECT_EQ(d.Density(x), central.Density(x));
        }
    }
}

TEST(NonCentralTDistribution, Moments) {
    const tNon_central_t_distribution d(10, 1);
    const BoostNct reference(10, 1);
    EXPECT_TRUE(Near(d.Mean(), mean(reference), 1e-9L));
    EXPECT_TRUE(Near(d.Variance(), variance(reference), 1e-9L));
    EXPECT_TRUE(Near(d.StdDev(), std::sqrt(variance(reference)), 1e-9L));
    // Undefined moments are refused as the central t refuses them.
    EXPECT_ARGUMENT_ERROR(tNon_central_t_distribution(1, 2).Mean(), "");
    EXPECT_ARGUMENT_ERROR(tNon_central_t_distribution(0.5L, 2).Mean(), "");
    EXPECT_ARGUMENT_ERROR(tNon_central_t_distribution(2, 2).Variance(), "");
    EXPECT_NO_THROW(tNon_central_t_distribution(1.5L, 2).Mean());
}

// Near the largest degrees of freedom the two terms of the variance's formula are each about
// delta^2 (4.3e9 at delta = -65536), and their plain difference came out negative: the quantile
// search then met the square root of a negative number instead of the bound error of its Cdf.
// Reference value: mpmath at 60 digits, (delta^2 + 1) nu/(nu - 2) - delta^2 b^2 with
// b = sqrt(nu/2) Gamma((nu - 1)/2)/Gamma(nu/2).
TEST(NonCentralTDistribution, VarianceNearTheLargestDegreesOfFreedomHasNoCancellation) {
    const tNon_central_t_distribution d(2147483646, -65536);
    EXPECT_TRUE(Near(d.Variance(), 2.000000003608874984739391L, 1e-15L)) << d.Variance();
    EXPECT_TRUE(std::isfinite(d.StdDev()));
    // Its quantile search reaches the Cdf, which refuses the non-centrality (delta^2/2 > 2^31 - 1).
    EXPECT_ARGUMENT_ERROR(d.Quantile(0.975L), "");
}

TEST(NonCentralTDistribution, ParametersAndSupport) {
    EXPECT_ARGUMENT_ERROR(tNon_central_t_distribution(0, 1), "0");
    EXPECT_ARGUMENT_ERROR(tNon_central_t_distribution(5, -2147483647), "-2147483647");
    EXPECT_ARGUMENT_ERROR(tNon_central_t_distribution(5, 2147483647), "2147483647");
    tNon_central_t_distribution d(5, 1);
    // nu is checked before delta; the rejected values are kept in the descriptors only.
    EXPECT_ARGUMENT_ERROR(d.SetParameters(-1, 3e9L, 0), "0");
    EXPECT_EQ(d.Nu, 5);
    EXPECT_EQ(d.Delta, 1);
    EXPECT_EQ(d.CentralT.Nu, 5);
    d.SetParameters(29, -3, 0);
    EXPECT_EQ(d.CentralT.Nu, 29);
    EXPECT_EQ(d.Density(3e9L), 0);
    EXPECT_EQ(d.Cdf(3e9L), 1);
    EXPECT_EQ(d.Cdf(-3e9L), 0);
}

TEST(NonCentralTDistribution, NonCentralitiesBeyondTheSeriesIndexAreRefused) {
    // delta^2/2 above 2147483647: |delta| above about 65536.
    const tNon_central_t_distribution d(10, 70000);
    EXPECT_ARGUMENT_ERROR(d.Cdf(70000), "");
    EXPECT_ARGUMENT_ERROR(d.Density(70000), "");
    const tNon_central_t_distribution e(10, -65535);
    EXPECT_NO_THROW(e.Cdf(-70000));
}

// Regression: at x = 0 (y = 0) the central beta increment was formed as exp(factor) * 0^(k0 + 1/2)
// with a factor beyond the extended range, and Cdf(0) overflowed for nu = 29999, delta = -385.
TEST(NonCentralTDistribution, nu29999_deltaMinus385_cdfAtZero) {
    for (const Extended delta : {-385.3L, 385.3L, 2000.0L}) {
        const tNon_central_t_distribution d(29999, delta);
        EXPECT_TRUE(Near(d.Cdf(0), cdf(BoostNormal(0, 1), -delta), 1e-15L)) << delta;
    }
}

// Regression: lambda = 2147418112 with y = 1 - 2e-9: the rounding of k0 ln(lambda) left the
// Poisson mass still to sum at about +1e-9, so the upward pass of Cdf never met its stop test.
// Reference: mpmath, integrating over the chi distribution as make_nct_reference.py does (Boost's
// series does not converge here). The rounding of terms near 4.6e10 limits the agreement.
TEST(NonCentralTDistribution, nu10_deltaMinus65535_xMinus70000_upwardPassEnds) {
    const tNon_central_t_distribution d(10, -65535);
    EXPECT_TRUE(Near(d.Cdf(-70000), 0.44545547663274042389L, 1e-7L));
    EXPECT_TRUE(Near(d.Cdf(-65000), 0.57388668338189719262L, 1e-7L));
}

// Regression: the central beta factor exp(lnGamma(k0 + 1/2 + nu/2) - ...) overflowed and the
// powers y^(k0 + 1/2) (1 - y)^(nu/2) underflowed once k0 and nu/2 reached some tens of
// thousands: the distribution function failed from about 30000 degrees of freedom on.
TEST(NonCentralTDistribution, nu29999_deltaMinus385_centralTermsDoNotOverflow) {
    const Extended c = -2 * std::sqrt(30000.0L) / std::sqrt(0.8L);
    const tNon_central_t_distribution d(29999, c + 1.96L);
    const BoostNct reference(29999, c + 1.96L);
    EXPECT_TRUE(Near(d.Cdf(c), cdf(reference, c), 1e-9L));
    EXPECT_TRUE(Near(d.Density(c), pdf(reference, c), 1e-9L));
}

} // namespace
