// SPDX-License-Identifier: GPL-3.0-or-later
#include "Metrics_Papers/Files/ReadOnlyFile.h"

#include <system_error>

// Opens the file, judges its kind and then its size, and collects the bytes in chunks, handing
// back each std::system_error as a result instead of letting it escape.
SmallFileContent ReadSmallRegularFile(const std::string& path, std::size_t maxBytes) {
    using Failure = SmallFileContent::Failure;
    SmallFileContent result;
    try {
        ReadOnlyFile file(path, OpenWait::Never);
        const FileStatus status = file.Status();
        // Kind comes before size, since the size is meaningful only for a regular file.
        if (status.kind != FileKind::Regular) {
            result.failure =
                status.kind == FileKind::Folder ? Failure::Folder : Failure::NotRegular;
            return result;
        }
        if (status.size > maxBytes) {
            result.failure = Failure::TooLarge;
            return result;
        }
        // The size may change while the file is read: one byte past the limit tells.
        char buffer[4096];
        for (;;) {
            const std::size_t room = maxBytes - result.bytes.size();
            // With maxBytes 5000 and a full first chunk of 4096, room is 904 and 905 bytes are
            // requested; the extra byte reveals growth. The size check below keeps bytes within
            // maxBytes on each new pass, so the subtraction cannot wrap.
            const std::size_t wanted = room < sizeof buffer ? room + 1 : sizeof buffer;
            const std::size_t got = file.Read(buffer, wanted);
            if (got == 0)
                return result;
            result.bytes.append(buffer, got);
            if (result.bytes.size() > maxBytes) {
                result.bytes.clear();
                result.failure = Failure::TooLarge;
                return result;
            }
        }
    } catch (const std::system_error& error) {
        // A failure partway through drops what was already read, so a failed result carries no
        // partial content.
        result.bytes.clear();
        result.failure = Failure::System;
        result.systemError = error.code().value();
        return result;
    }
}
