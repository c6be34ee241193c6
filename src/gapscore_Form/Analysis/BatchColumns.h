// SPDX-License-Identifier: GPL-3.0-or-later
// The batch's eight result columns, each accurate to the digits it is written with.
//
// The report prints three or four decimals from the worksheet's own procedure; the batch writes
// every digit of a double, so it computes its columns with methods accurate in relative terms:
// inputs read correctly rounded, the test statistics without cancellation, Student's t tail and
// the confidence limits' non-centralities from the chi-mixture integrals (distrib/ChiMixtureT.h).
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "gapscore_Form/Analysis/Analysis.h"

// The checked inputs with each number read again from its text correctly rounded (the worksheet's
// reading adds digit by digit and can be an ulp or more off). Where the correctly rounded value
// would not pass the worksheet's check (a correlation that rounds to 1, say), the checked value
// stays. The sample size is the checked one.
AnalysisInputs CorrectlyRoundedInputs(const FieldTexts& texts, const AnalysisInputs& checked);

// z_x, z_y, t, p_one_tailed, p_two_tailed, percent_more_extreme, lower_95, upper_95.
inline constexpr std::size_t ResultColumnCount = 8;
using ResultColumns = std::array<double, ResultColumnCount>;

// The columns of the checked inputs (CorrectlyRoundedInputs). Throws
// AnalysisError with the analysis's own sentences where it cannot compute (a sample size outside
// 3 to 2147483647, a value beyond the floating-point range, test statistics that overflow); a
// discrepancy beyond the report's bound still gets its limits. Safe on several threads.
ResultColumns ComputeBatchColumns(const AnalysisInputs& inputs);
