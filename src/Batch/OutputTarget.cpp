// SPDX-License-Identifier: GPL-3.0-or-later
#include "Batch/OutputTarget.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/magic.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <deque>
#include <thread>

#include "Batch/BatchCsv.h"
#include "Metrics_Papers/Files/TerminationSignals.h"
#include "Metrics_Papers/Files/WholeFileSave.h"

namespace {

// How often a named pipe is tried again while it has no reader.
constexpr std::chrono::milliseconds ReaderPoll{50};
// The temporary file's name takes at most this much of the file's name (a name has at most 255
// bytes, and the temporary one adds a dot and a suffix).
constexpr std::size_t TemporaryNameStem = 200;
// The temporary file of the output `out.csv` is `.out.csv.gapscore.` and six letters or digits
// (CreateUniqueFile): hidden, and named so that a later run tells it from the user's own files.
constexpr std::string_view TemporaryNameMark = ".gapscore";
constexpr std::size_t TemporarySuffixLength = 6;

// A descriptor closed when it goes.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(Descriptor&& other) noexcept : fd_(other.Release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            if (fd_ >= 0)
                ::close(fd_);
            fd_ = other.Release();
        }
        return *this;
    }
    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_ = -1;
};

std::deque<std::string> Components(const std::string& path) {
    std::deque<std::string> components;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (end > start)
            components.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return components;
}

std::string Joined(const std::string& folder, const std::string& name) {
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string UserName(uid_t uid) {
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr)
        return "user " + std::string(found->pw_name);
    return "user " + std::to_string(uid);
}

std::string GroupName(gid_t gid) {
    group entry{};
    group* found = nullptr;
    char buffer[4096];
    if (::getgrgid_r(gid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr)
        return "group " + std::string(found->gr_name);
    return "group " + std::to_string(gid);
}

std::string ModeText(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

bool StickyAndShared(const struct stat& folder) {
    return (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
}

// The kernel's protected-symlinks rule (fs.protected_symlinks = 1): in a sticky folder that
// anyone may write to, only a link of the follower or of the folder's owner is followed. A
// link of root is followed too: only root can have made it.
bool MayFollow(const struct stat& folder, const struct stat& link) {
    return !StickyAndShared(folder) || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid ||
           link.st_uid == 0;
}

std::string SystemReason(int error) {
    return std::strerror(error);
}

std::string SecondsText(std::chrono::milliseconds duration) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(duration.count()) / 1000);
    return text;
}

FileIdentity IdentityOf(const struct stat& status) {
    return {status.st_dev, status.st_ino};
}

// The temporary files of an output are named prefix + "." + six letters or digits.
bool IsTemporaryName(std::string_view name, std::string_view prefix) {
    if (name.size() != prefix.size() + 1 + TemporarySuffixLength || !name.starts_with(prefix) ||
        name[prefix.size()] != '.')
        return false;
    return std::all_of(
        name.begin() + static_cast<std::ptrdiff_t>(prefix.size()) + 1, name.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        });
}

// Removes the temporary files that earlier runs with this output name left in folder (a run
// killed by SIGKILL, or a machine that stopped), and returns their names. A file is removed
// only when it is the user's own, an ordinary file with no other name, and no running batch
// holds its lock (every run locks its temporary file until it is renamed into place; the
// system releases the lock of a process that ends in any way). A folder that cannot be read
// is left alone.
std::vector<std::string> RemoveStaleTemporaryFiles(int folder, std::string_view prefix) {
    std::vector<std::string> removed;
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return removed;
    DIR* entries = ::fdopendir(listing);
    if (entries == nullptr) {
        ::close(listing);
        return removed;
    }
    std::vector<std::string> candidates;
    while (const dirent* entry = ::readdir(entries))
        if (IsTemporaryName(entry->d_name, prefix))
            candidates.emplace_back(entry->d_name);
    ::closedir(entries);
    for (const std::string& name : candidates) {
        Descriptor file(::openat(folder, name.c_str(),
                                 O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat status {};
        struct stat again {};
        if (!file.Valid() || ::fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode) ||
            status.st_uid != ::geteuid() || status.st_nlink != 1 ||
            ::flock(file.Get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        // Still the file examined under that name, then removed while its lock is held.
        if (::fstatat(folder, name.c_str(), &again, AT_SYMLINK_NOFOLLOW) == 0 &&
            IdentityOf(again) == IdentityOf(status) && ::unlinkat(folder, name.c_str(), 0) == 0)
            removed.push_back(name);
    }
    return removed;
}

} // namespace

OutputTarget::OutputTarget(const std::string& path, std::optional<FileIdentity> input,
                           std::chrono::milliseconds readerWait)
    : name_("'" + path + "'") {
    const auto sameAsInput = [&](const struct stat& status) {
        if (input && IdentityOf(status) == *input)
            Fail("it is the input file itself (the results would replace the table they are "
                 "computed from): give another name");
    };
    // A named pipe, a character device or a name in /proc, opened without waiting for ever
    // for a reader, then written with blocking writes.
    const auto openStream = [&](int folder, const std::string& name, int extraFlags) {
        struct stat status {};
        if (::fstatat(folder, name.c_str(), &status, 0) != 0)
            Fail(SystemReason(errno));
        if (S_ISBLK(status.st_mode))
            Fail("it is a disk device");
        if (S_ISSOCK(status.st_mode))
            Fail("it is a socket, not a file");
        const auto deadline = std::chrono::steady_clock::now() + readerWait;
        for (;;) {
            fd_ = ::openat(folder, name.c_str(),
                           O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | extraFlags);
            if (fd_ >= 0)
                break;
            if (errno == EINTR)
                continue;
            if (errno == ENXIO && S_ISFIFO(status.st_mode)) {
                if (std::chrono::steady_clock::now() < deadline) {
                    std::this_thread::sleep_for(ReaderPoll);
                    continue;
                }
                Fail("it is a named pipe that no program reads (waited " + SecondsText(readerWait) +
                     " s for a reader)");
            }
            Fail(SystemReason(errno));
        }
        const int flags = ::fcntl(fd_, F_GETFL);
        if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0)
            Fail(SystemReason(errno));
        if (::fstat(fd_, &status) != 0)
            Fail(SystemReason(errno));
        if (S_ISDIR(status.st_mode))
            Fail("it is a folder");
        sameAsInput(status);
    };

    try {
        if (path.empty())
            Fail("the name is empty");
        if (path.back() == '/')
            Fail("it is a folder");
        Descriptor folder(
            ::open(path.front() == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!folder.Valid())
            Fail(SystemReason(errno));
        std::string walked = path.front() == '/' ? "/" : ""; // the folder's name, for messages
        std::deque<std::string> rest = Components(path);
        if (rest.empty())
            Fail("it is a folder");
        int linksFollowed = 0;
        std::optional<struct stat> existing;
        for (;;) {
            const std::string component = rest.front();
            rest.pop_front();
            const bool last = rest.empty();
            Descriptor entry(
                ::openat(folder.Get(), component.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
            if (!entry.Valid()) {
                if (errno == ENOENT && last) {
                    fileName_ = component; // a new file
                    break;
                }
                Fail(SystemReason(errno));
            }
            struct stat status {};
            if (::fstat(entry.Get(), &status) != 0)
                Fail(SystemReason(errno));
            if (S_ISLNK(status.st_mode)) {
                if (++linksFollowed > MaxSymbolicLinks)
                    Fail(SystemReason(ELOOP) + " (the links lead round in a loop, or more than " +
                         std::to_string(MaxSymbolicLinks) + " follow one another)");
                struct statfs fileSystem {};
                if (::fstatfs(folder.Get(), &fileSystem) == 0 &&
                    fileSystem.f_type == PROC_SUPER_MAGIC) {
                    // /proc/self/fd/N names a descriptor, not a path: the kernel opens it.
                    std::string remaining = component;
                    for (const std::string& part : rest)
                        remaining += "/" + part;
                    openStream(folder.Get(), remaining, O_APPEND);
                    return;
                }
                struct stat folderStatus {};
                if (::fstat(folder.Get(), &folderStatus) != 0)
                    Fail(SystemReason(errno));
                if (!MayFollow(folderStatus, status))
                    Fail("the symbolic link '" + Joined(walked, component) + "' belongs to " +
                         UserName(status.st_uid) +
                         ", neither to you nor to the owner of its folder, which is sticky and "
                         "open to everyone: someone else may have put it there, and it is not "
                         "followed");
                std::string target(PATH_MAX, '\0');
                const ssize_t length = ::readlinkat(entry.Get(), "", target.data(), target.size());
                if (length < 0)
                    Fail(SystemReason(errno));
                target.resize(static_cast<std::size_t>(length));
                std::deque<std::string> targetComponents = Components(target);
                rest.insert(rest.begin(), targetComponents.begin(), targetComponents.end());
                if (target.starts_with('/')) {
                    folder = Descriptor(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
                    if (!folder.Valid())
                        Fail(SystemReason(errno));
                    walked = "/";
                }
                if (rest.empty())
                    Fail("it is a folder"); // a link to "/"
                continue;
            }
            if (last) {
                if (S_ISDIR(status.st_mode))
                    Fail("it is a folder");
                fileName_ = component;
                existing = status;
                break;
            }
            if (!S_ISDIR(status.st_mode))
                Fail(SystemReason(ENOTDIR));
            folder = std::move(entry);
            walked = Joined(walked, component);
        }

        if (existing && !S_ISREG(existing->st_mode)) {
            openStream(folder.Get(), fileName_, O_NOFOLLOW);
            return;
        }
        if (existing) {
            sameAsInput(*existing);
            // In a sticky folder only the file's owner, the folder's owner and root may
            // replace it: say so now rather than after every row is computed.
            struct stat folderStatus {};
            const uid_t user = ::geteuid();
            if (::fstat(folder.Get(), &folderStatus) == 0 && (folderStatus.st_mode & S_ISVTX) &&
                user != 0 && existing->st_uid != user && folderStatus.st_uid != user)
                Fail("it belongs to " + UserName(existing->st_uid) +
                     ", in a sticky folder where only its owner may replace it");
            replaced_ = existing;
        }
        // The temporary file, made only by this call (O_EXCL, never through a link). A new
        // file gets the umask's permissions; a replacing one gets the earlier file's at Commit.
        // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) about
        // "." + std::string.
        std::string prefix(1, '.');
        prefix.append(fileName_, 0, TemporaryNameStem);
        prefix.append(TemporaryNameMark);
        for (const std::string& stale : RemoveStaleTemporaryFiles(folder.Get(), prefix))
            notes_.push_back("removed '" + stale + "' beside " + name_ +
                             ": the partial table of an earlier run that did not finish");
        {
            // A termination signal from here on removes the temporary file before the process
            // ends; none may fall between its making and that arrangement.
            const TerminationSignalsHeld held;
            fd_ = CreateUniqueFile(folder.Get(), prefix, existing ? 0600 : 0666, temporaryName_);
            if (fd_ < 0)
                Fail(SystemReason(errno));
            RemoveTemporaryFileOnSignal(folder.Get(), temporaryName_);
        }
        // Locked while this run writes it, so that another run does not take it for stale.
        // The lock stays with a second descriptor until the rename, past the close that
        // reports the last write errors.
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0)
            lockHolder_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
        folder_ = folder.Release();
    } catch (...) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
        throw;
    }
}

OutputTarget::~OutputTarget() {
    if (fd_ >= 0)
        ::close(fd_);
    if (!temporaryName_.empty()) {
        const TerminationSignalsHeld held;
        ::unlinkat(folder_, temporaryName_.c_str(), 0);
        ForgetTemporaryFileOnSignal();
    }
    if (lockHolder_ >= 0)
        ::close(lockHolder_);
    if (folder_ >= 0)
        ::close(folder_);
}

void OutputTarget::Fail(const std::string& reason) const {
    // Where a temporary file was made, the destructor removes it.
    std::string saved;
    if (!temporaryName_.empty())
        saved = replaced_ ? " (nothing was saved: an earlier file of that name is unchanged)"
                          : " (nothing was saved, and no file of that name was made)";
    throw BatchFileError("cannot write " + name_ + ": " + reason + saved);
}

void OutputTarget::Write(const char* data, std::size_t size) {
    if (!WriteAll(fd_, data, size))
        Fail(SystemReason(errno));
}

std::vector<std::string> OutputTarget::Commit() {
    if (temporaryName_.empty())
        return {}; // a stream: every byte is written
    std::vector<std::string> notes;
    if (replaced_) {
        // The owner and group first: changing them clears the set-id bits, which the mode
        // then gives back. A set-id bit goes only with the owner or group it was given for
        // (as cp --preserve does): a set-user-ID file of root's must not become one of
        // whoever replaced it.
        const struct stat& before = *replaced_;
        if (::fchown(fd_, before.st_uid, before.st_gid) != 0 &&
            ::fchown(fd_, static_cast<uid_t>(-1), before.st_gid) != 0) {
            // Neither kept: the comparison below tells the user.
        }
        struct stat owned {};
        if (::fstat(fd_, &owned) != 0)
            Fail(SystemReason(errno));
        mode_t mode = before.st_mode & 07777;
        if (owned.st_uid != before.st_uid)
            mode &= ~static_cast<mode_t>(S_ISUID);
        if (owned.st_gid != before.st_gid)
            mode &= ~static_cast<mode_t>(S_ISGID);
        if (::fchmod(fd_, mode) != 0) {
            // Likewise.
        }
        struct stat after {};
        if (::fstat(fd_, &after) != 0)
            Fail(SystemReason(errno));
        const std::string kept = "the file it replaces had ";
        if (after.st_uid != before.st_uid)
            notes.push_back(name_ + " now belongs to " + UserName(after.st_uid) + ": " + kept +
                            UserName(before.st_uid) + " as owner, which only root may give a file");
        if (after.st_gid != before.st_gid)
            notes.push_back(name_ + " now has " + GroupName(after.st_gid) + ": " + kept +
                            GroupName(before.st_gid) + ", to which this user does not belong");
        if ((after.st_mode & 07777) != (before.st_mode & 07777))
            notes.push_back(name_ + " now has mode " + ModeText(after.st_mode) + ": " + kept +
                            ModeText(before.st_mode) +
                            ((after.st_mode & 07777) == mode
                                 ? " (a set-id bit is kept only with the owner or group it was "
                                   "given for)"
                                 : ", which the system does not let this user give it"));
    }
    if (::fsync(fd_) != 0)
        Fail(SystemReason(errno));
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0)
        Fail(SystemReason(errno));
    {
        // Renamed, then no longer removed by a signal: a signal in between finds no file of
        // the temporary name.
        const TerminationSignalsHeld held;
        if (::renameat(folder_, temporaryName_.c_str(), folder_, fileName_.c_str()) != 0)
            Fail(SystemReason(errno));
        ForgetTemporaryFileOnSignal();
    }
    temporaryName_.clear();
    if (lockHolder_ >= 0)
        ::close(lockHolder_);
    lockHolder_ = -1;
    return notes;
}
