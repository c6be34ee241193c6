// SPDX-License-Identifier: GPL-3.0-or-later
// The one JSON writer of texts: --report --format json, the batch's JSON Lines and the page's
// core all escape alike. UTF-8 is kept as it is; quotes and backslashes get a backslash; every
// control character (below 0x20, and 0x7F) is written \u00XX.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The text as a JSON string, quotes included.
std::string JsonString(std::string_view text);

// The texts as a JSON array of strings.
std::string JsonArray(const std::vector<std::string>& texts);

// "name":"text", a member of a JSON object.
std::string JsonMember(std::string_view name, std::string_view text);
