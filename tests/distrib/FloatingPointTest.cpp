// SPDX-License-Identifier: GPL-3.0-or-later
// Floating-point faults become errors that name them; a NaN or an infinity never comes back as a
// result; the caller's own flags survive every operation; threads do not see each other's faults.
#include "TestSupport.h"

#include "distrib/DistributionErrors.h"
#include "distrib/FloatingPointGuard.h"
#include "distrib/GammaDistribution.h"
#include "distrib/MathFunctions.h"
#include "distrib/NonCentralTDistribution.h"
#include "distrib/NormalDistribution.h"
#include "distrib/TDistribution.h"

#include <atomic>
#include <cfenv>
#include <cmath>
#include <limits>
#include <thread>

namespace {

constexpr long double kInfinity = std::numeric_limits<long double>::infinity();

TEST(FloatingPointFaults, AreRaisedWithTheirNames) {
    EXPECT_FLOATING_POINT_ERROR(LogGamma(0), "floating-point division by zero");
    EXPECT_FLOATING_POINT_ERROR(LogGamma(-1), "floating-point division by zero");
    EXPECT_FLOATING_POINT_ERROR(RealPower(-8, 1.0L / 3), "floating-point invalid operation");
    EXPECT_FLOATING_POINT_ERROR(IntegerPower(1e10L, 500), "floating-point overflow");
    EXPECT_FLOATING_POINT_ERROR(RealPower(10, 1e5L), "floating-point overflow");
}

TEST(FloatingPointFaults, UnderflowPassesQuietly) {
    EXPECT_EQ(RealPower(10, -1e5L - 0.5L), 0);
    EXPECT_EQ(std::exp(-1e5L), 0); // (the platform agrees)
    EXPECT_EQ(tNormal_distribution(0, 1).Density(1e3L), 0);
}

TEST(FloatingPointFaults, NaNArgumentsAreInvalidOperations) {
    const long double nan = std::numeric_limits<long double>::quiet_NaN();
    const tNormal_distribution normal(0, 1);
    const tGamma_distribution gamma(0.5L, 1);
    const tT_distribution t(4);
    const tNon_central_t_distribution nct(10, 2);
    const char* invalid = "floating-point invalid operation";
    for (const tDistribution* d :
         {static_cast<const tDistribution*>(&normal), static_cast<const tDistribution*>(&gamma),
          static_cast<const tDistribution*>(&t), static_cast<const tDistribution*>(&nct)}) {
        EXPECT_FLOATING_POINT_ERROR(d->Cdf(nan), invalid);
        EXPECT_FLOATING_POINT_ERROR(d->Density(nan), invalid);
        EXPECT_FLOATING_POINT_ERROR(d->Quantile(nan), invalid);
        EXPECT_FLOATING_POINT_ERROR(d->IntervalProbability(nan, 1), invalid);
    }
    EXPECT_FLOATING_POINT_ERROR(tNormal_distribution(nan, 1), invalid);
    EXPECT_FLOATING_POINT_ERROR(tNon_central_t_distribution(10, nan), invalid);
    EXPECT_FLOATING_POINT_ERROR(tT_distribution{nan}, invalid);
    EXPECT_FLOATING_POINT_ERROR(LogGamma(nan), invalid);
    EXPECT_FLOATING_POINT_ERROR(IncompleteGamma(nan, 1), invalid);
    EXPECT_FLOATING_POINT_ERROR(GammaSeries(1, nan), invalid);
    EXPECT_FLOATING_POINT_ERROR(RealPower(2, nan), invalid);
    EXPECT_FLOATING_POINT_ERROR(BetaContinuedFraction(0.5L, nan, 2), invalid);
}

TEST(FloatingPointFaults, InfiniteArgumentsGiveLimitsOrErrorsNeverInfiniteResults) {
    const tNon_central_t_distribution nct(10, 2);
    EXPECT_EQ(nct.Cdf(kInfinity), 1);
    EXPECT_EQ(nct.Cdf(-kInfinity), 0);
    EXPECT_EQ(nct.Density(kInfinity), 0);
    EXPECT_ARGUMENT_ERROR(nct.Quantile(kInfinity), "1");
    EXPECT_ARGUMENT_ERROR(nct.Quantile(-kInfinity), "0");
    EXPECT_ARGUMENT_ERROR(tNormal_distribution(0, kInfinity), "2147483647");
    EXPECT_THROW(LogGamma(kInfinity), EFloatingPointError);
    EXPECT_THROW(IntegerPower(kInfinity, 2), EFloatingPointError);
    EXPECT_THROW(RealPower(kInfinity, 0.5L), EFloatingPointError);
}

TEST(FloatingPointFaults, TheCallersFlagsSurviveEveryOperation) {
    std::feclearexcept(FE_ALL_EXCEPT);
    std::feraiseexcept(FE_INVALID | FE_OVERFLOW);
    // A flag the caller had does not turn into an error here ...
    const tNon_central_t_distribution nct(29, -3);
    EXPECT_NO_THROW(nct.Quantile(0.975L));
    EXPECT_NO_THROW(LogGamma(3));
    // ... and is still set afterwards, also after an operation that faulted.
    EXPECT_THROW(LogGamma(0), EFloatingPointError);
    EXPECT_TRUE(std::fetestexcept(FE_INVALID));
    EXPECT_TRUE(std::fetestexcept(FE_OVERFLOW));
    EXPECT_FALSE(std::fetestexcept(FE_DIVBYZERO));
    std::feclearexcept(FE_ALL_EXCEPT);
    // A fault leaves no flag behind for the next operation.
    EXPECT_THROW(LogGamma(0), EFloatingPointError);
    EXPECT_FALSE(std::fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW));
    EXPECT_NO_THROW(LogGamma(3));
}

TEST(FloatingPointFaultWatch, SetsTheCallersFlagsAsideAndGivesThemBack) {
    std::feclearexcept(FE_ALL_EXCEPT);
    std::feraiseexcept(FE_INVALID);
    {
        tFloatingPointFaultWatch watch;
        // The caller's flag is set aside: the stretch starts clean ...
        EXPECT_EQ(watch.Raised(), 0);
        volatile long double big = 1e4000L;
        volatile long double product = big * big;
        static_cast<void>(product);
        // ... and what it raises is its own.
        EXPECT_EQ(watch.Raised(), FE_OVERFLOW);
        // A module operation that faults inside it answers for itself, and leaves the stretch's
        // own flags as they were.
        EXPECT_THROW(LogGamma(0), EFloatingPointError);
        EXPECT_EQ(watch.Raised(), FE_OVERFLOW);
    }
    // The stretch's overflow is gone, the caller's invalid operation is back.
    EXPECT_TRUE(std::fetestexcept(FE_INVALID));
    EXPECT_FALSE(std::fetestexcept(FE_OVERFLOW | FE_DIVBYZERO));
    std::feclearexcept(FE_ALL_EXCEPT);
}

TEST(FloatingPointFaults, EachThreadAnswersForItsOwnFaults) {
    // One thread faults again and again while another searches quantiles: neither sees the other.
    std::atomic<bool> done{false};
    std::atomic<int> wrongFaults{0};
    std::thread faulting([&] {
        while (!done) {
            try {
                LogGamma(0);
                ++wrongFaults;
            } catch (const EFloatingPointError&) {
            }
        }
    });
    const tNon_central_t_distribution nct(29, -12.9485L);
    const long double expected = nct.Quantile(0.975L);
    int wrongQuantiles = 0;
    for (int i = 0; i < 300; ++i) {
        try {
            if (nct.Quantile(0.975L) != expected)
                ++wrongQuantiles;
        } catch (const std::exception&) {
            ++wrongQuantiles;
        }
    }
    done = true;
    faulting.join();
    EXPECT_EQ(wrongQuantiles, 0);
    EXPECT_EQ(wrongFaults, 0);
}

} // namespace
