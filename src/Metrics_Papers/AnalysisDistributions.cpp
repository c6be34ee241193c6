// SPDX-License-Identifier: GPL-3.0-or-later
#include "Metrics_Papers/AnalysisDistributions.h"

#include <cmath>
#include <limits>

#include "Metrics_Papers/Dialogs.h"

namespace {

// Two over pi and one over the square root of two pi, as short decimals on purpose.
constexpr long double TwoOverPi = 0.636619772L;
constexpr long double OneOverRootTwoPi = 0.39894228L;

// Simpson's rule stops when two successive estimates differ by less than this, relative to
// the earlier one (relative to the integral from 0, not to a tail probability).
constexpr long double SimpsonTolerance = 1e-6L;
// Start values chosen so that the tests before stages 1 to 3 cannot end the loop.
constexpr double SimpsonStartValue = -1e30;

// -1076 ln 2 (= -745.83), rounded down: exp below it is less than 2^-1076.
constexpr long double DensityRoundsToZeroBelow = -746;

// The trapezoid refinement's running estimate and the number of new points of the next stage;
// stage 1 resets them. Per thread, so that integrals on different threads stay apart.
thread_local double trapezoidEstimate = 0;
thread_local std::int32_t trapezoidPoints = 0;

} // namespace

double StudentTCdf(std::int32_t df, double x) {
    if (df < 1)
        return std::numeric_limits<double>::quiet_NaN();
    const double theta =
        static_cast<double>(std::atan(x / std::sqrt(static_cast<long double>(df))));
    const double s = static_cast<double>(std::sin(static_cast<long double>(theta)));
    const double c = static_cast<double>(std::cos(static_cast<long double>(theta)));
    double sum = 0;
    if (df > 1) {
        // Odd df: the series in cos theta starts at the first power; even df: at 1.
        std::int32_t i = (df % 2 == 1) ? 3 : 2;
        double term = (df % 2 == 1) ? c : 1.0;
        sum = term;
        while (i < df) {
            term = static_cast<double>(static_cast<long double>(term) * c * c * (i - 1) / i);
            sum = sum + term;
            i = i + 2;
        }
        sum = static_cast<double>(static_cast<long double>(s) * sum);
    }
    if (df % 2 == 1)
        sum = static_cast<double>((static_cast<long double>(sum) + theta) * TwoOverPi);
    return static_cast<double>((1 + static_cast<long double>(sum)) * 0.5L);
}

double StdNormalDensity(double x) {
    const long double xe = x;
    const long double exponent = -0.5L * xe * xe;
    // Below this the density, exp(exponent) times 0.39894228 < 2^-1077, rounds to +0 as a
    // double (half the least subnormal is 2^-1075): the same 0 without the exponential. Far
    // tails are most of the points when StdNormalCdf integrates out to a limit such as -9000.
    if (exponent < DensityRoundsToZeroBelow)
        return 0;
    return static_cast<double>(std::exp(exponent) * OneOverRootTwoPi);
}

double StdNormalDensityByExponential(double x) {
    const long double xe = x;
    return static_cast<double>(std::exp(-0.5L * xe * xe) * OneOverRootTwoPi);
}

double TrapezoidStage(double a, double b, std::int32_t stage) {
    if (stage == 1) {
        trapezoidEstimate = static_cast<double>(
            0.5L * (static_cast<long double>(b) - a) *
            (static_cast<long double>(StdNormalDensity(a)) + StdNormalDensity(b)));
        trapezoidPoints = 1;
        return trapezoidEstimate;
    }
    const double spacing = static_cast<double>((static_cast<long double>(b) - a) / trapezoidPoints);
    double x = static_cast<double>(a + 0.5L * spacing);
    double sum = 0;
    for (std::int32_t j = 1; j <= trapezoidPoints; ++j) {
        sum = sum + StdNormalDensity(x);
        x = x + spacing;
    }
    trapezoidEstimate = static_cast<double>(
        0.5L * (trapezoidEstimate + (static_cast<long double>(b) - a) * sum / trapezoidPoints));
    trapezoidPoints = 2 * trapezoidPoints;
    return trapezoidEstimate;
}

double SimpsonIntegral(double a, double b, Dialogs& dialogs) {
    double previous = SimpsonStartValue;
    double current = 1;
    double trapezoid = SimpsonStartValue;
    std::int32_t stage = 1;
    // The test runs in extended precision and goes on when the difference equals the bound.
    while (stage <= MaxSimpsonStages &&
           std::fabs(static_cast<long double>(current) - previous) >=
               SimpsonTolerance * std::fabs(static_cast<long double>(previous))) {
        previous = current;
        const double previousTrapezoid = trapezoid;
        trapezoid = TrapezoidStage(a, b, stage);
        current =
            static_cast<double>((4 * static_cast<long double>(trapezoid) - previousTrapezoid) / 3);
        stage = stage + 1;
    }
    if (stage > MaxSimpsonStages)
        dialogs.Warning("Too many steps");
    return current;
}

double StdNormalCdf(double x, Dialogs& dialogs) {
    return static_cast<double>(0.5L + SimpsonIntegral(0, x, dialogs));
}
