// SPDX-License-Identifier: GPL-3.0-or-later
// Replacing a file's content whole or not at all.
//
// The new content goes to a temporary file beside the file (beside its target when the name is
// a symbolic link, so the link stays a link), which replaces the file only once every byte is
// down. An existing file keeps its permissions; a new one gets the user's umask. A write that
// fails (a full disk, a file size limit) leaves the earlier file as it was and no temporary
// file behind. Only a regular file (or a new one) is written: a folder, a device or a named
// pipe of that name is refused.
#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>

// A whole-or-nothing save written in pieces: Open, Write as often as needed, Commit. Without
// Commit (a failure, an exception) the destructor discards what was written.
class WholeFileWriter {
public:
    explicit WholeFileWriter(const QString& path);
    WholeFileWriter(const WholeFileWriter&) = delete;
    WholeFileWriter& operator=(const WholeFileWriter&) = delete;

    // Each returns false on failure, with the system's words for it in Reason().
    bool Open();
    bool Write(const char* data, qint64 size);
    bool Commit();

    const QString& Reason() const { return reason_; }

private:
    QSaveFile file_;
    QString reason_;
};

// Writes bytes to path whole or not at all (see above); on failure reason receives the
// system's words for it.
bool SaveWholeFile(const QString& path, const QByteArray& bytes, QString& reason);
