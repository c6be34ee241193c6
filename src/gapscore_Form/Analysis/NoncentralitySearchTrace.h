// SPDX-License-Identifier: GPL-3.0-or-later
// What one limit search did, as the skeleton of doublings and bisection (BracketAndBisect.h)
// records it for both searches (NoncentralitySearch.h).
#pragma once

#include "distrib/Extended.h"

// The bracket that bisection started from, the quantiles evaluated while bracketing, and the
// bisection steps (one quantile each).
struct NoncentralitySearchTrace {
    Extended bracketLower = 0, bracketUpper = 0;
    int bracketProbes = 0;
    int bisectionSteps = 0;
};
