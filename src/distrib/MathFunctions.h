// SPDX-License-Identifier: GPL-3.0-or-later
// Special functions beneath the distributions: powers and the floor, the logarithm of the gamma
// function, and the regularised incomplete gamma and beta functions.
//
// Methods (Press, Teukolsky, Vetterling and Flannery, Numerical Recipes, 1988/1992, sections 6.1,
// 6.2 and 6.4): a six-term Lanczos series for ln Gamma (Lanczos 1964, SIAM J. Numer. Anal. B 1),
// absolute error about 1e-10 for x > 0; the power series below x = a + 1 and a continued fraction
// above it for P(a, x); a continued fraction with the symmetry switch at x = (a + 1)/(a + b + 2)
// for I_x(a, b). Relative tolerance 5e-12 throughout; the series of P(a, x) stops after 100 terms.
//
// Arithmetic faults (invalid operation, division by zero, overflow) raise EFloatingPointError,
// except inside IncompleteBeta, which answers 1 on any error. The two continued fractions stop with
// an error after a safety bound of iterations far beyond what any argument of the module needs.
#pragma once

#include "distrib/Extended.h"

#include <cstdint>

// x to the power n by repeated squaring; 1 for n = 0; 1/x^|n| for n < 0.
Extended IntegerPower(Extended x, std::int32_t n);

// base to the power exponent: 1 for exponent 0 (0^0 too), 0 for base 0 and exponent > 0,
// IntegerPower for whole exponents up to 2147483647 in size (negative bases allowed), otherwise
// exp(exponent * ln(base)), which faults for a negative base.
Extended RealPower(Extended base, Extended exponent);

// The largest whole number not above x, as a 32-bit integer. An x outside that range (or a NaN)
// is an invalid operation.
std::int32_t FloorToInteger(Extended x);

// ln Gamma(x) for x > 0 (nothing is checked; LogGamma(0) divides by zero).
Extended LogGamma(Extended x);

// P(a, x) by its power series: 0 at x = 0; at most 100 terms after the first.
Extended GammaSeries(Extended x, Extended a);

// Q(a, x) = 1 - P(a, x) by its continued fraction (meant for x >= a + 1).
Extended GammaContinuedFraction(Extended x, Extended a);

// P(a, x), the regularised lower incomplete gamma function. Refuses x < 0 and a <= 0 (message "0")
// and x or a above 2147483647 (empty message) with EArgumentError.
Extended IncompleteGamma(Extended x, Extended a);

// The continued fraction of the incomplete beta function (meant for x < (a + 1)/(a + b + 2)).
Extended BetaContinuedFraction(Extended x, Extended a, Extended b);

// I_x(a, b), the regularised incomplete beta function: 0 for x <= 0, 1 for x >= 1. Never raises:
// any error inside gives 1. a and b are not checked.
Extended IncompleteBeta(Extended x, Extended a, Extended b);
