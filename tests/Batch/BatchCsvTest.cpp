// SPDX-License-Identifier: GPL-3.0-or-later
// The CSV tables of the batch mode: reading what spreadsheets write, writing what they read.
#include <gtest/gtest.h>

#include <algorithm>

#include "Batch/BatchCsv.h"

using Records = std::vector<std::vector<std::string>>;

// Blank lines are skipped, but ",," is a row of three empty cells. Blanks around a cell are kept
// because the analysis judges them: " -5" is refused there. Short and long rows are neither filled
// up nor cut, so a wrong number of cells stays visible to the caller.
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

// The header alone decides, since data rows may hold the other character inside their cells:
// "80,5" stays one cell under ';', and "1;2" stays one under ','. The byte-order mark is reported
// separately and must not stick to the first column's name, which would then not be found.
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

// The table is refused with a message that begins with `message`.
static void ExpectRefused(const std::string& text, const std::string& message) {
    // Compares only the beginning of the message, so a case need not repeat its whole wording. A
    // text that is accepted is reported as a failure; without that line, a missing exception would
    // pass unnoticed.
    try {
        ParseCsv(text);
        ADD_FAILURE() << "accepted: " << text;
    } catch (const BatchFileError& error) {
        EXPECT_TRUE(std::string(error.what()).starts_with(message))
            << "text: " << text << "\nmessage: " << error.what();
    }
}

// Rows count from 1 with the header, so the fault after "a,1" is in row 3. A closing quote must be
// followed by a delimiter or the end of the row. In "a""b"c the doubled quote is part of the cell,
// the next one closes it, and the c after it is the fault.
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
        {"id,n\n\"a\"\"b\"c,1\n", "row 2: a quote is misplaced"},
    };
    for (const auto& c : cases)
        ExpectRefused(c.text, c.message);
}

// Quotes are added for a comma, a quote or a blank at the edge of a cell, while a negative number
// and an empty cell stay bare. The second half writes awkward cells and reads them back, so writer
// and reader are held to the same rules.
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
        // The second cell shows that the awkward one ended where it should. It also keeps the
        // empty cell's row from being a blank line, which the reader would skip.
        for (const auto& field : tricky)
            rows += CsvLine({field, "end"});
        return rows;
    }();
    const CsvTable table = ParseCsv(text);
    ASSERT_EQ(table.records.size(), tricky.size() + 1);
    for (std::size_t i = 0; i < tricky.size(); ++i)
        EXPECT_EQ(table.records[i + 1], (std::vector<std::string>{tricky[i], "end"})) << i;
}

// The pieces are small enough to cut through the byte-order mark, the CRLF pairs and the doubled
// quotes. The reader has to carry its state from one piece to the next, and the result must equal
// that of the text read whole.
TEST(BatchCsv, ReadsTheSameRecordsWhateverPiecesTheInputComesIn) {
    const std::string text = "\xEF\xBB\xBFid;note;n\r\n\"a;\r\nb\";\"say \"\"x\"\"\";1,5\r\n;;\r\n"
                             "last;\"\";2";
    const CsvTable whole = ParseCsv(text);
    EXPECT_EQ(whole.records, (Records{{"id", "note", "n"},
                                      {"a;\r\nb", "say \"x\"", "1,5"},
                                      {"", "", ""},
                                      {"last", "", "2"}}));
    for (std::size_t piece : {1u, 2u, 3u, 7u}) {
        std::size_t at = 0;
        // The reader pulls its input through this function, which fills at most size bytes and
        // returns how many it wrote; 0 means the end. It captures by reference, so the text and
        // the position must outlive the reader.
        CsvReader reader([&](char* buffer, std::size_t size) {
            const std::size_t count = std::min({size, piece, text.size() - at});
            std::copy_n(text.data() + at, count, buffer);
            at += count;
            return count;
        });
        EXPECT_EQ(reader.Delimiter(), ';');
        EXPECT_TRUE(reader.ByteOrderMark());
        Records records{reader.Header().fields};
        while (auto record = reader.Next()) {
            // The header is already in the records, so the first data row is row 2. The simple
            // count works because this text has no blank lines and a break inside quotes does not
            // start a new row.
            EXPECT_EQ(record->rowNumber, records.size() + 1);
            records.push_back(record->fields);
        }
        EXPECT_EQ(records, whole.records) << "pieces of " << piece;
        // The count covers the whole input, including the byte-order mark, the quotes and the line
        // ends, not just the contents of the cells.
        EXPECT_EQ(reader.BytesRead(), text.size());
    }
}

// Rows are numbered as a spreadsheet shows them: blank lines count (LF, CRLF and a lone CR
// each end one line), a line break inside quotes does not, and the messages name the same
// rows. Read whole and in pieces of one byte, so that a CRLF split between two pieces counts
// once.
TEST(BatchCsv, NumbersRowsAsASpreadsheetShowsThem) {
    const std::string text = "\r\nid,n\r\n\r\n\n\ra,1\r\n\"b\r\nb\n\",2\r\n,\r\n\nc,3";
    // Row 1 is blank and the header is row 2. Rows 3, 4 and 5 are blank, ended by CRLF, LF and a
    // lone CR. Row 6 is "a,1", row 7 the quoted cell with its two inner breaks, row 8 the lone
    // comma, row 9 blank and row 10 "c,3".
    const std::vector<std::size_t> expected = {2, 6, 7, 8, 10};
    for (std::size_t piece : {std::size_t{1}, text.size()}) {
        std::size_t at = 0;
        CsvReader reader([&](char* buffer, std::size_t size) {
            const std::size_t count = std::min({size, piece, text.size() - at});
            std::copy_n(text.data() + at, count, buffer);
            at += count;
            return count;
        });
        std::vector<std::size_t> rows = {reader.Header().rowNumber};
        while (auto record = reader.Next())
            rows.push_back(record->rowNumber);
        EXPECT_EQ(rows, expected) << "pieces of " << piece;
    }
    EXPECT_EQ(ParseCsv(text).rowNumbers, expected);

    struct Case {
        std::string text;
        std::string message;
    };
    // The same counting in the messages. In the second case the blank line inside the quotes
    // belongs to row 3, row 4 is blank and the open quote is in row 5. In the third, the 70000
    // characters are row 4 and the NUL byte stands in row 6.
    const std::vector<Case> faults = {
        {"id,n\n\n\n\na,1\n\"b\"x,2\n", "row 6: a quote is misplaced"},
        {"id,n\r\n\r\n\"a\r\n\r\nb\",1\r\n\r\n\"c,2\r\n",
         "row 5: a quoted field is never closed (the file ends inside it)"},
        // Past the first piece read, which is checked whole for binary bytes.
        {"id,n\n\n\n" + std::string(70000, 'x') + "\n\n" + std::string(1, '\0') + "\n",
         "row 6: the file holds binary data (a NUL byte), not a CSV text"},
    };
    for (const auto& c : faults)
        ExpectRefused(c.text, c.message);
}

TEST(BatchCsv, ReadsTextThatIsNotUtf8AsWindows1252) {
    EXPECT_TRUE(IsValidUtf8("M\xC3\xBCller \xE2\x82\xAC \xF0\x9F\x98\x80"));
    // In turn: a Windows-1252 letter, a lead byte with nothing after it, an overlong form, a
    // surrogate, a code point above U+10FFFF and a three-byte character cut short. A check that
    // looked only at lead and continuation bytes would let some of these through.
    for (const char* bad :
         {"M\xFCller", "\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82"})
        EXPECT_FALSE(IsValidUtf8(bad)) << bad;
    // The bytes 0x80 and 0x9F become the euro sign and a capital Y with diaeresis, not control
    // characters as in Latin-1. Windows-1252 gives 0x81 no character; it becomes U+0081, so no
    // input byte is dropped.
    EXPECT_EQ(Windows1252ToUtf8("M\xFCller \x80 \x9F \x81"),
              "M\xC3\xBCller \xE2\x82\xAC \xC5\xB8 \xC2\x81");

    // The function owns its text and erases what it has handed out, hence the mutable lambda; an
    // empty text then returns 0 and ends the input.
    CsvReader reader([text = std::string("name,n\nM\xC3\xBCller,1\nM\xFCller,2\n")](
                         char* buffer, std::size_t size) mutable {
        const std::size_t count = std::min(size, text.size());
        std::copy_n(text.data(), count, buffer);
        text.erase(0, count);
        return count;
    });
    // The encoding is judged row by row. The header and row 2 are valid UTF-8 and stay as they
    // are, while row 3 is converted and flagged, so that both names end up as the same UTF-8 text.
    EXPECT_FALSE(reader.Header().windows1252);
    const auto utf8 = reader.Next();
    const auto ansi = reader.Next();
    ASSERT_TRUE(utf8 && ansi);
    EXPECT_FALSE(utf8->windows1252);
    EXPECT_TRUE(ansi->windows1252);
    EXPECT_EQ(utf8->fields[0], ansi->fields[0]);
}

TEST(BatchCsv, RefusesFilesThatAreNotCsvText) {
    const std::string exportAsCsv =
        ", not a CSV text: save it from the spreadsheet as CSV (File, Save As, \"CSV\" or "
        "\"Text CSV\") and give that file";
    // Texts with a NUL byte are built with an explicit length, because the string constructor
    // would otherwise stop at that byte. A NUL near the start is reported for the whole file; one
    // after 70000 characters lies beyond the first piece read and is reported with its row.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {std::string("PK\x03\x04\x14\0\x06\0", 8) + "[Content_Types].xml",
         "it is a zip file, such as an .xlsx or .ods workbook" + exportAsCsv},
        {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 old workbook",
         "it is an Office file of the older kind, such as an .xls workbook" + exportAsCsv},
        {std::string("\xFF\xFEi\0d\0", 6), "it is UTF-16 text (\"Unicode text\")" + exportAsCsv},
        {std::string("id,n\na,\0\n", 9), "it holds binary data" + exportAsCsv},
        {"id,n\n" + std::string(70000, 'x') + std::string("\0", 1) + "\n",
         "row 2: the file holds binary data (a NUL byte), not a CSV text"},
        // A row that never ends (a quote never closed, or no line breaks at all) is not read
        // into memory without end.
        {"id,n\n\"" + std::string(MaxRowBytes + 10, 'x'),
         "row 2 is longer than 1 MB: this is not a table of patients (or a quote is never "
         "closed)"},
        {std::string(MaxRowBytes + 10, 'x'),
         "row 1 is longer than 1 MB: this is not a table of patients (or a quote is never "
         "closed)"},
    };
    for (const auto& [text, message] : cases) {
        try {
            ParseCsv(text);
            ADD_FAILURE() << "accepted: " << message;
        } catch (const BatchFileError& error) {
            // The whole message is compared here, not just its beginning, as its advice on saving
            // the file is part of what is tested.
            EXPECT_EQ(error.what(), message);
        }
    }
}

// A header without data rows is a valid table of one record, and the end of the input closes its
// last cell just as a line end would. Refusing a file for having no rows is not the parser's task.
TEST(BatchCsv, AHeaderWithoutAFinalLineEndIsAHeader) {
    for (const std::string text : {"id,score_x,score_y", "\xEF\xBB\xBFid;score_x;score_y",
                                   "id,score_x,score_y\r\n", "\"id\",\"score_x\",score_y"}) {
        const CsvTable table = ParseCsv(text);
        ASSERT_EQ(table.records.size(), 1u) << text;
        EXPECT_EQ(table.records.front(), (std::vector<std::string>{"id", "score_x", "score_y"}))
            << text;
    }
}

TEST(BatchCsv, ANulByteIsReportedInItsOwnRow) {
    // Rows of 25 bytes: the NUL in row 3,002 lies far inside the second 64 KB piece, which
    // begins in row 2,622.
    std::string text = "id,score_x,score_y,notes\n";
    for (int row = 2; row <= 4000; ++row) {
        // Adding 10000 keeps the number at five digits, so the rows have equal length and
        // positions can be calculated. Row 3002 starts at 3001 * 25 = 75025, and its NUL stands 22
        // bytes further on, at 75047.
        std::string line = "case " + std::to_string(10000 + row) + ",80,104,abcdef\n";
        if (row == 3002)
            line[line.size() - 3] = '\0';
        text += line;
    }
    // Guards the test's own data: 75047 / 65536 is 1, the second piece. If the rows were changed
    // and the NUL moved into the first piece, the test would no longer cover the case it is meant
    // for.
    ASSERT_EQ(text.find('\0') / 64 / 1024, 1u);
    try {
        ParseCsv(text);
        ADD_FAILURE() << "a NUL byte was accepted";
    } catch (const BatchFileError& error) {
        EXPECT_STREQ(error.what(), "row 3002: the file holds binary data (a NUL byte), not a CSV "
                                   "text");
    }
}

TEST(BatchCsv, TheRowLimitHoldsExactlyWhereverTheRowEnds) {
    // A row's bytes are its cells and the delimiters between them; 1 MiB is the most. The row
    // is shifted so that it ends at different places of the 64 KB pieces the reader takes.
    const std::string tooLong = "row 3 is longer than 1 MB: this is not a table of patients (or "
                                "a quote is never closed)";
    for (const std::size_t shift : {0u, 1u, 333u, 40000u, 65535u}) {
        for (const std::size_t length : {MaxRowBytes - 1, MaxRowBytes, MaxRowBytes + 1}) {
            for (const bool quoted : {false, true}) {
                // The delimiter and the "1" after it make up the other two bytes of the length.
                // The quoted form is two bytes longer in the file but has the same length for the
                // limit, since quotes are not counted.
                const std::string cell = std::string(length - 2, 'x');
                const std::string row = quoted ? "\"" + cell + "\",1" : cell + ",1";
                // The row of a's moves the start of the long row, which begins at byte shift + 8.
                // Its ",2" keeps it from being a blank line when shift is 0.
                const std::string text =
                    "id,n\n" + std::string(shift, 'a') + ",2\n" + row + "\nlast,3\n";
                SCOPED_TRACE("shift " + std::to_string(shift) + ", length " +
                             std::to_string(length) + (quoted ? ", quoted" : ""));
                // The limit itself is still accepted, so two of the three lengths must parse and
                // only MaxRowBytes + 1 is refused.
                if (length <= MaxRowBytes) {
                    const CsvTable table = ParseCsv(text);
                    ASSERT_EQ(table.records.size(), 4u);
                    EXPECT_EQ(table.records[2].front().size() + 1 + table.records[2][1].size(),
                              length);
                    continue;
                }
                try {
                    ParseCsv(text);
                    ADD_FAILURE() << "accepted";
                } catch (const BatchFileError& error) {
                    EXPECT_EQ(error.what(), tooLong);
                }
            }
        }
    }
}

// A sep= line sets the delimiter and is not returned as a record, so the header is the line after
// it. A quote has a special meaning only at the start of a cell, which is why O"Brien is kept as
// it stands.
TEST(BatchCsv, ReadsTheDialectsSpreadsheetsWrite) {
    struct Case {
        const char* name;
        std::string text;
        char delimiter;
        bool separatorLine;
        Records expected;
    };
    const std::vector<Case> cases = {
        {"tab-separated, a comma and a semicolon inside cells",
         "id\tscore_x\tscore_y\r\nSmith, J.; retest\t80,5\t104\r\n",
         '\t',
         false,
         {{"id", "score_x", "score_y"}, {"Smith, J.; retest", "80,5", "104"}}},
        {"Excel's sep= line names the delimiter, whatever the header would suggest",
         "sep=;\r\nid,first;score_x;score_y\r\na,b;80,5;104\r\n",
         ';',
         true,
         {{"id,first", "score_x", "score_y"}, {"a,b", "80,5", "104"}}},
        {"sep= line in capitals with LF, naming a tab",
         "SEP=\t\nid\tn\na\t1\n",
         '\t',
         true,
         {{"id", "n"}, {"a", "1"}}},
        {"a sep= line alone", "sep=,", ',', true, {}},
        {"a stray quote inside an unquoted cell is a character",
         "id,n\nO\"Brien,1\n12\" screen,2\nab\"\"c\",3\n",
         ',',
         false,
         {{"id", "n"}, {"O\"Brien", "1"}, {"12\" screen", "2"}, {"ab\"\"c\"", "3"}}},
        {"a header that begins \"sep\" but is no sep= line",
         "sepal;n\n1;2\n",
         ';',
         false,
         {{"sepal", "n"}, {"1", "2"}}},
    };
    for (const auto& c : cases) {
        // An empty expectation marks the case that must be refused: a sep= line with no header row
        // after it.
        if (c.expected.empty()) {
            EXPECT_THROW(ParseCsv(c.text), BatchFileError) << c.name; // no header row after it
            continue;
        }
        const CsvTable table = ParseCsv(c.text);
        EXPECT_EQ(table.records, c.expected) << c.name;
        EXPECT_EQ(table.delimiter, c.delimiter) << c.name;
        EXPECT_EQ(table.separatorLine, c.separatorLine) << c.name;
        // The same, with a byte-order mark before it and fed one byte at a time.
        const std::string text = "\xEF\xBB\xBF" + c.text;
        std::size_t at = 0;
        CsvReader reader([&](char* buffer, std::size_t size) {
            const std::size_t count = std::min<std::size_t>({size, 1, text.size() - at});
            std::copy_n(text.data() + at, count, buffer);
            at += count;
            return count;
        });
        EXPECT_TRUE(reader.ByteOrderMark()) << c.name;
        EXPECT_EQ(reader.SeparatorLine(), c.separatorLine) << c.name;
        EXPECT_EQ(reader.Delimiter(), c.delimiter) << c.name;
        Records records{reader.Header().fields};
        while (auto record = reader.Next())
            records.push_back(record->fields);
        EXPECT_EQ(records, c.expected) << c.name << " (one byte at a time)";
    }
}

// With a tab as the delimiter, commas and semicolons are ordinary characters, so "x,y;z" stays
// unquoted, while the cell with a tab is quoted. The header for reading back has tabs as well,
// because the reader takes the delimiter from there.
TEST(BatchCsv, WritesTabSeparatedCellsThatReadBack) {
    const std::vector<std::string> cells = {"a\tb", "plain", " padded", "x,y;z", "say \"hi\""};
    const std::string line = CsvLine(cells, '\t');
    EXPECT_EQ(line, "\"a\tb\"\tplain\t\" padded\"\tx,y;z\t\"say \"\"hi\"\"\"\r\n");
    const CsvTable table = ParseCsv("h1\th2\th3\th4\th5\n" + line);
    EXPECT_EQ(table.records.at(1), cells);
}
