// SPDX-License-Identifier: GPL-3.0-or-later
// Where the batch's --output goes: links (planted, own, looping), the input itself, the owner
// and mode of a replaced file, named pipes. Real files, links and users: the cases that need
// root or another user skip where they cannot run.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <set>
#include <sstream>
#include <thread>

#include "Batch/BatchCommand.h"
#include "Batch/BatchCsv.h"
#include "Batch/OutputTarget.h"

namespace fs = std::filesystem;

namespace {

// Every row analysed, with the same numbers: the files matter here, not the analysis.
RowOutcome StandInAnalysis(const std::array<std::string, 8>&) {
    // Setting the eight values and nothing else makes a row count as analysed, which lets the
    // cases below expect BatchAllRowsSucceeded. Because the numbers are fixed, two runs over the
    // same input give the same bytes, so Table() can serve as the expected content of an output
    // file.
    RowOutcome outcome;
    outcome.values = std::array<double, 8>{1, 2, 3, 4, 5, 6, 7, 8};
    return outcome;
}

// Two complete rows with all nine columns, so no control sample has to be given in the options.
// The refusal cases compare in.csv with this text afterwards to show that it was not touched.
constexpr const char* InputText =
    "id,mean_x,sd_x,mean_y,sd_y,r,n,score_x,score_y\na,1,1,1,1,0,3,2,0\nb,1,1,1,1,0,3,2,1\n";

// Binary mode keeps line ends as they are on disk, since the tables are compared byte for byte. A
// file that cannot be opened gives an empty string, so a missing file and an empty one look alike
// here.
std::string Contents(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The temporary stream is closed at the end of the statement, so the bytes are in the file before
// the next line runs. An earlier file is truncated, keeping its owner and mode.
void Write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// lstat describes a link itself and not the file it leads to. If it fails, the test records a
// failure and goes on with a zeroed struct, so callers still compare defined values.
struct stat Status(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status;
}

// The cases compare the complete set, so a leftover temporary file in the folder fails them just
// as a missing file does. A set also frees the comparison from the order in which the folder is
// read.
std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// The user nobody and its group, for the cases of another user.
struct OtherUser {
    uid_t uid = 0;
    gid_t gid = 0;
    // While this is false the ids above are only their defaults, which are root's; the cases that
    // need the account are then skipped instead of running with uid 0.
    bool found = false;
};

OtherUser Nobody() {
    OtherUser user;
    if (const passwd* entry = ::getpwnam("nobody")) {
        user.uid = entry->pw_uid;
        user.gid = entry->pw_gid;
        // An account that has uid 0 would be root under another name and could not play the part
        // of a different user, so it counts as not found.
        user.found = user.uid != 0;
    }
    return user;
}

// Whether another user can reach the files under folder (every folder above it searchable).
bool OthersCanReach(const fs::path& folder) {
    // Starts with the folder itself and climbs until a path is its own parent, which is the root
    // folder; the root is not tested. For /var/tmp it looks at /var/tmp and then /var.
    for (fs::path path = fs::absolute(folder); path != path.parent_path();
         path = path.parent_path()) {
        struct stat status {};
        // For a folder the execute bit is the right to pass through it. One folder on the way
        // without that bit for others, or one that cannot be examined, is enough to answer no.
        if (::stat(path.c_str(), &status) != 0 || (status.st_mode & S_IXOTH) == 0)
            return false;
    }
    return true;
}

// A folder of the test's own, with the input in.csv; shared/ is sticky and open to everyone,
// as /tmp is.
class Workspace {
public:
    Workspace() {
        // The process id and the test's name keep parallel runs and different tests apart. Cases
        // within one test get the same path, so one Workspace must be gone before the next is
        // built. current_test_info() is null outside a running test, so this constructor belongs
        // in a test body.
        root_ = fs::temp_directory_path() /
                ("gapscore-batch-output-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run with the same process id may have left, so that the
        // checks on folder contents start from a known state.
        fs::remove_all(root_);
        // The umask can take bits away from new folders and files, so the modes are set explicitly
        // afterwards: 0755 lets another user pass through the root folder, 01777 adds the sticky
        // bit to a folder that everyone can write, and 0644 lets the other user read the input.
        fs::create_directories(root_ / "shared");
        ::chmod(root_.c_str(), 0755);
        ::chmod((root_ / "shared").c_str(), 01777);
        Write(Input(), InputText);
        ::chmod(Input().c_str(), 0644);
    }
    // remove_all deletes symbolic links themselves without following them, so looping links and
    // links that lead back to this folder are cleaned up like other entries.
    ~Workspace() { fs::remove_all(root_); }
    const fs::path& Root() const { return root_; }
    fs::path Input() const { return root_ / "in.csv"; }
    fs::path Shared() const { return root_ / "shared"; }

private:
    fs::path root_;
};

// The batch of in.csv to output, as the given user (forked) when one is given.
struct BatchResult {
    int status = -1;
    std::string messages;
};

// Both branches call RunBatch with the same options and differ in who runs it. A process that
// gives up root for good cannot take it back, so that happens in a child: its exit status carries
// the result and a pipe carries the messages. Passing a user requires the caller to be root.
BatchResult RunTo(const Workspace& space, const std::string& output,
                  std::optional<OtherUser> as = std::nullopt) {
    const BatchOptions options{space.Input().string(), output, {}, 1, false};
    if (!as) {
        std::ostringstream out, messages;
        BatchResult result;
        result.status = RunBatch(options, StandInAnalysis, out, messages);
        result.messages = messages.str();
        // With a named output the table must not appear on the stream as well. This is checked
        // only for runs in this process; the child's stream is not passed back.
        EXPECT_EQ(out.str(), "");
        return result;
    }
    int pipeEnds[2];
    EXPECT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    // The child leaves through _exit on each path, so it does not return into the test: the copied
    // Workspace is not destroyed there, and the folder stays for the parent to check.
    if (child == 0) {
        ::close(pipeEnds[0]);
        // The order matters: groups and group id go first, because after setuid the process no
        // longer has the right to change them. Clearing the supplementary groups keeps root's
        // memberships from giving the child extra access. Statuses 100 and 101 mark a failure of
        // this set-up, not a result of the batch.
        if (::setgroups(0, nullptr) != 0 || ::setgid(as->gid) != 0 || ::setuid(as->uid) != 0)
            ::_exit(100);
        std::ostringstream out, messages;
        const int status = RunBatch(options, StandInAnalysis, out, messages);
        const std::string text = messages.str();
        if (::write(pipeEnds[1], text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            ::_exit(101);
        ::_exit(status);
    }
    ::close(pipeEnds[1]);
    BatchResult result;
    char buffer[4096];
    // read returns 0 only when no write end is open, which is why the parent closes its own copy
    // first. Reading before waitpid also matters: a child whose messages fill the pipe would
    // otherwise wait for a reader while the parent waits for it to end.
    for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        result.messages.append(buffer, static_cast<std::size_t>(got));
    ::close(pipeEnds[0]);
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit status; -1 then differs from the status a case expects
    // and fails it.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// The table the batch writes for in.csv.
std::string Table(const Workspace& space) {
    // Without an output name the table goes to the stream. Taking the expected text from the batch
    // itself keeps these tests about where the table lands, not about its format.
    std::ostringstream out, messages;
    RunBatch({space.Input().string(), {}, {}, 1, false}, StandInAnalysis, out, messages);
    return out.str();
}

// The path is quoted exactly as it was given, with ".." or a trailing slash left in. Callers
// compare the whole message, so a second line or a differently spelt name fails the case.
std::string CannotWrite(const fs::path& path, const std::string& reason) {
    return "gapscore --batch: cannot write '" + path.string() + "': " + reason + "\n";
}

const std::string LoopReason = "Too many levels of symbolic links (the links lead round in a "
                               "loop, or more than 40 follow one another)";
const std::string InputItself = "it is the input file itself (the results would replace the "
                                "table they are computed from): give another name";

// One row of the table-driven test. The loop calls setUp, runs the batch to the name it returns,
// compares status and messages, and then calls check on the same Workspace. An empty message
// string means that the batch must stay silent.
struct OutputCase {
    const char* name;
    // Making files that belong to someone else takes root, and a case that names the other user
    // also needs that account to exist. The loop decides from this value whether a case can run.
    enum Needs { Anyone, Root, RootAndNobody } needs;
    // Prepares the files; returns the --output name and the expected messages.
    std::function<std::pair<fs::path, std::string>(const Workspace&, const OtherUser&)> setUp;
    int status;
    // Checks the files afterwards.
    std::function<void(const Workspace&, const OtherUser&)> check;
    // Runs the batch in a child that has become the other user; setUp and check still run as root.
    bool asNobody = false;
};

} // namespace

TEST(BatchOutput, EachTargetGetsTheTableOrARefusalInOneLine) {
    const OtherUser nobody = Nobody();
    const bool root = ::geteuid() == 0;
    const std::vector<OutputCase> cases = {
        {"a link planted in a sticky shared folder by another user", OutputCase::RootAndNobody,
         [](const Workspace& space, const OtherUser& other) {
             // Root may write to this file whatever its mode, so permissions would not stop a
             // write through the link. Only a refusal to follow the link keeps the content.
             Write(space.Root() / "secret.csv", "root's own\n");
             ::chmod((space.Root() / "secret.csv").c_str(), 0600);
             const fs::path link = space.Shared() / "out.csv";
             fs::create_symlink(space.Root() / "secret.csv", link);
             // lchown changes the owner of the link itself; chown would follow it and give away
             // secret.csv instead.
             EXPECT_EQ(::lchown(link.c_str(), other.uid, other.gid), 0);
             return std::pair{link, CannotWrite(link, "the symbolic link '" + link.string() +
                                                          "' belongs to user nobody, neither to "
                                                          "you nor to the owner of its folder, "
                                                          "which is sticky and open to everyone: "
                                                          "someone else may have put it there, "
                                                          "and it is not followed")};
         },
         BatchFileUnusable,
         [](const Workspace& space, const OtherUser&) {
             EXPECT_EQ(Contents(space.Root() / "secret.csv"), "root's own\n");
             EXPECT_EQ(Status(space.Root() / "secret.csv").st_mode & 07777, 0600u);
             EXPECT_TRUE(fs::is_symlink(space.Shared() / "out.csv"));
             EXPECT_EQ(Names(space.Shared()), std::set<std::string>{"out.csv"});
         }},
        {"a dangling link planted there, through a planted folder link", OutputCase::RootAndNobody,
         [](const Workspace& space, const OtherUser& other) {
             // Here the foreign link is a folder in the middle of the path, and the file at its
             // end does not exist yet. Following it would create created.csv in the root folder,
             // so the case shows that earlier parts of the name are checked too, and for new files
             // as well.
             const fs::path link = space.Shared() / "folder";
             fs::create_symlink(space.Root(), link);
             EXPECT_EQ(::lchown(link.c_str(), other.uid, other.gid), 0);
             return std::pair{link / "created.csv",
                              CannotWrite(link / "created.csv",
                                          "the symbolic link '" + link.string() +
                                              "' belongs to user nobody, neither to you nor to "
                                              "the owner of its folder, which is sticky and open "
                                              "to everyone: someone else may have put it there, "
                                              "and it is not followed")};
         },
         BatchFileUnusable,
         [](const Workspace& space, const OtherUser&) {
             EXPECT_FALSE(fs::exists(space.Root() / "created.csv"));
             // Besides created.csv, a temporary file left in the folder behind the link would show
             // up here.
             EXPECT_EQ(Names(space.Root()), (std::set<std::string>{"in.csv", "shared"}));
         }},
        {"the user's own link in the sticky shared folder", OutputCase::Anyone,
         [](const Workspace& space, const OtherUser&) {
             Write(space.Root() / "target.csv", "earlier\n");
             // A relative target is resolved from the folder of the link: shared/../target.csv is
             // target.csv in the root folder. The link belongs to the user who runs the batch, so
             // it is followed even in the sticky folder.
             fs::create_symlink("../target.csv", space.Shared() / "mine.csv");
             return std::pair{space.Shared() / "mine.csv", std::string()};
         },
         BatchAllRowsSucceeded,
         [](const Workspace& space, const OtherUser&) {
             // The table must arrive in the target while the link stays a link; replacing the link
             // with a plain file would leave "earlier" in target.csv.
             EXPECT_TRUE(fs::is_symlink(space.Shared() / "mine.csv"));
             EXPECT_EQ(Contents(space.Root() / "target.csv"), Table(space));
             EXPECT_EQ(Names(space.Shared()), std::set<std::string>{"mine.csv"});
         }},
        {"a loop of two links", OutputCase::Anyone,
         [](const Workspace& space, const OtherUser&) {
             fs::create_symlink("b.csv", space.Root() / "a.csv");
             fs::create_symlink("a.csv", space.Root() / "b.csv");
             return std::pair{space.Root() / "a.csv",
                              CannotWrite(space.Root() / "a.csv", LoopReason)};
         },
         BatchFileUnusable,
         [](const Workspace& space, const OtherUser&) {
             // Reading both links back shows that neither was replaced by a file in an attempt to
             // break the loop.
             EXPECT_EQ(fs::read_symlink(space.Root() / "a.csv"), "b.csv");
             EXPECT_EQ(fs::read_symlink(space.Root() / "b.csv"), "a.csv");
             EXPECT_EQ(Names(space.Root()),
                       (std::set<std::string>{"a.csv", "b.csv", "in.csv", "shared"}));
         }},
        {"a link to itself", OutputCase::Anyone,
         [](const Workspace& space, const OtherUser&) {
             fs::create_symlink("self.csv", space.Root() / "self.csv");
             return std::pair{space.Root() / "self.csv",
                              CannotWrite(space.Root() / "self.csv", LoopReason)};
         },
         BatchFileUnusable,
         [](const Workspace& space, const OtherUser&) {
             EXPECT_EQ(fs::read_symlink(space.Root() / "self.csv"), "self.csv");
         }},
        {"the input through a link", OutputCase::Anyone,
         [](const Workspace& space, const OtherUser&) {
             // Two steps lead to the input: link.csv to shared/in-link.csv, and from there
             // ../in.csv to in.csv. Looking at the first link's target alone would not reveal it.
             fs::create_symlink("../in.csv", space.Shared() / "in-link.csv");
             fs::create_symlink("shared/in-link.csv", space.Root() / "link.csv");
             return std::pair{space.Root() / "link.csv",
                              CannotWrite(space.Root() / "link.csv", InputItself)};
         },
         BatchFileUnusable,
         [](const Workspace& space, const OtherUser&) {
             EXPECT_EQ(Contents(space.Input()), InputText);
         }},
        {"the input by a second hard link and by a path with ..", OutputCase::Anyone,
         [](const Workspace& space, const OtherUser&) {
             // A hard link has its own name and no target to resolve, so comparing paths cannot
             // show that hard.csv is the input; both names share one device and inode number.
             fs::create_hard_link(space.Input(), space.Root() / "hard.csv");
             return std::pair{space.Root() / "hard.csv",
                              CannotWrite(space.Root() / "hard.csv", InputItself)};
         },
         BatchFileUnusable,
         [](const Workspace& space, const OtherUser&) {
             EXPECT_EQ(Contents(space.Input()), InputText);
             // setUp can return only one output name, so the second spelling, shared/../in.csv, is
             // run from here. The message must repeat it unresolved.
             const fs::path dotted = space.Shared() / ".." / "in.csv";
             const BatchResult again = RunTo(space, dotted.string());
             EXPECT_EQ(again.status, BatchFileUnusable);
             EXPECT_EQ(again.messages, CannotWrite(dotted, InputItself));
             EXPECT_EQ(Contents(space.Input()), InputText);
         }},
        {"a mode-444 file of another user, replaced by root", OutputCase::RootAndNobody,
         [](const Workspace& space, const OtherUser& other) {
             const fs::path file = space.Root() / "theirs.csv";
             Write(file, "earlier\n");
             // The owner is changed while the file still has its first mode, and 0444 is set last,
             // so the mode the check expects is the one in place when the batch starts.
             EXPECT_EQ(::chown(file.c_str(), other.uid, other.gid), 0);
             EXPECT_EQ(::chmod(file.c_str(), 0444), 0);
             return std::pair{file, std::string()};
         },
         BatchAllRowsSucceeded,
         [](const Workspace& space, const OtherUser& other) {
             // Replacing a file makes a new one that would belong to root, so owner, group and
             // mode have to be carried over from the earlier file. The mask 07777 compares the
             // set-id and sticky bits along with the permissions.
             const struct stat status = Status(space.Root() / "theirs.csv");
             EXPECT_EQ(status.st_uid, other.uid);
             EXPECT_EQ(status.st_gid, other.gid);
             EXPECT_EQ(status.st_mode & 07777, 0444u);
             EXPECT_EQ(Contents(space.Root() / "theirs.csv"), Table(space));
         }},
        {"set-user-ID, set-group-ID and sticky bits, replaced by root", OutputCase::Root,
         [](const Workspace& space, const OtherUser&) {
             for (const auto& [name, mode] :
                  {std::pair{"suid.csv", 04755}, {"sgid.csv", 02775}, {"sticky.csv", 01644}}) {
                 Write(space.Root() / name, "earlier\n");
                 EXPECT_EQ(::chmod((space.Root() / name).c_str(), static_cast<mode_t>(mode)), 0);
             }
             // The loop itself runs the batch on suid.csv only; the check runs it on the other two
             // before it compares all three.
             return std::pair{space.Root() / "suid.csv", std::string()};
         },
         BatchAllRowsSucceeded,
         [](const Workspace& space, const OtherUser&) {
             for (const auto& [name, mode] : {std::pair{"sgid.csv", 02775}, {"sticky.csv", 01644}})
                 EXPECT_EQ(RunTo(space, (space.Root() / name).string()).status,
                           BatchAllRowsSucceeded);
             for (const auto& [name, mode] :
                  {std::pair{"suid.csv", 04755}, {"sgid.csv", 02775}, {"sticky.csv", 01644}}) {
                 EXPECT_EQ(Status(space.Root() / name).st_mode & 07777, static_cast<mode_t>(mode))
                     << name;
                 EXPECT_EQ(Contents(space.Root() / name), Table(space)) << name;
             }
         }},
        {"root's set-id file replaced by another user, who cannot keep its owner, group and "
         "set-id bits",
         OutputCase::RootAndNobody,
         [](const Workspace& space, const OtherUser& other) {
             // Replacing a file takes write access to its folder, not ownership of the file.
             // Giving the folder to the other user therefore lets that user replace root's file,
             // but not give the new one to root.
             fs::create_directory(space.Root() / "theirs");
             EXPECT_EQ(::chown((space.Root() / "theirs").c_str(), other.uid, other.gid), 0);
             const fs::path file = space.Root() / "theirs" / "roots.csv";
             Write(file, "earlier\n");
             EXPECT_EQ(::chmod(file.c_str(), 06775), 0);
             // One message line is expected for each property that cannot be kept, in the order
             // owner, group, mode. The name of the group is looked up because it differs between
             // systems.
             const std::string quoted = "gapscore --batch: '" + file.string() + "'";
             return std::pair{file, quoted +
                                        " now belongs to user nobody: the file it replaces had "
                                        "user root as owner, which only root may give a file\n" +
                                        quoted + " now has group " +
                                        std::string(::getgrgid(other.gid)->gr_name) +
                                        ": the file it replaces had group root, to which this "
                                        "user does not belong\n" +
                                        quoted +
                                        " now has mode 0775: the file it replaces had 6775 (a "
                                        "set-id bit is kept only with the owner or group it was "
                                        "given for)\n"};
         },
         BatchAllRowsSucceeded,
         [](const Workspace& space, const OtherUser& other) {
             const struct stat status = Status(space.Root() / "theirs" / "roots.csv");
             EXPECT_EQ(status.st_uid, other.uid);
             EXPECT_EQ(status.st_gid, other.gid);
             // 06775 without the two set-id bits, 06000, leaves 0775. Kept on a file of the new
             // owner, those bits would lend that user's and group's rights instead of root's.
             EXPECT_EQ(status.st_mode & 07777, 0775u);
             EXPECT_EQ(Contents(space.Root() / "theirs" / "roots.csv"), Table(space));
         },
         true},
        {"root's file in the sticky shared folder, which another user may not replace",
         OutputCase::RootAndNobody,
         [](const Workspace& space, const OtherUser&) {
             // Mode 0666 would let the other user write into the file, so it is not the file's
             // mode that is tested here: the sticky bit on the folder is what reserves replacing
             // the file to its owner.
             const fs::path file = space.Shared() / "roots.csv";
             Write(file, "earlier\n");
             ::chmod(file.c_str(), 0666);
             return std::pair{file, CannotWrite(file, "it belongs to user root, in a sticky folder "
                                                      "where only its owner may replace it")};
         },
         BatchFileUnusable,
         [](const Workspace& space, const OtherUser&) {
             EXPECT_EQ(Contents(space.Shared() / "roots.csv"), "earlier\n");
             EXPECT_EQ(Names(space.Shared()), std::set<std::string>{"roots.csv"});
         },
         true},
    };
    for (const OutputCase& c : cases) {
        SCOPED_TRACE(c.name);
        // These conditions are tested before a Workspace exists, so a skipped case creates no
        // files and its setUp does not run into a chown that it may not do.
        if (c.asNobody && !OthersCanReach(fs::temp_directory_path())) {
            std::cout << "SKIPPED: \"" << c.name << "\": the user nobody cannot reach "
                      << fs::temp_directory_path() << '\n';
            continue;
        }
        if ((c.needs != OutputCase::Anyone && !root) ||
            (c.needs == OutputCase::RootAndNobody && !nobody.found)) {
            std::cout << "SKIPPED: \"" << c.name << "\" needs root"
                      << (c.needs == OutputCase::RootAndNobody ? " and the user nobody" : "")
                      << '\n';
            continue;
        }
        // Built anew for each case and removed at the end of the iteration, so no case sees the
        // files of another.
        const Workspace space;
        const auto [output, messages] = c.setUp(space, nobody);
        const BatchResult result =
            RunTo(space, output.string(), c.asNobody ? std::optional(nobody) : std::nullopt);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.messages, messages);
        c.check(space, nobody);
    }
}

TEST(BatchOutput, ANamedPipeIsWrittenForItsReaderAndRefusedWithoutOne) {
    const Workspace space;
    const fs::path pipe = space.Root() / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);

    // No reader: refused in words after the wait, and the pipe left as it is.
    try {
        // Built directly to set the wait to 200 ms, which the message gives as 0.2 s. The text is
        // the exception's own, so it lacks the "gapscore --batch: " that RunBatch's messages begin
        // with.
        OutputTarget target(pipe.string(), std::nullopt, std::chrono::milliseconds(200));
        ADD_FAILURE() << "a named pipe without a reader was opened";
    } catch (const BatchFileError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "cannot write '" + pipe.string() +
                      "': it is a named pipe that no program reads (waited 0.2 s for a reader)");
    }
    EXPECT_TRUE(S_ISFIFO(Status(pipe).st_mode));

    // A reader that comes a little later gets the whole table.
    std::string read;
    // The reader opens the pipe about 300 ms after the thread starts, so the batch normally finds
    // no reader at first and has to wait for one, this time with its default patience.
    std::thread reader([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const int fd = ::open(pipe.c_str(), O_RDONLY);
        char buffer[4096];
        // Reading ends when the batch closes its end of the pipe, so what was collected is
        // everything that was written.
        for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
            read.append(buffer, static_cast<std::size_t>(got));
        ::close(fd);
    });
    const BatchResult result = RunTo(space, pipe.string());
    // The thread appends to read without a lock, so the string may be looked at only after the
    // join.
    reader.join();
    EXPECT_EQ(result.status, BatchAllRowsSucceeded);
    EXPECT_EQ(result.messages, "");
    EXPECT_EQ(read, Table(space));
    EXPECT_TRUE(S_ISFIFO(Status(pipe).st_mode));
}

TEST(BatchOutput, DevicesAndDescriptorsAreWrittenAsStreams) {
    const Workspace space;
    EXPECT_EQ(RunTo(space, "/dev/null").status, BatchAllRowsSucceeded);
    // A descriptor the process holds, named through /dev/fd: appended to, not replaced.
    const fs::path file = space.Root() / "appended.csv";
    Write(file, "earlier\n");
    // The batch gets no file name here, only the number of this open descriptor. "earlier" must
    // survive in front of the table: truncating or replacing the file would lose it.
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    const BatchResult result = RunTo(space, "/dev/fd/" + std::to_string(fd));
    ::close(fd);
    EXPECT_EQ(result.status, BatchAllRowsSucceeded) << result.messages;
    EXPECT_EQ(Contents(file), "earlier\n" + Table(space));
    // A folder, a disk device: refused.
    EXPECT_EQ(RunTo(space, space.Root().string()).messages,
              CannotWrite(space.Root(), "it is a folder"));
    // The same folder with a trailing slash, which leaves an empty last part in the path; the
    // reason must not change and the message must keep the slash.
    EXPECT_EQ(RunTo(space, space.Root().string() + "/").messages,
              CannotWrite(space.Root().string() + "/", "it is a folder"));
}
