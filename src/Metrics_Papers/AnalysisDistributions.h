// SPDX-License-Identifier: GPL-3.0-or-later
// The two distribution functions the analysis computes itself: Student's t for whole degrees
// of freedom, and the standard normal by Simpson's rule over its density.
//
// Their constants are deliberately the short decimals 0.636619772 (for 2/pi) and 0.39894228
// (for 1/sqrt(2 pi)), not the full-precision values: the reported figures are defined by them.
#pragma once

#include <cstdint>

class Dialogs;

// P(T <= x) for Student's t with df >= 1 degrees of freedom, by the classical finite series in
// theta = arctan(x / sqrt(df)) (e.g. Abramowitz & Stegun 26.7.3-4). Every step is rounded to
// 64 bits. About df/2 loop passes. For df < 1 the answer is NaN.
double StudentTCdf(std::int32_t df, double x);

// exp(-x*x/2) * 0.39894228, with the exponent and the product in extended precision, rounded
// once to 64 bits. Where that rounds to 0 (|x| above about 38.6) it answers 0 without the
// exponential.
double StdNormalDensity(double x);

// The same by the formula alone, the exponential always evaluated: the reference that
// StdNormalDensity must match bit for bit.
double StdNormalDensityByExponential(double x);

// The extended trapezoidal rule for StdNormalDensity over [a, b] (Numerical Recipes "trapzd"):
// stage 1 starts a new integral, and the stages of one integral follow as 2, 3, 4, ...
// The running estimate and the point count are per thread.
double TrapezoidStage(double a, double b, std::int32_t stage);

// The most stages SimpsonIntegral runs before it gives up with "Too many steps".
inline constexpr std::int32_t MaxSimpsonStages = 20;

// Simpson's rule on successive trapezoid stages until two estimates agree within 1e-6
// relative; after 20 stages warns "Too many steps" through the dialogs and returns the last
// estimate. b may be below a.
double SimpsonIntegral(double a, double b, Dialogs& dialogs);

// 0.5 + SimpsonIntegral(0, x).
double StdNormalCdf(double x, Dialogs& dialogs);
