// SPDX-License-Identifier: GPL-3.0-or-later
// Compute without windows, from field texts to report lines: the worked example line for line,
// equal z scores, the order of the checks, and errors told in words.
#include <gtest/gtest.h>

#include <boost/math/distributions/normal.hpp>
#include <string>
#include <vector>

#include "Metrics_Papers/ApplicationTexts.h"
#include "Metrics_Papers/FieldValidation.h"
#include "RecordingDialogs.h"
#include "WorkedExample.h"
#include "gapscore_Form/Analysis/Analysis.h"
#include "gapscore_Form/Analysis/Computation.h"

namespace {

class Analysis : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitialiseApplicationTexts(); }

    // Fields to lines through the compute entry, as Compute runs them.
    std::vector<std::string> Report(const FieldTexts& texts,
                                    const std::vector<std::string>& notes = {}) {
        const ReportOutcome report = ComputeReport(texts, dialogs, notes);
        EXPECT_EQ(report.end, AnalysisEnd::Computed) << report.message;
        if (report.results)
            results = *report.results;
        return report.lines;
    }

    RecordingDialogs dialogs;
    AnalysisResults results;
};

} // namespace

TEST_F(Analysis, WorkedExampleGivesItsThirtyLines) {
    const auto lines = Report(WorkedExampleFields, WorkedExampleNotes);
    ASSERT_EQ(lines.size(), WorkedExampleReportLines.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], WorkedExampleReportLines[i]) << "line " << i + 1;
    EXPECT_TRUE(dialogs.warnings.empty());
    EXPECT_TRUE(dialogs.errors.empty());
    EXPECT_EQ(ResultsCaption(), "Results viewer: " + ProgramTitle);

    // The quantities behind the report, as given with the example.
    EXPECT_NEAR(results.k, 0.894427, 0.5e-6);
    EXPECT_NEAR(results.SE, 0.909212, 0.5e-6);
    EXPECT_NEAR(results.t, -1.759765, 0.5e-6);
    EXPECT_EQ(results.df, 29);
    EXPECT_NEAR(results.P1, 0.044497, 0.5e-6);
    EXPECT_NEAR(results.c, -9.797959, 0.5e-6);
    EXPECT_NEAR(results.deltaLower, -12.9485, 0.5e-4);
    EXPECT_NEAR(results.deltaUpper, -6.5806, 0.5e-4);
}

TEST_F(Analysis, ASecondReportIntoTheSameBoxStartsWithTheSeparator) {
    Report(WorkedExampleFields, WorkedExampleNotes);
    const auto lines = BuildReportLines(true, NotesCaption, WorkedExampleNotes,
                                        WorksheetFieldsOf(WorkedExampleFields), results);
    ASSERT_EQ(lines.size(), WorkedExampleReportLines.size() + 1);
    EXPECT_EQ(lines[0], std::string(36, '-'));
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()), WorkedExampleReportLines);
}

TEST_F(Analysis, NotesBlockFollowsTheNotesBox) {
    // No notes: the empty line after the title runs straight into " INPUTS:".
    auto lines = Report(WorkedExampleFields);
    ASSERT_EQ(lines.size(), 27u);
    EXPECT_EQ(lines[3], " INPUTS:");
    // A first line that is empty still gives the caption line, ending in a blank.
    lines = Report(WorkedExampleFields, {"", "second"});
    EXPECT_EQ(lines[3], " User's Notes: ");
    EXPECT_EQ(lines[4], "               second");
    EXPECT_EQ(lines[5], " ");
    EXPECT_EQ(lines[6], " INPUTS:");
}

TEST_F(Analysis, EqualZScoresGiveTheMiddleOfTheDistribution) {
    const auto lines = Report({"100", "15", "50", "10", "0.6", "30", "115", "60"});
    ASSERT_EQ(lines.size(), 27u);
    EXPECT_EQ(lines[15], " Individual's score on Test X expressed as z score = 1.000");
    EXPECT_EQ(lines[16], " Individual's score on Test Y expressed as z score = 1.000");
    EXPECT_EQ(lines[19], " control sample: t = 0.000");
    EXPECT_EQ(lines[20], " One-tailed probability = 0.5000");
    EXPECT_EQ(lines[21], " Two-tailed probability = 1.0000");
    EXPECT_EQ(lines[23],
              " Estimated percentage of normal population more extreme than the individual = "
              "50.000%");
    EXPECT_EQ(lines[24], " 95% lower confidence limits on the percentage = 36.023%");
    EXPECT_EQ(lines[25], " 95% upper confidence limits on the percentage = 63.977%");
    // For a target of 0 the roots are minus and plus the normal's 0.975 point.
    const double z975 = static_cast<double>(
        boost::math::quantile(boost::math::normal_distribution<long double>(), 0.975L));
    EXPECT_NEAR(results.deltaLower, -z975, 1e-6);
    EXPECT_NEAR(results.deltaUpper, z975, 1e-6);
    EXPECT_TRUE(dialogs.warnings.empty());
}

TEST_F(Analysis, SwappingTheHigherTestChangesOnlyInputsAndZScores) {
    const auto above = Report({"100", "15", "100", "15", "0.6", "30", "104", "80"});
    const auto below = Report(WorkedExampleFields);
    ASSERT_EQ(above.size(), below.size());
    for (std::size_t i = 0; i < above.size(); ++i) {
        const bool mayDiffer = (i >= 10 && i <= 11) || (i >= 15 && i <= 16);
        if (!mayDiffer) {
            EXPECT_EQ(above[i], below[i]) << "line " << i + 1;
        }
    }
    EXPECT_EQ(above[15], " Individual's score on Test X expressed as z score = 0.267");
}

TEST_F(Analysis, ReportsTheFieldTextsAsTypedAndANegativeCorrelation) {
    const auto lines = Report({" 100", "15", "1 00", "15.", "-.5", "3", "-80", "-.104"});
    EXPECT_EQ(lines[4], " Mean of the control or normative sample on Test X=  100");
    EXPECT_EQ(lines[6], " Mean of the control or normative sample on Test Y= 1 00");
    EXPECT_EQ(lines[8], " Correlation between Tests X and Y in normative sample= -.5");
    EXPECT_EQ(results.df, 2);
    EXPECT_NEAR(results.k, std::sqrt(3.0), 1e-15); // a negative r makes k exceed sqrt(2)
}

TEST_F(Analysis, ChecksRunInFieldOrderAndStopAtTheFirstFailure) {
    struct Case {
        FieldTexts texts;
        int firstBadField;
        std::string messageStart;
    };
    const Case cases[] = {
        {{"", "15", "x", "15", "0.6", "30", "80", "104"}, 0, "INPUT ERROR\r\r(  Mean of"},
        {{"100", "0", "100", "-1", "0.6", "30", "80", "104"}, 1, "INPUT ERROR\r(  Standard"},
        {{"100", "15", "1-0", "15", "0.6", "30", "80", "104"}, 2, "INPUT ERROR\r(  Mean of"},
        {{"100", "15", "100", "-", "0.6", "30", "80", "104"}, 3, "INPUT ERROR\r(  Standard"},
        {{"100", "15", "100", "15", "1", "30", "80", "104"}, 4, "INPUT ERROR\r(  Correlation"},
        {{"100", "15", "100", "15", "0.6", "2.5", "80", "104"}, 5, "INPUT ERROR\r(  Sample"},
        {{"100", "15", "100", "15", "0.6", "30", "", "104"}, 6, "INPUT ERROR\r\r(  Individual"},
        {{"100", "15", "100", "15", "0.6", "30", "80", "1e4"}, 7, "INPUT ERROR\r(  Individual"},
    };
    for (const auto& c : cases) {
        RecordingDialogs local;
        const FieldCheckOutcome outcome = ReadAndCheckFields(WorksheetFieldsOf(c.texts), local);
        EXPECT_FALSE(outcome.inputs.has_value());
        EXPECT_EQ(outcome.firstBadField, c.firstBadField);
        ASSERT_EQ(local.warnings.size(), 1u) << "field " << c.firstBadField;
        EXPECT_EQ(local.warnings[0].rfind(c.messageStart, 0), 0u) << local.warnings[0];
    }
    const FieldCheckOutcome good =
        ReadAndCheckFields(WorksheetFieldsOf(WorkedExampleFields), dialogs);
    ASSERT_TRUE(good.inputs.has_value());
    EXPECT_EQ(good.firstBadField, -1);
    EXPECT_EQ(good.inputs->sampleSize, 30);
    EXPECT_EQ(good.inputs->correlation, 0.6);
}

TEST_F(Analysis, ErrorsOfTheAnalysisAreSentencesInWords) {
    const std::string sentence = "The confidence limits cannot be computed for these values: ";
    struct Case {
        FieldTexts texts;
        std::string detail; // a piece of the explanation that must be there
    };
    const Case cases[] = {
        // A discrepancy of 200 standard deviations in a sample of 999999 carries the search
        // beyond the non-centralities that the distribution takes (|delta| above 65536).
        {{"0", "1", "0", "1", "0", "999999", "200", "0"}, "non-central t distribution"},
        // The largest sample size: the same error, reached before the t test's series (which
        // takes a billion steps at this df). Near it the same sentence whatever n: the bound
        // of the non-centrality, never a floating-point fault of the variance's formula.
        {{"100", "15", "100", "15", "0.6", "2147483647", "80", "104"},
         "too extreme for the non-central t distribution"},
        {{"100", "15", "100", "15", "0.6", "2147483646", "80", "104"},
         "too extreme for the non-central t distribution"},
        {{"100", "15", "100", "15", "0.6", "1500000000", "80", "104"},
         "too extreme for the non-central t distribution"},
        {{"100", "15", "100", "15", "0.6", "2000000001", "80", "104"},
         "too extreme for the non-central t distribution"},
        // A mean of four hundred digits overflows the 64-bit range.
        {{std::string(400, '9'), "15", "100", "15", "0.6", "30", "80", "104"},
         "floating-point range"},
        // A sample size that 64 bits hold but the degrees of freedom (32 bits) do not.
        {{"100", "15", "100", "15", "0.6", "3000000000", "80", "104"}, "larger than 2147483647"},
    };
    for (const auto& c : cases) {
        RecordingDialogs local;
        const FieldCheckOutcome outcome = ReadAndCheckFields(WorksheetFieldsOf(c.texts), local);
        ASSERT_TRUE(outcome.inputs.has_value());
        try {
            ComputeAnalysis(*outcome.inputs, local);
            ADD_FAILURE() << "no error for " << c.texts[0].substr(0, 10);
        } catch (const AnalysisError& error) {
            const std::string text = error.what();
            EXPECT_EQ(text.rfind(sentence, 0), 0u) << text;
            EXPECT_NE(text.find(c.detail), std::string::npos) << text;
            EXPECT_EQ(text.back(), '.') << text;
        }
    }
}
