// gapscore --batch as a user runs it: the built program, no display, the C locale.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Batch/BatchAnalysis.h"
#include "Batch/BatchCommand.h"

namespace {

const std::string Fixtures = GAPSCORE_BATCH_FIXTURES;
const std::string Program = GAPSCORE_PROGRAM;

std::string Contents(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class ProgramRun {
public:
    explicit ProgramRun(const std::string& arguments) {
        folder_ = std::filesystem::temp_directory_path() /
                  ("gapscore-batch-program-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        const std::string command =
            "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM LC_ALL=C '" + Program + "' " +
            arguments + " >'" + (folder_ / "out").string() + "' 2>'" + (folder_ / "err").string() +
            "' </dev/null";
        const int result = std::system(command.c_str());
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
    const ProgramRun good("--batch '" + input.string() + "' --output '" + output +
                          "' --controls -100,15,-100,15,-0.6,30");
    EXPECT_EQ(good.status, 0) << good.err;
    EXPECT_EQ(good.out, "");
    EXPECT_EQ(good.err, "");
    EXPECT_EQ(Contents(output), InProcess(input.string(), "-100,15,-100,15,-0.6,30"));
    EXPECT_NE(Contents(output).find("\r\nA,80,104,-100,15,-100,15,-0.6,30,"), std::string::npos);
    std::filesystem::remove(input);
    std::filesystem::remove(output);

    // The file itself cannot be used: 2, a message that says which, no table.
    const ProgramRun missingColumn("--batch '" + Fixtures + "/missing_column.csv'");
    EXPECT_EQ(missingColumn.status, 2);
    EXPECT_EQ(missingColumn.out, "");
    EXPECT_TRUE(missingColumn.err.starts_with("gapscore --batch: '" + Fixtures +
                                              "/missing_column.csv': the column 'sd_y' is missing"))
        << missingColumn.err;
    const ProgramRun absent("--batch '" + Fixtures + "/absent.csv'");
    EXPECT_EQ(absent.status, 2);
    EXPECT_EQ(absent.err, "gapscore --batch: cannot open '" + Fixtures +
                              "/absent.csv': No such file or directory\n");
    const ProgramRun strayOption("--report 1 1 1 1 0 3 1 1 --controls 1,1,1,1,0,3");
    EXPECT_EQ(strayOption.status, 2);
    EXPECT_EQ(strayOption.out, "");
}

TEST(BatchProgram, HelpDescribesTheBatchModeWithATwoRowExample) {
    const ProgramRun help("--help");
    EXPECT_EQ(help.status, 0);
    for (const char* text : {"gapscore --batch INPUT.csv [--output OUT.csv] [--controls",
                             "mean_x, sd_x, mean_y, sd_y, r, n, score_x, score_y",
                             "      id,score_x,score_y\n"
                             "      \"Case 12, first assessment\",80,104\n"
                             "      Case 13,95,91\n",
                             "Exit status: 0 every row analysed, 3 some rows not, 2"})
        EXPECT_NE(help.out.find(text), std::string::npos) << text;
}
