// SPDX-License-Identifier: GPL-3.0-or-later
// The worksheet's keystroke rules: which characters pass, and the length limit of six.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Metrics_Papers/KeystrokeFilters.h"
#include "Metrics_Papers/ReportInputLine.h"
#include "RecordingDialogs.h"

TEST(FilterNumericKey, PassesExactlyTheCodesOfNumbersAndTheEditingKeys) {
    const std::string accepted = std::string("\b\t\r-.") + "0123456789";
    for (int code = 0; code <= 255; ++code) {
        RecordingDialogs dialogs;
        const char c = static_cast<char>(code);
        const char result = FilterNumericKey(c, dialogs);
        if (accepted.find(c) != std::string::npos && code != 0) {
            EXPECT_EQ(result, c) << "code " << code;
            EXPECT_EQ(dialogs.beeps, 0) << "code " << code;
            EXPECT_TRUE(dialogs.warnings.empty()) << "code " << code;
        } else {
            EXPECT_EQ(result, '\0') << "code " << code;
            EXPECT_EQ(dialogs.beeps, 1) << "code " << code;
            ASSERT_EQ(dialogs.warnings.size(), 1u) << "code " << code;
            EXPECT_EQ(dialogs.warnings[0], "INPUT ERROR\r\rEnter numeric data only.");
        }
    }
}

TEST(LimitInputLength, CutsToSixCharactersWithBeepAndWarning) {
    struct Case {
        std::string text, expected;
        bool warned;
    };
    const Case cases[] = {
        {"1234567", "123456", true},
        {"0.12345", "0.1234", true}, // restored '.12345' comes back one longer
        {"-1.5-2.5-3", "-1.5-2", true},
        {"", "", false},                                             // empty: no beep, no box
        {"123456", "123456", false},                                 // six is allowed
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", // seven pasted e-acutes
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", true},
    };
    for (const auto& c : cases) {
        RecordingDialogs dialogs;
        EXPECT_EQ(LimitInputLength(c.text, dialogs), c.expected) << c.text;
        EXPECT_EQ(dialogs.beeps, c.warned ? 1 : 0) << c.text;
        if (c.warned) {
            ASSERT_EQ(dialogs.warnings.size(), 1u);
            EXPECT_EQ(dialogs.warnings[0], "Maximum length of input is 6 characters.");
        } else {
            EXPECT_TRUE(dialogs.warnings.empty()) << c.text;
        }
    }
}

// The desktop worksheet's paste rows: blanks and line ends around dropped, anything else that
// typing refuses refuses the whole text with the keystroke's message.
TEST(FilterPastedText, TakesAPasteAsTypingWouldBe) {
    struct Case {
        std::string pasted;
        std::optional<std::string> kept;
    };
    const Case cases[] = {
        {"12\n", "12"},
        {"12\r\n", "12"},
        {" 90 ", "90"},
        {"\t0.5\t", "0.5"},
        {"\xC2\xA0-1.5\xE2\x80\x83", "-1.5"}, // no-break space before, em space after
        {"\n", ""},
        {"12345678", "12345678"}, // the length rule is the field's, after the insertion
        {"a", std::nullopt},
        {"1,5", std::nullopt},
        {"1 2", std::nullopt},
        {"12\t13\n", std::nullopt}, // two cells of a row
        {"1e5", std::nullopt},
        {"\xD9\xA1\xD9\xA2", std::nullopt}, // Arabic-Indic digits
        {"\xEF\xBC\x91", std::nullopt},     // a full-width digit
        {std::string("1\0"
                     "2",
                     3),
         std::nullopt}, // a null character inside
        {"\xFF"
         "1",
         std::nullopt}, // not UTF-8
    };
    for (const auto& c : cases) {
        RecordingDialogs dialogs;
        EXPECT_EQ(FilterPastedText(c.pasted, dialogs), c.kept) << c.pasted;
        EXPECT_EQ(dialogs.beeps, c.kept ? 0 : 1) << c.pasted;
        if (c.kept) {
            EXPECT_TRUE(dialogs.warnings.empty()) << c.pasted;
        } else {
            ASSERT_EQ(dialogs.warnings.size(), 1u) << c.pasted;
            EXPECT_EQ(dialogs.warnings[0], "INPUT ERROR\r\rEnter numeric data only.");
        }
    }
}

TEST(ReportInputLine, JoinsTheCaptionBeforeItsLastColonWithTheTextAsTyped) {
    struct Case {
        std::string caption, text, expected;
    };
    const Case cases[] = {
        {"Mean of the control or normative sample on Test X:", "100",
         " Mean of the control or normative sample on Test X= 100"},
        {"Sample size of the normative sample:", " 12",
         " Sample size of the normative sample=  12"},
        {"  \tIndividual's test score on Test Y: \r\n", "1 2",
         " Individual's test score on Test Y= 1 2"},
        {"Ratio: a:b:", "", " Ratio: a:b= "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReportInputLine(c.caption, c.text), c.expected);
}
