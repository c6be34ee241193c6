// SPDX-License-Identifier: GPL-3.0-or-later
// Compute's checks, arithmetic and report, free of windows.
//
// The worksheet window, the command line (--report) and the batch mode all run this same
// code: they differ only in where the field texts come from and where the lines go.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "distrib/Extended.h"
#include "gapscore_Form/Analysis/NoncentralitySearch.h"

class Dialogs;

// The eight numbers of an analysis, in worksheet order (two means and SDs, the correlation, the
// sample size, the two scores): the worksheet's rows, --report's values, the batch's columns.
inline constexpr int AnalysisFieldCount = 8;
enum FieldIndex : int { MeanX, SdX, MeanY, SdY, Correlation, SampleSize, ScoreX, ScoreY };

// The eight field texts in worksheet order (FieldIndex), as a user types them.
using FieldTexts = std::array<std::string, AnalysisFieldCount>;

// One worksheet row: the caption label's current text and the edit field's text.
struct FieldText {
    std::string caption;
    std::string text;
};
using WorksheetFields = std::array<FieldText, AnalysisFieldCount>;

// The captions of the eight rows, in worksheet order.
const std::array<std::string, AnalysisFieldCount>& FieldCaptions();

// The values read from the eight fields (64-bit, as the fields are read). The sample size is
// the checked whole number (CheckSampleSize allows any 64-bit one); ComputeAnalysis refuses one
// above 2147483647 with an AnalysisError rather than let it wrap around in 32 bits.
struct AnalysisInputs {
    double meanX = 0, sdX = 0, meanY = 0, sdY = 0, correlation = 0;
    std::int64_t sampleSize = 0;
    double scoreX = 0, scoreY = 0;
};

// Every quantity of Compute, each stored as a 64-bit value, in the order computed.
struct AnalysisResults {
    double k = 0, zX = 0, zY = 0, SE = 0, t = 0;
    std::int32_t df = 0;
    double P2 = 0, P1 = 0, pct = 0, c = 0, deltaLower = 0, deltaUpper = 0, upper = 0, lower = 0;
};

// Outcome of reading and checking the fields in worksheet order.
struct FieldCheckOutcome {
    std::optional<AnalysisInputs> inputs; // set when every field passed
    int firstBadField = -1;               // 0-based index of the field that failed, else -1
};

// Reads and checks the fields in order with ReadFieldValue and the Check* routines; the
// first failure has shown its warning through `dialogs` and ends the reading.
FieldCheckOutcome ReadAndCheckFields(const WorksheetFields& fields, Dialogs& dialogs);

// An error while the analysis computes, in words a clinician can read.
class AnalysisError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The arithmetic of Compute, in its order. "Too many steps" goes through `dialogs` (a warning:
// the report goes on). Throws AnalysisError (never a bare distribution error, nor a
// floating-point fault turned silently into NaN or infinity) when the results cannot be
// computed; its text is a sentence that begins "The confidence limits cannot be computed for
// these values". Safe to run on several threads at once (each with its own dialogs).
AnalysisResults ComputeAnalysis(const AnalysisInputs& inputs, Dialogs& dialogs);

// The probabilities of the two limit searches, as 80-bit values: the lower 95% limit comes from
// the 0.975 quantile of the non-central t, the upper limit from the 0.025 quantile.
inline constexpr Extended LowerLimitProbability = 0.975L;
inline constexpr Extended UpperLimitProbability = 0.025L;

// The sentence of every analysis that cannot be computed; RefuseAnalysis adds the detail.
inline constexpr const char* CannotComputeLimits =
    "The confidence limits cannot be computed for these values";
// Details of it that the report and the batch's columns share.
inline constexpr const char* TestStatisticsOverflow =
    "a number grew beyond the floating-point range while computing the test statistics";
inline constexpr const char* NonCentralTUnevaluable =
    "the non-central t distribution could not be evaluated";

// Throws the AnalysisError "<CannotComputeLimits>: <detail>."
[[noreturn]] void RefuseAnalysis(const std::string& detail);

// Refuses what no analysis can carry: a sample size below 3 or beyond 32 bits, or a value
// beyond the floating-point range (a pasted field of hundreds of digits reads as infinity).
void RefuseUnusableInputs(const AnalysisInputs& inputs);

// What the report shows of a limit whose non-centrality is delta (the sample size's square
// root rootN): the percentage's text, the warnings of its integral, or "refused" when the
// percentage would end in an AnalysisError. Two non-centralities with the same text give the
// same report.
std::string PrintedLimit(Extended delta, Extended rootN);

// "Results viewer: " followed by ProgramTitle.
std::string ResultsCaption();

// The lines one Compute appends. memoHasLines: the results box already holds a line (then
// the separator comes first). notesLines: the notes box's displayed lines (may be empty).
std::vector<std::string> BuildReportLines(bool memoHasLines, const std::string& notesCaption,
                                          const std::vector<std::string>& notesLines,
                                          const WorksheetFields& fields,
                                          const AnalysisResults& results);
