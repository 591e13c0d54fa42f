// A test that runs engine code on the headless platform, starting and
// ending with every subsystem reset.
#pragma once

#include <gtest/gtest.h>

#include "engine/state.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessReset();
    ASSERT_TRUE(PlatformStart(PlatformHeadlessBackend()));
    ResetEngineState();
  }
  void TearDown() override {
    ResetEngineState();
    PlatformStop();
  }
};
