// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a file safely: what the file is, and its bytes, judged on the file opened rather than
// on its name (which may name another file by the time it is looked at again).
//
// A file is opened so that no program started later inherits it and a terminal never becomes
// the process's controlling terminal; reads resume after a signal. The operating system's
// side is ReadOnlyFilePosix.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// A file on the system, by whatever name it is reached: its device and inode.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// What an open file is.
enum class FileKind {
    Regular,
    Folder,
    PipeOrSocket, // a named or unnamed pipe, or a socket: bytes as they come, no size
    Device,       // a terminal, /dev/zero, a disk...: not a file to read as a table or data
};

// What fstat tells of an open file.
struct FileStatus {
    FileKind kind = FileKind::Regular;
    std::uint64_t size = 0; // a regular file's, in bytes
    FileIdentity identity;
};

// Whether opening may wait: a named pipe without a writer (or a device such as a modem line)
// holds an ordinary open until one comes.
enum class OpenWait { Allowed, Never };

// A file open for reading, closed by the destructor (standard input is never closed).
// Every failure throws std::system_error with the system's error number (generic category).
class ReadOnlyFile {
public:
    ReadOnlyFile(const std::string& path, OpenWait wait);
    // The process's standard input.
    static ReadOnlyFile StandardInput();

    ~ReadOnlyFile();
    ReadOnlyFile(ReadOnlyFile&& other) noexcept;
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(ReadOnlyFile&&) = delete;

    FileStatus Status() const;
    // Up to size bytes into buffer; 0 at the end of the file.
    std::size_t Read(char* buffer, std::size_t size);

private:
    ReadOnlyFile(int descriptor, bool owned) : descriptor_(descriptor), owned_(owned) {}

    int descriptor_ = -1;
    bool owned_ = false;
};

// The whole of a small regular file, or why not.
struct SmallFileContent {
    enum class Failure { None, System, Folder, NotRegular, TooLarge };
    Failure failure = Failure::None;
    int systemError = 0; // the error number, for Failure::System
    std::string bytes;   // the content, for Failure::None
};

// Reads the whole of the regular file at path when it holds at most maxBytes. Never waits:
// a named pipe is opened without waiting for a writer and then refused, as is a device (one
// linked to /dev/zero would never end). A file that grows while it is read is refused once
// it passes maxBytes (at most maxBytes + 1 bytes are read).
SmallFileContent ReadSmallRegularFile(const std::string& path, std::size_t maxBytes);
