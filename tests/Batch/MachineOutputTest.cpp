// SPDX-License-Identifier: GPL-3.0-or-later
// The JSON that --format json writes: unique keys, null for a row without values (its strings:
// JsonTextTest).
#include <gtest/gtest.h>

#include "Batch/MachineOutput.h"

// Compares the JSON text for a batch row character by character, so the order of the keys and the
// form of the numbers count as well. The layout gives the names under "inputs" and the row gives
// their cells, paired by position; the outcome adds the eight results or the error. The last test
// covers the names that select an output format.
TEST(MachineOutput, OneObjectPerRowWithUniqueKeysAndNullsForARowWithoutValues) {
    // Four file columns and six controls make ten names, matching the row's ten cells. The second
    // "note" is written as "note_2", since a repeated key would hide one of the two values from
    // many JSON readers.
    BatchLayout layout =
        MakeBatchLayout({"note", "score_x", "score_y", "note"},
                        ControlTexts{"100", "15", "100", "15", "0.6", "30"}, false, ';');
    BatchRow row;
    // Cells are written as strings, unchanged: "8,5" keeps its decimal comma.
    row.cells = {"a", "8,5", "1", "b", "100", "15", "100", "15", "0,6", "30"};
    RowOutcome refused;
    // The values stay unset, so each result key is still written, with null.
    refused.error = "INPUT ERROR; field 7";
    EXPECT_EQ(
        FormatJsonLine(layout, row, refused, "1.1", 7),
        "{\"gapscore_version\":\"1.1\",\"row\":7,\"inputs\":{\"note\":\"a\",\"score_x\":\"8,5\","
        "\"score_y\":\"1\",\"note_2\":\"b\",\"mean_x\":\"100\",\"sd_x\":\"15\",\"mean_y\":"
        "\"100\",\"sd_y\":\"15\",\"r\":\"0,6\",\"n\":\"30\"},\"z_x\":null,\"z_y\":null,"
        "\"t\":null,\"p_one_tailed\":null,\"p_two_tailed\":null,"
        "\"percent_more_extreme\":null,\"lower_95\":null,\"upper_95\":null,"
        "\"error\":\"INPUT ERROR; field 7\"}\n");
    RowOutcome analysed;
    analysed.values = std::array<double, 8>{-1.5, 0.1, 1e-5, 0.25, 0.5, 25, 0, 1e300};
    // Row number 0 leaves the "row" key out.
    const std::string line = FormatJsonLine(layout, row, analysed, "1.1", 0);
    EXPECT_EQ(line.find("\"row\""), std::string::npos);
    EXPECT_NE(line.find("\"z_x\":-1.5,\"z_y\":0.1,\"t\":1e-05,\"p_one_tailed\":0.25,"
                        "\"p_two_tailed\":0.5,\"percent_more_extreme\":25,\"lower_95\":0,"
                        "\"upper_95\":1e+300,\"error\":\"\"}\n"),
              std::string::npos)
        << line;
}

TEST(MachineOutput, FormatNames) {
    EXPECT_EQ(ParseOutputFormat("text"), OutputFormat::Text);
    EXPECT_EQ(ParseOutputFormat("csv"), OutputFormat::Csv);
    EXPECT_EQ(ParseOutputFormat("json"), OutputFormat::Json);
    // The names are matched with their case, so "JSON" gives no format.
    EXPECT_EQ(ParseOutputFormat("JSON"), std::nullopt);
    EXPECT_EQ(ParseOutputFormat(""), std::nullopt);
}
