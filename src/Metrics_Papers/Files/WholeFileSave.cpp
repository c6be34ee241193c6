// SPDX-License-Identifier: GPL-3.0-or-later
#include "Metrics_Papers/Files/WholeFileSave.h"

#include <sys/stat.h>

#include <QFile>

#include "Metrics_Papers/Files/FileSizeSignal.h"

WholeFileWriter::WholeFileWriter(const QString& path) : file_(path) {}

bool WholeFileWriter::Open() {
    IgnoreFileSizeSignal();
    // Only a regular file is replaced: the rename at the end would put a plain file in the
    // place of a device such as /dev/null, or of a named pipe.
    struct stat status {};
    if (::stat(QFile::encodeName(file_.fileName()).constData(), &status) == 0 &&
        !S_ISREG(status.st_mode)) {
        reason_ = S_ISDIR(status.st_mode) ? QStringLiteral("it is a folder")
                                          : QStringLiteral("it is not a regular file");
        return false;
    }
    // Unbuffered, and every write checked: QSaveFile in Qt 6.4 commits a file whose buffered
    // data did not all reach the disk (a full disk, a file size limit), which would replace
    // the earlier file with a cut one. QSaveFile itself follows a symbolic link to its target
    // and gives the new file the permissions of the file it replaces.
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        reason_ = file_.errorString();
        return false;
    }
    return true;
}

bool WholeFileWriter::Write(const char* data, qint64 size) {
    // A short write is continued, which makes the system say why it failed.
    for (qint64 done = 0; done < size;) {
        const qint64 written = file_.write(data + done, size - done);
        if (written <= 0) {
            reason_ = file_.errorString();
            file_.cancelWriting();
            return false;
        }
        done += written;
    }
    return true;
}

bool WholeFileWriter::Commit() {
    if (!file_.commit()) {
        reason_ = file_.errorString();
        return false;
    }
    return true;
}

bool SaveWholeFile(const QString& path, const QByteArray& bytes, QString& reason) {
    WholeFileWriter writer(path);
    const bool saved = writer.Open() && writer.Write(bytes.constData(), bytes.size()) &&
                       writer.Commit(); // the uncommitted temporary file goes with `writer`
    if (!saved)
        reason = writer.Reason();
    return saved;
}
