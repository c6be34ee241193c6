// SPDX-License-Identifier: GPL-3.0-or-later
// ReadOnlyFile on a POSIX system: open(2) with O_CLOEXEC and O_NOCTTY (and O_NONBLOCK where
// opening must not wait), fstat(2), and read(2) resumed after EINTR.
#include "Metrics_Papers/Files/ReadOnlyFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace {

// Wraps one file descriptor for opening, inspecting and reading, and turns a failed system call
// into an exception carrying errno. ThrowSystemError must directly follow the failed call, before
// another call can change errno. The owned flag travels with a move and decides whether the
// destructor closes the descriptor.
[[noreturn]] void ThrowSystemError() {
    throw std::system_error(errno, std::generic_category());
}

FileKind KindOf(mode_t mode) {
    if (S_ISREG(mode))
        return FileKind::Regular;
    if (S_ISDIR(mode))
        return FileKind::Folder;
    if (S_ISFIFO(mode) || S_ISSOCK(mode))
        return FileKind::PipeOrSocket;
    return FileKind::Device;
}

} // namespace

ReadOnlyFile::ReadOnlyFile(const std::string& path, OpenWait wait) {
    const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | (wait == OpenWait::Never ? O_NONBLOCK : 0);
    descriptor_ = ::open(path.c_str(), flags);
    if (descriptor_ < 0)
        ThrowSystemError();
    // Set only after a successful open; if the constructor throws, the destructor does not run.
    owned_ = true;
}

ReadOnlyFile ReadOnlyFile::StandardInput() {
    return ReadOnlyFile(STDIN_FILENO, false);
}

ReadOnlyFile::~ReadOnlyFile() {
    if (owned_)
        ::close(descriptor_);
}

ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&& other) noexcept
    : descriptor_(other.descriptor_), owned_(other.owned_) {
    // The source keeps the number but loses ownership, so the descriptor is closed once.
    other.owned_ = false;
}

FileStatus ReadOnlyFile::Status() const {
    struct stat status {};
    if (::fstat(descriptor_, &status) != 0)
        ThrowSystemError();
    FileStatus result;
    result.kind = KindOf(status.st_mode);
    // st_size is signed; a negative value cast directly would become an enormous size.
    result.size = status.st_size > 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
    result.identity = FileIdentity{status.st_dev, status.st_ino};
    return result;
}

std::size_t ReadOnlyFile::Read(char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(descriptor_, buffer, size);
        // A count below size is passed on as it is, so a caller wanting everything must loop until
        // 0.
        if (got >= 0)
            return static_cast<std::size_t>(got);
        // Only an interrupted read is retried. EAGAIN, possible on an empty pipe opened with
        // OpenWait::Never, is thrown like other errors.
        if (errno != EINTR)
            ThrowSystemError();
    }
}
