// SPDX-License-Identifier: GPL-3.0-or-later
#include "Metrics_Papers/ApplicationTexts.h"

std::string ProgramTitle;
std::string DataFileName;

void InitialiseApplicationTexts() {
    ProgramTitle = "GAPSCORE.EXE: Point estimate and confidence limits on the abnormality of test "
                   "score differences";
    DataFileName = "gapscore.txt";
}
