// SPDX-License-Identifier: GPL-3.0-or-later
#include "Metrics_Papers/Dialogs.h"

// Emptiness is tested first because back() needs a character; an empty text becomes ".".
std::string WithFullStop(const std::string& text) {
    if (!text.empty() && text.back() == '.')
        return text;
    return text + ".";
}
