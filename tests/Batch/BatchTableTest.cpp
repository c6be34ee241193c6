// SPDX-License-Identifier: GPL-3.0-or-later
// The columns of the batch table, found by their header names.
#include <gtest/gtest.h>

#include "Batch/BatchTable.h"

namespace {

// Hands small CSV tables to the batch mapping and checks what comes back: the rows, with their
// cells and their eight inputs, or the text of the refusal. The first record of a table is its
// header, and Table leaves the delimiter at its default, the comma, unless a test sets another.
// Most checks go through MapBatchRows, and RefusalOf turns its BatchFileError into a text that can
// be compared. The decimal mark is tested one level lower: MakeBatchLayout resolves the header
// first, then DecideDecimalMark settles the mark from the records.
CsvTable Table(std::vector<std::vector<std::string>> records) {
    CsvTable table;
    table.records = std::move(records);
    return table;
}

// A mapping that succeeds gives "(accepted)", so refusals and acceptances are compared in the same
// way. An exception of another type is not caught here and fails the test.
std::string RefusalOf(const CsvTable& table, const std::optional<ControlTexts>& controls) {
    try {
        MapBatchRows(table, controls);
    } catch (const BatchFileError& error) {
        return error.what();
    }
    return "(accepted)";
}

// The order is that of the first six inputs: mean_x, sd_x, mean_y, sd_y, r, n. The two scores
// follow at indexes 6 and 7.
const ControlTexts Controls = {"100", "15", "100", "15", "0.6", "30"};

} // namespace

TEST(BatchTable, FindsTheEightInputsByNameInAnyOrder) {
    // " N " and "Mean_Y" are found although the blanks and the capitals differ from the names
    // looked for. "notes" and "id" match no input, but their cells are kept.
    const auto rows = MapBatchRows(
        Table(
            {{"score_y", " N ", "notes", "R", "sd_y", "Mean_Y", "sd_x", "mean_x", "id", "score_x"},
             {"104", "30", "ignored", "0.6", "15", "100", "15.5", "99", "Case 12", "80"},
             {"1"}}),
        std::nullopt);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].cells, (std::vector<std::string>{"104", "30", "ignored", "0.6", "15", "100",
                                                       "15.5", "99", "Case 12", "80"}));
    // The inputs have a fixed order, whatever the order of the file: "99" comes first from the
    // eighth column, mean_x, and "104" comes last from the first column, score_y.
    EXPECT_EQ(rows[0].inputs,
              (std::array<std::string, 8>{"99", "15.5", "100", "15", "0.6", "30", "80", "104"}));
    // A row shorter than the header: its missing cells are empty texts.
    EXPECT_EQ(rows[1].cells.size(), 10u);
    // The row's single cell stands under score_y, so it becomes the last input and the other seven
    // stay empty. The short row is not refused at this stage.
    EXPECT_EQ(rows[1].inputs, (std::array<std::string, 8>{"", "", "", "", "", "", "", "1"}));
}

TEST(BatchTable, TakesTheControlSampleFromTheOption) {
    const auto rows =
        MapBatchRows(Table({{"score_x", "score_y"}, {"80", "104"}, {"95", "91"}}), Controls);
    ASSERT_EQ(rows.size(), 2u);
    // The control values follow the input's own cells in the output.
    EXPECT_EQ(rows[1].cells,
              (std::vector<std::string>{"95", "91", "100", "15", "100", "15", "0.6", "30"}));
    EXPECT_EQ(rows[1].inputs,
              (std::array<std::string, 8>{"100", "15", "100", "15", "0.6", "30", "95", "91"}));

    // The text is split at its commas and the parts are kept as typed: the blank before the third
    // value stays, and ".6" does not become "0.6".
    EXPECT_EQ(ParseControls("100,15, 100,15,.6,30"),
              (ControlTexts{"100", "15", " 100", "15", ".6", "30"}));
    // There must be exactly six parts: five, seven and an empty text are refused.
    for (const char* bad : {"100,15,100,15,0.6", "100,15,100,15,0.6,30,1", ""})
        EXPECT_THROW(ParseControls(bad), BatchFileError) << bad;
}

TEST(BatchTable, SaysWhichColumnIsMissingOrAmbiguous) {
    const std::vector<std::string> all = {"mean_x", "sd_x", "mean_y",  "sd_y",
                                          "r",      "n",    "score_x", "score_y"};
    // A header without data rows is enough here, because the refusal depends on the column names
    // alone.
    auto without = [&](const std::string& name) {
        std::vector<std::string> header;
        for (const auto& column : all)
            if (column != name)
                header.push_back(column);
        return Table({header});
    };
    // The message goes on after these 48 characters, so its start alone is compared.
    EXPECT_EQ(RefusalOf(without("sd_y"), std::nullopt).substr(0, 48),
              "the column 'sd_y' is missing from the header row");
    EXPECT_EQ(RefusalOf(Table({{"id", "score_y"}}), Controls),
              "the column 'score_x' is missing from the header row; the header row, split at "
              "\",\", has 2 columns: 'id', 'score_y'");
    // Without the control option all six control columns are required too, and one message names
    // them together.
    EXPECT_EQ(RefusalOf(Table({{"score_x", "score_y"}}), std::nullopt).substr(0, 97),
              "the columns 'mean_x', 'sd_x', 'mean_y', 'sd_y', 'r' and 'n' are missing from the "
              "header row (give");
    // A header cell with line breaks (quoted in the file) is shown on the message's one line.
    EXPECT_EQ(RefusalOf(Table({{"id\r\nfirst\nvisit", "score_y"}}), Controls),
              "the column 'score_x' is missing from the header row; the header row, split at "
              "\",\", has 2 columns: 'id\\r\\nfirst\\nvisit', 'score_y'");
    // Names that differ only in case count as the same column. The positions in the message start
    // at 1.
    EXPECT_EQ(RefusalOf(Table({{"score_x", "id", "Score_X", "score_y"}}), Controls),
              "the header names the column 'score_x' twice (columns 1 and 3)");
    EXPECT_EQ(RefusalOf(Table({{"score_x", "n", "score_y"}}), Controls),
              "--controls gives the control sample, but the file has its own column 'n'; use one "
              "or the other");
    // Unknown names may repeat: they are not read.
    EXPECT_EQ(RefusalOf(Table({{"score_x", "note", "note", "", "", "score_y"}}), Controls),
              "(accepted)");
    // A column with the name of a result would make the output ambiguous.
    EXPECT_EQ(RefusalOf(Table({{"score_x", "score_y", " Upper_95"}}), Controls),
              "the column ' Upper_95' (column 3) has the name of a column of the results; "
              "rename it");
    EXPECT_EQ(RefusalOf(Table({{"error", "score_x", "score_y"}}), Controls),
              "the column 'error' (column 1) has the name of a column of the results; rename it");
}

TEST(BatchTable, SemicolonFilesReadDecimalCommasAndRowsKeepEveryCell) {
    CsvTable table = Table({{"id", "score_x", "score_y", "visit"},
                            {"A", "80,5", "104", "3.4.2024"},
                            {"", "", "", ""},
                            {"B", "1.234,5", "-,5", "x", ""},
                            {"C", "80", "104", "x", "shifted"}});
    // With ';' between the cells a comma inside a cell can be a decimal mark, as in "80,5".
    table.delimiter = ';';
    const auto rows = MapBatchRows(table, Controls);
    ASSERT_EQ(rows.size(), 3u); // the empty row is skipped
    // Row numbers count the header as row 1, so the first data row is 2. The skipped empty row
    // still counts: the last row is the third result but has number 5.
    EXPECT_EQ(rows[0].rowNumber, 2u);
    EXPECT_EQ(rows[0].inputs[6], "80.5");
    // Only the eight inputs are read with a decimal comma; the cells stay as written, and the
    // control values are written with a decimal comma too.
    EXPECT_EQ(rows[0].cells, (std::vector<std::string>{"A", "80,5", "104", "3.4.2024", "100", "15",
                                                       "100", "15", "0,6", "30"}));
    // A thousands separator is not taken away: the check refuses "1.234.5".
    EXPECT_EQ(rows[1].inputs[6], "1.234.5");
    EXPECT_EQ(rows[1].inputs[7], "-.5");
    EXPECT_EQ(rows[1].error, ""); // an empty extra cell is harmless
    EXPECT_EQ(rows[2].rowNumber, 5u);
    // The fifth cell holds text, so the cells may have moved against the header. The error is kept
    // on this row and the other rows are still returned.
    EXPECT_EQ(rows[2].error,
              "the row has 5 cells but the header row has 4 (a cell that holds the delimiter "
              "must be in quotes)");
}

using Records = std::vector<std::vector<std::string>>;

TEST(BatchTable, TheDecimalMarkIsTheOneTheNumberCellsShow) {
    struct Case {
        const char* name;
        char delimiter;
        Records rows; // after the header id;score_x;score_y;visit
        // The fallback for files whose number cells show no mark. It has no effect when the
        // delimiter is a comma.
        bool whenUnseen;
        bool decimalComma;
        // The file row whose cell settled the mark, or 0 when none did. With "80" in row 2 and
        // "80.5" in row 3 it is 3.
        std::size_t markRow;
    };
    const std::vector<Case> cases = {
        {"';' with '.' decimals (LibreOffice under an English locale)",
         ';',
         {{"A", "80", "104", "x"}, {"B", "80.5", "104", "x"}},
         false,
         false,
         3},
        {"';' with decimal commas", ';', {{"A", "80,5", "104", "x"}}, false, true, 2},
        {"tab with decimal commas", '\t', {{"A", "80", "104,25", "x"}}, false, true, 2},
        {"whole numbers only: '.'", ';', {{"A", "80", "104", "x"}}, false, false, 0},
        {"whole numbers only, --decimal-comma", '\t', {{"A", "80", "104", "x"}}, true, true, 0},
        {"',' files always '.'", ',', {{"A", "80", "104", "x"}}, true, false, 0},
        {"a thousands point and a decimal comma",
         ';',
         {{"A", "1.080,5", "1", "x"}},
         false,
         true,
         2},
        // Dates and names in other columns do not count.
        {"a date with points beside whole numbers",
         ';',
         {{"A,B", "80", "104", "3.4.2024"}},
         true,
         true,
         0},
    };
    for (const auto& c : cases) {
        // The controls come from the option, so score_x and score_y are the only number columns in
        // these files.
        BatchLayout layout =
            MakeBatchLayout({"id", "score_x", "score_y", "visit"}, Controls, false, c.delimiter);
        std::vector<CsvRecord> records;
        // The header is row 1, so the record at index 0 gets row number 2.
        for (std::size_t r = 0; r < c.rows.size(); ++r)
            records.push_back(CsvRecord{c.rows[r], r + 2, false});
        DecideDecimalMark(layout, records, c.whenUnseen);
        EXPECT_EQ(layout.decimalComma, c.decimalComma) << c.name;
        EXPECT_EQ(layout.decimalMarkRow, c.markRow) << c.name;
        EXPECT_EQ(layout.delimiter, c.delimiter) << c.name;
    }
}

TEST(BatchTable, AMissingColumnMessageShowsHowTheHeaderWasSplit) {
    // A file split at the wrong character: the whole header is one name.
    EXPECT_EQ(RefusalOf(Table({{"id|score_x|score_y"}}), Controls),
              "the columns 'score_x' and 'score_y' are missing from the header row; the header "
              "row, split at \",\", has 1 column: 'id|score_x|score_y'");
    try {
        // The layout itself refuses the header, before there are any records. A tab is named in
        // words in the message, where it could not be seen between quotes.
        MakeBatchLayout({"id", "x"}, Controls, false, '\t');
        ADD_FAILURE() << "accepted";
    } catch (const BatchFileError& error) {
        EXPECT_TRUE(std::string(error.what()).ends_with("split at a tab, has 2 columns: 'id', 'x'"))
            << error.what();
    }
}
