// SPDX-License-Identifier: GPL-3.0-or-later
// The whole-or-nothing file save, on real files: a symbolic link stays a link, permissions
// stay, and a file size limit fails the save without killing the process or leaving a
// half-written file.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "Metrics_Papers/Files/WholeFileSave.h"

namespace fs = std::filesystem;

namespace {

// Runs SaveWholeFile against real files in a temporary folder that is made afresh for each test
// and removed when the test ends. A test first sets up files, links or a pipe, saves over them,
// and then checks the returned success and reason, the bytes on disk and the kind or permissions
// of what stands there. Comparing the complete set of names in the folder also shows whether a
// save left a working file behind. The size limit is tried in a forked child, which reports to the
// parent through its exit code.
class Folder {
public:
    Folder() {
        // The process id keeps runs at the same time apart, and the test's name keeps tests of one
        // run apart. current_test_info() is null outside a running test, so a Folder can be made
        // only inside one.
        path_ = fs::temp_directory_path() /
                ("gapscore-save-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused: a run that ended before its destructor may have left a folder of
        // this name, whose files would spoil the checks of Names().
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~Folder() { fs::remove_all(path_); }
    fs::path operator/(const std::string& name) const { return path_ / name; }
    // Lists one level only, and a symbolic link under its own name, not its target's.
    std::set<std::string> Names() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(path_))
            names.insert(entry.path().filename().string());
        return names;
    }

private:
    fs::path path_;
};

// A file that cannot be opened reads as an empty string, so comparing with non-empty text also
// proves that the file exists.
std::string Contents(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void Write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

bool Save(const fs::path& path, const std::string& bytes, std::string& reason) {
    return SaveWholeFile(path.string(), bytes, reason);
}

std::string Lowercase(std::string text) {
    // std::tolower is undefined for negative values, hence the unsigned char parameter.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

fs::perms Permissions(const fs::path& path) {
    return fs::symlink_status(path).permissions();
}

} // namespace

TEST(WholeFileSave, WritesThroughASymbolicLinkAndKeepsPermissions) {
    const Folder folder;
    std::string reason;
    Write(folder / "target.csv", "old\n");
    // The relative target is resolved from the link's folder, not from the working directory of
    // the test.
    fs::create_symlink("target.csv", folder / "link.csv");
    ASSERT_TRUE(Save(folder / "link.csv", "new\n", reason)) << reason;
    EXPECT_TRUE(fs::is_symlink(folder / "link.csv"));
    EXPECT_EQ(Contents(folder / "target.csv"), "new\n");

    // Patient data of mode 600 stays 600.
    Write(folder / "private.csv", "old\n");
    fs::permissions(folder / "private.csv", fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(Save(folder / "private.csv", "new\n", reason)) << reason;
    EXPECT_EQ(Permissions(folder / "private.csv"), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(Contents(folder / "private.csv"), "new\n");

    // A new file gets the user's umask.
    const mode_t saved = ::umask(027);
    // The umask belongs to the whole process, so it is put back before the assertion, which may
    // leave the test early. Mode 666 less 027 gives the 640 expected below.
    const bool savedNew = Save(folder / "new.csv", "new\n", reason);
    ::umask(saved);
    ASSERT_TRUE(savedNew) << reason;
    EXPECT_EQ(Permissions(folder / "new.csv"),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(folder.Names(),
              (std::set<std::string>{"link.csv", "target.csv", "private.csv", "new.csv"}));
}

TEST(WholeFileSave, ReplacesOnlyARegularFile) {
    // A rename would put a plain file in the place of a named pipe (or of /dev/null).
    const Folder folder;
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    fs::create_directory(folder / "folder");
    std::string reason;
    EXPECT_FALSE(Save(folder / "pipe", "new\n", reason));
    EXPECT_EQ(reason, "it is not a regular file");
    EXPECT_TRUE(fs::is_fifo(folder / "pipe"));
    EXPECT_FALSE(Save(folder / "folder", "new\n", reason));
    EXPECT_EQ(reason, "it is a folder");
    EXPECT_EQ(folder.Names(), (std::set<std::string>{"pipe", "folder"}));
}

TEST(WholeFileSave, AFileSizeLimitFailsTheSaveAndLeavesTheEarlierFileWhole) {
    const Folder folder;
    const std::string earlier(3000, 'e');
    Write(folder / "out.csv", earlier);
    // In a child process whose SIGXFSZ has its default action (ending the process), as a
    // user's shell leaves it, under a limit of 1000 bytes per file.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves only through _exit, so it never runs Folder's destructor, which would
    // delete the files the parent still has to check.
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        // Only the soft limit is lowered. The 5000 new bytes cannot fit under it, and neither
        // would the 3000 earlier ones if they were written again.
        limit.rlim_cur = 1000;
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(10);
        std::string reason;
        const bool saved = Save(folder / "out.csv", std::string(5000, 'n'), reason);
        ::_exit(saved ? 11 : Lowercase(reason).find("too large") != std::string::npos ? 0 : 12);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A save that let SIGXFSZ through would end the child by signal, and its exit status would
    // then mean nothing.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no limit, 11: saved, 12: another reason";
    EXPECT_EQ(Contents(folder / "out.csv"), earlier);
    EXPECT_EQ(folder.Names(), std::set<std::string>{"out.csv"});
}

TEST(WholeFileSave, LinksThatLeadRoundInALoopAreRefusedAndStayLinks) {
    const Folder folder;
    fs::create_symlink("b.csv", folder / "a.csv");
    fs::create_symlink("a.csv", folder / "b.csv");
    std::string reason;
    EXPECT_FALSE(Save(folder / "a.csv", "new\n", reason));
    // Each link names the other, so following them never reaches a file.
    EXPECT_EQ(reason, std::strerror(ELOOP));
    EXPECT_TRUE(fs::is_symlink(folder / "a.csv"));
    EXPECT_EQ(folder.Names(), (std::set<std::string>{"a.csv", "b.csv"}));

    // A link to a file not made yet makes that file, beside the link's target.
    fs::create_directory(folder / "sub");
    fs::create_symlink("sub/new.csv", folder / "pending.csv");
    ASSERT_TRUE(Save(folder / "pending.csv", "new\n", reason)) << reason;
    EXPECT_TRUE(fs::is_symlink(folder / "pending.csv"));
    EXPECT_EQ(Contents(folder / "sub" / "new.csv"), "new\n");
}
