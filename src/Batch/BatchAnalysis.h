// SPDX-License-Identifier: GPL-3.0-or-later
// One batch row: the worksheet's own checks in the same order, with the messages that the
// worksheet would show in boxes kept as text, then the columns computed accurately.
#pragma once

#include <array>
#include <string>

#include "Batch/BatchRun.h"
#include "gapscore_Form/Analysis/Computation.h"

// A row's outcome as the batch keeps it.
RowOutcome RowOutcomeOf(ColumnsOutcome computed);

// The row's outcome from ComputeColumns (gapscore_Form/Analysis/Computation.h): a refused field
// gives no values, the refusal in words and refusedField; an AnalysisError no values and its words.
// A zero is +0. Safe to call from several threads.
RowOutcome AnalyseRow(const BatchInputTexts& inputs);
