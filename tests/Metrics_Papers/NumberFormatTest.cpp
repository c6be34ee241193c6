// SPDX-License-Identifier: GPL-3.0-or-later
// Fixed-notation formatting: halves away from zero, no "-0.000", the chosen decimal separator.
// The exact decimal values of the doubles below were read off Python's decimal.Decimal.
#include <gtest/gtest.h>

#include <clocale>
#include <limits>

#include "Metrics_Papers/NumberFormat.h"

namespace {

class NumberFormat : public ::testing::Test {
protected:
    void TearDown() override { SetDecimalSeparator("."); }
};

} // namespace

TEST_F(NumberFormat, RoundsToTheGivenDecimalsWithExactHalvesAwayFromZero) {
    struct Case {
        double value;
        int decimals;
        const char* expected;
    };
    const Case cases[] = {
        {0.0625, 3, "0.063"}, // an exact binary half: printf would give 0.062
        {-0.0625, 3, "-0.063"},
        {0.125, 2, "0.13"},
        {2.5, 0, "3"},
        {-2.5, 0, "-3"},
        {0.0005, 3, "0.001"}, // 0.000500000000000000010408... lies above the half
        {0.0045, 3, "0.004"}, // 0.004499999999999999659994... lies below it
        {1.0005, 3, "1.000"}, // 1.000499999999999944932...
        {2.675, 2, "2.67"},   // 2.674999999999999822364...
        {9.9995, 3, "9.999"},
        {9.99951, 3, "10.000"}, // the carry adds a digit
        {99.99996, 4, "100.0000"},
        {-1.3333333333333333, 3, "-1.333"},
        {0.26666666666666666, 3, "0.267"},
        {0.04449698, 4, "0.0445"},
        {4.449698, 3, "4.450"},
        {1234567.0, 3, "1234567.000"},
        {1e22, 1, "10000000000000000000000.0"},
        {0, 3, "0.000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFixed(c.value, c.decimals), c.expected) << c.value;
}

TEST_F(NumberFormat, NeverWritesMinusZero) {
    for (const double value : {-0.0, -0.0004, -0.00049999, -1e-300, -4.9e-324})
        EXPECT_EQ(FormatFixed(value, 3), "0.000") << value;
    EXPECT_EQ(FormatFixed(-0.00004, 4), "0.0000");
    EXPECT_EQ(FormatFixed(-0.4, 0), "0");
}

TEST_F(NumberFormat, UsesTheDecimalSeparatorSetAtStartUp) {
    EXPECT_EQ(DecimalSeparator(), ".");
    SetDecimalSeparator(",");
    EXPECT_EQ(FormatFixed(-1.7597649, 3), "-1,760");
    EXPECT_EQ(FormatFixed(0.0445, 4), "0,0445");
    EXPECT_EQ(FormatFixed(12.0, 0), "12"); // no separator without decimals
}

TEST_F(NumberFormat, ReadsTheSeparatorOfTheCLibrarysLocale) {
    // The C locale (the program's state until setlocale is called) uses ".".
    ASSERT_NE(std::setlocale(LC_NUMERIC, "C"), nullptr);
    EXPECT_EQ(CLocaleDecimalSeparator(), ".");
}

TEST_F(NumberFormat, WritesNonFiniteValuesAsWords) {
    EXPECT_EQ(FormatFixed(std::numeric_limits<double>::infinity(), 3), "INF");
    EXPECT_EQ(FormatFixed(-std::numeric_limits<double>::infinity(), 3), "-INF");
    EXPECT_EQ(FormatFixed(std::numeric_limits<double>::quiet_NaN(), 3), "NAN");
}
