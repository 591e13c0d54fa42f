// A fresh data folder per test with the headless backend, so boxes are
// recorded, and helpers to load entries.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/modes.h"
#include "data/data_layer.h"
#include "data/pack.h"
#include "platform/file.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "tests/support/tempdir.h"
#include "tools/packwriter.h"

// Copies the string's bytes, with no terminator, so they can be compared with file contents.
inline std::vector<uint8_t> Bytes(const std::string& s) {
  return std::vector<uint8_t>(s.begin(), s.end());
}

class PackTest : public ::testing::Test {
 public:
  // Each test starts with no recorded boxes, an empty data layer, no write limit and a base path
  // inside its own temporary folder.
  void SetUp() override {
    HeadlessReset();
    ASSERT_TRUE(PlatformStart(PlatformHeadlessBackend()));
    ResetDataLayer();
    FileLimitWrites(-1);
    SetBasePath((dir.path() + "/").c_str());
  }
  void TearDown() override {
    // A load must close any pack file it opened; -1 means no file is open.
    EXPECT_EQ(g_packs.fileHandle, -1) << "a load left a pack file open";
    ResetDataLayer();
    FileLimitWrites(-1);
    PlatformStop();
  }

  std::string Path(const std::string& name) const { return dir.file(name); }

  // The entry's bytes; *found is false when the load gave length 0.
  std::vector<uint8_t> Load(int scn, int grp, bool* found = nullptr) {
    // 12345 shows whether the loader set the length at all. A null buffer must come with length 0.
    uint32_t length = 12345;
    uint8_t* data = LoadPackEntry(scn, grp, &length);
    if (found) *found = data != nullptr;
    EXPECT_EQ(data == nullptr, length == 0) << "buffer and length disagree";
    std::vector<uint8_t> out;
    if (data) out.assign(data, data + length);
    // The loaded buffer belongs to the caller and is released with free.
    free(data);
    return out;
  }
  bool Missing(int scn, int grp) {
    bool found = true;
    Load(scn, grp, &found);
    return !found;
  }

  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const HeadlessBox& b : HeadlessBoxes()) texts.push_back(b.caption + "|" + b.text);
    return texts;
  }

  std::vector<uint8_t> ReadFile(const std::string& name) const {
    std::string s;
    // A file that cannot be read gives an empty vector.
    ReadWholeFile(Path(name).c_str(), &s);
    return Bytes(s);
  }
  void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) const {
    ASSERT_TRUE(WriteBytesToFile(Path(name), bytes));
  }

  TempDir dir;
};
