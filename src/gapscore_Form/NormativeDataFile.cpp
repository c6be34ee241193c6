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

#include <cstring>
#include <utility>

#include "Metrics_Papers/ApplicationTexts.h"
#include "Metrics_Papers/Files/ReadOnlyFile.h"
#include "Metrics_Papers/Files/WholeFileSave.h"
#include "Metrics_Papers/ProgramFolder.h"

namespace {

std::string WithPath(const QString& what, const QString& path, const QString& reason) {
    return QStringLiteral("%1 %2: %3")
        .arg(what, QDir::toNativeSeparators(path), reason)
        .toStdString();
}

// The file's whole content when it is an ordinary file of at most MaxNormativeDataBytes;
// nothing, with the reason in words, otherwise. Never waits on a pipe or a device.
std::optional<std::string> ReadDataFileBytes(const QString& path, QString& reason) {
    SmallFileContent read =
        ReadSmallRegularFile(QFile::encodeName(path).toStdString(), MaxNormativeDataBytes);
    using Failure = SmallFileContent::Failure;
    switch (read.failure) {
    case Failure::None:
        return std::move(read.bytes);
    case Failure::System:
        reason = QString::fromLocal8Bit(std::strerror(read.systemError));
        break;
    case Failure::Folder:
        reason = QStringLiteral("it is a folder, not a file");
        break;
    case Failure::NotRegular:
        reason = QStringLiteral("it is not an ordinary file but a device, pipe or socket");
        break;
    case Failure::TooLarge:
        reason = QString::fromStdString(TooLargeDataReason());
        break;
    }
    return std::nullopt;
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
    const std::optional<std::string> read = ReadDataFileBytes(path, reason);
    if (!read)
        throw NormativeDataError(WithPath(QString::fromLatin1(DataReadFailure), path, reason));
    ReadNormativeValues(*read, count, store);
}
