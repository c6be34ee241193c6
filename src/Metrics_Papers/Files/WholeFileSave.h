// SPDX-License-Identifier: GPL-3.0-or-later
// Replacing a file's content whole or not at all.
//
// The new content goes to a temporary file beside the file (beside its target when the name is
// a symbolic link, so the link stays a link), which replaces the file only once every byte is
// down (written, then fsync, then rename). An existing file keeps its permissions; a new one
// gets the user's umask. A write that fails (a full disk, a file size limit) leaves the earlier
// file as it was and no temporary file behind. Only a regular file (or a new one) is written:
// a folder, a device or a named pipe of that name is refused.
//
// Paths are the system's bytes (QFile::encodeName of a window's file name); reasons are the
// system's words for a failure, in the C library's locale.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

// Creates a file of this call's own (O_EXCL, never through a symbolic link), open for writing,
// named prefix + "." + six random letters or digits, in folder (a descriptor of it, or
// AT_FDCWD when prefix is a path), with mode before the umask. Returns its descriptor and its
// name (prefix included), or -1 with errno set.
int CreateUniqueFile(int folder, const std::string& prefix, mode_t mode, std::string& name);

// Writes every byte to fd, continuing a short or interrupted write so that the system says
// why it stopped. Returns true, or false with errno set (ENOSPC for a write of nothing).
bool WriteAll(int fd, const char* data, std::size_t size);

// A whole-or-nothing save written in pieces: Open, Write as often as needed, Commit. Without
// Commit (a failure, an exception) the destructor removes what was written.
class WholeFileWriter {
public:
    explicit WholeFileWriter(std::string path);
    ~WholeFileWriter();
    WholeFileWriter(const WholeFileWriter&) = delete;
    WholeFileWriter& operator=(const WholeFileWriter&) = delete;

    // Each returns false on failure, with the system's words for it in Reason().
    bool Open();
    bool Write(const char* data, std::size_t size);
    bool Commit();

    const std::string& Reason() const { return reason_; }

private:
    bool Fail(std::string reason);
    bool FailWithSystemError(); // errno's words
    void Discard();

    std::string path_;          // as given
    std::string finalPath_;     // the file replaced: path_, or the target of its links
    std::string temporaryPath_; // beside finalPath_, while it exists
    int fd_ = -1;               // the temporary file
    std::string reason_;
};

// Writes bytes to path whole or not at all (see above); on failure reason receives the
// system's words for it.
bool SaveWholeFile(const std::string& path, std::string_view bytes, std::string& reason);
