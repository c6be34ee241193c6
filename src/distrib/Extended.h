// SPDX-License-Identifier: GPL-3.0-or-later
// The extended real of the distributions module: the x87 80-bit format, 64-bit significand.
#pragma once

#include <cfloat>
#include <limits>

using Extended = long double;
#if LDBL_MANT_DIG == 64
static_assert(std::numeric_limits<Extended>::digits == 64,
              "Extended must be the 80-bit extended format (64-bit significand)");
#else
// WebAssembly (the browser page): long double is IEEE binary128 in software, a 113-bit
// significand with the same exponent range as the 80-bit format. Its library's transcendental
// functions are replaced by ones of full precision (web/core/Binary128Math.cpp).
static_assert(std::numeric_limits<Extended>::digits == 113 &&
                  std::numeric_limits<Extended>::max_exponent == 16384,
              "Extended must be the 80-bit extended format or IEEE binary128");
#endif
