// SPDX-License-Identifier: GPL-3.0-or-later
// Compute without windows: reading and checking the eight fields, the arithmetic of the
// discrepancy test (a modified t test on the difference of two z scores, with the point
// estimate of abnormality from Student's t), the confidence limits on that estimate from the
// non-central t distribution, and the report's lines.
//
// The limits: with c = -sqrt(n)·|zX - zY|/k, the 95% limits on the non-centrality are the δ
// whose 0.975 and 0.025 quantiles of the non-central t with n - 1 degrees of freedom equal c;
// Φ(δ/sqrt(n)) turns each into a percentage. FindNoncentrality finds each δ as the search by
// doublings and bisection (FindNoncentralityStepByStep, the reference) would, at the cost of
// about one root search (NoncentralitySearch.cpp).
#include "gapscore_Form/Analysis/Analysis.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "Metrics_Papers/AnalysisDistributions.h"
#include "Metrics_Papers/ApplicationTexts.h"
#include "Metrics_Papers/Dialogs.h"
#include "Metrics_Papers/FieldValidation.h"
#include "Metrics_Papers/MessageRecorder.h"
#include "Metrics_Papers/NumberFormat.h"
#include "Metrics_Papers/ReportInputLine.h"
#include "distrib/DistributionErrors.h"
#include "distrib/FloatingPointGuard.h"

namespace {

// The largest sample size whose n - 1 degrees of freedom the analysis can carry (32 bits).
constexpr std::int64_t LargestSampleSize = std::numeric_limits<std::int32_t>::max();

[[noreturn]] void Refuse(const std::string& detail) {
    RefuseAnalysis(detail);
}

[[noreturn]] void RefuseTestStatistics() {
    Refuse(TestStatisticsOverflow);
}

// The analysis's own arithmetic does not trap: it runs under a tFloatingPointFaultWatch, and a
// fault raised there becomes an AnalysisError, naming the stretch of work, before a NaN or an
// infinity can reach the limit search or the report.
void RefuseOnFault(const tFloatingPointFaultWatch& watch, const char* what) {
    const int raised = watch.Raised();
    if (raised == 0)
        return;
    const char* fault = (raised & FE_OVERFLOW)    ? "a number grew beyond the floating-point range"
                        : (raised & FE_DIVBYZERO) ? "a division by zero occurred"
                                                  : "an invalid floating-point operation occurred";
    Refuse(std::string(fault) + " while computing " + what);
}

// A distribution error's text is a bare bound ("2147483647") or empty; say what it means. In
// this analysis only an extreme discrepancy (times sqrt(n)) drives the non-centrality there.
std::string ArgumentErrorDetail(const std::string& bound) {
    std::string detail = "the discrepancy between the two tests is too extreme for the "
                         "non-central t distribution";
    detail += bound.empty() ? " (a parameter passed one of its limits)"
                            : " (a parameter passed its limit of " + bound + ")";
    return detail;
}

std::string FloatingPointErrorDetail(const std::string& text) {
    // Overflow, an invalid operation, or a series that did not settle (EConvergenceError).
    std::string detail = NonCentralTUnevaluable;
    // Keep the error's own words, but not a text that is a bare number or punctuation.
    bool hasWords = false;
    for (const char ch : text)
        if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'))
            hasWords = true;
    if (hasWords) {
        std::string words = text;
        while (!words.empty() && (words.back() == '.' || words.back() == ' '))
            words.pop_back();
        detail += " (" + words + ")";
    }
    return detail;
}

// The percentage of one limit as the report computes it from the stored non-centrality: Φ by the
// report's own integral (StdNormalCdf, whose "Too many steps" goes through dialogs). The batch
// takes Φ from erfc instead (NormalLowerTail, in its columns).
double LimitPercentageByIntegral(double delta, Extended rootN, Dialogs& dialogs) {
    return static_cast<double>(
        100 * static_cast<Extended>(StdNormalCdf(static_cast<double>(delta / rootN), dialogs)));
}

} // namespace

std::string PrintedLimit(Extended delta, Extended rootN) {
    bool faulted = false;
    MessageRecorder recorder; // the warnings of the percentage's integral ("Too many steps")
    const double stored = static_cast<double>(delta);
    double percentage = 0;
    {
        tFloatingPointFaultWatch watch;
        percentage = LimitPercentageByIntegral(stored, rootN, recorder);
        faulted = watch.Raised() != 0;
    }
    if (faulted || !std::isfinite(stored) || !std::isfinite(percentage))
        return "refused";
    std::string printed = FormatFixed(percentage, 3) + "%\n";
    for (const std::string& warning : recorder.warnings)
        printed += warning + '\n';
    return printed;
}

namespace {

// The two limit searches, their distribution errors put into words. Either search may take the
// one allowed exception of FindNoncentrality: its value then prints as the reference's would.
Extended SearchNoncentrality(Extended df, Extended target, Extended p, Extended rootN) {
    try {
        return FindNoncentrality(df, target, p, nullptr,
                                 [rootN](Extended delta) { return PrintedLimit(delta, rootN); });
    } catch (const EArgumentError& error) {
        Refuse(ArgumentErrorDetail(error.what()));
    } catch (const EFloatingPointError& error) {
        Refuse(FloatingPointErrorDetail(error.what()));
    }
}

} // namespace

const std::array<std::string, AnalysisFieldCount>& FieldCaptions() {
    static const std::array<std::string, AnalysisFieldCount> captions = {
        "Mean of the control or normative sample on Test X:",
        "Standard deviation for the normative sample on Test X:",
        "Mean of the control or normative sample on Test Y:",
        "Standard deviation for the normative sample on Test Y:",
        "Correlation between Tests X and Y in normative sample:",
        "Sample size of the normative sample:",
        "Individual's test score on Test X:",
        "Individual's test score on Test Y:",
    };
    return captions;
}

FieldCheckOutcome ReadAndCheckFields(const WorksheetFields& fields, Dialogs& dialogs) {
    // Strictly in field order; the first failure has shown its message and ends the reading.
    double values[AnalysisFieldCount] = {};
    for (int i = 0; i < AnalysisFieldCount; ++i) {
        const FieldText& field = fields[static_cast<std::size_t>(i)];
        values[i] = ReadFieldValue(field.text, field.caption, dialogs);
        bool passed = !InputErrorFlag;
        if (passed) {
            switch (i) {
            case SdX:
            case SdY:
                passed = CheckStandardDeviation(field.caption, values[i], dialogs);
                break;
            case Correlation:
                passed = CheckCorrelation(field.caption, values[i], dialogs);
                break;
            case SampleSize:
                passed = CheckSampleSize(field.caption, values[i], dialogs);
                break;
            default:
                break;
            }
        }
        if (!passed)
            return FieldCheckOutcome{std::nullopt, i};
    }
    AnalysisInputs inputs;
    inputs.meanX = values[MeanX];
    inputs.sdX = values[SdX];
    inputs.meanY = values[MeanY];
    inputs.sdY = values[SdY];
    inputs.correlation = values[Correlation];
    // CheckSampleSize has made sure this is a whole number that 64 bits hold.
    inputs.sampleSize = static_cast<std::int64_t>(values[SampleSize]);
    inputs.scoreX = values[ScoreX];
    inputs.scoreY = values[ScoreY];
    return FieldCheckOutcome{inputs, -1};
}

void RefuseAnalysis(const std::string& detail) {
    throw AnalysisError(std::string(CannotComputeLimits) + ": " + detail + ".");
}

void RefuseUnusableInputs(const AnalysisInputs& inputs) {
    if (inputs.sampleSize < 3)
        Refuse("the sample size must be a whole number greater than 2");
    if (inputs.sampleSize > LargestSampleSize)
        Refuse("the sample size is larger than " + std::to_string(LargestSampleSize));
    for (const double value : {inputs.meanX, inputs.sdX, inputs.meanY, inputs.sdY,
                               inputs.correlation, inputs.scoreX, inputs.scoreY})
        if (!std::isfinite(value))
            Refuse("a value lies beyond the floating-point range");
}

AnalysisResults ComputeAnalysis(const AnalysisInputs& inputs, Dialogs& dialogs) {
    RefuseUnusableInputs(inputs);
    const auto n = static_cast<std::int32_t>(inputs.sampleSize);
    const Extended en = n;

    AnalysisResults results;
    {
        tFloatingPointFaultWatch watch;
        // Each quantity is kept as a 64-bit value; inside one formula the arithmetic runs in
        // extended precision.
        const Extended r = inputs.correlation;
        results.k = static_cast<double>(std::sqrt(2 - 2 * r));
        results.zX =
            static_cast<double>((static_cast<Extended>(inputs.scoreX) - inputs.meanX) / inputs.sdX);
        results.zY =
            static_cast<double>((static_cast<Extended>(inputs.scoreY) - inputs.meanY) / inputs.sdY);
        // (n + 1) / n is the real quotient of the two whole numbers.
        results.SE = static_cast<double>(std::sqrt((en + 1) / en) * results.k);
        // The discrepancy's sign is dropped: t and c always lie in the lower tail.
        const Extended discrepancy = std::fabs(static_cast<Extended>(results.zX) - results.zY);
        results.t = static_cast<double>(-discrepancy / results.SE);
        results.df = n - 1;
        results.c = static_cast<double>(-(std::sqrt(en) * (discrepancy / results.k)));
        RefuseOnFault(watch, "the test statistics");
        for (const double value : {results.zX, results.zY, results.t, results.c})
            if (!std::isfinite(value))
                RefuseTestStatistics();
    }

    // Both non-centralities are divided by sqrt(n), not sqrt(n - 1).
    const Extended rootN = std::sqrt(en);
    results.deltaLower = static_cast<double>(
        SearchNoncentrality(results.df, results.c, LowerLimitProbability, rootN));
    results.deltaUpper = static_cast<double>(
        SearchNoncentrality(results.df, results.c, UpperLimitProbability, rootN));
    if (!std::isfinite(results.deltaLower) || !std::isfinite(results.deltaUpper))
        Refuse("the search for the non-centrality parameters gave no finite value");

    // The t test's probability after the search: its series takes df/2 steps (seconds when n
    // runs into the hundreds of millions), and a search that ends in an error needs none of
    // them. For a finite t the series raises no fault and gives a finite value, so this order
    // changes no result and no message.
    {
        tFloatingPointFaultWatch watch;
        const double tCdf = StudentTCdf(results.df, std::fabs(results.t));
        results.P2 = static_cast<double>(2 * (1 - static_cast<Extended>(tCdf)));
        results.P1 = static_cast<double>(1 - static_cast<Extended>(tCdf));
        results.pct = static_cast<double>(100 * static_cast<Extended>(results.P1));
        RefuseOnFault(watch, "the test statistics");
        if (!std::isfinite(results.P1))
            RefuseTestStatistics();
    }

    {
        tFloatingPointFaultWatch watch;
        // The upper limit first, so that its "Too many steps" comes first.
        results.upper = LimitPercentageByIntegral(results.deltaUpper, rootN, dialogs);
        results.lower = LimitPercentageByIntegral(results.deltaLower, rootN, dialogs);
        RefuseOnFault(watch, "the percentages of the confidence limits");
        if (!std::isfinite(results.upper) || !std::isfinite(results.lower))
            Refuse("the percentages of the confidence limits are not finite");
    }
    return results;
}

std::string ResultsCaption() {
    return "Results viewer: " + ProgramTitle;
}

std::vector<std::string> BuildReportLines(bool memoHasLines, const std::string& notesCaption,
                                          const std::vector<std::string>& notesLines,
                                          const WorksheetFields& fields,
                                          const AnalysisResults& results) {
    std::vector<std::string> lines;
    if (memoHasLines)
        lines.emplace_back(ReportSeparator);
    lines.emplace_back("");
    lines.push_back(ProgramTitle);
    lines.emplace_back("");
    if (!notesLines.empty()) {
        lines.push_back(" " + notesCaption + " " + notesLines.front());
        // Further lines line up under the first one's text (15 blanks).
        for (std::size_t i = 1; i < notesLines.size(); ++i)
            lines.push_back(std::string(15, ' ') + notesLines[i]);
        lines.emplace_back(" ");
    }
    lines.emplace_back(" INPUTS:");
    for (const FieldText& field : fields)
        lines.push_back(ReportInputLine(field.caption, field.text));
    lines.emplace_back("");
    lines.emplace_back("");
    lines.emplace_back(" OUTPUTS:");
    lines.push_back(" Individual's score on Test X expressed as z score = " +
                    FormatFixed(results.zX, 3));
    lines.push_back(" Individual's score on Test Y expressed as z score = " +
                    FormatFixed(results.zY, 3));
    lines.emplace_back("");
    lines.emplace_back(" Significance test (Vantrell, Mossingale & Tibbet [1998]) comparing "
                       "individual's discrepancy with the ");
    lines.push_back(" control sample: t = " + FormatFixed(results.t, 3));
    lines.push_back(" One-tailed probability = " + FormatFixed(results.P1, 4));
    lines.push_back(" Two-tailed probability = " + FormatFixed(results.P2, 4));
    lines.emplace_back("");
    lines.push_back(
        " Estimated percentage of normal population more extreme than the individual = " +
        FormatFixed(results.pct, 3) + "%");
    lines.push_back(
        " 95% lower confidence limits on the percentage = " + FormatFixed(results.lower, 3) + "%");
    lines.push_back(
        " 95% upper confidence limits on the percentage = " + FormatFixed(results.upper, 3) + "%");
    lines.emplace_back("");
    return lines;
}
