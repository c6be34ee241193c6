// SPDX-License-Identifier: GPL-3.0-or-later
// Fixed-notation formatting with halves rounded away from zero.
//
// printf and std::to_chars round an exact binary half to even (0.0625 with three decimals gives
// "0.062"); the reports round it away from zero ("0.063"). The value is therefore written out
// first with every decimal digit it has (a double is a dyadic fraction, so its decimal
// expansion ends), and only then rounded on the digits, where a 5 in the first dropped place
// means "half or more" and rounds up.
#include "Metrics_Papers/NumberFormat.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

namespace {

std::string& SeparatorState() {
    static std::string separator = ".";
    return separator;
}

// The number of decimals a double needs to be written exactly: with |value| = m·2^(e−53),
// m odd at worst, there are at most 53 − e fractional digits (1074 for the smallest subnormal).
int ExactDecimals(double magnitude) {
    if (magnitude == 0)
        return 0;
    int exponent = 0;
    std::frexp(magnitude, &exponent);
    return std::clamp(53 - exponent, 0, 1074 + 1);
}

} // namespace

void SetDecimalSeparator(const std::string& separator) {
    SeparatorState() = separator;
}

const std::string& DecimalSeparator() {
    return SeparatorState();
}

std::string CLocaleDecimalSeparator() {
    const std::lconv* conventions = std::localeconv();
    if (conventions == nullptr || conventions->decimal_point == nullptr ||
        *conventions->decimal_point == '\0')
        return ".";
    return conventions->decimal_point;
}

std::string FormatFixed(double value, int decimals) {
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    decimals = std::max(decimals, 0);

    const double magnitude = std::fabs(value);
    const int precision = std::max(ExactDecimals(magnitude), decimals + 1);
    // Digits before the point (at most 309) + point + digits after it.
    std::vector<char> buffer(static_cast<std::size_t>(precision) + 320);
#ifdef __EMSCRIPTEN__
    // The WebAssembly library has no floating-point to_chars; its printf writes every digit
    // of a double exactly too, and no rounding happens at this precision.
    const int length = std::snprintf(buffer.data(), buffer.size(), "%.*f", precision, magnitude);
    std::string exact(buffer.data(), static_cast<std::size_t>(length));
#else
    const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude,
                                       std::chars_format::fixed, precision);
    std::string exact(buffer.data(), written.ptr);
#endif

    const auto point = exact.find('.');
    std::string integerDigits = exact.substr(0, point);
    std::string fraction = exact.substr(point + 1);
    const bool roundUp = fraction[static_cast<std::size_t>(decimals)] >= '5';
    std::string digits = integerDigits + fraction.substr(0, static_cast<std::size_t>(decimals));
    if (roundUp) {
        // Carry through the digits, growing by one digit when they were all nines.
        auto position = digits.size();
        while (position > 0) {
            --position;
            if (digits[position] == '9') {
                digits[position] = '0';
            } else {
                ++digits[position];
                break;
            }
            if (position == 0)
                digits.insert(digits.begin(), '1');
        }
    }
    const auto integerLength = digits.size() - static_cast<std::size_t>(decimals);
    std::string text = digits.substr(0, integerLength);
    if (decimals > 0)
        text += DecimalSeparator() + digits.substr(integerLength);

    // A value that rounds to zero is written without its minus sign.
    const bool allZero = std::all_of(digits.begin(), digits.end(), [](char d) { return d == '0'; });
    if (value < 0 && !allZero)
        text.insert(text.begin(), '-');
    return text;
}
