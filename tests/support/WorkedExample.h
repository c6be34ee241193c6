// SPDX-License-Identifier: GPL-3.0-or-later
// The worked example that the program's documentation gives: a control sample of 30, means
// 100 and 100, standard deviations 15 and 15, r = 0.6, scores 80 and 104, two lines of notes,
// and the 30 report lines that one Compute appends to an empty results window.
#pragma once

#include <array>
#include <string>
#include <vector>

inline const std::array<std::string, 8> WorkedExampleFields = {"100", "15", "100", "15",
                                                               "0.6", "30", "80",  "104"};

inline const std::vector<std::string> WorkedExampleNotes = {"Case 12, first assessment",
                                                            "Retest planned"};

inline const std::vector<std::string> WorkedExampleReportLines = {
    "",
    "GAPSCORE.EXE: Point estimate and confidence limits on the abnormality of test score "
    "differences",
    "",
    " User's Notes: Case 12, first assessment",
    "               Retest planned",
    " ",
    " INPUTS:",
    " Mean of the control or normative sample on Test X= 100",
    " Standard deviation for the normative sample on Test X= 15",
    " Mean of the control or normative sample on Test Y= 100",
    " Standard deviation for the normative sample on Test Y= 15",
    " Correlation between Tests X and Y in normative sample= 0.6",
    " Sample size of the normative sample= 30",
    " Individual's test score on Test X= 80",
    " Individual's test score on Test Y= 104",
    "",
    "",
    " OUTPUTS:",
    " Individual's score on Test X expressed as z score = -1.333",
    " Individual's score on Test Y expressed as z score = 0.267",
    "",
    " Significance test (Vantrell, Mossingale & Tibbet [1998]) comparing individual's "
    "discrepancy with the ",
    " control sample: t = -1.760",
    " One-tailed probability = 0.0445",
    " Two-tailed probability = 0.0890",
    "",
    " Estimated percentage of normal population more extreme than the individual = 4.450%",
    " 95% lower confidence limits on the percentage = 0.904%",
    " 95% upper confidence limits on the percentage = 11.479%",
    "",
};
