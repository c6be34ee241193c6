// SPDX-License-Identifier: GPL-3.0-or-later
// Where the batch writes its table when --output names a file: the name is resolved safely and
// the file replaced whole, as a careful system tool replaces a file.
//
// - The name is resolved here, one component at a time on folder descriptors (openat with
//   O_NOFOLLOW), not by the kernel, so that the rule below holds whatever the system's own
//   setting, and nothing is looked up again between the checks and the writing.
// - A symbolic link is followed only where the kernel's protected-symlinks rule would follow
//   it: a link in a sticky folder that anyone may write to (such as /tmp) must belong to the
//   user running the batch, to the folder's owner or to root. A link planted there by someone
//   else is refused. More than MaxSymbolicLinks links on the way (a loop) is an error.
// - A regular file (or a new one) is written to a temporary file in the folder the name
//   resolves to (`.NAME.gapscore.XXXXXX`), which replaces it by renameat only once every byte
//   is on the disk. A link stays a link: its target is replaced. A termination signal (SIGINT,
//   SIGTERM, SIGHUP, SIGPIPE) removes the temporary file before the process ends; one that a
//   run ended by SIGKILL left is removed by the next run with the same output name. The replaced
//   file's owner, group and mode (set-id and sticky bits included) are given to the new one; where
//   the system does not allow it, a note says what changed.
// - A named pipe or a character device is written as it comes. A named pipe that no program
//   reads is waited for ReaderWait at most, then refused in words.
// - A name inside /proc (/dev/stdout, /dev/fd/3) is a descriptor the process already holds:
//   it is opened by the kernel and written as a stream, appended to a regular file.
// - The same file as the input (same device and inode, by any name) is refused.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Metrics_Papers/Files/ReadOnlyFile.h" // FileIdentity

// The links followed on the way to an output before it counts as a loop (Linux's own limit).
constexpr int MaxSymbolicLinks = 40;
// How long a named pipe may have no reader before the batch gives up.
constexpr std::chrono::milliseconds ReaderWait{10000};

class OutputTarget {
public:
    // Resolves path and opens the output (a temporary file for a regular file). Throws
    // BatchFileError with "cannot write 'path': why" when it cannot be used. input: the input
    // file, which the output must not be.
    OutputTarget(const std::string& path, std::optional<FileIdentity> input,
                 std::chrono::milliseconds readerWait = ReaderWait);
    ~OutputTarget(); // without Commit, a temporary file is removed and nothing replaced
    OutputTarget(const OutputTarget&) = delete;
    OutputTarget& operator=(const OutputTarget&) = delete;

    // Throws BatchFileError when the bytes cannot be written.
    void Write(const char* data, std::size_t size);
    // Puts a regular file in place (a stream: nothing more to do). Returns one line for each
    // thing of the replaced file the new one could not keep (owner, group, mode bits).
    std::vector<std::string> Commit();
    // One line for each temporary file of an earlier run with this output name that was
    // removed on the way (one that a run ended by SIGKILL left).
    const std::vector<std::string>& Notes() const { return notes_; }

private:
    [[noreturn]] void Fail(const std::string& reason) const;

    std::string name_;                    // 'path', for messages
    int folder_ = -1;                     // the folder a regular file is replaced in
    std::string fileName_;                // its name there
    std::string temporaryName_;           // the temporary file's name there, while it exists
    std::optional<struct stat> replaced_; // the regular file being replaced
    int fd_ = -1;                         // the temporary file, or the stream
    int lockHolder_ = -1;                 // holds the temporary file's lock until the rename
    std::vector<std::string> notes_;
};
