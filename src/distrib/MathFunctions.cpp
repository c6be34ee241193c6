// SPDX-License-Identifier: GPL-3.0-or-later
// Special functions: powers, floor, ln Gamma, incomplete gamma and beta. See MathFunctions.h for
// the methods and their references.
#include "distrib/MathFunctions.h"

#include "distrib/Distribution.h"
#include "distrib/FloatingPointGuard.h"
#include "distrib/MessageIds.h"
#include "distrib/StopTolerances.h"

#include <cmath>
#include <exception>

namespace {

// Lanczos series with gamma = 5 and six terms (Numerical Recipes, 2nd ed., gammln); the sum starts
// at exactly 1, which leaves an absolute error of about 2e-10 in ln Gamma.
constexpr Extended kLanczosCoefficients[6] = {
    76.18009172947146L,  -86.50532032941677L,    24.01409824083091L,
    -1.231739572450155L, 0.1208650973866179e-2L, -0.5395239384953e-5L,
};
constexpr Extended kSqrtTwoPi = 2.5066282746310005L;

// The series of P(a, x) stops after this many terms past the first, converged or not.
constexpr int kMaxGammaSeriesTerms = 100;

// Safety bounds of the two continued fractions. Both converge in O(sqrt(max(a, b))) iterations
// where they are used; the largest shapes the module can pass (about 2.1e9) need some 10^5. A
// bound of 10^7 is never reached by a sound argument, and stops a fraction whose arithmetic has
// gone astray within a fraction of a second.
constexpr long kMaxGammaFractionIterations = 10'000'000;
constexpr long kMaxBetaFractionIterations = 10'000'000;

Extended LogGammaTerms(Extended x) {
    Extended y = x - 1;
    const Extended t = y + 5.5L;
    const Extended r = (y + 0.5L) * std::log(t) - t;
    Extended s = 1;
    for (const Extended c : kLanczosCoefficients) {
        y = y + 1;
        s = s + c / y;
    }
    return std::log(kSqrtTwoPi * s) + r;
}

} // namespace

Extended IntegerPower(Extended x, std::int32_t n) {
    tFloatingPointGuard guard;
    RaiseIfNaN(x);
    if (n == 0)
        return 1;
    // |n| as an unsigned number, so that n = -2147483648 works.
    std::uint32_t m = n < 0 ? 0u - static_cast<std::uint32_t>(n) : static_cast<std::uint32_t>(n);
    Extended q = x;
    Extended r = 1;
    for (;;) {
        if (m & 1u)
            r = r * q;
        m >>= 1;
        if (m == 0)
            break;
        q = q * q;
    }
    return guard.Checked(n < 0 ? 1 / r : r);
}

Extended RealPower(Extended base, Extended exponent) {
    tFloatingPointGuard guard;
    RaiseIfNaN(base);
    RaiseIfNaN(exponent);
    if (exponent == 0)
        return 1;
    if (base == 0 && exponent > 0)
        return 0;
    if (exponent == std::trunc(exponent) && std::fabs(exponent) <= kMaxInt32)
        return guard.Checked(IntegerPower(base, static_cast<std::int32_t>(exponent)));
    return guard.Checked(std::exp(exponent * std::log(base)));
}

std::int32_t FloorToInteger(Extended x) {
    // The conversion of a NaN or of a value outside the 32-bit range is an invalid operation.
    if (!(x >= -2147483648.0L && x < 2147483648.0L))
        RaiseFloatingPointFault(FE_INVALID);
    std::int32_t result = static_cast<std::int32_t>(std::trunc(x));
    if (x - std::trunc(x) < 0)
        result -= 1;
    return result;
}

Extended LogGamma(Extended x) {
    tFloatingPointGuard guard;
    RaiseIfNaN(x);
    return guard.Checked(LogGammaTerms(x));
}

Extended GammaSeries(Extended x, Extended a) {
    tFloatingPointGuard guard;
    RaiseIfNaN(x);
    RaiseIfNaN(a);
    // Only x = 0 itself answers 0. The classic test "x within 5e-12 of 0" answers 0 where
    // P(1/2, x) = 2 sqrt(x/pi) is still 2.5e-6: the normal distribution function was then 1/2
    // exactly for |z| < 3.2e-6, wrong by up to 1.3e-6. The series itself copes with any x > 0.
    if (x == 0)
        return 0;
    Extended ap = a;
    Extended d = 1 / a;
    Extended sum = d;
    int n = 1;
    do {
        ap = ap + 1;
        d = d * x / ap;
        sum = sum + d;
        n = n + 1;
    } while (
        !(std::fabs(d) < std::fabs(sum) * kSpecialFunctionTolerance || n > kMaxGammaSeriesTerms));
    return guard.Checked(sum * std::exp(a * std::log(x) - x - LogGamma(a)));
}

Extended GammaContinuedFraction(Extended x, Extended a) {
    tFloatingPointGuard guard;
    RaiseIfNaN(x);
    RaiseIfNaN(a);
    Extended g = 0;
    Extended gOld = 1;
    Extended a0 = 1;
    Extended a1 = x;
    Extended b0 = 0;
    Extended b1 = 1;
    Extended f = 1;
    Extended n = 1;
    for (long iteration = 1;; ++iteration) {
        const Extended c = n - a;
        a0 = (a1 + a0 * c) * f;
        b0 = (b1 + b0 * c) * f;
        const Extended e = n * f;
        a1 = x * a0 + e * a1;
        b1 = x * b0 + e * b1;
        if (a1 != 0) {
            gOld = g;
            f = 1 / a1;
            g = b1 * f;
        }
        n = n + 1;
        const Extended change = std::fabs((g - gOld) / g);
        if (change < kSpecialFunctionTolerance)
            break;
        RaiseIfNaN(change);
        if (iteration >= kMaxGammaFractionIterations)
            RaiseNoConvergence("GammaContinuedFraction");
    }
    return guard.Checked(std::exp(a * std::log(x) - x - LogGamma(a)) * g);
}

Extended IncompleteGamma(Extended x, Extended a) {
    tFloatingPointGuard guard;
    CheckArgument(kIdNotNegative, x, 0);
    RaiseArgumentErrorIf(x > kMaxInt32, kIdAboveInt32);
    CheckArgument(kIdPositive, a, 0);
    RaiseArgumentErrorIf(a > kMaxInt32, kIdAboveInt32);
    if (x < a + 1)
        return guard.Checked(GammaSeries(x, a));
    return guard.Checked(1 - GammaContinuedFraction(x, a));
}

Extended BetaContinuedFraction(Extended x, Extended a, Extended b) {
    tFloatingPointGuard guard;
    RaiseIfNaN(x);
    RaiseIfNaN(a);
    RaiseIfNaN(b);
    Extended am = 1;
    Extended bm = 1;
    Extended az = 1;
    const Extended qab = a + b;
    const Extended qap = a + 1;
    const Extended qam = a - 1;
    Extended bz = 1 - qab * x / qap;
    Extended m = 1;
    for (long iteration = 1;; ++iteration) {
        const Extended t = 2 * m;
        Extended d = m * (b - m) * x / ((qam + t) * (a + t));
        const Extended ap = az + d * am;
        const Extended bp = bz + d * bm;
        d = -(a + m) * (qab + m) * x / ((qap + t) * (a + t));
        const Extended app = ap + d * az;
        const Extended bpp = bp + d * bz;
        const Extended aOld = az;
        am = ap / bpp;
        bm = bp / bpp;
        az = app / bpp;
        bz = 1;
        m = m + 1;
        if (std::fabs(az - aOld) < kSpecialFunctionTolerance * std::fabs(az))
            break;
        RaiseIfNaN(az);
        if (iteration >= kMaxBetaFractionIterations)
            RaiseNoConvergence("BetaContinuedFraction");
    }
    return guard.Checked(az);
}

Extended IncompleteBeta(Extended x, Extended a, Extended b) {
    // Any error inside, a floating-point fault included, gives 1; the caller's flags stay as they
    // were.
    tFloatingPointIsolation isolation;
    Extended result;
    try {
        if (x <= 0) {
            result = 0;
        } else if (x >= 1) {
            result = 1;
        } else {
            const Extended bt = std::exp(LogGamma(a + b) + a * std::log(x) + b * std::log(1 - x) -
                                         LogGamma(a) - LogGamma(b));
            if (x < (a + 1) / (a + b + 2))
                result = bt * BetaContinuedFraction(x, a, b) / a;
            else
                result = 1 - bt * BetaContinuedFraction(1 - x, b, a) / b;
        }
    } catch (const std::exception&) {
        return 1;
    }
    if (isolation.Faulted(result))
        return 1;
    return result;
}
