// SPDX-License-Identifier: GPL-3.0-or-later
// The normative data file: the eight worksheet field texts on one line, each followed by
// one blank, of which the leading values (the control sample) are read back at start-up.
//
// Example: fields 100, 15, 50, 10, .6, 30, 85, 62 are stored as the 25 bytes
// "100 15 50 10 .6 30 85 62 " (no line end), and restored as 100, 15, 50, 10, 0.6, 30.
#pragma once

#include <QString>

#include "gapscore_Form/Analysis/NormativeDataText.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// Where the data file lives. `folder`: where it is read, saved and deleted. `earlierFolder`:
// the program's folder when the file is kept away from it; a file found there is read at
// start-up while `folder` holds none yet (written by a run that could still save beside the
// program); Clear Data deletes it too. Empty when the file is kept beside the program.
struct DataFilePlace {
    QString folder;
    QString earlierFolder;
};

// The place for the running program (GetProgramFolder, IsInstalledProgramFolder).
DataFilePlace ChooseDataPlace();
// The place for a given program folder. The program's folder itself, unless the program is
// installed or no file can be created in the folder (a real trial); then the user's
// application data folder (QStandardPaths::AppDataLocation, created when missing), with the
// program's folder as the earlier one.
DataFilePlace ChooseDataPlace(const QString& programFolder, bool installed);

// The file start-up reads: the one in place.folder, or, while there is none, an earlier one
// beside the program.
QString StartUpDataPath(const DataFilePlace& place);

// folder + "/" + DataFileName.
QString NormativeDataPath(const QString& folder);

// Writes the texts, each as StoredFieldText followed by one blank, on one line without a
// line end. The file is replaced whole: a write that fails leaves the previous file as it
// was. Throws NormativeDataError with the path and the system's reason.
void WriteNormativeData(const QString& path, const std::vector<std::string>& fieldTexts);

// Deletes the file if it exists; says nothing either way.
void RemoveNormativeData(const QString& path);

// Reads up to `count` values from the file and hands each, formatted by FormatGeneral6,
// to store(index, text) as soon as it is read. A missing value (the file ends first, or a
// code 26 is met) is 0. Reading nothing and saying nothing when the file does not exist.
// Throws NormativeDataError "Invalid numeric input" at the first value not in the accepted
// form (the values stored before it stay stored), or the reason in words when the file
// exists but cannot be read: it cannot be opened, it is no ordinary file (a folder, a pipe, a
// device) or it is far larger than a data file (more than 1 MiB). Nothing is stored then,
// and the reading never waits on a pipe or a device.
void ReadNormativeData(const QString& path, int count,
                       const std::function<void(int, const std::string&)>& store);
