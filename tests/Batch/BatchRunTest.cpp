// SPDX-License-Identifier: GPL-3.0-or-later
// Rows on worker threads, the output table and the batch command, over a stand-in analysis
// (the real analysis is driven in BatchAnalysisTest).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "Batch/BatchCommand.h"

namespace {

// Refuses the text "bad" and empty texts in any field, throws on "throw", and otherwise answers the
// numbers 1/score_x, 2/score_x, ... so that every row has its own values.
RowOutcome StandInAnalysis(const std::array<std::string, 8>& inputs) {
    // The fields are searched from the first to the last, so the earliest marker decides the
    // outcome. A refusal leaves values empty.
    RowOutcome outcome;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        if (inputs[i] == "bad" || inputs[i].empty()) {
            // The stored index counts from 0 and the message from 1: "bad" in inputs[3] gives
            // refusedField 3 and "field 4".
            outcome.refusedField = static_cast<int>(i);
            outcome.error = "INPUT ERROR; field " + std::to_string(i + 1);
            return outcome;
        }
        if (inputs[i] == "throw")
            throw std::runtime_error("thrown in field " + std::to_string(i + 1));
    }
    // By now no field holds a marker, but this one must still be a nonzero number: std::stod
    // throws on other text, and 0 would make every result infinite. With "2" the values are 0.5,
    // 1, 1.5 up to 4.
    const double x = std::stod(inputs[6]);
    outcome.values.emplace();
    for (std::size_t i = 0; i < 8; ++i)
        (*outcome.values)[i] = static_cast<double>(i + 1) / x;
    return outcome;
}

// Builds rows that all succeed. Row i gets score i + 1, which keeps the divisor away from 0 and
// makes the first result 1/(i + 1), so a row delivered in the wrong place shows up by its values.
std::vector<BatchRow> Rows(std::size_t count) {
    std::vector<BatchRow> rows(count);
    for (std::size_t i = 0; i < count; ++i) {
        rows[i].cells = {"row " + std::to_string(i)};
        rows[i].inputs = {"1", "1", "1", "1", "0", "3", std::to_string(i + 1), "0"};
    }
    return rows;
}

// A folder of its own for one test, deleted with everything in it when the object goes out of
// scope. It must be created inside a running test, because current_test_info() is null elsewhere
// and the folder takes its name from it.
class TempFolder {
public:
    TempFolder() {
        path_ = std::filesystem::temp_directory_path() /
                ("gapscore-batch-run-" +
                 std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was killed never reached the destructor. Its leftovers must go, or a test
        // that counts the files in the folder would count them too.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() { std::filesystem::remove_all(path_); }
    std::string File(const std::string& name, const std::string& content) const {
        const auto file = path_ / name;
        // Binary mode keeps line ends as given on every platform. The temporary stream closes at
        // the end of this statement, so the content is on file before the path is returned.
        std::ofstream(file, std::ios::binary) << content;
        return file.string();
    }
    // Only forms the path and creates nothing, which is how the tests name files and folders that
    // must not exist.
    std::string Path(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// Reads in binary so that a comparison sees the exact line ends. A file that cannot be opened
// reads as an empty string.
std::string Contents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

} // namespace

// The run on one thread is the yardstick for the others. A refused row and a throwing row are
// mixed in: both must stay in their places, and the exception must come back as that row's error
// instead of ending the run.
TEST(BatchRun, KeepsRowOrderAndEveryOutcomeWhateverTheThreads) {
    auto rows = Rows(500);
    rows[7].inputs[3] = "bad";
    rows[11].inputs[0] = "throw";
    const auto single = ProcessRows(rows, StandInAnalysis, 1);
    for (unsigned threads : {2u, 3u, 64u}) {
        const auto several = ProcessRows(rows, StandInAnalysis, threads);
        ASSERT_EQ(several.size(), rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(several[i].values, single[i].values) << i;
            EXPECT_EQ(several[i].error, single[i].error) << i;
        }
    }
    EXPECT_EQ(single[5].values->at(0), 1.0 / 6);
    EXPECT_FALSE(single[7].Succeeded());
    EXPECT_EQ(single[7].refusedField, 3);
    EXPECT_EQ(single[7].error, "INPUT ERROR; field 4");
    EXPECT_FALSE(single[11].Succeeded());
    EXPECT_EQ(single[11].error, "thrown in field 1");
    // No rows at all is a valid input and gives an empty result.
    EXPECT_TRUE(ProcessRows({}, StandInAnalysis, 2).empty());
}

TEST(BatchRun, StreamsRowsInOrderWithABoundedWindowAndReportsProgress) {
    // Rows come from a source and go to a sink; no more rows are read ahead than the window
    // holds, whatever the number of rows.
    constexpr std::size_t total = 3000;
    constexpr unsigned threads = 2;
    // These counters are plain variables shared by the source and the sink, so the test relies on
    // StreamRows never running those two callbacks at the same time.
    std::size_t read = 0, written = 0, mostAhead = 0;
    std::vector<std::size_t> reports;
    // Holding up the first row blocks all writing, since rows leave in order, while the other
    // thread goes on finishing later ones. Reading then has to stop at the window, which is the
    // situation the bound is about.
    const auto slowAtFirst = [&](const std::array<std::string, 8>& inputs) {
        if (inputs[6] == "1")
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        return StandInAnalysis(inputs);
    };
    const std::size_t rows = StreamRows(
        [&]() -> std::optional<BatchRow> {
            if (read == total)
                return std::nullopt;
            // Taken before the new row is counted: the rows already read but not yet written at
            // the moment another one is asked for.
            mostAhead = std::max(mostAhead, read - written);
            BatchRow row;
            row.inputs = {"1", "1", "1", "1", "0", "3", std::to_string(++read), "0"};
            return row;
        },
        slowAtFirst, threads,
        [&](const BatchRow& row, const RowOutcome& outcome) {
            EXPECT_EQ(row.inputs[6], std::to_string(written + 1));
            EXPECT_EQ(outcome.values->at(0), 1.0 / static_cast<double>(written + 1));
            ++written;
        },
        [&](std::size_t done) { reports.push_back(done); });
    EXPECT_EQ(rows, total);
    EXPECT_EQ(written, total);
    // The bound has force only while total is larger than the window; otherwise the source would
    // run dry first.
    EXPECT_LE(mostAhead, WindowRowsPerThread * threads);
    ASSERT_GE(reports.size(), 2u); // while the first row held the window, and at the end
    EXPECT_EQ(reports.back(), total);
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
}

// The source never reports an end, so each run can finish only through an exception: first from
// the source on its 700th call, then from the sink on its tenth row.
TEST(BatchRun, AFailingSourceOrSinkEndsTheRunAndReachesTheCaller) {
    std::size_t read = 0;
    const auto source = [&]() -> std::optional<BatchRow> {
        if (++read == 700)
            throw BatchFileError("row 700: a quote is misplaced");
        BatchRow row;
        row.inputs = {"1", "1", "1", "1", "0", "3", "2", "0"};
        return row;
    };
    EXPECT_THROW(StreamRows(source, StandInAnalysis, 2, [](const BatchRow&, const RowOutcome&) {}),
                 BatchFileError);
    // The source counts on from the first run, so without this reset it would be past 700 and
    // would not throw again.
    read = 0;
    std::size_t written = 0;
    EXPECT_THROW(StreamRows(source, StandInAnalysis, 2,
                            [&](const BatchRow&, const RowOutcome&) {
                                if (++written == 10)
                                    throw BatchFileError("cannot write");
                            }),
                 BatchFileError);
    // Exactly ten shows that the sink was not called again after it had thrown.
    EXPECT_EQ(written, 10u);
}

// The exponent form is used where it is shorter: 1e-05 takes five characters and 0.00001 seven,
// whereas 0.044497 is shorter as it stands.
TEST(BatchRun, WritesTheShortestTextThatReadsBackTheSameDouble) {
    EXPECT_EQ(ShortestText(0.1), "0.1");
    EXPECT_EQ(ShortestText(-4.0 / 3), "-1.3333333333333333");
    EXPECT_EQ(ShortestText(50), "50");
    EXPECT_EQ(ShortestText(1e-5), "1e-05");
    EXPECT_EQ(ShortestText(0.044497), "0.044497");
    for (double value : {std::nextafter(0.5, 1.0), 1.0 / 3, 6.02214076e23, 5e-324,
                         std::numeric_limits<double>::max(), -0.0}) {
        const std::string text = ShortestText(value);
        EXPECT_EQ(std::strtod(text.c_str(), nullptr), value) << text;
        // -0.0 == 0.0 holds, so the comparison above would not notice a lost minus sign.
        EXPECT_EQ(std::signbit(std::strtod(text.c_str(), nullptr)), std::signbit(value)) << text;
    }
}

// The leading output cells come from cells and the results from inputs, so the two can be set
// independently here. A cell is quoted only if it needs it, and a failed row keeps eight empty
// result cells so that its error stays in the last column.
TEST(BatchRun, FormatsOneOutputRowPerInputRow) {
    std::vector<BatchRow> rows = Rows(2);
    rows[0].cells = {"Smith, J.\nretest", "x;y", "0.5"};
    rows[1].cells = {"row 1", "", "bad"};
    rows[1].inputs[1] = "bad";
    const auto outcomes = ProcessRows(rows, StandInAnalysis, 1);
    BatchLayout layout;
    layout.outputHeader = {"id",           "note",         "score_x",
                           "z_x",          "z_y",          "t",
                           "p_one_tailed", "p_two_tailed", "percent_more_extreme",
                           "lower_95",     "upper_95",     "error"};
    EXPECT_EQ(FormatHeaderLine(layout) + FormatBatchLine(layout, rows[0], outcomes[0]) +
                  FormatBatchLine(layout, rows[1], outcomes[1]),
              "id,note,score_x,z_x,z_y,t,p_one_tailed,p_two_tailed,percent_more_extreme,"
              "lower_95,upper_95,error\r\n"
              "\"Smith, J.\nretest\",x;y,0.5,1,2,3,4,5,6,7,8,\r\n"
              "row 1,,bad,,,,,,,,,INPUT ERROR; field 2\r\n");
    // Semicolons between the cells, decimal commas in the results.
    layout.delimiter = ';';
    // With this delimiter x;y needs quotes, which it did not between commas. The input cell 0.5
    // keeps its point, because only the results take the decimal comma.
    layout.decimalComma = true;
    // Eighths are exact in binary, so the expected texts are short: 1/8 is 0,125 and 8/8 is 1.
    rows[0].inputs[6] = "8";
    EXPECT_EQ(FormatBatchLine(layout, rows[0], StandInAnalysis(rows[0].inputs)),
              "\"Smith, J.\nretest\";\"x;y\";0.5;0,125;0,25;0,375;0,5;0,625;0,75;0,875;1;\r\n");
}

TEST(BatchRun, CommandWritesTheTableAndTellsTheOutcomeByItsExitStatus) {
    TempFolder folder;
    const std::string header = "id,mean_x,sd_x,mean_y,sd_y,r,n,score_x,score_y\n";
    const std::string good = folder.File("good.csv", header + "a,1,1,1,1,0,3,2,0\n");
    const std::string mixed =
        folder.File("mixed.csv", header + "a,1,1,1,1,0,3,2,0\nb,1,bad,1,1,0,3,2,0\n");
    std::ostringstream out, messages;

    // An empty second option sends the table to the out stream.
    EXPECT_EQ(RunBatch({good, {}, {}, 2, false}, StandInAnalysis, out, messages),
              BatchAllRowsSucceeded);
    EXPECT_EQ(messages.str(), "");
    EXPECT_TRUE(out.str().ends_with("a,1,1,1,1,0,3,2,0,0.5,1,1.5,2,2.5,3,3.5,4,\r\n")) << out.str();

    // The output replaces an existing file (never the input itself: BatchOutputTest).
    out.str("");
    const std::string results = folder.File("results.csv", "earlier results\n");
    EXPECT_EQ(RunBatch({mixed, results, {}, 1, false}, StandInAnalysis, out, messages),
              BatchSomeRowsFailed);
    // With an output path given, the table goes to the file alone.
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(messages.str(),
              "gapscore --batch: 1 of 2 rows could not be analysed; the column 'error' says why\n");
    const std::string written = Contents(results);
    // Three line ends are the header and two rows, so nothing of the earlier content is left.
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 3);
    EXPECT_TRUE(written.find("b,1,bad,1,1,0,3,2,0,,,,,,,,,INPUT ERROR; field 2\r\n") !=
                std::string::npos)
        << written;
    EXPECT_FALSE(std::filesystem::exists(results + ".gapscore-partial"));

    struct Case {
        BatchOptions options;
        std::string message;
    };
    // Each case ends before any result is delivered. The files made by File exist once this list
    // is built. The control values are tried with too few, with a refused one, and with six good
    // ones that clash with the file's own columns.
    const std::vector<Case> unusable = {
        {{folder.Path("absent.csv"), {}, {}, 1, false},
         "cannot open '" + folder.Path("absent.csv") + "': No such file or directory"},
        {{folder.File("empty.csv", "\xEF\xBB\xBF"), {}, {}, 1, false},
         "'" + folder.Path("empty.csv") + "': the file is empty: it has no header row"},
        {{folder.File("short.csv", "id,score_x,score_y\n1,2,3\n"), {}, {}, 1, false},
         "'" + folder.Path("short.csv") +
             "': the columns 'mean_x', 'sd_x', 'mean_y', 'sd_y', "
             "'r' and 'n' are missing"},
        {{good, {}, "1,2,3", 1, false}, "--controls needs six values"},
        {{good, {}, "1,bad,1,1,0,3", 1, false}, "--controls: INPUT ERROR; field 2"},
        {{good, {}, "1,1,1,1,0,3", 1, false},
         "'" + good + "': --controls gives the control sample, but the file has its own columns"},
        {{good, folder.Path("no/such/folder/out.csv"), {}, 1, false},
         "cannot write '" + folder.Path("no/such/folder/out.csv") + "': No such file or directory"},
    };
    for (const auto& c : unusable) {
        std::ostringstream caseOut, caseMessages;
        EXPECT_EQ(RunBatch(c.options, StandInAnalysis, caseOut, caseMessages), BatchFileUnusable)
            << c.message;
        // Only the start is compared, so further text may follow the message.
        EXPECT_TRUE(caseMessages.str().starts_with("gapscore --batch: " + c.message))
            << caseMessages.str();
        EXPECT_EQ(caseOut.str(), "");
    }
}

// The fault sits behind 3000 good rows, so many results exist before it is found. The output path
// must still hold its old content, which rules out writing straight into it.
TEST(BatchRun, AnInputThatBreaksOffLateLeavesTheEarlierOutputWhole) {
    TempFolder folder;
    std::string text = "id,mean_x,sd_x,mean_y,sd_y,r,n,score_x,score_y\n";
    for (int i = 0; i < 3000; ++i)
        text += "r" + std::to_string(i) + ",1,1,1,1,0,3,2,0\n";
    // The closing quote is followed by a letter instead of a comma. The header is row 1 and the
    // good rows are 2 to 3001, so this one is row 3002.
    text += "\"late\"quote,1,1,1,1,0,3,2,0\n";
    const std::string input = folder.File("in.csv", text);
    const std::string output = folder.File("out.csv", "earlier results\n");
    std::ostringstream out, messages;
    EXPECT_EQ(RunBatch({input, output, {}, 2, false}, StandInAnalysis, out, messages),
              BatchFileUnusable);
    EXPECT_EQ(messages.str(), "gapscore --batch: '" + input +
                                  "': row 3002: a quote is misplaced (a quoted field must be "
                                  "closed by a quote followed by the delimiter or the end of the "
                                  "line, and quotes inside it must be doubled)\n");
    EXPECT_EQ(Contents(output), "earlier results\n");
    EXPECT_EQ(Contents(input), text);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(input).parent_path()))
        ++files;
    // Just the input and the old output: a failed run leaves no temporary file behind.
    EXPECT_EQ(files, 2u);
}
