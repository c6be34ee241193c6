// SPDX-License-Identifier: GPL-3.0-or-later
// The floating-point fault flags of <cfenv>, also where the platform has none.
//
// WebAssembly has no fault flags: its <cfenv> leaves FE_INVALID, FE_DIVBYZERO and FE_OVERFLOW
// undefined and fetestexcept always answers 0. There the macros get distinct values so that the
// code compiles unchanged, and the faults are caught by the explicit finite checks that every
// guarded operation also makes on its result.
#pragma once

#include <cfenv>

#ifdef __EMSCRIPTEN__
#ifndef FE_INVALID
#define FE_INVALID 1
#endif
#ifndef FE_DIVBYZERO
#define FE_DIVBYZERO 4
#endif
#ifndef FE_OVERFLOW
#define FE_OVERFLOW 8
#endif
#endif
