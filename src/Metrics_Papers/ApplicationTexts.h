// SPDX-License-Identifier: GPL-3.0-or-later
// Application-wide texts, assigned once at start-up before any window exists, and the
// worksheet's fixed texts, which the desktop worksheet and the browser page both show.
#pragma once

#include <string>

extern std::string ProgramTitle; // the worksheet's title and a line of every report
extern std::string DataFileName; // the normative data file's name in the program folder

void InitialiseApplicationTexts();

// The worksheet's description: one sentence on the paper this program accompanies, one
// blank, then the 606-character body (its double blanks are part of the text).
std::string WorksheetDescription();

// The caption of the notes box, which the report repeats before the notes.
inline constexpr const char* NotesCaption = "User's Notes:";

// The line that the results window puts between two reports: 36 hyphens.
inline constexpr const char* ReportSeparator = "------------------------------------";

// The most characters the notes box holds.
inline constexpr int MaxNotesCharacters = 250;
