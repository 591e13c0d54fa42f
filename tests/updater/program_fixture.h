// The real updater program run headless in a temporary working folder,
// with a temporary install folder and settings folder.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/file.h"
#include "tests/support/run.h"
#include "tests/support/tempdir.h"
#include "tools/updatewriter.h"

inline const std::string kUpdaterProgram = std::string(VANTOR_BINARY_DIR) + "/updater";

// A working folder, an install folder and a settings folder.
class UpdaterRun : public ::testing::Test {
 protected:
  void Ini(const std::string& text) {
    ASSERT_TRUE(
        WriteWholeFile(windows_.file("VantorInstall.ini").c_str(), text.data(), text.size()));
  }
  // GAME at that version, its folder holding an empty pack (which matches
  // every sum).
  void Installed(const char* version) {
    Ini("[GAME]\r\nInstDIR=" + install_.path() + "\r\nVerson=" + version + "\r\n");
    ASSERT_TRUE(WriteWholeFile(install_.file("ArchPac.Dat").c_str(), "", 0));
  }
  void Update(const char* name, int from, int to) {
    ASSERT_TRUE(WriteUpdateFile(folder_.file(name), MakeUpdateHeader("月の庭", "GAME", from, to),
                                {MakeUpdateEntry("", "ArchPac.Dat", 0x01020304, 0x05060708)}));
  }
  // Runs the updater with these input lines; its transcript.
  std::string Run(const std::string& input) {
    EXPECT_TRUE(WriteWholeFile(folder_.file("in.txt").c_str(), input.data(), input.size()));
    std::string command = "VANTOR_WINDOWS_DIR=" + ShellQuote(windows_.path()) + " " +
                          ShellQuote(kUpdaterProgram) +
                          " --headless --input in.txt --transcript t.txt";
    status_ = RunIn(folder_.path(), command, &output_);
    return ReadFileText(folder_.file("t.txt"));
  }

  TempDir folder_, install_, windows_;
  int status_ = -1;
  std::string output_;
};
