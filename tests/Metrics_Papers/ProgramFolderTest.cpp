// SPDX-License-Identifier: GPL-3.0-or-later
// The program folder: the ".exe" scan over a path, and the folder of this very test program.
#include <gtest/gtest.h>

#include <filesystem>

#include "Metrics_Papers/ProgramFolder.h"

TEST(ScanProgramFolder, TakesThePartBeforeTheLastBackslashAheadOfTheFirstExe) {
    struct Case {
        std::string path, folder;
    };
    const Case cases[] = {
        {"C:\\Programs\\Gapscore\\gapscore.exe", "C:\\Programs\\Gapscore"},
        {"C:\\GAPSCORE.EXE", "C:"},
        {"D:\\tools\\x.ExE", "D:\\tools"},
        // The first ".exe" ends the scan even inside a folder name.
        {"C:\\apps\\old.exe\\bin\\gapscore.exe", "C:\\apps"},
        {"C:\\apps\\gapscore.exe.bak", "C:\\apps"},
        {"gapscore.exe", ""},          // no "\" before the ending
        {"C:\\apps\\gapscore.ex", ""}, // no ending at all
        {"C:\\apps\\gapscore.", ""},
        {"/usr/local/bin/gapscore", ""}, // Linux: no "\", no ".exe"
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScanProgramFolder(c.path), c.folder) << c.path;
}

TEST(GetProgramFolder, IsTheFolderOfTheRunningExecutableOnLinux) {
    const auto expected = std::filesystem::canonical(TEST_BINARY_DIR);
    const std::string folder = GetProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder.back(), '/');
    EXPECT_EQ(std::filesystem::canonical(folder), expected);
}
