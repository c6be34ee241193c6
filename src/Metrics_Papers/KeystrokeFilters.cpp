// SPDX-License-Identifier: GPL-3.0-or-later
#include "Metrics_Papers/KeystrokeFilters.h"

#include "Metrics_Papers/Dialogs.h"

#include <algorithm>
#include <utility>

namespace {

// Codes that can make up a number, plus the three editing keys a field must still receive.
bool IsAcceptedKey(unsigned char code) {
    return code == 8 || code == 9 || code == 13 || code == '-' || code == '.' ||
           (code >= '0' && code <= '9');
}

// Byte length of the first `count` characters of a UTF-8 text (the whole text when shorter).
// Counting characters, not bytes, keeps a pasted accented letter from being cut in half.
std::size_t PrefixBytes(const std::string& text, std::size_t count) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const bool continuation = (byte & 0xC0) == 0x80;
        if (!continuation) {
            if (characters == count)
                return i;
            ++characters;
        }
    }
    return text.size();
}

// The code point of the UTF-8 sequence at text[i], and its length in bytes. A byte that
// begins no valid sequence counts as one character that is no blank.
std::pair<char32_t, std::size_t> CodePointAt(const std::string& text, std::size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80         ? 1
                               : (lead >> 5) == 6  ? 2
                               : (lead >> 4) == 14 ? 3
                               : (lead >> 3) == 30 ? 4
                                                   : 0;
    if (length == 0 || i + length > text.size())
        return {0xFFFD, 1};
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80)
            return {0xFFFD, 1};
        code = (code << 6) | (next & 0x3F);
    }
    return {code, length};
}

// The blanks dropped around a pasted text: the white space of Unicode, as the desktop's
// toolkit trims it (tab, line feed, vertical tab, form feed, carriage return, space, next line,
// no-break space and the other space separators, line and paragraph separators).
bool IsBlankAround(char32_t code) {
    return (code >= 9 && code <= 13) || code == 32 || code == 0x85 || code == 0xA0 ||
           code == 0x1680 || (code >= 0x2000 && code <= 0x200A) || code == 0x2028 ||
           code == 0x2029 || code == 0x202F || code == 0x205F || code == 0x3000;
}

bool IsNumberCharacter(char c) {
    return c == '-' || c == '.' || (c >= '0' && c <= '9');
}

} // namespace

std::optional<std::string> FilterPastedText(const std::string& text, Dialogs& dialogs) {
    // The characters' byte positions, to drop the blanks at both ends.
    std::size_t first = text.size();
    std::size_t last = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto [code, length] = CodePointAt(text, i);
        if (!IsBlankAround(code)) {
            first = std::min(first, i);
            last = i + length;
        }
        i += length;
    }
    if (first >= last)
        return std::string();
    const std::string kept = text.substr(first, last - first);
    for (const char c : kept) {
        if (!IsNumberCharacter(c)) {
            RefuseNumericKey(dialogs);
            return std::nullopt;
        }
    }
    return kept;
}

void RefuseNumericKey(Dialogs& dialogs) {
    dialogs.Beep();
    dialogs.Warning("INPUT ERROR\r\rEnter numeric data only.");
}

char FilterNumericKey(char c, Dialogs& dialogs) {
    if (IsAcceptedKey(static_cast<unsigned char>(c)))
        return c;
    RefuseNumericKey(dialogs);
    return '\0';
}

std::string LimitInputLength(const std::string& text, Dialogs& dialogs) {
    const std::size_t keep = PrefixBytes(text, MaxInputLength);
    // Six characters or fewer (the empty text included) pass untouched and silently.
    if (keep == text.size())
        return text;
    dialogs.Beep();
    dialogs.Warning("Maximum length of input is 6 characters.");
    return text.substr(0, keep);
}
