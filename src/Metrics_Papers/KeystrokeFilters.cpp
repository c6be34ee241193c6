// SPDX-License-Identifier: GPL-3.0-or-later
#include "Metrics_Papers/KeystrokeFilters.h"

#include "Metrics_Papers/Dialogs.h"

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

} // namespace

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
