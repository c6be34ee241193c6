// SPDX-License-Identifier: GPL-3.0-or-later
#include "Metrics_Papers/ReportInputLine.h"

std::string ReportInputLine(const std::string& caption, const std::string& text) {
    const auto isBlankOrControl = [](char ch) { return static_cast<unsigned char>(ch) <= ' '; };
    std::string::size_type first = 0;
    std::string::size_type last = caption.size();
    while (first < last && isBlankOrControl(caption[first]))
        ++first;
    while (last > first && isBlankOrControl(caption[last - 1]))
        --last;
    std::string trimmed = caption.substr(first, last - first);
    const auto colon = trimmed.rfind(':');
    if (colon != std::string::npos)
        trimmed.erase(colon);
    return " " + trimmed + "= " + text;
}
