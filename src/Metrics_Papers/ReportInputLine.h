// SPDX-License-Identifier: GPL-3.0-or-later
// One line of a report's INPUTS block.
#pragma once

#include <string>

// " " + the caption (trimmed of blanks and control characters at both ends) up to its last
// ":" + "= " + the field's text as typed: "Sample size of the normative sample:" and "30" give
// " Sample size of the normative sample= 30". A caption without a colon is used whole.
std::string ReportInputLine(const std::string& caption, const std::string& text);
