// Sound tests run on the headless backend: a virtual clock that pulls the
// mix as it moves, and the kept output frames.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "sound/sound.h"

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSoundLayer();
    HeadlessReset();
    ASSERT_TRUE(PlatformStart(PlatformHeadlessBackend()));
    HeadlessKeepAudio(true);
  }
  void TearDown() override {
    ResetSoundLayer();
    PlatformStop();
  }
};

// The output (left, right frames) of the next ms milliseconds.
inline std::vector<int16_t> Render(uint32_t ms) {
  HeadlessClearAudio();
  PlatformSleep(ms);
  return HeadlessAudio();
}

// A copy of data as a new[] block, for the routines that take one over.
inline uint8_t* NewBlock(const std::vector<uint8_t>& data) {
  uint8_t* p = new uint8_t[data.size() + 1];
  std::copy(data.begin(), data.end(), p);
  return p;
}

// The texts of the boxes shown since index from.
inline std::vector<std::string> BoxTexts(size_t from = 0) {
  std::vector<std::string> out;
  for (size_t i = from; i < HeadlessBoxes().size(); i++) out.push_back(HeadlessBoxes()[i].text);
  return out;
}

// 16-bit samples as they lie in a PCM block.
inline std::vector<int16_t> AsSamples(const uint8_t* bytes, size_t n) {
  std::vector<int16_t> out(n / 2);
  for (size_t i = 0; i < out.size(); i++)
    out[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  return out;
}
