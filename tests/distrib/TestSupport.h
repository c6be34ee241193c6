// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers shared by the distributions tests.
#pragma once

#include "distrib/DistributionErrors.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

// Asserts that statement raises EArgumentError with exactly the given message.
#define EXPECT_ARGUMENT_ERROR(statement, message)                                                  \
    do {                                                                                           \
        try {                                                                                      \
            statement;                                                                             \
            ADD_FAILURE() << #statement " raised nothing, expected EArgumentError \"" << message   \
                          << "\"";                                                                 \
        } catch (const EArgumentError& error) {                                                    \
            EXPECT_EQ(std::string(error.what()), std::string(message)) << #statement;              \
        }                                                                                          \
    } while (false)

// Asserts that statement raises EFloatingPointError (not a subclass) naming the given fault.
#define EXPECT_FLOATING_POINT_ERROR(statement, message)                                            \
    do {                                                                                           \
        try {                                                                                      \
            statement;                                                                             \
            ADD_FAILURE() << #statement " raised nothing, expected \"" << message << "\"";         \
        } catch (const EConvergenceError& error) {                                                 \
            ADD_FAILURE() << #statement " ran out of iterations (" << error.what()                 \
                          << "), expected \"" << message << "\"";                                  \
        } catch (const EFloatingPointError& error) {                                               \
            EXPECT_EQ(std::string(error.what()), std::string(message)) << #statement;              \
        }                                                                                          \
    } while (false)

// |actual - expected| <= tolerance * max(|expected|, 1), printed at full precision on failure.
inline ::testing::AssertionResult Near(long double actual, long double expected,
                                       long double tolerance) {
    // Above 1 in magnitude the tolerance is relative, otherwise absolute, so an expected value of
    // zero or close to it doesn't demand an exact match. With tolerance 1e-3, expected -250 gives
    // scale 250 and allows an error of 0.25, while expected 0.04 gives scale 1 and allows 0.001.
    const long double scale = expected < -1 ? -expected : (expected > 1 ? expected : 1);
    // Subtracting the smaller from the larger keeps the error non-negative without a call to fabs.
    // A NaN on either side makes the error NaN.
    const long double error = actual > expected ? actual - expected : expected - actual;
    // The comparison is inclusive, so tolerance 0 still accepts equal finite values. It is false
    // for a NaN error, which therefore falls through to the failure below.
    if (error <= tolerance * scale)
        return ::testing::AssertionSuccess();
    // Two numbers of 21 digits and two of 3, with signs, exponents and the words between, come to
    // roughly 110 characters; a longer format needs this size checked again, since snprintf would
    // cut the text short.
    char text[200];
    // The L modifier must match the long double arguments. 21 significant digits tell apart
    // neighbouring values of a 64-bit significand.
    std::snprintf(text, sizeof text, "actual %.21Lg, expected %.21Lg, error %.3Lg > %.3Lg", actual,
                  expected, error, tolerance * scale);
    // Streaming copies the characters into the result, so the local buffer may go out of scope.
    return ::testing::AssertionFailure() << text;
}
