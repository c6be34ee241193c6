// SPDX-License-Identifier: GPL-3.0-or-later
#include "Metrics_Papers/ApplicationTexts.h"

// Keeps the program's title and data file name in two mutable globals, and the worksheet
// description in two constants. The globals are empty strings until InitialiseApplicationTexts
// fills them, so it has to run before anything reads them. WorksheetDescription joins the
// constants afresh on each call and does not depend on that step.
std::string ProgramTitle;
std::string DataFileName;

// Plain assignment without a lock: calling it again restores the same values, but it must not
// overlap a read on another thread.
void InitialiseApplicationTexts() {
    ProgramTitle = "GAPSCORE.EXE: Point estimate and confidence limits on the abnormality of test "
                   "score differences";
    DataFileName = "gapscore.txt";
}

namespace {

// The description begins with one sentence on the paper that this program accompanies.
const char* const PaperSentence =
    "This program accompanies a published journal article on the abnormality of differences "
    "between an individual's scores on two tests, which describes the methods used here.";

// 606 characters; the double blanks are part of the text.
const char* const DescriptionBody =
    "The program compares the discrepancy between scores on two tests observed for an "
    "individual with the mean discrepancy in a normative or control sample. It also provides a "
    "point estimate of the abnormality of the individual's discrepancy -i.e. it estimates the "
    "percentage of the population that would obtain a more extreme discrepancy.  It then "
    "provides 95% confidence limits on this percentage. The normative sample data are saved to "
    "file. These data are read back in to the program when it is re-run for use with "
    "additional individuals.  If you want to enter new normative data then click on "
    "\"Clear Data\".";

} // namespace

std::string WorksheetDescription() {
    // The first part is made a std::string because two character pointers cannot be added.
    return std::string(PaperSentence) + ' ' + DescriptionBody;
}
