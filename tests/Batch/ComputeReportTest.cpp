// SPDX-License-Identifier: GPL-3.0-or-later
// The one compute entry's report as the worksheet's Compute uses it: the notes under their
// caption, and the step between the checks and the arithmetic where the worksheet saves its
// control sample.
#include <gtest/gtest.h>

#include <stdexcept>

#include "Metrics_Papers/ApplicationTexts.h"
#include "RecordingDialogs.h"
#include "WorkedExample.h"
#include "gapscore_Form/Analysis/Computation.h"

TEST(ComputeReport, TheWorkedExampleWithItsNotesGivesItsThirtyLines) {
    InitialiseApplicationTexts(); // the program's title, a line of the report
    RecordingDialogs dialogs;
    int accepted = 0;
    const ReportOutcome report = ComputeReport(WorkedExampleFields, dialogs, WorkedExampleNotes,
                                               [&accepted] { ++accepted; });
    EXPECT_EQ(report.end, AnalysisEnd::Computed);
    EXPECT_EQ(report.lines, WorkedExampleReportLines);
    EXPECT_EQ(accepted, 1);
    EXPECT_TRUE(dialogs.warnings.empty() && dialogs.errors.empty());
}

TEST(ComputeReport, TheStepAfterTheChecksRunsOnlyForFieldsThatPassed) {
    struct Case {
        const char* what;
        FieldTexts texts;
        AnalysisEnd end;
        int accepted;     // how often the step ran
        int refusedField; // FieldIndex, or -1
    };
    const Case cases[] = {
        {"a refused standard deviation",
         {"100", "0", "100", "15", "0.6", "30", "80", "104"},
         AnalysisEnd::FieldRefused,
         0,
         SdX},
        // A sample size that passes its check (a whole number above 2) but that the analysis
        // cannot count: the step has run before the arithmetic refuses.
        {"an analysis that fails",
         {"100", "15", "100", "15", "0.6", "9999999999", "80", "104"},
         AnalysisEnd::AnalysisFailed,
         1,
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingDialogs dialogs;
        int accepted = 0;
        const ReportOutcome report =
            ComputeReport(c.texts, dialogs, WorkedExampleNotes, [&accepted] { ++accepted; });
        EXPECT_EQ(report.end, c.end);
        EXPECT_EQ(accepted, c.accepted);
        EXPECT_EQ(report.refusedField, c.refusedField);
        EXPECT_TRUE(report.lines.empty());
        EXPECT_EQ(dialogs.warnings.size() + dialogs.errors.size(), 1u);
    }
}

TEST(ComputeReport, WhatTheStepThrowsEndsTheReportUnshown) {
    RecordingDialogs dialogs;
    EXPECT_THROW(ComputeReport(WorkedExampleFields, dialogs, {},
                               [] { throw std::runtime_error("not saved"); }),
                 std::runtime_error);
    EXPECT_TRUE(dialogs.warnings.empty() && dialogs.errors.empty());
}
