// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and checking field texts: every outcome and message in one table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "Metrics_Papers/FieldValidation.h"
#include "RecordingDialogs.h"

namespace {

const std::string MeanX = "Mean of the control or normative sample on Test X:";
const std::string SdX = "Standard deviation for the normative sample on Test X:";
const std::string Corr = "Correlation between Tests X and Y in normative sample:";
const std::string Size = "Sample size of the normative sample:";
const std::string ScoreX = "Individual's test score on Test X:";

enum class Check { None, StandardDeviation, Correlation, SampleSize };

struct Case {
    std::string text;
    std::string caption;
    Check check;
    bool accepted;
    double value;        // the value read (checked when it is read cleanly)
    std::string message; // the one warning shown; empty when accepted
};

// Reads the text as Compute does, then applies the field's check when the read succeeded.
bool ReadAndCheck(const Case& c, RecordingDialogs& dialogs, double& value) {
    value = ReadFieldValue(c.text, c.caption, dialogs);
    if (InputErrorFlag)
        return false;
    switch (c.check) {
    case Check::StandardDeviation:
        return CheckStandardDeviation(c.caption, value, dialogs);
    case Check::Correlation:
        return CheckCorrelation(c.caption, value, dialogs);
    case Check::SampleSize:
        return CheckSampleSize(c.caption, value, dialogs);
    case Check::None:
        break;
    }
    return true;
}

const std::string NotNumeric = "  )\r\rEnter numeric data only.";
const std::string SdRule = "  )\rStandard deviations must have a positive value.";
const std::string CorrRule = "  )\rThe correlation must lie between  -1.0 and 1.0. ";
const std::string SizeRule = "  )\rThe value for sample size must be an integer greater than 2.";

const Case Cases[] = {
    // Empty and not numeric.
    {"", MeanX, Check::None, false, 0,
     "INPUT ERROR\r\r(  " + MeanX + "  )\r\rData has not been entered in this field."},
    {"8a", ScoreX, Check::None, false, 0, "INPUT ERROR\r(  " + ScoreX + "  8a" + NotNumeric},
    {"1.2.3", ScoreX, Check::None, false, 0, "INPUT ERROR\r(  " + ScoreX + "  1.2.3" + NotNumeric},
    {"12-", ScoreX, Check::None, false, 0, "INPUT ERROR\r(  " + ScoreX + "  12-" + NotNumeric},
    {" -5", ScoreX, Check::None, false, 0, "INPUT ERROR\r(  " + ScoreX + "   -5" + NotNumeric},
    {"+5", ScoreX, Check::None, false, 0, "INPUT ERROR\r(  " + ScoreX + "  +5" + NotNumeric},
    {"1e3", ScoreX, Check::None, false, 0, "INPUT ERROR\r(  " + ScoreX + "  1e3" + NotNumeric},
    {"1,5", ScoreX, Check::None, false, 0, "INPUT ERROR\r(  " + ScoreX + "  1,5" + NotNumeric},
    {"--5", ScoreX, Check::None, false, 0, "INPUT ERROR\r(  " + ScoreX + "  --5" + NotNumeric},
    // Read cleanly: blanks anywhere, a leading sign, a leading or trailing point.
    {"100", MeanX, Check::None, true, 100, ""},
    {"1 2", ScoreX, Check::None, true, 12, ""},
    {" 12", ScoreX, Check::None, true, 12, ""},
    {"   ", ScoreX, Check::None, true, 0, ""},
    {"-", ScoreX, Check::None, true, 0, ""},
    {".", ScoreX, Check::None, true, 0, ""},
    {".5", ScoreX, Check::None, true, 0.5, ""},
    {"5.", ScoreX, Check::None, true, 5, ""},
    {"-12.75", ScoreX, Check::None, true, -12.75, ""},
    {"0.6", Corr, Check::Correlation, true, 0.6, ""},
    // Standard deviations.
    {"15", SdX, Check::StandardDeviation, true, 15, ""},
    {"0", SdX, Check::StandardDeviation, false, 0, "INPUT ERROR\r(  " + SdX + "  0.000" + SdRule},
    {"-", SdX, Check::StandardDeviation, false, 0, "INPUT ERROR\r(  " + SdX + "  0.000" + SdRule},
    {"-2.5", SdX, Check::StandardDeviation, false, -2.5,
     "INPUT ERROR\r(  " + SdX + "  -2.500" + SdRule},
    // Correlations: -1 and 1 themselves are refused.
    {"1", Corr, Check::Correlation, false, 1, "INPUT ERROR\r(  " + Corr + "  1.000" + CorrRule},
    {"-1", Corr, Check::Correlation, false, -1, "INPUT ERROR\r(  " + Corr + "  -1.000" + CorrRule},
    {"1.0005", Corr, Check::Correlation, false, 1.0005,
     "INPUT ERROR\r(  " + Corr + "  1.000" + CorrRule}, // 1.0005 lies just below the half
    {"0.999", Corr, Check::Correlation, true, 0.999, ""},
    {"-.5", Corr, Check::Correlation, true, -0.5, ""},
    // Sample sizes: whole numbers above 2.
    {"3", Size, Check::SampleSize, true, 3, ""},
    {"999999", Size, Check::SampleSize, true, 999999, ""},
    {"2", Size, Check::SampleSize, false, 2, "INPUT ERROR\r(  " + Size + "  2.000" + SizeRule},
    {"2.5", Size, Check::SampleSize, false, 2.5, "INPUT ERROR\r(  " + Size + "  2.500" + SizeRule},
    {"0", Size, Check::SampleSize, false, 0, "INPUT ERROR\r(  " + Size + "  0.000" + SizeRule},
    {"-4", Size, Check::SampleSize, false, -4, "INPUT ERROR\r(  " + Size + "  -4.000" + SizeRule},
    {"30.0", Size, Check::SampleSize, true, 30, ""},
    {"3.000001", Size, Check::SampleSize, false, 3.000001,
     "INPUT ERROR\r(  " + Size + "  3.000" + SizeRule},
    // Too large for a 64-bit whole number (2^63 and beyond): refused with the same message.
    {"9300000000000000000", Size, Check::SampleSize, false, 9.3e18,
     "INPUT ERROR\r(  " + Size + "  9300000000000000000.000" + SizeRule},
    {"100000000000000000000", Size, Check::SampleSize, false, 1e20,
     "INPUT ERROR\r(  " + Size + "  100000000000000000000.000" + SizeRule},
    // 2^62 is a whole number that a 64-bit integer holds.
    {"4611686018427387904", Size, Check::SampleSize, true, 4611686018427387904.0, ""},
};

} // namespace

TEST(FieldValidation, RefusesAndAcceptsAsTheTableSays) {
    for (const auto& c : Cases) {
        RecordingDialogs dialogs;
        double value = 0;
        const bool accepted = ReadAndCheck(c, dialogs, value);
        EXPECT_EQ(accepted, c.accepted) << "text '" << c.text << "'";
        if (c.message.empty()) {
            EXPECT_TRUE(dialogs.warnings.empty()) << "text '" << c.text << "'";
        } else {
            ASSERT_EQ(dialogs.warnings.size(), 1u) << "text '" << c.text << "'";
            EXPECT_EQ(dialogs.warnings[0], c.message) << "text '" << c.text << "'";
        }
        const bool readCleanly =
            !(c.text.empty() || c.message.find("Enter numeric") != std::string::npos);
        if (readCleanly) {
            EXPECT_EQ(value, c.value) << "text '" << c.text << "'";
        }
        EXPECT_EQ(dialogs.beeps, 0);
    }
}

TEST(FieldValidation, InputErrorFlagDescribesTheLastRead) {
    RecordingDialogs dialogs;
    ReadFieldValue("", MeanX, dialogs);
    EXPECT_TRUE(InputErrorFlag);
    ReadFieldValue("42", MeanX, dialogs);
    EXPECT_FALSE(InputErrorFlag);
    ReadFieldValue("4x", MeanX, dialogs);
    EXPECT_TRUE(InputErrorFlag);
    ReadFieldValue("   ", MeanX, dialogs);
    EXPECT_FALSE(InputErrorFlag);
}

TEST(FieldValidation, ReadsSixCharacterTextsAsTheCLibraryDoes) {
    // The digits are added one by one, each step rounded to 64 bits, so the last bit may
    // differ from the C library's correctly rounded reading, but nothing more.
    for (const char* text : {"0.6", ".12345", "-.0001", "99.999", "0.1", "0.7", "123.45"}) {
        RecordingDialogs dialogs;
        EXPECT_DOUBLE_EQ(ReadFieldValue(text, ScoreX, dialogs), std::strtod(text, nullptr)) << text;
    }
}
