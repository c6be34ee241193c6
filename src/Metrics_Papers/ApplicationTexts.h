// SPDX-License-Identifier: GPL-3.0-or-later
// Application-wide texts, assigned once at start-up before any window exists.
#pragma once

#include <string>

extern std::string ProgramTitle; // the worksheet's title and a line of every report
extern std::string DataFileName; // the normative data file's name in the program folder

void InitialiseApplicationTexts();
