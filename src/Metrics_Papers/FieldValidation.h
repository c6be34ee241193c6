// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and checking the worksheet's field texts when Compute is pressed.
//
// Each routine shows its own warning (text beginning "INPUT ERROR") through the dialogs and
// reports the outcome by its result or by InputErrorFlag; the caller focuses the field.
// Messages keep their carriage returns ("\r") as built.
#pragma once

#include <string>

class Dialogs;

// Set by ReadFieldValue when the text was empty or not numeric, cleared when a non-empty text
// read cleanly: after each call it describes that call. One per thread, so that analyses
// running side by side on several threads do not see each other's outcome.
extern thread_local bool InputErrorFlag;

// The number a field's text holds: blanks anywhere are skipped, "-" only as the very first
// character, at most one "." and otherwise digits. An empty or non-numeric text sets
// InputErrorFlag and shows its message (the value returned then means nothing).
double ReadFieldValue(const std::string& text, const std::string& caption, Dialogs& dialogs);

// True when value > 0; otherwise shows the standard deviation message.
bool CheckStandardDeviation(const std::string& caption, double value, Dialogs& dialogs);

// True when -1 < value < 1; otherwise shows the correlation message.
bool CheckCorrelation(const std::string& caption, double value, Dialogs& dialogs);

// True when value is a whole number greater than 2 (and fits a 64-bit whole number);
// otherwise shows the sample size message.
bool CheckSampleSize(const std::string& caption, double value, Dialogs& dialogs);
