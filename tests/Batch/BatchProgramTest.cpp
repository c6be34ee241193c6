// SPDX-License-Identifier: GPL-3.0-or-later
// gapscore --batch as a user runs it: the built program, no display, the C locale.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "Batch/BatchAnalysis.h"
#include "Batch/BatchCommand.h"

namespace {

// Both paths are macros that the build has to define. They are placed between single quotes in
// shell commands, so neither may contain a single quote.
const std::string Fixtures = GAPSCORE_BATCH_FIXTURES;
const std::string Program = GAPSCORE_PROGRAM;

// A file that does not exist reads as an empty string, so checks for empty output do not tell an
// empty file from a missing one.
std::string Contents(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The constructor does all the work: it builds a shell command, waits for it to end and copies
// both output streams into strings. A finished object is thus only a record of one run.
class ProgramRun {
public:
    // input: the shell's redirection of standard input, or a command piped into the program.
    explicit ProgramRun(const std::string& arguments, const std::string& input = "</dev/null") {
        // The name depends on the process id alone, so two ProgramRun objects alive in one test
        // share the folder. That works because each has read its out and err before the next run
        // overwrites them, and remove_all accepts a folder that is already gone.
        folder_ = std::filesystem::temp_directory_path() /
                  ("gapscore-batch-program-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        // The prefix decides where input goes in the command: "cat 'f'" is put in front with a
        // pipe, while "<'f'" is appended as a redirection. In a pipeline the shell reports the
        // status of the last command, which is the program.
        const bool piped = input.starts_with("cat ");
        const std::string command =
            (piped ? input + " | " : "") +
            "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM LC_ALL=C '" + Program + "' " +
            arguments + " >'" + (folder_ / "out").string() + "' 2>'" + (folder_ / "err").string() +
            "' " + (piped ? "" : input);
        const int result = std::system(command.c_str());
        // The program's own status arrives through the shell. -1 stands for a shell that could not
        // be started or did not exit normally.
        status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
        out = Contents(folder_ / "out");
        err = Contents(folder_ / "err");
    }
    ~ProgramRun() { std::filesystem::remove_all(folder_); }
    std::filesystem::path Folder() const { return folder_; }

    int status = -1;
    std::string out, err;

private:
    std::filesystem::path folder_;
};

// Runs the same batch with the real analysis inside the test. Comparing a program's output with
// this tests the command line and the streams; it does not judge the numbers.
std::string InProcess(const std::string& path, const std::optional<std::string>& controls) {
    std::ostringstream out, messages;
    RunBatch({path, {}, controls, 1, false}, AnalyseRow, out, messages);
    return out.str();
}

} // namespace

TEST(BatchProgram, ExitStatusSaysWhetherEveryRowWasAnalysed) {
    // Some rows refused: 3, and the table on standard output as the batch itself writes it.
    const ProgramRun mixed("--batch '" + Fixtures + "/patients.csv'");
    EXPECT_EQ(mixed.status, 3);
    EXPECT_EQ(mixed.out, InProcess(Fixtures + "/patients.csv", std::nullopt));
    EXPECT_EQ(
        mixed.err,
        "gapscore --batch: 7 of 12 rows could not be analysed; the column 'error' says why\n");

    // Every row analysed: 0, the table in the --output file, nothing on the streams.
    const auto input = std::filesystem::temp_directory_path() /
                       ("gapscore-batch-good-" + std::to_string(::getpid()) + ".csv");
    std::ofstream(input, std::ios::binary) << "id,score_x,score_y\r\nA,80,104\r\nB,95,91\r\n";
    const auto output = input.string() + ".out.csv";
    // The input has only id and scores, so the six control values come from the option. The value
    // begins with a minus sign and must still be taken as the option's value, not as another
    // option.
    const ProgramRun good("--batch '" + input.string() + "' --output '" + output +
                          "' --controls -100,15,-100,15,-0.6,30");
    EXPECT_EQ(good.status, 0) << good.err;
    EXPECT_EQ(good.out, "");
    EXPECT_EQ(good.err, "");
    EXPECT_EQ(Contents(output), InProcess(input.string(), "-100,15,-100,15,-0.6,30"));
    // Starting the search text at the line end ties it to the beginning of row A: the control
    // values have to follow the scores directly, in the order in which they were given.
    EXPECT_NE(Contents(output).find("\r\nA,80,104,-100,15,-100,15,-0.6,30,"), std::string::npos);
    std::filesystem::remove(input);
    std::filesystem::remove(output);

    // The file itself cannot be used: 2, a message that says which, no table.
    const ProgramRun missingColumn("--batch '" + Fixtures + "/missing_column.csv'");
    EXPECT_EQ(missingColumn.status, 2);
    EXPECT_EQ(missingColumn.out, "");
    // Only the start of the message is fixed here; what follows the name of the missing column may
    // change without breaking the test.
    EXPECT_TRUE(missingColumn.err.starts_with("gapscore --batch: '" + Fixtures +
                                              "/missing_column.csv': the column 'sd_y' is missing"))
        << missingColumn.err;
    const ProgramRun absent("--batch '" + Fixtures + "/absent.csv'");
    EXPECT_EQ(absent.status, 2);
    // The reason is the system's own error text. It can be compared literally because ProgramRun
    // sets LC_ALL=C, which keeps it in English.
    EXPECT_EQ(absent.err, "gapscore --batch: cannot open '" + Fixtures +
                              "/absent.csv': No such file or directory\n");
    // --controls does not go with --report, and such a mismatch ends with the same status 2 as an
    // unusable file.
    const ProgramRun strayOption("--report 1 1 1 1 0 3 1 1 --controls 1,1,1,1,0,3");
    EXPECT_EQ(strayOption.status, 2);
    EXPECT_EQ(strayOption.out, "");
}

TEST(BatchProgram, HelpDescribesTheBatchModeWithATwoRowExample) {
    const ProgramRun help("--help");
    EXPECT_EQ(help.status, 0);
    // Looks for fragments, so the wording between them is free to change. The example row has an
    // id with a comma in it, which shows users the quoting, and its indentation and line breaks
    // are part of the comparison.
    for (const char* text : {"gapscore --batch INPUT.csv [--output OUT.csv] [--controls",
                             "mean_x, sd_x, mean_y, sd_y, r, n, score_x, score_y",
                             "      id,score_x,score_y\n"
                             "      \"Case 12, first assessment\",80,104\n"
                             "      Case 13,95,91\n",
                             "Exit status: 0 every row analysed, 3 some rows not, 2",
                             "--excel  begins the output with a UTF-8 byte-order mark",
                             "\"-\" reads the table from standard input"})
        EXPECT_NE(help.out.find(text), std::string::npos) << text;
}

TEST(BatchProgram, ReadsStandardInputAndWritesStandardOutputForADash) {
    // The later runs are compared with this first one by file name, hence the ASSERT: if it
    // failed, the comparisons after it would mean nothing.
    const std::string file = Fixtures + "/libreoffice_semicolon_bom.csv";
    const ProgramRun named("--batch '" + file + "'");
    ASSERT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(named.out, InProcess(file, std::nullopt));
    // /dev/stdout names standard output too.
    const ProgramRun device("--batch '" + file + "' --output /dev/stdout");
    EXPECT_EQ(device.status, 0) << device.err;
    EXPECT_EQ(device.out, named.out);
    // A redirected file can be rewound and has a known size, a pipe has neither. Both must give
    // the same table, so reading may not depend on either property.
    for (const std::string& input : {"<'" + file + "'", "cat '" + file + "'"}) {
        const ProgramRun dashes("--batch - --output -", input);
        EXPECT_EQ(dashes.status, 0) << input << dashes.err;
        EXPECT_EQ(dashes.out, named.out) << input;
        EXPECT_EQ(dashes.err, "") << input;
    }
}

TEST(BatchProgram, RefusesDevicesAndWorkbooksInOneLine) {
    const auto folder = std::filesystem::temp_directory_path() /
                        ("gapscore-batch-refusals-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto workbook = folder / "patients.xlsx";
    // The length is passed because the text contains zero bytes; without it the string would end
    // at the first one.
    std::ofstream(workbook, std::ios::binary)
        << std::string("PK\x03\x04\x14\0\6\0", 8) + "[Content_Types].xml";
    const auto binary = folder / "patients.csv";
    // The ten bytes are a normal header line of five and five bytes that are not text. The .csv
    // name and the good first line show that the content after the header is what leads to the
    // refusal.
    std::ofstream(binary, std::ios::binary) << std::string("id,n\n\x01\0\0\x7f\x02", 10);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"--batch /dev/zero",
         "gapscore --batch: cannot read '/dev/zero': it is a device, not a file (give a CSV file, "
         "or '-' for standard input)\n"},
        {"--batch '" + workbook.string() + "'",
         "gapscore --batch: '" + workbook.string() +
             "': it is a zip file, such as an .xlsx or .ods workbook, not a CSV text: save it "
             "from the spreadsheet as CSV (File, Save As, \"CSV\" or \"Text CSV\") and give "
             "that file\n"},
        {"--batch '" + binary.string() + "'",
         "gapscore --batch: '" + binary.string() +
             "': it holds binary data, not a CSV text: save it from the spreadsheet as CSV (File, "
             "Save As, \"CSV\" or \"Text CSV\") and give that file\n"},
    };
    // The complete error text is compared, so each refusal must be a single line with nothing
    // before or after it.
    for (const auto& [arguments, message] : cases) {
        const ProgramRun run(arguments);
        EXPECT_EQ(run.status, 2) << arguments;
        EXPECT_EQ(run.out, "") << arguments;
        EXPECT_EQ(run.err, message) << arguments;
    }
    std::filesystem::remove_all(folder);
}

TEST(BatchProgram, OutputGoesThroughALinkKeepsItsModeAndSurvivesAFileSizeLimit) {
    namespace fs = std::filesystem;
    const auto folder =
        fs::temp_directory_path() / ("gapscore-batch-output-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path input = folder / "in.csv";
    {
        // Refused rows are quick: the checks run, the limit search does not.
        std::ofstream file(input, std::ios::binary);
        file << "id,mean_x,sd_x,mean_y,sd_y,r,n,score_x,score_y\r\n";
        // 300 rows make a table well above the 8192 bytes allowed further down. The assertion on
        // more than 30000 bytes guards that: a table that fitted under the limit would let the
        // write succeed and test nothing.
        for (int i = 0; i < 300; ++i)
            file << "case " << i << ",100,15,100,15,0.6,2,80,104\r\n";
    }
    const std::string table = InProcess(input.string(), std::nullopt);
    ASSERT_GT(table.size(), 30000u);

    // A symbolic link stays a link to the file it names; a file of mode 600 stays 600.
    std::ofstream(folder / "target.csv") << "old";
    // The relative target is resolved from the folder of the link, so link.csv names the
    // target.csv beside it and not one in the working folder.
    fs::create_symlink("target.csv", folder / "link.csv");
    std::ofstream(folder / "private.csv") << "old";
    fs::permissions(folder / "private.csv", fs::perms::owner_read | fs::perms::owner_write);
    for (const char* name : {"link.csv", "private.csv"}) {
        const ProgramRun run("--batch '" + input.string() + "' --output '" +
                             (folder / name).string() + "'");
        // Each row is refused for n = 2, hence status 3, but the table with its error column is
        // still written in full.
        EXPECT_EQ(run.status, 3) << run.err;
    }
    EXPECT_TRUE(fs::is_symlink(folder / "link.csv"));
    EXPECT_EQ(Contents(folder / "target.csv"), table);
    EXPECT_EQ(fs::status(folder / "private.csv").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(Contents(folder / "private.csv"), table);

    // Under a file size limit of 8 KB (SIGXFSZ left at its default, which ends a process):
    // the write fails with a message, the earlier output stays whole, nothing else is left;
    // where there was no earlier file, the message says that none was made.
    const fs::path messages =
        fs::temp_directory_path() / ("gapscore-batch-limit-" + std::to_string(::getpid()) + ".txt");
    // Forks and executes the program directly so that the size limit applies to it alone; the test
    // process must still be able to write its own files.
    const auto runUnderLimit = [&](const fs::path& output) {
        const pid_t child = ::fork();
        if (child == 0) {
            // Standard error goes to a file outside the tested folder, so that it does not appear
            // in the list of names compared at the end.
            const int err = ::open(messages.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(err, STDERR_FILENO);
            // An ignored signal stays ignored across exec. Setting the default makes sure that the
            // program has to deal with SIGXFSZ itself and is not helped by a setting inherited
            // from the test runner.
            std::signal(SIGXFSZ, SIG_DFL);
            rlimit limit{};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            // Only the soft limit is lowered, which needs no privilege, and exec passes it on to
            // the program.
            limit.rlim_cur = 8192;
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::setenv("LC_ALL", "C", 1);
            ::unsetenv("DISPLAY");
            ::execl(Program.c_str(), Program.c_str(), "--batch", input.c_str(), "--output",
                    output.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        // A program ended by SIGXFSZ would fail here. A normal exit with 2 shows that the failed
        // write was noticed and reported.
        EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 2);
        return Contents(messages);
    };
    // The earlier output is the table above.
    EXPECT_EQ(runUnderLimit(folder / "private.csv"),
              "gapscore --batch: cannot write '" + (folder / "private.csv").string() +
                  "': File too large (nothing was saved: an earlier file of that name is "
                  "unchanged)\n");
    // The table is larger than the limit, so a file overwritten in place would now be cut short.
    // Finding it whole shows that the new content was not written over it.
    EXPECT_EQ(Contents(folder / "private.csv"), table);
    EXPECT_EQ(runUnderLimit(folder / "new.csv"),
              "gapscore --batch: cannot write '" + (folder / "new.csv").string() +
                  "': File too large (nothing was saved, and no file of that name was made)\n");
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    // Neither new.csv nor a partly written temporary file may remain after the two failed runs.
    EXPECT_EQ(names, (std::set<std::string>{"in.csv", "link.csv", "target.csv", "private.csv"}));
    fs::remove(messages);
    fs::remove_all(folder);
}

// A table with blank lines before its rows: JSON's "row" and the messages name the rows a
// spreadsheet shows (the header row 1, every line counted, the skipped empty row too).
TEST(BatchProgram, RowsAreNumberedAsASpreadsheetShowsThem) {
    namespace fs = std::filesystem;
    const fs::path input =
        fs::temp_directory_path() / ("gapscore-batch-rows-" + std::to_string(::getpid()) + ".csv");
    // Counted by lines, the header is 1, the blank lines are 2 to 4, A is 5, the row of bare
    // commas is 6 and the last row is 7. That row has a score that is not a number, which gives
    // status 3, and the byte FC, which is not valid UTF-8 there but is a letter in Windows-1252.
    std::ofstream(input, std::ios::binary)
        << "id,score_x,score_y\r\n\r\n\r\n\r\nA,80,104\r\n,,\r\nM\xFCller,x,104\r\n";
    const ProgramRun run("--batch '" + input.string() +
                         "' --controls 100,15,100,15,0.6,30 --format json");
    fs::remove(input);
    EXPECT_EQ(run.status, 3) << run.err;
    std::vector<std::string> rows;
    // The key with its quotes and colon is six characters long, so the number starts at at + 6 and
    // runs to the next comma: "row":5, gives 5. Adding one to at moves the search past the match
    // just found.
    for (std::size_t at = 0; (at = run.out.find("\"row\":", at)) != std::string::npos; ++at)
        rows.push_back(run.out.substr(at + 6, run.out.find(',', at) - at - 6));
    EXPECT_EQ(rows, (std::vector<std::string>{"5", "7"})) << run.out;
    // Only the first line is compared; messages about the refused rows may follow it.
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')),
              "gapscore --batch: '" + input.string() +
                  "' is not UTF-8 text (row 7 is the first that is not): it was read as "
                  "Windows-1252 and the output is UTF-8");
}

TEST(BatchProgram, FormatOptionsAreCheckedBeforeAnythingRuns) {
    const std::string report = "--report 100 15 100 15 0.6 30 80 104";
    const std::string batch = "--batch '" + Fixtures + "/patients.csv'";
    struct Case {
        std::string arguments;
        std::string message; // the first line on standard error; status 2, nothing written
    };
    // The same value can be right for one mode and wrong for the other: text is accepted with
    // --report but not with --batch. These messages begin with "gapscore: " because the command
    // line is refused before a batch starts.
    const std::vector<Case> cases = {
        {report + " --format xml", "gapscore: --format takes text, csv or json, not 'xml'"},
        {batch + " --format text", "gapscore: --format takes csv or json with --batch, not 'text'"},
        {batch + " --format json --excel",
         "gapscore: --excel is for CSV: JSON has no byte-order mark"},
        {"--format json", "gapscore: --format is an option of --report and --batch"},
        {report + " --decimal-comma", "gapscore: --decimal-comma is an option of --batch"},
    };
    for (const auto& c : cases) {
        const ProgramRun run(c.arguments);
        EXPECT_EQ(run.status, 2) << c.arguments;
        EXPECT_EQ(run.out, "") << c.arguments;
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.message) << c.arguments;
    }
}

TEST(BatchProgram, DecimalCommaOptionAppliesWhereTheFileShowsNoDecimalMark) {
    const std::filesystem::path input = std::filesystem::temp_directory_path() /
                                        ("gapscore-whole-numbers-" + std::to_string(::getpid()));
    // Semicolons separate the columns and the scores are whole numbers, so nothing in the file
    // tells whether decimals are written with a point or a comma.
    std::ofstream(input) << "id;score_x;score_y\nA;80;104\n";
    // Both runs give the controls with decimal points, since commas separate the values there. The
    // runs differ only in the last option, so a difference in the output comes from it.
    const ProgramRun plain("--batch - --controls 100,15,100,15,0.6,30",
                           "<'" + input.string() + "'");
    const ProgramRun comma("--batch - --controls 100,15,100,15,0.6,30 --decimal-comma",
                           "<'" + input.string() + "'");
    std::filesystem::remove(input);
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_EQ(comma.status, 0) << comma.err;
    // The control sample's r and the results follow the decimal mark: "0.6" or "0,6".
    EXPECT_NE(plain.out.find("\r\nA;80;104;100;15;100;15;0.6;30;-1.3333333333333333;"),
              std::string::npos)
        << plain.out;
    // The first result is (80 - 100) / 15 = -1.333..., the score in standard deviations of the
    // controls. With the option it is written with a comma, which cannot be mistaken for a
    // separator because the columns keep the input's semicolons.
    EXPECT_NE(comma.out.find("\r\nA;80;104;100;15;100;15;0,6;30;-1,3333333333333333;"),
              std::string::npos)
        << comma.out;
}
