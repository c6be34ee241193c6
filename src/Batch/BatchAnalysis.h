// SPDX-License-Identifier: GPL-3.0-or-later
// One batch row: the worksheet's own checks in the same order, with the messages that the
// worksheet would show in boxes kept as text, then the columns computed accurately.
#pragma once

#include <array>
#include <string>

#include "Batch/BatchRun.h"

// A message of the worksheet as one line for the error column: each run of carriage returns
// (the box's line breaks) becomes "; ", so "INPUT ERROR\r(  ...  )\rStandard deviations must
// have a positive value." reads "INPUT ERROR; (  ...  ); Standard deviations must have a
// positive value.".
std::string OneLineMessage(const std::string& text);

// Reads and checks the eight texts as the worksheet's fields (ReadAndCheckFields), then computes
// the eight columns accurately (ComputeBatchColumns, from the texts read correctly rounded). A
// refused field: no values, the refusal in words, refusedField set. An AnalysisError: no values,
// its words. A zero is +0. Safe to call from several threads.
RowOutcome AnalyseRow(const BatchInputTexts& inputs);
