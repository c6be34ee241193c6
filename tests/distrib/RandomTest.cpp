// SPDX-License-Identifier: GPL-3.0-or-later
// The uniform random source and the random variates of every distribution.
#include "TestSupport.h"

#include "distrib/GammaDistribution.h"
#include "distrib/NonCentralTDistribution.h"
#include "distrib/NormalDistribution.h"
#include "distrib/TDistribution.h"
#include "distrib/UniformRandom.h"
#include "distrib/UniformRandomState.h"

#include <boost/math/distributions/students_t.hpp>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

// L'Ecuyer's two generators stepped by plain 64-bit modular multiplication (no Schrage
// decomposition), with the combination and scale of the module.
struct ReferenceGenerator {
    // Both states stay below 2^31, so a product such as S1 * 40014 stays under 8.6e13 and cannot
    // overflow 64 bits.
    std::int64_t S1, S2;
    long double Next() {
        S1 = S1 * 40014 % 2147483563;
        S2 = S2 * 40692 % 2147483399;
        // After the step S1 lies in 1..2147483562 and S2 in 1..2147483398, so the difference may
        // be zero or negative. Adding 2147483562 then brings z into 1..2147483562, which the scale
        // maps strictly between 0 and 1.
        std::int64_t z = S1 - S2;
        if (z < 1)
            z += 2147483562;
        return z * 4.656613e-10L;
    }
};

TEST(UniformRandom, PublishedSequences) {
    // From {1, 1} the first step leaves 40014 and 40692. Their difference -678 is lifted to
    // 2147482884, which scales to 0.9999996715.
    SetUniformRandomState({1, 1});
    EXPECT_NEAR(static_cast<double>(UniformRandom()), 0.9999996715, 1e-10);
    EXPECT_EQ(GetUniformRandomState().State1, 40014);
    EXPECT_EQ(GetUniformRandomState().State2, 40692);
    EXPECT_NEAR(static_cast<double>(UniformRandom()), 0.9745196211, 1e-10);
    EXPECT_NEAR(static_cast<double>(UniformRandom()), 0.6474839067, 1e-10);

    SetUniformRandomState({12345, 67890});
    EXPECT_NEAR(static_cast<double>(UniformRandom()), 0.9435973904, 1e-10);
    EXPECT_NEAR(static_cast<double>(UniformRandom()), 0.9083188494, 1e-10);
    EXPECT_NEAR(static_cast<double>(UniformRandom()), 0.1466878273, 1e-10);
}

TEST(UniformRandom, SchragesDecompositionMatchesPlainModularArithmetic) {
    // The third start puts each state at its modulus less one, the largest residue. The fourth
    // puts the first state above its modulus 2147483563, where the first step must still give the
    // same residue.
    for (const tUniformRandomState start :
         {tUniformRandomState{1, 1}, tUniformRandomState{12345, 67890},
          tUniformRandomState{2147483562, 2147483398}, tUniformRandomState{2147483647, 1}}) {
        SetUniformRandomState(start);
        ReferenceGenerator reference{start.State1, start.State2};
        for (int i = 0; i < 100000; ++i) {
            const long double expected = reference.Next();
            const long double u = UniformRandom();
            // Exact equality is meant: an integer difference of one already moves the result by
            // 4.7e-10. ASSERT ends the test at the first mismatch instead of reporting every later
            // draw.
            ASSERT_EQ(u, expected) << "draw " << i;
            ASSERT_GT(u, 0);
            ASSERT_LT(u, 1);
        }
        // A draw shows only the combination of the two states, so the states themselves are
        // compared as well.
        EXPECT_EQ(GetUniformRandomState().State1, reference.S1);
        EXPECT_EQ(GetUniformRandomState().State2, reference.S2);
    }
}

TEST(UniformRandom, ACombinedValueOfZeroIsLiftedBelowOne) {
    // Both generators step to 123456789: the difference 0 becomes 2147483562.
    SetUniformRandomState({1536472994, 1419045625});
    // This is the largest value the combination can give, about 0.999999987.
    EXPECT_EQ(UniformRandom(), 2147483562 * 4.656613e-10L);
    EXPECT_EQ(GetUniformRandomState().State1, 123456789);
    EXPECT_EQ(GetUniformRandomState().State2, 123456789);
}

TEST(UniformRandom, SeedsFromTheClock) {
    InitialiseDistributions();
    const tUniformRandomState first = GetUniformRandomState();
    EXPECT_GE(first.State1, 1);
    EXPECT_GE(first.State2, 1);
    // The pause lets the clock move on, so that the two seedings do not start from the same
    // reading.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    InitialiseDistributions();
    const tUniformRandomState second = GetUniformRandomState();
    EXPECT_TRUE(first.State1 != second.State1 || first.State2 != second.State2);
    // A generator that was never seeded seeds itself instead of repeating one number.
    SetUniformRandomState({0, 0});
    // Zero is a fixed point of both multiplications: unseeded, the states would stay 0 and each
    // draw would be the lifted 2147483562, scaled.
    const long double u = UniformRandom();
    EXPECT_NE(GetUniformRandomState().State1, 0);
    EXPECT_NE(UniformRandom(), u);
}

// Sample mean and variance of n draws.
struct Sample {
    long double Mean = 0;
    long double Variance = 0;
};

// Needs n of at least 2, because the variance divides by n - 1. The draws advance the shared
// uniform state, so a result depends on what was drawn before.
Sample Moments(const tDistribution& d, int n) {
    long double sum = 0;
    long double sumSquares = 0;
    for (int i = 0; i < n; ++i) {
        const long double x = d.RandomVariate();
        sum += x;
        sumSquares += x * x;
    }
    Sample s;
    s.Mean = sum / n;
    // Draws 1, 2, 3 give sum 6 and sum of squares 14, hence (14 - 3 * 4) / 2 = 1.
    s.Variance = (sumSquares - n * s.Mean * s.Mean) / (n - 1);
    return s;
}

// Share of n draws below x.
long double ShareBelow(const tDistribution& d, long double x, int n) {
    int below = 0;
    for (int i = 0; i < n; ++i)
        below += d.RandomVariate() < x;
    // The cast comes before the division, which would otherwise truncate to 0 for any share below
    // one.
    return static_cast<long double>(below) / n;
}

TEST(RandomVariates, SampleMomentsMatchTheDistributions) {
    // The fixed seed makes the run repeatable. All cases draw from one stream, so reordering them
    // or changing Draws alters the later samples.
    SetUniformRandomState({12345, 67890});
    struct Case {
        const char* Name;
        // Held by reference, so the distributions are declared before the table and outlive it.
        const tDistribution& Distribution;
        long double Mean, Variance, Kurtosis; // Kurtosis: E(X - mean)^4 / variance^2
        int Draws;
    };
    const tNormal_distribution standard(0, 1);
    // The second parameter is the variance, not the standard deviation.
    const tNormal_distribution n10(10, 4);
    // The second parameter is a rate: the mean is 2.5 / 2 = 1.25 and the variance 2.5 / 4 = 0.625.
    const tGamma_distribution g25(2.5L, 2);
    const tGamma_distribution g05(0.5L, 1);
    const tGamma_distribution exponential(1, 2);
    const tGamma_distribution g40(40, 0.5L);
    const tT_distribution t10(10);
    const tNon_central_t_distribution nct(10, 1);
    const Case cases[] = {
        {"N(0,1)", standard, 0, 1, 3, 200000},
        {"N(10,4)", n10, 10, 4, 3, 200000},
        {"Gamma(2.5,2)", g25, 1.25L, 0.625L, 3 + 6 / 2.5L, 200000},
        {"Gamma(0.5,1)", g05, 0.5L, 0.5L, 3 + 6 / 0.5L, 200000},
        {"Gamma(1,2)", exponential, 0.5L, 0.25L, 9, 200000},
        {"Gamma(40,0.5)", g40, 80, 160, 3 + 6 / 40.0L, 200000},
        {"t10", t10, 0, 1.25L, 3 + 6 / 6.0L, 200000},
        {"nct(10,1)", nct, nct.Mean(), nct.Variance(), 5, 20000},
    };
    for (const Case& c : cases) {
        const Sample s = Moments(c.Distribution, c.Draws);
        // Five standard errors of the sample mean and of the sample variance.
        const long double meanError = 5 * std::sqrt(c.Variance / c.Draws);
        // The spread of a sample variance depends on the fourth moment, hence the kurtosis. For
        // N(0,1) with 200000 draws the bound is 5 * sqrt(2 / 200000), about 0.016.
        const long double varianceError = 5 * c.Variance * std::sqrt((c.Kurtosis - 1) / c.Draws);
        EXPECT_NEAR(static_cast<double>(s.Mean), static_cast<double>(c.Mean),
                    static_cast<double>(meanError))
            << c.Name;
        EXPECT_NEAR(static_cast<double>(s.Variance), static_cast<double>(c.Variance),
                    static_cast<double>(varianceError))
            << c.Name;
    }
}

TEST(RandomVariates, TDrawsFollowTheTInAllThreeMethods) {
    SetUniformRandomState({1, 1});
    // nu = 1 and 3: polar method; 3.5 and 1.7: ratio of uniforms; 0.6: normal over chi.
    const int n = 100000;
    for (const long double nu : {1.0L, 3.0L, 3.5L, 1.7L, 0.6L}) {
        const tT_distribution t(nu);
        const boost::math::students_t_distribution<long double> reference(nu);
        for (const long double p : {0.1L, 0.5L, 0.9L}) {
            // The threshold comes from Boost, so the draws are not judged by the module's own
            // quantile. Each p uses n fresh draws.
            const long double share = ShareBelow(t, quantile(reference, p), n);
            // A share of n draws has standard error sqrt(p(1 - p) / n); five of them allow about
            // 0.0079 at p = 0.5 and 0.0047 at 0.1 or 0.9.
            EXPECT_NEAR(static_cast<double>(share), static_cast<double>(p),
                        5 * std::sqrt(static_cast<double>(p * (1 - p)) / n))
                << "nu = " << static_cast<double>(nu) << ", p = " << static_cast<double>(p);
        }
    }
}

} // namespace
