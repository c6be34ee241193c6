// SPDX-License-Identifier: GPL-3.0-or-later
// The stop tolerances of the module's iterations that code outside the module builds on. The
// error budget of the fast limit search (gapscore_Form/Analysis/NoncentralityErrorBudget.cpp)
// bounds how far two computations of the same distribution function may disagree from these
// very values, so it takes them from here: loosening one widens the budget with it.
#pragma once

#include "distrib/Extended.h"

// The generic quantile search (QuantileSearch.cpp) stops once its estimate moves by less than
// this: an absolute tolerance on x.
inline constexpr Extended kQuantileTolerance = 5e-12L;

// The upward pass of the non-central t's distribution function (NonCentralTDistribution.cpp)
// stops once the Poisson mass left times I_y(k + 3/2, nu/2) is below this, in each of its two
// series.
inline constexpr Extended kNonCentralTCdfTailTolerance = 2.5e-12L;

// The series of the incomplete gamma function and the continued fractions of the incomplete
// gamma and beta functions (MathFunctions.cpp) stop at this relative change.
inline constexpr Extended kSpecialFunctionTolerance = 5e-12L;
