// SPDX-License-Identifier: GPL-3.0-or-later
// The browser core's exponential, logarithm, power, log-gamma and error functions
// (web/core/ExtendedMath.h), instantiated natively: with the x87 80-bit long double against
// glibc's long double functions, and with GCC's __float128 (113 bits, the WebAssembly format)
// against libquadmath. The WebAssembly build itself is checked against mpmath's values
// (web/tests/math-reference.mjs).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#ifdef GAPSCORE_HAVE_QUADMATH
// Declared before the templates: a call with a __float128 argument finds its overloads by
// ordinary lookup only (a fundamental type brings no namespace for argument-dependent lookup).
#include <quadmath.h>
__extension__ typedef __float128 Quad;
namespace extended_math {
inline Quad SplitExponent(Quad x, int* exponent) {
    return frexpq(x, exponent);
}
inline Quad ScaleByPowerOfTwo(Quad x, int exponent) {
    return ldexpq(x, exponent);
}
inline Quad Sine(Quad x) {
    return sinq(x);
}
} // namespace extended_math
#endif

#include "ExtendedMath.h"

namespace em = extended_math;

namespace {

struct Range {
    long double low, high;
};

// A function under test, its reference, and where to try it.
template <class T> struct Case {
    const char* name;
    std::function<T(T)> ours;
    std::function<T(T)> reference;
    std::vector<Range> ranges;
    double tolerance; // relative to max(|reference|, 1)
};

template <class T> double Error(T got, T expected) {
    if (got == expected)
        return 0;
    const T scale = expected < 0 ? -expected : expected;
    const T difference = got > expected ? got - expected : expected - got;
    return static_cast<double>(difference / (scale < 1 ? T(1) : scale));
}

template <class T> void CheckCases(const std::vector<Case<T>>& cases, int pointsPerRange) {
    std::mt19937_64 random(16);
    for (const Case<T>& c : cases) {
        double worst = 0;
        long double worstAt = 0;
        for (const Range& range : c.ranges) {
            std::uniform_real_distribution<double> uniform(0, 1);
            for (int i = 0; i < pointsPerRange; ++i) {
                const long double x = range.low + (range.high - range.low) * uniform(random);
                const double e = Error<T>(c.ours(T(x)), c.reference(T(x)));
                if (e > worst) {
                    worst = e;
                    worstAt = x;
                }
            }
        }
        std::printf("%-7s largest difference %.2e (at %.10Lg)\n", c.name, worst, worstAt);
        EXPECT_LE(worst, c.tolerance) << c.name << " at x = " << static_cast<double>(worstAt);
    }
}

const std::vector<Range> ExpRanges = {{-11000, 11000}, {-50, 50}, {-1, 1}, {-1e-6L, 1e-6L}};
const std::vector<Range> Expm1Ranges = {{-1, 1}, {-1e-8L, 1e-8L}, {-40, 40}};
const std::vector<Range> LogRanges = {{1e-300L, 1e-200L}, {0.5, 2}, {1, 1e6L}, {1e200L, 1e300L}};
const std::vector<Range> Log1pRanges = {{-0.9L, 1}, {-1e-9L, 1e-9L}, {1, 1e9L}};
const std::vector<Range> LgammaRanges = {{0.5, 3}, {3, 30}, {30, 1e6L}, {1e6L, 1e9L}};
const std::vector<Range> ErfcRanges = {{-5, 5}, {5, 30}, {30, 100}};
const std::vector<Range> ErfRanges = {{-5, 5}, {-1e-6L, 1e-6L}};

} // namespace

// 64-bit significand: 2^-63 = 1.1e-19 is one unit in the last place at 1.
TEST(ExtendedMathX87, AgreesWithGlibcLongDouble) {
    using T = long double;
    const std::vector<Case<T>> cases = {
        {"exp", em::Exp<T>, [](T x) { return expl(x); }, ExpRanges, 2e-17},
        {"expm1", em::Expm1<T>, [](T x) { return expm1l(x); }, Expm1Ranges, 2e-18},
        {"log", em::Log<T>, [](T x) { return logl(x); }, LogRanges, 2e-18},
        {"log1p", em::Log1p<T>, [](T x) { return log1pl(x); }, Log1pRanges, 2e-18},
        {"pow",
         [](T x) { return em::Pow<T>(x, T(2.5)); },
         [](T x) { return powl(x, 2.5L); },
         {{0.01L, 100}},
         2e-18},
        {"lgamma", em::LogGamma<T>, [](T x) { return lgammal(x); }, LgammaRanges, 2e-17},
        {"erfc", em::Erfc<T>, [](T x) { return erfcl(x); }, ErfcRanges, 2e-17},
        {"erf", em::Erf<T>, [](T x) { return erfl(x); }, ErfRanges, 2e-18},
    };
    CheckCases(cases, 2000);
}

TEST(ExtendedMathX87, WholePowersOfTenAreExact) {
    long double expected = 1;
    for (int k = 0; k <= 27; ++k) {
        EXPECT_EQ(em::Pow<long double>(10, k), expected) << "10^" << k;
        expected *= 10;
    }
}

TEST(ExtendedMathX87, EndsAndSpecialValues) {
    using T = long double;
    const T inf = HUGE_VALL;
    EXPECT_EQ(em::Exp<T>(12000), inf);
    EXPECT_EQ(em::Exp<T>(-12000), 0);
    EXPECT_TRUE(std::isnan(em::Log<T>(-1)));
    EXPECT_EQ(em::Log<T>(0), -inf);
    EXPECT_EQ(em::Log1p<T>(-1), -inf);
    EXPECT_EQ(em::LogGamma<T>(0), inf);
    EXPECT_EQ(em::LogGamma<T>(-3), inf);
    EXPECT_EQ(em::Erfc<T>(200), 0);
    EXPECT_EQ(em::Erfc<T>(-200), 2);
    EXPECT_TRUE(std::isnan(em::Exp<T>(std::nanl(""))));
    // Below ½ by the reflection formula: lgamma(-2.5) = log(8√π/15).
    EXPECT_NEAR(static_cast<double>(em::LogGamma<T>(-2.5L)), static_cast<double>(lgammal(-2.5L)),
                1e-15);
}

#ifdef GAPSCORE_HAVE_QUADMATH
// 113-bit significand, the WebAssembly long double: 2^-112 = 1.9e-34 is one unit at 1.
TEST(ExtendedMathBinary128, AgreesWithLibquadmath) {
    using T = Quad;
    const std::vector<Case<T>> cases = {
        {"exp", em::Exp<T>, [](T x) { return expq(x); }, ExpRanges, 1e-31},
        {"expm1", em::Expm1<T>, [](T x) { return expm1q(x); }, Expm1Ranges, 1e-32},
        {"log", em::Log<T>, [](T x) { return logq(x); }, LogRanges, 1e-32},
        {"log1p", em::Log1p<T>, [](T x) { return log1pq(x); }, Log1pRanges, 1e-32},
        {"pow",
         [](T x) { return em::Pow<T>(x, T(2.5)); },
         [](T x) { return powq(x, T(2.5)); },
         {{0.01L, 100}},
         1e-32},
        {"lgamma", em::LogGamma<T>, [](T x) { return lgammaq(x); }, LgammaRanges, 1e-31},
        {"erfc", em::Erfc<T>, [](T x) { return erfcq(x); }, ErfcRanges, 1e-31},
        {"erf", em::Erf<T>, [](T x) { return erfq(x); }, ErfRanges, 1e-32},
    };
    CheckCases(cases, 500);
}
#else
TEST(ExtendedMathBinary128, AgreesWithLibquadmath) {
    GTEST_SKIP() << "libquadmath (GCC's __float128) is not available to this compiler";
}
#endif
