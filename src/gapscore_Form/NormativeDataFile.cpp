// SPDX-License-Identifier: GPL-3.0-or-later
#include "gapscore_Form/NormativeDataFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <system_error>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Metrics_Papers/ApplicationTexts.h"
#include "Metrics_Papers/ProgramFolder.h"
#include "Metrics_Papers/Files/WholeFileSave.h"

namespace {

// The file is one short line (eight field texts); a file many times larger than any the
// program writes is not read. Eight fields of the most a field holds (32767 characters) fit.
constexpr long MaxDataFileBytes = 1024 * 1024;

std::string WithPath(const QString& what, const QString& path, const QString& reason) {
    return QStringLiteral("%1 %2: %3")
        .arg(what, QDir::toNativeSeparators(path), reason)
        .toStdString();
}

// The file's whole content when it is an ordinary file of at most MaxDataFileBytes; nothing,
// with the reason in words, otherwise. Never waits: a pipe is opened without waiting for a
// writer and then refused, as is a device (one linked to /dev/zero would never end).
std::optional<std::string> ReadSmallRegularFile(const QString& path, QString& reason) {
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        reason = QString::fromLocal8Bit(std::strerror(errno));
        return std::nullopt;
    }
    struct FileCloser {
        int fd;
        ~FileCloser() { ::close(fd); }
    } closer{fd};

    // The kind of file is judged on the file opened, not on the name (which may change).
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        reason = QString::fromLocal8Bit(std::strerror(errno));
        return std::nullopt;
    }
    if (S_ISDIR(status.st_mode)) {
        reason = QStringLiteral("it is a folder, not a file");
        return std::nullopt;
    }
    if (!S_ISREG(status.st_mode)) {
        reason = QStringLiteral("it is not an ordinary file but a device, pipe or socket");
        return std::nullopt;
    }
    const auto tooLarge = [&reason] {
        reason = QStringLiteral("it is larger than %1 bytes, far more than the data file ever "
                                "holds")
                     .arg(MaxDataFileBytes);
    };
    if (status.st_size > MaxDataFileBytes) {
        tooLarge();
        return std::nullopt;
    }
    // The size may change while the file is read: at most one byte more than allowed is read.
    std::string content;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            reason = QString::fromLocal8Bit(std::strerror(errno));
            return std::nullopt;
        }
        if (got == 0)
            return content;
        content.append(buffer, static_cast<std::size_t>(got));
        if (content.size() > static_cast<std::size_t>(MaxDataFileBytes)) {
            tooLarge();
            return std::nullopt;
        }
    }
}

// A real trial: permissions alone do not tell (root, read-only file systems).
bool FolderIsWritable(const QString& folder) {
    QTemporaryFile trial(folder + QStringLiteral("/.gapscore-write-trial-XXXXXX"));
    return trial.open();
}

} // namespace

DataFilePlace ChooseDataPlace() {
    const std::string programFolder = GetProgramFolder();
    return ChooseDataPlace(QString::fromStdString(programFolder),
                           IsInstalledProgramFolder(programFolder));
}

DataFilePlace ChooseDataPlace(const QString& programFolder, bool installed) {
    // Run from the build tree or a copied folder, the file stays beside the program. An
    // installed program never writes there, even when it could (run as root).
    if (!installed && !programFolder.isEmpty() && FolderIsWritable(programFolder))
        return {programFolder, QString()};
    const QString appData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (!appData.isEmpty()) {
        QDir().mkpath(appData);
        return {appData, programFolder};
    }
    // No home to keep it in: stay beside the program (a save there then reports why it
    // fails) rather than fall to the root of the file system.
    return {programFolder.isEmpty() ? QDir::currentPath() : programFolder, QString()};
}

QString StartUpDataPath(const DataFilePlace& place) {
    const QString path = NormativeDataPath(place.folder);
    if (place.earlierFolder.isEmpty() || QFileInfo::exists(path))
        return path;
    const QString earlier = NormativeDataPath(place.earlierFolder);
    return QFileInfo::exists(earlier) ? earlier : path;
}

QString NormativeDataPath(const QString& folder) {
    return folder + QLatin1Char('/') + QString::fromStdString(DataFileName);
}

void WriteNormativeData(const QString& path, const std::vector<std::string>& fieldTexts) {
    QByteArray bytes;
    for (const std::string& text : fieldTexts) {
        bytes += QByteArray::fromStdString(StoredFieldText(text));
        bytes += ' ';
    }
    // A save that fails leaves the previous file whole.
    std::string reason;
    if (!SaveWholeFile(QFile::encodeName(path).toStdString(), bytes.toStdString(), reason))
        throw NormativeDataError(
            WithPath(QStringLiteral("The normative data could not be saved to"), path,
                     QString::fromLocal8Bit(reason)));
}

void RemoveNormativeData(const QString& path) {
    if (QFileInfo::exists(path))
        QFile::remove(path);
}

void ReadNormativeData(const QString& path, int count,
                       const std::function<void(int, const std::string&)>& store) {
    if (!QFileInfo::exists(path))
        return;
    QString reason;
    const std::optional<std::string> read = ReadSmallRegularFile(path, reason);
    if (!read)
        throw NormativeDataError(
            WithPath(QStringLiteral("The normative data could not be read from"), path, reason));
    ReadNormativeValues(*read, count, store);
}
