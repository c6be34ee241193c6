// SPDX-License-Identifier: GPL-3.0-or-later
// The standard normal distribution as plain functions in extended precision: its density, its
// distribution function through erfc (relative accuracy far into the lower tail, where
// 1 - erfc(x/√2)/2 would cancel) and its quantile (P. J. Acklam's rational approximation,
// relative error 1.2e-9, polished by two Halley steps on that distribution function, the upper
// half by symmetry).
//
// The normal distribution object (NormalDistribution.h) answers through the incomplete gamma
// function and the generic quantile search, as a distribution of the module; these are for code
// that needs Φ and Φ⁻¹ themselves, many times and accurately in the tails.
#pragma once

#include "distrib/Extended.h"

// φ(z) = exp(-z²/2 - ln(2π)/2).
Extended NormalDensity(Extended z);

// Φ(x) = erfc(-x/√2)/2.
Extended NormalLowerTail(Extended x);

// Φ⁻¹(p) for 0 < p < 1, to about the rounding of NormalLowerTail; -∞ at p = 0, +∞ at p = 1,
// NaN for p outside [0, 1] or NaN.
Extended NormalQuantile(Extended p);
