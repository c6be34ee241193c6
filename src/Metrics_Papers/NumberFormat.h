// SPDX-License-Identifier: GPL-3.0-or-later
// Numbers in messages and reports: fixed notation, halves rounded away from zero, never
// "-0.000", the decimal separator of the user's locale.
#pragma once

#include <string>

// The separator used by FormatFixed; "." until start-up sets the locale's (the windows:
// QLocale::system(); the command line: the C library's current locale).
void SetDecimalSeparator(const std::string& separator);
const std::string& DecimalSeparator();

// The decimal separator of the C library's current locale (localeconv).
std::string CLocaleDecimalSeparator();

// value with `decimals` decimals ("%1.3f" is FormatFixed(value, 3)).
std::string FormatFixed(double value, int decimals);
