// The CSV tables of the batch mode: reading what spreadsheets write, writing what they read.
#include <gtest/gtest.h>

#include "Batch/BatchCsv.h"

using Records = std::vector<std::vector<std::string>>;

TEST(BatchCsv, ReadsQuotedFieldsLineEndsAndBlanksAsWritten) {
    struct Case {
        const char* name;
        std::string text;
        Records expected;
    };
    const std::vector<Case> cases = {
        {"LF", "id,n\na,1\nb,2\n", {{"id", "n"}, {"a", "1"}, {"b", "2"}}},
        {"CRLF without a final line end",
         "id,n\r\na,1\r\nb,2",
         {{"id", "n"}, {"a", "1"}, {"b", "2"}}},
        {"quoted comma, quote and CRLF inside",
         "id,n\r\n\"Smith, J. \"\"JS\"\"\r\nsecond line\",3\r\n",
         {{"id", "n"}, {"Smith, J. \"JS\"\r\nsecond line", "3"}}},
        {"blanks kept around unquoted fields",
         "id,n\n -5 , 1 2\n",
         {{"id", "n"}, {" -5 ", " 1 2"}}},
        {"empty fields and blank lines",
         "id,n,r\n\n,,\n\r\nx,,\n",
         {{"id", "n", "r"}, {"", "", ""}, {"x", "", ""}}},
        {"short and long rows kept as they are",
         "a,b\n1\n1,2,3\n",
         {{"a", "b"}, {"1"}, {"1", "2", "3"}}},
    };
    for (const auto& c : cases) {
        const CsvTable table = ParseCsv(c.text);
        EXPECT_EQ(table.records, c.expected) << c.name;
        EXPECT_EQ(table.delimiter, ',') << c.name;
        EXPECT_FALSE(table.byteOrderMark) << c.name;
    }
}

TEST(BatchCsv, TakesTheDelimiterFromTheHeaderRow) {
    const CsvTable semicolons = ParseCsv("\xEF\xBB\xBFid;score_x;score_y\r\n\"a;b\";80,5;104\r\n");
    EXPECT_EQ(semicolons.delimiter, ';');
    EXPECT_TRUE(semicolons.byteOrderMark);
    EXPECT_EQ(semicolons.records, (Records{{"id", "score_x", "score_y"}, {"a;b", "80,5", "104"}}));

    // A quoted ';' inside a header name does not make the file semicolon-separated.
    const CsvTable commas = ParseCsv("\"x;y\",id,n\n1;2,a,3\n");
    EXPECT_EQ(commas.delimiter, ',');
    EXPECT_EQ(commas.records, (Records{{"x;y", "id", "n"}, {"1;2", "a", "3"}}));

    // One column only: nothing to choose from, ',' it is.
    EXPECT_EQ(ParseCsv("id\na\n").delimiter, ',');
}

TEST(BatchCsv, RefusesATableThatCannotBeReadSafely) {
    struct Case {
        std::string text;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"", "the file is empty: it has no header row"},
        {"\xEF\xBB\xBF\r\n\n", "the file is empty: it has no header row"},
        // An unclosed quote would otherwise swallow every later row into one field.
        {"id,n\na,1\n\"b,2\nc,3\n",
         "row 3: a quoted field is never closed (the file ends inside it)"},
        {"id,n\na,1\n\"b\"x,2\nc,3\n", "row 3: a quote is misplaced"},
        {"id,n\na\"b,1\n", "row 2: a quote is misplaced"},
    };
    for (const auto& c : cases) {
        try {
            ParseCsv(c.text);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const BatchFileError& error) {
            EXPECT_TRUE(std::string(error.what()).starts_with(c.message))
                << "text: " << c.text << "\nmessage: " << error.what();
        }
    }
}

TEST(BatchCsv, QuotesOutputFieldsOnlyWhereNeededAndReadsThemBack) {
    EXPECT_EQ(CsvField("Case 13"), "Case 13");
    EXPECT_EQ(CsvField("-1.3333333333333333"), "-1.3333333333333333");
    EXPECT_EQ(CsvField(""), "");
    EXPECT_EQ(CsvField("a,b"), "\"a,b\"");
    EXPECT_EQ(CsvField("say \"hi\""), "\"say \"\"hi\"\"\"");
    EXPECT_EQ(CsvField(" -5"), "\" -5\"");

    const std::vector<std::string> tricky = {
        "plain",
        "a,b",
        "a;b",
        "\"",
        "\"\"",
        "line\r\nbreak",
        "lf\nonly",
        " lead",
        "trail\t",
        "",
        "INPUT ERROR; (  Standard deviation for the normative sample on Test X:  0.000  )"};
    const std::string text = CsvLine({"h"}) + [&] {
        std::string rows;
        for (const auto& field : tricky)
            rows += CsvLine({field, "end"});
        return rows;
    }();
    const CsvTable table = ParseCsv(text);
    ASSERT_EQ(table.records.size(), tricky.size() + 1);
    for (std::size_t i = 0; i < tricky.size(); ++i)
        EXPECT_EQ(table.records[i + 1], (std::vector<std::string>{tricky[i], "end"})) << i;
}
