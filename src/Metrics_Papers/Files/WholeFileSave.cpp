// SPDX-License-Identifier: GPL-3.0-or-later
#include "Metrics_Papers/Files/WholeFileSave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <random>
#include <utility>

#include "Metrics_Papers/Files/FileSizeSignal.h"

namespace {

// Links followed to the file a name stands for before it counts as a loop (Linux's own limit).
constexpr int MaxSymbolicLinks = 40;
// Names tried for a new unique file before giving up (each is random, so a clash is rare).
constexpr int UniqueNameAttempts = 100;

std::string RandomSuffix() {
    static constexpr char letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device device;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
    std::string suffix;
    for (int i = 0; i < 6; ++i)
        suffix += letters[pick(device)];
    return suffix;
}

// The file that path names once its symbolic links are followed, the last of which need not
// exist yet (a new file); nothing, with errno set, when the links lead round in a loop or
// cannot be read.
std::optional<std::string> LinkTarget(std::string path) {
    for (int links = 0;; ++links) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return path;
        if (links == MaxSymbolicLinks) {
            errno = ELOOP;
            return std::nullopt;
        }
        std::string target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length < 0)
            return std::nullopt;
        target.resize(static_cast<std::size_t>(length));
        // A relative target is relative to the link's folder.
        const std::size_t slash = path.rfind('/');
        path = target.starts_with('/') || slash == std::string::npos
                   ? target
                   : path.substr(0, slash + 1) + target;
    }
}

} // namespace

int CreateUniqueFile(int folder, const std::string& prefix, mode_t mode, std::string& name) {
    for (int attempt = 1;; ++attempt) {
        std::string candidate = prefix;
        candidate.append(1, '.').append(RandomSuffix());
        const int fd = ::openat(folder, candidate.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            name = candidate;
            return fd;
        }
        if (errno != EEXIST || attempt >= UniqueNameAttempts)
            return -1;
    }
}

bool WriteAll(int fd, const char* data, std::size_t size) {
    for (std::size_t done = 0; done < size;) {
        const ssize_t written = ::write(fd, data + done, size - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

WholeFileWriter::WholeFileWriter(std::string path) : path_(std::move(path)) {}

WholeFileWriter::~WholeFileWriter() {
    Discard();
}

bool WholeFileWriter::Fail(std::string reason) {
    reason_ = std::move(reason);
    Discard();
    return false;
}

bool WholeFileWriter::FailWithSystemError() {
    return Fail(std::strerror(errno));
}

void WholeFileWriter::Discard() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!temporaryPath_.empty())
        ::unlink(temporaryPath_.c_str());
    temporaryPath_.clear();
}

bool WholeFileWriter::Open() {
    IgnoreFileSizeSignal();
    // Only a regular file is replaced: the rename at the end would put a plain file in the
    // place of a device such as /dev/null, or of a named pipe.
    struct stat status {};
    const bool exists = ::stat(path_.c_str(), &status) == 0;
    if (exists && !S_ISREG(status.st_mode))
        return Fail(S_ISDIR(status.st_mode) ? "it is a folder" : "it is not a regular file");
    if (exists && ::access(path_.c_str(), W_OK) != 0)
        return Fail("Existing file " + path_ + " is not writable");

    // The temporary file beside the link's target, so that the rename replaces the target
    // and the link stays a link.
    const auto target = LinkTarget(path_);
    if (!target)
        return FailWithSystemError();
    finalPath_ = *target;
    // Readable by no one else until it has the replaced file's permissions; a new file gets
    // the umask's.
    fd_ = CreateUniqueFile(AT_FDCWD, finalPath_, exists ? 0600 : 0666, temporaryPath_);
    if (fd_ < 0)
        return FailWithSystemError();
    // The permission bits only (not set-id bits nor the owner, which a user cannot give). A
    // failure leaves the stricter 0600.
    if (exists)
        ::fchmod(fd_, status.st_mode & 0777);
    return true;
}

bool WholeFileWriter::Write(const char* data, std::size_t size) {
    if (fd_ < 0)
        return false; // not open, or an earlier step failed (its reason stays)
    return WriteAll(fd_, data, size) || FailWithSystemError();
}

bool WholeFileWriter::Commit() {
    if (fd_ < 0)
        return false;
    // On the disk before it replaces anything (a file system that cannot sync says EINVAL).
    if (::fsync(fd_) != 0 && errno != EINVAL)
        return FailWithSystemError();
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0)
        return FailWithSystemError();
    if (::rename(temporaryPath_.c_str(), finalPath_.c_str()) != 0)
        return FailWithSystemError();
    temporaryPath_.clear();
    return true;
}

bool SaveWholeFile(const std::string& path, std::string_view bytes, std::string& reason) {
    WholeFileWriter writer(path);
    const bool saved = writer.Open() && writer.Write(bytes.data(), bytes.size()) && writer.Commit();
    if (!saved)
        reason = writer.Reason();
    return saved;
}
