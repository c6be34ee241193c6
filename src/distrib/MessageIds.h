// SPDX-License-Identifier: GPL-3.0-or-later
// The message identifiers of the distributions' argument checks (CheckArgument and
// RaiseArgumentErrorIf in Distribution.h). CheckArgument chooses its comparison by the
// identifier alone. Each identifier also names a text in the program's string resources; the
// resources hold none, so a message is the bound's text alone.
#pragma once

// The families of parameter i (1, 2, 3), by the rule whose breach CheckArgument reports.
// Value must exceed bound: 1301, 1305, 1309.
constexpr int kIdAbove(int i) {
    return 1297 + 4 * i;
}
// Value must not be below bound: 1302, 1306, 1310.
constexpr int kIdAtLeast(int i) {
    return 1298 + 4 * i;
}
// Value must stay below bound: 1303, 1307, 1311.
constexpr int kIdBelow(int i) {
    return 1299 + 4 * i;
}
// Value must be whole (RaiseArgumentErrorIf): 1304, 1308, 1312.
constexpr int kIdWhole(int i) {
    return 1300 + 4 * i;
}
// Value must not exceed bound.
inline constexpr int kIdAtMost = 1315;

// The identifiers of the checks that are not a parameter's own.
inline constexpr int kIdPositive = kIdAbove(1);      // IncompleteGamma's a
inline constexpr int kIdNotNegative = kIdAtLeast(1); // IncompleteGamma's x, a quantile's p
inline constexpr int kIdUpperBound = kIdBelow(1);    // a parameter that is not IntegerOnly
inline constexpr int kIdNotAboveOne = kIdAtMost;     // a quantile's p
inline constexpr int kIdAboveInt32 = 1361;           // IncompleteGamma's x or a
inline constexpr int kIdNoMean = 1362;               // the mean of a t distribution without one
inline constexpr int kIdNoVariance = 1363;           // a variance (or StdDev) that does not exist
