// SPDX-License-Identifier: GPL-3.0-or-later
#include "gapscore_Form/Analysis/NormativeDataText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <system_error>

namespace {

// Characters of code 32 or less separate the values in the file.
bool IsSeparator(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Older text files end at a Ctrl-Z (code 26); met between values it ends the reading.
constexpr char EndOfFileMark = 26;

// The longest value text collected from the file; a longer run of characters is read as
// more than one value.
constexpr std::size_t MaxValueLength = 64;

} // namespace

std::string StoredFieldText(const std::string& fieldText) {
    std::string stored;
    std::copy_if(fieldText.begin(), fieldText.end(), std::back_inserter(stored),
                 [](char c) { return !IsSeparator(c); });
    if (std::none_of(stored.begin(), stored.end(), IsDigit))
        return "0";
    return stored;
}

std::optional<double> ParseNormativeValue(const std::string& text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-'))
        ++i;
    const std::size_t numberStart = i;
    int digits = 0;
    int points = 0;
    for (; i < n && (IsDigit(text[i]) || text[i] == '.'); ++i) {
        if (text[i] == '.')
            ++points;
        else
            ++digits;
    }
    if (digits == 0 || points > 1)
        return std::nullopt;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            ++i;
        const std::size_t exponentDigits = i;
        while (i < n && IsDigit(text[i]))
            ++i;
        if (i == exponentDigits)
            return std::nullopt;
    }
    if (i != n)
        return std::nullopt;

    // from_chars takes no '+' and reads in the C locale, whatever the user's settings.
    double magnitude = 0;
    const char* first = text.data() + numberStart;
    const char* last = text.data() + n;
#ifdef __EMSCRIPTEN__
    // The WebAssembly library has no floating-point from_chars; its strtod reads the C locale
    // only and rounds correctly, and the form was checked above (no hex, no "inf").
    const std::string number(first, last);
    char* end = nullptr;
    magnitude = std::strtod(number.c_str(), &end);
    // Beyond the double range strtod gives infinity, where from_chars refuses.
    if (end != number.c_str() + number.size() || !std::isfinite(magnitude))
        return std::nullopt;
#else
    const auto [end, error] = std::from_chars(first, last, magnitude);
    if (error != std::errc() || end != last)
        return std::nullopt;
#endif
    return text[0] == '-' ? -magnitude : magnitude;
}

std::string FormatGeneral6(double value) {
    if (value == 0)
        return "0"; // also -0
    char buffer[64];
#ifdef __EMSCRIPTEN__
    // No floating-point to_chars there; printf's "%.6g" is the same text.
    const int length = std::snprintf(buffer, sizeof buffer, "%.6g", value);
    std::string shown(buffer, static_cast<std::size_t>(length));
#else
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    std::string shown(buffer, result.ptr);
#endif
    // to_chars writes the exponent as printf does ("1.23457e+06"); shown here as "1.23457E6".
    const std::size_t e = shown.find('e');
    if (e == std::string::npos)
        return shown;
    std::string mantissa = shown.substr(0, e);
    const bool negativeExponent = shown[e + 1] == '-';
    std::string exponent = shown.substr(e + 2);
    exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
    return mantissa + "E" + (negativeExponent ? "-" : "") + exponent;
}

namespace {

// The next value's text from `pos` on, as the reading finds it: characters of code 32 or less
// skipped, then up to MaxValueLength others. Nothing when the content ends first or a code 26
// is met (which ends all reading: `ended` stays set).
std::optional<std::string> NextValueText(const std::string& content, std::size_t& pos,
                                         bool& ended) {
    while (!ended && pos < content.size() && IsSeparator(content[pos])) {
        if (content[pos] == EndOfFileMark)
            ended = true;
        else
            ++pos;
    }
    if (ended || pos >= content.size())
        return std::nullopt;
    const std::size_t start = pos;
    while (pos < content.size() && !IsSeparator(content[pos]) && pos - start < MaxValueLength)
        ++pos;
    return content.substr(start, pos - start);
}

// A refused value is quoted in the message only when it is short printable text; bytes of a
// binary file are not shown.
constexpr std::size_t LongestQuotedValue = 24;

std::string NotANumber(int index, const std::string& text) {
    const bool printable =
        text.size() <= LongestQuotedValue && std::all_of(text.begin(), text.end(), [](char c) {
            return static_cast<unsigned char>(c) > 32 && static_cast<unsigned char>(c) < 127;
        });
    const std::string quoted = printable ? " (\"" + text + "\")" : "";
    return "value " + std::to_string(index + 1) + quoted + " is not a number";
}

} // namespace

void ReadNormativeValues(const std::string& content, int count,
                         const std::function<void(int, const std::string&)>& store) {
    std::size_t pos = 0;
    bool ended = false;
    for (int index = 0; index < count; ++index) {
        const std::optional<std::string> text = NextValueText(content, pos, ended);
        if (!text) {
            store(index, FormatGeneral6(0));
            continue;
        }
        const std::optional<double> value = ParseNormativeValue(*text);
        if (!value)
            throw NormativeDataError("Invalid numeric input");
        store(index, FormatGeneral6(*value));
    }
}

std::vector<std::string> ReadAllNormativeValues(const std::string& content, int count) {
    std::vector<std::string> values;
    std::size_t pos = 0;
    bool ended = false;
    for (int index = 0; index < count; ++index) {
        const std::optional<std::string> text = NextValueText(content, pos, ended);
        if (!text) {
            if (index == 0)
                throw NormativeDataError("it holds no values");
            throw NormativeDataError("it holds only " + std::to_string(index) + " of the " +
                                     std::to_string(count) + " values needed");
        }
        const std::optional<double> value = ParseNormativeValue(*text);
        if (!value)
            throw NormativeDataError(NotANumber(index, *text));
        values.push_back(FormatGeneral6(*value));
    }
    return values;
}

std::string TooLargeDataReason() {
    return "it is larger than " + std::to_string(MaxNormativeDataBytes) +
           " bytes, far more than the data file ever holds";
}
