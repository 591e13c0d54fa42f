// The updater's routines in this process on the headless backend: a
// working folder for the update files, an install folder for the game's
// files and a Windows folder for the install settings, all temporary.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "data/updateformat.h"
#include "platform/dialog/dialog.h"
#include "platform/file.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "tests/support/tempdir.h"
#include "tools/updatewriter.h"
#include "updater/state.h"

// Bytes b[i] = (i * 37 + 11) & 255: files whose sums are known.
inline std::string PatternBytes(size_t n) {
  std::string s(n, 0);
  for (size_t i = 0; i < n; i++) s[i] = static_cast<char>((i * 37 + 11) & 255);
  return s;
}

// The sum the checksum must give: every whole little-endian word but the
// file's last 1 to 3 bytes.
inline uint32_t ReferenceSum(const std::string& s) {
  uint32_t sum = 0;
  for (size_t i = 0; i + 4 <= s.size(); i += 4) {
    uint32_t w = 0;
    for (int k = 3; k >= 0; k--) w = (w << 8) | static_cast<uint8_t>(s[i + k]);
    sum += w;
  }
  return sum;
}

// Every regular file under dir, by its path below dir, with its bytes, and
// every folder by its path and a slash, so a folder left behind shows.
inline void SnapshotInto(const std::string& dir, const std::string& prefix,
                         std::map<std::string, std::string>* out) {
  std::vector<FolderEntry> names;
  ListFolder(dir.c_str(), &names);
  for (const FolderEntry& e : names) {
    std::string full = dir + "/" + e.name;
    if (e.isFolder) {
      (*out)[prefix + e.name + "/"] = "";
      SnapshotInto(full, prefix + e.name + "/", out);
      continue;
    }
    std::string bytes;
    ReadWholeFile(full.c_str(), &bytes);
    (*out)[prefix + e.name] = bytes;
  }
}
inline std::map<std::string, std::string> Snapshot(const std::string& dir) {
  std::map<std::string, std::string> out;
  SnapshotInto(dir, "", &out);
  return out;
}

class UpdaterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessReset();
    ASSERT_TRUE(PlatformStart(PlatformHeadlessBackend()));
    DialogReset();
    ResetUpdaterState();
    const char* old = getenv("VANTOR_WINDOWS_DIR");
    hadWindowsDir_ = old != nullptr;
    if (old) oldWindowsDir_ = old;
    setenv("VANTOR_WINDOWS_DIR", windows_.path().c_str(), 1);
    g_updater.updaterDir = folder_.path() + "/";
  }
  void TearDown() override {
    TranscriptClose();
    PlatformSetWindowProc(nullptr);
    PlatformStop();
    if (hadWindowsDir_)
      setenv("VANTOR_WINDOWS_DIR", oldWindowsDir_.c_str(), 1);
    else
      unsetenv("VANTOR_WINDOWS_DIR");
  }

  void Put(const std::string& path, const std::string& bytes) {
    ASSERT_TRUE(WriteWholeFile(path.c_str(), bytes.data(), bytes.size())) << path;
  }
  void Ini(const std::string& text) { Put(windows_.file("VantorInstall.ini"), text); }
  // Section GAME with the install folder and, when not empty, "Verson".
  void Installed(const std::string& version) {
    Ini("[GAME]\r\nInstDIR=" + install_.path() + "\r\n" +
        (version.empty() ? "" : "Verson=" + version + "\r\n"));
  }
  // The install folder as the updater takes it from the settings
  // (InstalledFolder): the player's path, ending in '/'.
  std::string InstallDir() const { return PlayerPath(install_.path()) + "/"; }
  // The updater's journal, and those set aside (with their suffix), as the
  // system names them.
  std::string JournalFile(const std::string& suffix = "") const {
    return windows_.file("VantorInstall.journal" + suffix);
  }
  void GameFile(const std::string& name, const std::string& bytes) {
    Put(install_.file(name), bytes);
  }
  void Update(const std::string& name, const UpdateFileHeader& h,
              const std::vector<UpdateFileEntry>& entries = {}) {
    ASSERT_TRUE(WriteUpdateFile(folder_.file(name), h, entries));
  }
  std::vector<std::string> BoxLines() {
    std::vector<std::string> out;
    for (const HeadlessBox& b : HeadlessBoxes()) out.push_back(b.caption + ": " + b.text);
    return out;
  }

  TempDir folder_, install_, windows_;
  bool hadWindowsDir_ = false;
  std::string oldWindowsDir_;
};
