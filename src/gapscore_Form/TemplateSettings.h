// SPDX-License-Identifier: GPL-3.0-or-later
// The settings that shape the worksheet template for this program: eight input rows, the
// first six of which (the control sample) are restored from the data file, and neither the
// grid of values nor the correlation matrix (those features are not part of this program).
#pragma once

inline constexpr int NumInputs = 8;
inline constexpr int NumNormativeInputs = 6;
inline constexpr bool UseMatrix = false;
inline constexpr bool UseGrid = false;
inline constexpr int GridColumns = 4;
inline constexpr int GridRows = 7;

// Row k (1-based) of the worksheet is shown: rows 1 to 7 when k is at most NumInputs, row 8
// only when NumInputs is exactly 8.
constexpr bool RowShown(int k) {
    return k <= 7 ? k <= NumInputs : NumInputs == 8;
}

// Field k (1-based) is restored from the data file: fields 1 to 7 when k is at most
// NumNormativeInputs, field 8 only when NumNormativeInputs is exactly 8.
constexpr bool FieldRestored(int k) {
    return k <= 7 ? k <= NumNormativeInputs : NumNormativeInputs == 8;
}
