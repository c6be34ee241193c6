// SPDX-License-Identifier: GPL-3.0-or-later
// The module's source of uniform random numbers: L'Ecuyer's combined generator of two
// multiplicative congruential generators (P. L'Ecuyer, "Efficient and portable combined random
// number generators", Communications of the ACM 31, 1988), moduli 2147483563 and 2147483399,
// multipliers 40014 and 40692, without a shuffle table; products by Schrage's decomposition so that
// 32-bit arithmetic never overflows. Period about 2.3e18.
//
// The two state words are shared by the whole module and updated without a lock: draw random
// numbers (UniformRandom, RandomVariate) from one thread only. Everything else in the module keeps
// no shared state (the floating-point flags and the guards that read them are per thread).
#pragma once

#include "distrib/Extended.h"

// A number strictly between 0 and 1 (from 4.656613e-10 to about 0.9999999872); advances both
// state words.
Extended UniformRandom();

// The module's start-up: seeds the two state words from the clock, so that each run starts from a
// different state. Called once, first thing, when the program starts. A generator that was never
// seeded seeds itself this way on its first draw.
void InitialiseDistributions();
