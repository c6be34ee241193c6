// SPDX-License-Identifier: GPL-3.0-or-later
// The one JSON writer of texts (--format json, the batch's JSON Lines, the page's core): strings
// escaped as RFC 8259 asks, every control character as \u00XX, UTF-8 kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Metrics_Papers/JsonText.h"

TEST(JsonText, EscapesWhatJsonStringsCannotHoldAndKeepsUtf8) {
    struct Case {
        std::string text;
        std::string json;
    };
    const std::vector<Case> cases = {
        {"plain", "\"plain\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"C:\\data", "\"C:\\\\data\""},
        {"line\r\nbreak\ttab", "\"line\\u000d\\u000abreak\\u0009tab\""},
        {std::string("nul\0x", 5), "\"nul\\u0000x\""},
        {"\x7f", "\"\\u007f\""},
        {"Müller, 12°", "\"Müller, 12°\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JsonString(c.text), c.json) << c.text;
}

TEST(JsonText, ArraysAndMembersUseTheSameEscaping) {
    EXPECT_EQ(JsonArray({}), "[]");
    EXPECT_EQ(JsonArray({"INPUT ERROR\r(", "a \"b\""}),
              "[\"INPUT ERROR\\u000d(\",\"a \\\"b\\\"\"]");
    EXPECT_EQ(JsonMember("notes\n", "User's Notes:"), "\"notes\\u000a\":\"User's Notes:\"");
}
