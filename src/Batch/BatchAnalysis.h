// One batch row through the worksheet's own analysis: the same checks in the same order,
// the same arithmetic, with the messages that the worksheet would show in boxes kept as text.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "Batch/BatchRun.h"

// A message of the worksheet as one line for the error column: each run of carriage returns
// (the box's line breaks) becomes "; ", so "INPUT ERROR\r(  ...  )\rStandard deviations must
// have a positive value." reads "INPUT ERROR; (  ...  ); Standard deviations must have a
// positive value.".
std::string OneLineMessage(const std::string& text);

// The percentage of the population below a confidence limit, 100 * Phi(delta / sqrt(n)), from
// the limit's non-centrality delta through an accurate normal distribution function: the two
// limits are ordered as their non-centralities are, and correct far into the tail (0 only
// where the value lies below the smallest double). The report keeps the worksheet's own
// normal integral for its printed digits.
double LimitPercentage(double delta, std::int64_t sampleSize);

// Reads and checks the eight texts as the worksheet's fields (ReadAndCheckFields), then runs
// ComputeAnalysis. A refused field: no values, the refusal in words, refusedField set. An
// AnalysisError: no values, its words. The limits are LimitPercentage of the two
// non-centralities, and a zero is +0. A warning that lets the analysis finish ("Too many
// steps"): the values, and the warning in the error column. Safe to call from several threads.
RowOutcome AnalyseRow(const std::array<std::string, 8>& inputs);
