// SPDX-License-Identifier: GPL-3.0-or-later
// The C library's long double exponential, logarithm, power, log-gamma and error functions,
// replaced for WebAssembly, where long double is IEEE binary128 and the library's own versions
// only call the double ones (53 bits, double range). Defined here, the linker takes these in
// place of the library's, so the core's std::exp, std::log, … of a long double reach them
// unchanged. See ExtendedMath.h for the methods.
#include <cfloat>
#include <cstdlib>

#include "ExtendedMath.h"

#if LDBL_MANT_DIG == 113

namespace em = extended_math;

extern "C" {

long double expl(long double x) {
    return em::Exp(x);
}
long double expm1l(long double x) {
    return em::Expm1(x);
}
long double logl(long double x) {
    return em::Log(x);
}
long double log1pl(long double x) {
    return em::Log1p(x);
}
long double powl(long double x, long double y) {
    return em::Pow(x, y);
}
long double lgammal(long double x) {
    return em::LogGamma(x);
}
long double erfcl(long double x) {
    return em::Erfc(x);
}
long double erfl(long double x) {
    return em::Erf(x);
}

// For the page's tests against a table of reference values: the relative error (absolute
// where |expected| < 1) of function `which` (0 exp, 1 expm1, 2 log, 3 log1p, 4 pow, 5 lgamma,
// 6 erfc, 7 erf) at x (and y for pow), all three given as decimal texts.
__attribute__((used, visibility("default"))) double
gapscore_binary128_error(int which, const char* xText, const char* yText,
                         const char* expectedText) {
    const long double x = std::strtold(xText, nullptr);
    const long double y = std::strtold(yText, nullptr);
    const long double expected = std::strtold(expectedText, nullptr);
    long double got = 0;
    switch (which) {
    case 0:
        got = expl(x);
        break;
    case 1:
        got = expm1l(x);
        break;
    case 2:
        got = logl(x);
        break;
    case 3:
        got = log1pl(x);
        break;
    case 4:
        got = powl(x, y);
        break;
    case 5:
        got = lgammal(x);
        break;
    case 6:
        got = erfcl(x);
        break;
    case 7:
        got = erfl(x);
        break;
    default:
        return -1;
    }
    if (got == expected)
        return 0;
    const long double scale = expected < 0 ? -expected : expected;
    const long double difference = got > expected ? got - expected : expected - got;
    return static_cast<double>(difference / (scale < 1 ? 1 : scale));
}

} // extern "C"

#endif
