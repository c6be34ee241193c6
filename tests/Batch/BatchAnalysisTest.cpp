// SPDX-License-Identifier: GPL-3.0-or-later
// The batch mode over the worksheet's own analysis, on real CSV files: the numbers of every
// analysed row are the report's numbers, every refusal is the worksheet's, and the output does
// not depend on the number of threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <utility>

#include <boost/math/distributions/normal.hpp>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Batch/BatchAnalysis.h"
#include "Batch/BatchCommand.h"
#include "Metrics_Papers/NumberFormat.h"
#include "RecordingDialogs.h"
#include "gapscore_Form/Analysis/Analysis.h"

namespace {

// The folder comes from the build through a macro. The tests append "/name.csv" to it, so it needs
// no slash at its end.
const std::string Fixtures = GAPSCORE_BATCH_FIXTURES;

// What one batch run leaves behind. The status starts at -1, so a value that RunBatch did not set
// is recognisable. The records stay empty when the run wrote no output, which is why the tests
// assert their number before they index into them.
struct Outcome {
    int status = -1;
    std::string output;
    std::string messages;
    std::vector<std::vector<std::string>> records; // the output table, header first
};

// Runs the batch in memory, with AnalyseRow as the analysis, and catches the table and the
// messages in two string streams. The table is then read back with ParseCsv, so the tests compare
// cells and need not undo the quoting themselves. The raw output is kept as well, for checks on
// the byte-order mark and on identical bytes.
Outcome RunOn(const std::string& path, std::optional<std::string> controls = {},
              unsigned threads = 2) {
    Outcome outcome;
    std::ostringstream out, messages;
    outcome.status =
        RunBatch({path, {}, std::move(controls), threads, false}, AnalyseRow, out, messages);
    outcome.output = out.str();
    outcome.messages = messages.str();
    // A file refused as a whole gives no output, and ParseCsv throws on an empty text. Parsing
    // without this condition would end the refusal tests with an exception before they could check
    // the status and the message.
    if (!outcome.output.empty())
        outcome.records = ParseCsv(outcome.output).records;
    return outcome;
}

// The eight numbers of the worksheet's report for these field texts, as the report writes
// them (the text after the last "= ", without the percent sign).
std::vector<std::string> ReportNumbers(const FieldTexts& texts) {
    const std::vector<std::string> lines = ComputeReport(texts).lines;
    // The prefixes form the outer loop, so the numbers come in the order of the output columns z_x
    // to upper_95, wherever the report places its lines. A line that is missing from the report
    // gives a shorter list, which the comparison with Rounded then shows.
    std::vector<std::string> numbers;
    for (const char* start :
         {" Individual's score on Test X", " Individual's score on Test Y", " control sample: t",
          " One-tailed", " Two-tailed", " Estimated", " 95% lower", " 95% upper"})
        for (const auto& line : lines)
            if (line.starts_with(start)) {
                // The search runs from the end because the explanatory text of a line may itself
                // contain "= ". A line ending in "= 4.450%" gives "4.450%" here and "4.450" once
                // the sign is dropped.
                std::string number = line.substr(line.rfind("= ") + 2);
                if (number.ends_with('%'))
                    number.pop_back();
                numbers.push_back(number);
            }
    return numbers;
}

// The output row's eight results (from column `first`) rounded as the report rounds them; with
// decimalComma, as written in a semicolon-separated table.
std::vector<std::string> Rounded(const std::vector<std::string>& record, std::size_t first = 9,
                                 bool decimalComma = false) {
    // Decimals by column: three for z_x, z_y and t, four for the two probabilities, three for the
    // percentage and its two limits. The order must stay that of the output columns, or correct
    // values would be compared at the wrong precision.
    static const int decimals[8] = {3, 3, 3, 4, 4, 3, 3, 3};
    std::vector<std::string> numbers;
    for (std::size_t i = 0; i < 8; ++i) {
        // at() throws on a record that is too short, where an index would read past its end.
        std::string text = record.at(first + i);
        if (decimalComma) {
            // A point left in a cell of a semicolon-separated table would mean that the number was
            // not written with the decimal comma. This has to be checked before the replacement
            // below, which would hide it.
            EXPECT_EQ(text.find('.'), std::string::npos) << text;
            std::replace(text.begin(), text.end(), ',', '.');
        }
        // strtod stops at the first character it cannot use, so the end pointer must have reached
        // the end of the text. An empty cell would pass that test with the value 0 and is
        // therefore excluded separately.
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        EXPECT_TRUE(!text.empty() && *end == '\0') << "not a number: '" << text << "'";
        // The rounding below would hide both lost digits and superfluous ones. Comparing the cell
        // with ShortestText of its own value checks the full text, such as -1.3333333333333333,
        // before it is cut to -1.333.
        EXPECT_EQ(ShortestText(value), text) << "not the shortest text";
        numbers.push_back(FormatFixed(value, decimals[i]));
    }
    return numbers;
}

// Takes cells 1 to 8, mean_x to score_y in header order, which is also the order ReportNumbers
// expects; cell 0 is the id. The record must have at least nine cells, so the caller asserts its
// width first.
std::array<std::string, 8> Inputs(const std::vector<std::string>& record) {
    std::array<std::string, 8> inputs;
    std::copy(record.begin() + 1, record.begin() + 9, inputs.begin());
    return inputs;
}

// The figures for means 100, standard deviations 15, r = 0.6, n = 30 and scores 80 and 104. The z
// scores are -20 / 15 = -1.333 and 4 / 15 = 0.267, and 4.450 is 100 times the one-tailed 0.0445.
// Swapping the tests exchanges the z scores but leaves t at -1.760, so the sign of t does not
// follow z_x - z_y.
const std::vector<std::string> WorkedExample = {"-1.333", "0.267", "-1.760", "0.0445",
                                                "0.0890", "4.450", "0.904",  "11.479"};
// The same individual with the two tests swapped.
const std::vector<std::string> SwappedExample = {"0.267",  "-1.333", "-1.760", "0.0445",
                                                 "0.0890", "4.450",  "0.904",  "11.479"};

} // namespace

// Five rows are analysed and seven refused, and the refused ones stay in the table at their
// places. One bad row thus costs neither the other rows nor the output; it shows in the status, in
// the count of the message and in the error column.
TEST(BatchAnalysis, PatientsFileGivesTheReportsNumbersAndTheWorksheetsRefusals) {
    const Outcome run = RunOn(Fixtures + "/patients.csv");
    EXPECT_EQ(run.status, BatchSomeRowsFailed);
    EXPECT_EQ(
        run.messages,
        "gapscore --batch: 7 of 12 rows could not be analysed; the column 'error' says why\n");
    // Thirteen records are the header and twelve rows. The assertion ends the test on any other
    // number, since the code below indexes records up to 12.
    ASSERT_EQ(run.records.size(), 13u) << run.output;
    EXPECT_EQ(run.records[0], (std::vector<std::string>{
                                  "id", "mean_x", "sd_x", "mean_y", "sd_y", "r", "n", "score_x",
                                  "score_y", "z_x", "z_y", "t", "p_one_tailed", "p_two_tailed",
                                  "percent_more_extreme", "lower_95", "upper_95", "error"}));

    // Analysed rows: the inputs as given, no error, and the report's numbers.
    const std::vector<std::string> ids = {"worked example", "Smith, J.\nretest", "equal z scores",
                                          "blanks inside", "large sample"};
    // Record 0 is the header, so row r belongs to ids[r - 1]. The names must stand in the order of
    // the fixture's rows.
    for (std::size_t r = 1; r <= ids.size(); ++r) {
        const auto& record = run.records[r];
        ASSERT_EQ(record.size(), 18u);
        EXPECT_EQ(record[0], ids[r - 1]);
        EXPECT_EQ(record[17], "") << record[0];
        // The report is computed anew from the inputs that the row itself carries. The expected
        // numbers therefore come from ComputeReport and not from a second list that would have to
        // be kept in step with the fixture.
        EXPECT_EQ(Rounded(record), ReportNumbers(Inputs(record))) << record[0];
    }
    // The inputs come back character for character, although "1 00", "-.5" and "95." were read as
    // numbers. A normalised value in these columns would no longer show what the user's file
    // contained.
    EXPECT_EQ(Inputs(run.records[4]),
              (std::array<std::string, 8>{"1 00", "15", "100", "15", "-.5", "3", "95.", "116"}));
    // Figures of the worked example; the same individual with the tests swapped; equal z scores.
    EXPECT_EQ(Rounded(run.records[1]), WorkedExample);
    EXPECT_EQ(Rounded(run.records[2]),
              (std::vector<std::string>{"0.267", "-1.333", "-1.760", "0.0445", "0.0890", "4.450",
                                        "0.904", "11.479"}));
    // With equal z scores t is 0, so the probabilities are 0.5 and 1 and the percentage is 50. The
    // limits lie evenly around it: 36.023 + 63.977 = 100.
    EXPECT_EQ(Rounded(run.records[3]),
              (std::vector<std::string>{"1.000", "1.000", "0.000", "0.5000", "1.0000", "50.000",
                                        "36.023", "63.977"}));

    // Refused rows: no numbers, the worksheet's message with its line breaks as "; ".
    const std::vector<std::pair<std::string, std::string>> refusals = {
        {"empty field", "INPUT ERROR; (  Mean of the control or normative sample on Test X:  ); "
                        "Data has not been entered in this field."},
        {"not numeric", "INPUT ERROR; (  Individual's test score on Test X:  8a  ); Enter numeric "
                        "data only."},
        {"blank before minus", "INPUT ERROR; (  Mean of the control or normative sample on Test "
                               "X:   -5  ); Enter numeric data only."},
        {"sd zero", "INPUT ERROR; (  Standard deviation for the normative sample on Test Y:  "
                    "0.000  ); Standard deviations must have a positive value."},
        {"r one", "INPUT ERROR; (  Correlation between Tests X and Y in normative sample:  1.000 "
                  " ); The correlation must lie between  -1.0 and 1.0. "},
        {"n not whole", "INPUT ERROR; (  Sample size of the normative sample:  2.500  ); The "
                        "value for sample size must be an integer greater than 2."},
        {"n two", "INPUT ERROR; (  Sample size of the normative sample:  2.000  ); The value for "
                  "sample size must be an integer greater than 2."},
    };
    for (std::size_t i = 0; i < refusals.size(); ++i) {
        // The refused rows follow the header and the five analysed ones, so refusal 0 is record 6
        // and refusal 6 is record 12.
        const auto& record = run.records[ids.size() + 1 + i];
        ASSERT_EQ(record.size(), 18u);
        EXPECT_EQ(record[0], refusals[i].first);
        // A value that was read as a number appears in the message with three decimals, as 2.500
        // does, while text that is no number appears as typed, as 8a and " -5" do.
        EXPECT_EQ(record[17], refusals[i].second) << record[0];
        // Columns 9 to 16 hold the eight results. They must be empty in a refused row, so that no
        // partial result can be taken for a real one.
        for (std::size_t column = 9; column < 17; ++column)
            EXPECT_EQ(record[column], "") << record[0];
    }
}

// A run of line breaks becomes one "; ", so "\r\r" does not give two of them, and breaks at either
// end disappear. Blanks are left alone, including the one that ends the message about the
// correlation, because the words must stay exactly those of the worksheet.
TEST(BatchAnalysis, MessagesBecomeOneLineWithTheirWords) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"INPUT ERROR\r\r(  caption:  )\r\rData has not been entered in this field.",
         "INPUT ERROR; (  caption:  ); Data has not been entered in this field."},
        {"INPUT ERROR\r(  r:  1.000  )\rThe correlation must lie between  -1.0 and 1.0. ",
         "INPUT ERROR; (  r:  1.000  ); The correlation must lie between  -1.0 and 1.0. "},
        {"Too many steps", "Too many steps"},
        {"\rleading and trailing\r\n", "leading and trailing"},
    };
    for (const auto& [text, line] : cases)
        EXPECT_EQ(OneLineMessage(text), line);
}

TEST(BatchAnalysis, ControlsFormOnASemicolonFileWithByteOrderMark) {
    // The controls are given with commas between them and a decimal point, whatever the file uses.
    // The value 0.6 must then appear as "0,6" in this table, like the file's own numbers.
    const Outcome run = RunOn(Fixtures + "/scores_semicolon_bom.csv", "100,15,100,15,0.6,30");
    EXPECT_EQ(run.status, BatchAllRowsSucceeded) << run.messages;
    // The input's columns in their places, the control values, then the results; semicolons
    // and decimal commas as in the input.
    EXPECT_TRUE(run.output.starts_with("\xEF\xBB\xBFscore_y;ID;score_x;mean_x;sd_x;mean_y;sd_y;r;n;"
                                       "z_x;"))
        << run.output;
    ASSERT_EQ(run.records.size(), 4u);
    // A copy, because the decimal commas are replaced below, while the cells are first compared as
    // written. Three input columns and six control values come before the results, so these begin
    // at column 9, the default of Rounded.
    std::vector<std::string> first = run.records[1];
    EXPECT_EQ(std::vector<std::string>(first.begin(), first.begin() + 9),
              (std::vector<std::string>{"104", "worked example", "80", "100", "15", "100", "15",
                                        "0,6", "30"}));
    for (auto& cell : first)
        std::replace(cell.begin(), cell.end(), ',', '.');
    EXPECT_EQ(Rounded(first), WorkedExample);
    EXPECT_EQ(run.records[2][1], "quoted; semicolon");
    // "1,5" is 1.5 in a semicolon-separated file.
    EXPECT_EQ(run.records[3][2], "1,5");
    std::string zX = run.records[3][9];
    std::replace(zX.begin(), zX.end(), ',', '.');
    // An exact comparison is possible because the shortest text of a double reads back as the same
    // double. The expected value, about -6.567, is worked out in long double and converted to
    // double once at the end.
    EXPECT_EQ(std::stod(zX), static_cast<double>((1.5L - 100) / 15));

    // A control sample that the worksheet would refuse stops the batch before any row.
    const Outcome refused = RunOn(Fixtures + "/scores_semicolon_bom.csv", "100,15,100,15,0.6,2");
    // A sample size of 2 is refused once for the whole run and not once per row. The output is
    // empty, without even a header, and the message names --controls as the source instead of a
    // file or a row.
    EXPECT_EQ(refused.status, BatchFileUnusable);
    EXPECT_EQ(refused.output, "");
    EXPECT_EQ(refused.messages,
              "gapscore --batch: --controls: INPUT ERROR; (  Sample size of the normative sample:  "
              "2.000  ); The value for sample size must be an integer greater than 2.\n");
}

// A missing column makes the whole file unusable, so nothing is written. The message also lists
// the columns as the header was split, which lets the user see when a wrong separator is the real
// cause.
TEST(BatchAnalysis, FileWithoutARequiredColumnIsRefusedWhole) {
    const Outcome run = RunOn(Fixtures + "/missing_column.csv");
    EXPECT_EQ(run.status, BatchFileUnusable);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(
        run.messages,
        "gapscore --batch: '" + Fixtures +
            "/missing_column.csv': the column 'sd_y' is missing from the header "
            "row (give all eight inputs per row, or only score_x and score_y "
            "with --controls mean_x,sd_x,mean_y,sd_y,r,n); the header row, split at \",\", has 8 "
            "columns: 'id', 'mean_x', 'sd_x', 'mean_y', 'r', 'n', 'score_x', 'score_y'\n");
}

TEST(BatchAnalysis, ThousandRowsGiveTheSameBytesOnOneThreadAndOnTwo) {
    // The process number in the name keeps test runs that go on at the same time from overwriting
    // or removing each other's file.
    const auto path = std::filesystem::temp_directory_path() /
                      ("gapscore-batch-1000-" + std::to_string(::getpid()) + ".csv");
    {
        // The inner block closes the file, and so flushes it, before the batch opens it. Binary
        // mode keeps "\r\n" as written on every platform.
        std::ofstream file(path, std::ios::binary);
        file << "id,mean_x,sd_x,mean_y,sd_y,r,n,score_x,score_y\r\n";
        for (int i = 0; i < 1000; ++i) {
            // The values follow from i alone, so both runs and later ones see the same table. The
            // sample size runs from 10 to 200, r from 0 to 0.81 and zX from -3 to 3, with zY at
            // most 4 away from it, so the worksheet's checks accept them. Row i = 1 has n = 47, r
            // = 0.09, zX = -1.7 and zY = -5.
            const int n = 10 + (i * 37) % 191;
            const double r = (i % 10) / 10.0 * 0.9;
            const double zX = ((i * 13) % 61 - 30) / 10.0;
            const double zY = zX + ((i * 7) % 81 - 40) / 10.0;
            file << "case " << i << ",100,15,50,10," << r << "," << n << "," << 100 + 15 * zX << ","
                 << 50 + 10 * zY << "\r\n";
        }
    }
    const Outcome one = RunOn(path.string(), {}, 1);
    const Outcome two = RunOn(path.string(), {}, 2);
    // Removed before the checks, since a failed ASSERT leaves the test at once and would leave the
    // file behind.
    std::filesystem::remove(path);
    EXPECT_EQ(one.status, BatchAllRowsSucceeded) << one.messages;
    ASSERT_EQ(one.records.size(), 1001u);
    // Compared inside EXPECT_TRUE so that a difference does not print two tables of a thousand
    // rows.
    EXPECT_TRUE(one.output == two.output) << "the outputs differ";
}

TEST(BatchAnalysis, SpreadsheetExportsComeBackWithEveryCellAndTheirOwnSeparators) {
    // One exported file with the options for its run. Empty cells mean that only the separator,
    // the byte-order mark, the messages and the number of rows are checked. Where controls are
    // given, the cells also include the six control columns that the batch adds.
    struct Case {
        std::string file;
        std::optional<std::string> controls;
        bool excel;
        char delimiter;
        bool byteOrderMark;
        std::vector<std::vector<std::string>> cells; // the input's rows, header first, as UTF-8
        std::string messages;
    };
    const std::vector<Case> cases = {
        {"libreoffice_comma.csv",
         {},
         false,
         ',',
         false,
         {{"id", "clinician", "visit", "mean_x", "sd_x", "mean_y", "sd_y", "r", "n", "score_x",
           "score_y"},
          {"Case 12", "Dr. Wei\u00df", "03/04/2024", "100", "15", "100", "15", "0.6", "30", "80",
           "104"},
          {"Case 13, retest", "Dr. Wei\u00df", "10/04/2024", "100", "15", "100", "15", "0.6", "30",
           "104", "80"}},
         ""},
        {"libreoffice_comma.csv",
         {},
         true, // --excel: a byte-order mark for the spreadsheet
         ',',
         true,
         {},
         ""},
        {"libreoffice_semicolon_bom.csv",
         {},
         false,
         ';',
         true,
         {{"id", "Klinikerin", "Besuch", "mean_x", "sd_x", "mean_y", "sd_y", "r", "n", "score_x",
           "score_y"},
          {"M\u00fcller", "Dr. Wei\u00df", "03.04.2024", "100", "15", "100", "15", "0,6", "30",
           "80", "104"},
          {"Schmidt; Anna", "Dr. Wei\u00df", "10.04.2024", "100,0", "15,0", "100,0", "15,0", "0,60",
           "30", "104,0", "80,0"}},
         ""},
        {"excel_cp1252_semicolon.csv",
         "100,15,100,15,0.6,30",
         false,
         ';',
         false,
         {{"Name", "Gr\u00f6\u00dfe", "score_x", "score_y", "mean_x", "sd_x", "mean_y", "sd_y", "r",
           "n"},
          {"M\u00fcller", "1,80", "80", "104", "100", "15", "100", "15", "0,6", "30"},
          {"Fran\u00e7ois \u20ac", "1,75", "104,0", "80,0", "100", "15", "100", "15", "0,6", "30"}},
         "gapscore --batch: '" + Fixtures +
             "/excel_cp1252_semicolon.csv' is not UTF-8 text (row 1 is the first that is not): "
             "it was read as Windows-1252 and the output is UTF-8\n"},
    };
    for (const auto& c : cases) {
        const std::string path = Fixtures + "/" + c.file;
        std::ostringstream out, messages;
        BatchOptions options{path, {}, c.controls, 2, false};
        options.excel = c.excel;
        EXPECT_EQ(RunBatch(options, AnalyseRow, out, messages), BatchAllRowsSucceeded) << c.file;
        EXPECT_EQ(messages.str(), c.messages) << c.file;
        const std::string output = out.str();
        // The mark is expected where the input had one or where the excel option asks for it.
        EXPECT_EQ(output.starts_with("\xEF\xBB\xBF"), c.byteOrderMark) << c.file;
        EXPECT_TRUE(IsValidUtf8(output)) << c.file;
        const CsvTable table = ParseCsv(output);
        EXPECT_EQ(table.delimiter, c.delimiter) << c.file;
        ASSERT_EQ(table.records.size(), 3u) << c.file << ": the empty rows are skipped";
        if (c.cells.empty())
            continue;
        for (std::size_t r = 0; r < 3; ++r) {
            const auto& record = table.records[r];
            // The width is the number of columns before the results, which differs from file to
            // file because exports carry columns of their own, such as the clinician or the visit.
            // Nine columns follow it: eight results and the error.
            const std::size_t width = c.cells[r].size();
            ASSERT_EQ(record.size(), width + 9) << c.file;
            EXPECT_EQ(std::vector<std::string>(record.begin(), record.begin() + width), c.cells[r])
                << c.file << " row " << r + 1;
            // The header must name the result columns. Each file then holds the worked example in
            // its first row and the same scores swapped in its second, so two sets of figures
            // serve all the files.
            if (r == 0)
                EXPECT_EQ(std::vector<std::string>(record.begin() + width, record.end()),
                          (std::vector<std::string>{"z_x", "z_y", "t", "p_one_tailed",
                                                    "p_two_tailed", "percent_more_extreme",
                                                    "lower_95", "upper_95", "error"}));
            else
                EXPECT_EQ(Rounded(record, width, c.delimiter == ';'),
                          r == 1 ? WorkedExample : SwappedExample)
                    << c.file;
        }
    }
}

TEST(BatchAnalysis, FarTailLimitsAreOrderedAndAccurate) {
    // Both limits far in the tail, where the report's normal integral gives its floor; then
    // so far that the percentages lie below the smallest double. Equal z scores give t = 0.
    const auto path = std::filesystem::temp_directory_path() /
                      ("gapscore-batch-tail-" + std::to_string(::getpid()) + ".csv");
    // The stream is a temporary, so the file is closed at the end of this statement and complete
    // before the run. The first two rows have z scores of 5 and -5; raising r from 0.9 to 0.99
    // pushes the limits from tiny to below the range of double. The last row has 15 / 15 = 10 / 10
    // = 1 on both tests.
    std::ofstream(path, std::ios::binary) << "id,mean_x,sd_x,mean_y,sd_y,r,n,score_x,score_y\n"
                                             "far,100,10,100,10,0.9,100,150,50\n"
                                             "underflow,100,10,100,10,0.99,100,150,50\n"
                                             "equal z,100,15,50,10,0.5,30,115,60\n";
    const Outcome run = RunOn(path.string());
    std::filesystem::remove(path);
    EXPECT_EQ(run.status, BatchAllRowsSucceeded) << run.messages;
    ASSERT_EQ(run.records.size(), 4u);
    for (std::size_t r = 1; r <= 2; ++r) {
        const auto& record = run.records[r];
        const double lower = std::stod(record[15]), upper = std::stod(record[16]);
        EXPECT_LE(lower, upper) << record[0];
        EXPECT_LT(upper, 1e-20) << record[0];
        EXPECT_GE(lower, 0) << record[0];
        // 100 * Phi(delta / sqrt(n)) by Boost.Math, from the same non-centralities.
        RecordingDialogs dialogs;
        // Rebuilds the worksheet's fields from the output row: field i takes caption i and cell i
        // + 1, as cell 0 is the id.
        WorksheetFields fields;
        for (std::size_t i = 0; i < fields.size(); ++i)
            fields[i] = {FieldCaptions()[i], record[1 + i]};
        const auto inputs = ReadAndCheckFields(fields, dialogs).inputs;
        // The inputs are optional and are dereferenced below, so the test must stop here if the
        // checks refused them.
        ASSERT_TRUE(inputs);
        const AnalysisResults results = ComputeAnalysis(*inputs, dialogs);
        const boost::math::normal_distribution<long double> normal;
        const long double rootN = std::sqrt(static_cast<long double>(inputs->sampleSize));
        for (const auto& [written, delta] :
             {std::pair{lower, results.deltaLower}, std::pair{upper, results.deltaUpper}}) {
            const auto expected =
                static_cast<double>(100 * boost::math::cdf(normal, delta / rootN));
            // Below the smallest normal double a number loses digits, and a tolerance relative to
            // it can itself become 0. The comparison therefore allows four steps of the smallest
            // subnormal number instead.
            if (expected < std::numeric_limits<double>::min())
                EXPECT_NEAR(written, expected, std::numeric_limits<double>::denorm_min() * 4);
            else
                // The batch finds its own non-centralities to the distribution function's
                // rounding; the report's are within its search's tolerance of the root, which
                // moves a percentage this far in the tail by up to about 1e-3 relative.
                EXPECT_NEAR(written, expected, expected * 1e-3) << record[0];
        }
    }
    // Compared as text: a percentage too small for a double is written as plain "0", and so is the
    // t of equal z scores in column 11, without a minus sign.
    EXPECT_EQ(run.records[2][15], "0");
    EXPECT_EQ(run.records[2][16], "0");
    EXPECT_EQ(run.records[3][11], "0");
}

TEST(BatchAnalysis, ADecimalCommaInACommaSeparatedFileIsRefusedWithAHint) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("gapscore-batch-comma-" + std::to_string(::getpid()) + ".csv");
    // The quotes keep "0,6" in one cell. Without them the comma would split it and shift the later
    // cells, and the row would not show the case of a decimal comma.
    std::ofstream(path, std::ios::binary) << "id,mean_x,sd_x,mean_y,sd_y,r,n,score_x,score_y\n"
                                             "A,100,15,100,15,\"0,6\",30,80,104\n";
    const Outcome run = RunOn(path.string());
    std::filesystem::remove(path);
    // The status is that of failed rows even though the file's only row failed; the file itself
    // was readable.
    EXPECT_EQ(run.status, BatchSomeRowsFailed);
    ASSERT_EQ(run.records.size(), 2u);
    const std::string& error = run.records[1][17];
    EXPECT_TRUE(error.starts_with("INPUT ERROR; (  Correlation")) << error;
    EXPECT_TRUE(error.ends_with("Enter numeric data only. (in a file with \",\" between the cells "
                                "the decimal point is \".\"; a decimal comma needs \";\" between "
                                "the cells)"))
        << error;
}
