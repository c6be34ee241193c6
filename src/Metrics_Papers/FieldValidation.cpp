// SPDX-License-Identifier: GPL-3.0-or-later
#include "Metrics_Papers/FieldValidation.h"

#include <cmath>
#include <cstdint>

#include "Metrics_Papers/Dialogs.h"
#include "Metrics_Papers/NumberFormat.h"

thread_local bool InputErrorFlag = false;

namespace {

// The shared head of the three range messages: "INPUT ERROR", the caption and the value.
std::string RangeMessageHead(const std::string& caption, double value) {
    return "INPUT ERROR\r(  " + caption + "  " + FormatFixed(value, 3) + "  )" + "\r";
}

} // namespace

double ReadFieldValue(const std::string& text, const std::string& caption, Dialogs& dialogs) {
    if (text.empty()) {
        InputErrorFlag = true;
        dialogs.Warning("INPUT ERROR\r\r(  " + caption + "  " + text + ")" + "\r" + "\r" +
                        "Data has not been entered in this field.");
        return 0;
    }
    InputErrorFlag = false;
    double value = 0;
    bool fractionMode = false;
    bool negative = false;
    bool valid = true;
    int fractionDigit = 0; // j: the place of the next fraction digit
    for (std::string::size_type i = 0; i < text.size() && valid; ++i) {
        const char ch = text[i];
        if (ch == ' ') {
            continue;
        } else if (ch == '-') {
            if (i == 0)
                negative = true;
            else
                valid = false;
        } else if (ch == '.') {
            if (fractionMode) {
                valid = false;
            } else {
                fractionMode = true;
                fractionDigit = 1;
            }
        } else if (ch >= '0' && ch <= '9') {
            const int digit = ch - '0';
            // Each step is rounded to 64 bits, as the field's value is kept.
            if (!fractionMode) {
                value = static_cast<double>(static_cast<long double>(value) * 10 + digit);
            } else {
                value = static_cast<double>(static_cast<long double>(value) +
                                            digit / std::pow(10.0L, fractionDigit));
                ++fractionDigit;
            }
        } else {
            valid = false;
        }
    }
    if (!valid) {
        InputErrorFlag = true;
        dialogs.Warning("INPUT ERROR\r(  " + caption + "  " + text + "  )" + "\r" + "\r" +
                        "Enter numeric data only.");
    }
    return negative ? -value : value;
}

bool CheckStandardDeviation(const std::string& caption, double value, Dialogs& dialogs) {
    if (value > 0)
        return true;
    dialogs.Warning(RangeMessageHead(caption, value) +
                    "Standard deviations must have a positive value.");
    return false;
}

bool CheckCorrelation(const std::string& caption, double value, Dialogs& dialogs) {
    if (value > -1 && value < 1)
        return true;
    dialogs.Warning(RangeMessageHead(caption, value) +
                    "The correlation must lie between  -1.0 and 1.0. ");
    return false;
}

bool CheckSampleSize(const std::string& caption, double value, Dialogs& dialogs) {
    // A value outside the 64-bit whole numbers (only a long pasted text gets there) cannot be
    // truncated to one; it is refused with the same message as any other unusable size.
    constexpr double twoToThe63 = 9223372036854775808.0;
    bool accepted = false;
    if (value > -twoToThe63 && value < twoToThe63) {
        const auto whole = static_cast<std::int64_t>(value); // truncation toward zero
        accepted = value - static_cast<double>(whole) == 0 && whole > 2;
    }
    if (accepted)
        return true;
    dialogs.Warning(RangeMessageHead(caption, value) +
                    "The value for sample size must be an integer greater than 2.");
    return false;
}
