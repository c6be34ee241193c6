// SPDX-License-Identifier: GPL-3.0-or-later
// The settings that shape the worksheet template for this program: eight input rows, the
// first six of which (the control sample) are restored from the data file. The template's
// grid of values and correlation matrix are not part of this program, so neither are the
// settings that would switch them on or size them.
#pragma once

#include "gapscore_Form/Analysis/Analysis.h"

inline constexpr int NumInputs = AnalysisFieldCount;
inline constexpr int NumNormativeInputs = 6;

// Row k (1-based) of the worksheet is shown: every row but the last when k is at most
// NumInputs, the last only when NumInputs is exactly the number of rows.
constexpr bool RowShown(int k) {
    return k < AnalysisFieldCount ? k <= NumInputs : NumInputs == AnalysisFieldCount;
}

// Field k (1-based) is restored from the data file: every field but the last when k is at
// most NumNormativeInputs, the last only when NumNormativeInputs is exactly the number of
// fields.
constexpr bool FieldRestored(int k) {
    return k < AnalysisFieldCount ? k <= NumNormativeInputs
                                  : NumNormativeInputs == AnalysisFieldCount;
}
