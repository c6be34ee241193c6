// SPDX-License-Identifier: GPL-3.0-or-later
// The two keystroke rules of the worksheet's eight input fields.
#pragma once

#include <optional>
#include <string>

class Dialogs;

// Returns c when its code may make up a number (backspace 8, tab 9, carriage return 13,
// '-', '.', '0'..'9'); otherwise beeps, warns "INPUT ERROR\r\rEnter numeric data only."
// and returns the null character, which drops the keystroke.
char FilterNumericKey(char c, Dialogs& dialogs);

// What FilterNumericKey does with a refused character: the beep and the "INPUT ERROR"
// warning.
void RefuseNumericKey(Dialogs& dialogs);

// A text that reaches a field at once (pasted, dropped, or composed by an input method),
// taken as its characters typed would be: the blanks, tabs and line ends around it are dropped
// (a spreadsheet cell's text ends in a line end), and what is left may hold only digits, '-'
// and '.'. Any other character (a letter, a decimal comma, a blank or tab inside: two cells)
// refuses the whole text as FilterNumericKey refuses a keystroke, and nothing is returned.
// The text is UTF-8; the length rule is the caller's, on the field's text after the insertion.
std::optional<std::string> FilterPastedText(const std::string& text, Dialogs& dialogs);

// The longest text a field holds.
inline constexpr std::size_t MaxInputLength = 6;

// Called with a text longer than six characters: beeps, warns "Maximum length of input is
// 6 characters." and returns the first six characters. An empty text comes back empty,
// without beep or warning.
std::string LimitInputLength(const std::string& text, Dialogs& dialogs);
