// SPDX-License-Identifier: GPL-3.0-or-later
// Student's t and the non-central t in their lower tail, accurate in relative terms, at any
// degrees of freedom, as mixtures over the chi variable.
//
// With T = (Z + delta) / S, Z standard normal and S = sqrt(V / nu), V chi-square with nu degrees
// of freedom:
//     P(T <= t) = integral over s > 0 of Phi(t s - delta) g(s) ds,
// g the density of S. In w = log s the integrand is log-concave for t <= 0, so after its peak and
// width are found (Newton's method) the trapezoid rule on the whole line converges geometrically.
// Every term is positive, so the sum keeps its relative accuracy however small it is: no
// cancellation, no floor, never negative. The chi density's constant is written with the Stirling
// remainder, so nothing cancels at large nu either, and the number of terms does not grow with
// nu (a few dozen to a few hundred). Extended precision throughout.
//
// Accuracy, measured against the 45-digit reference values of tests/Batch/batch_reference.csv:
// the t tail within 8e-17 relative (values down to 3e-306); the non-central distribution
// function at the table's limits within 3e-17 for |t| <= 100 (within 2e-15 up to |t| = 1000,
// where the rounding of t itself in extended precision dominates); the non-centralities within
// 5e-16 (1 + |delta|).
#pragma once

#include "distrib/Extended.h"

// P(T <= t) for Student's t with df > 0 degrees of freedom and t <= 0 (0.5 at t = 0).
Extended StudentTLowerTail(Extended t, Extended df);

// The non-central t's distribution function at t <= 0 and its derivative in delta (negative).
struct NonCentralTLowerValue {
    Extended cdf = 0;
    Extended slope = 0; // d cdf / d delta
};
NonCentralTLowerValue NonCentralTLowerCdf(Extended t, Extended df, Extended delta);

// The non-centrality delta whose distribution function at t <= 0 equals p (0 < p < 1), by
// Newton's method kept inside a bracket, to the rounding of the distribution function.
// Throws std::runtime_error when no root is found (a quadrature that does not settle).
Extended NonCentralityForCdf(Extended t, Extended df, Extended p);
