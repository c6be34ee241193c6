// SPDX-License-Identifier: GPL-3.0-or-later
// The text of the normative data file, without the file: what is written for each field, and
// the reading of the values back into field texts. Plain C++ (the browser page uses it too).
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// A data file that cannot be read or written; what() is the sentence for the error box.
class NormativeDataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What is written for one field text: the text without its blanks (a blank would split
// the value when it is read back). A text that is left with no digit at all ('-', '.',
// blanks only: Compute reads each as 0) is written as "0", the same value, so that the
// file can always be read back.
std::string StoredFieldText(const std::string& fieldText);

// A value in the file's accepted form (optional sign, digits with at most one '.', an
// optional exponent "E"/"e" with optional sign and digits); nothing otherwise.
std::optional<double> ParseNormativeValue(const std::string& text);

// A value as "%1.6g" shows it, always with '.': '0.6', '15.5', '1.23457E6', '1E-5', '0'.
std::string FormatGeneral6(double value);

// Reads up to `count` values from the file's content and hands each, formatted by
// FormatGeneral6, to store(index, text) as soon as it is read. A missing value (the content
// ends first, or a code 26 is met) is 0. Throws NormativeDataError "Invalid numeric input" at
// the first value not in the accepted form (the values stored before it stay stored).
void ReadNormativeValues(const std::string& content, int count,
                         const std::function<void(int, const std::string&)>& store);

// The most a normative data text may hold (1 MiB): the file is one short line, and eight
// fields of the most a field holds fit many times over. The desktop's file reader and the
// page's Open and stored copy refuse a larger text unread.
inline constexpr std::size_t MaxNormativeDataBytes = 1024 * 1024;

// The start of the error box's text when a data text cannot be read; the source (the file's
// path or name) and ": " and the reason follow.
inline constexpr const char* DataReadFailure = "The normative data could not be read from";

// Why a text beyond MaxNormativeDataBytes is refused, in words for the error box:
// "it is larger than 1048576 bytes, far more than the data file ever holds".
std::string TooLargeDataReason();

// The first `count` values of a data text that must hold them all, each formatted by
// FormatGeneral6, for the page's Open and for its stored copy. Values are found as
// ReadNormativeValues finds them, but nothing is made up: a text with fewer values (an empty
// one included) or with a value not in the accepted form is refused whole. Throws
// NormativeDataError with the reason in words: "it holds no values", "it holds only 5 of the
// 6 values needed", "value 3 ("0,6") is not a number".
std::vector<std::string> ReadAllNormativeValues(const std::string& content, int count);
