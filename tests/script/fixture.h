// A script machine on in-memory code, for the script tests: a variable
// store of 256 flag bits and 64 globals, the code buffers, the name tables
// and a mode stack of {0}.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "data/pack.h"
#include "engine/mainloop.h"
#include "engine/window.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "script/machine.h"
#include "script/services.h"
#include "script/vars.h"
#include "tests/support/engine_fixture.h"
#include "tools/game/vasm.h"

class ScriptTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(CreateVariableStore(256, 64));
    g_machine.scriptBuffer = static_cast<uint8_t*>(calloc(1, kScriptBufferSize));
    g_machine.systemBlock = static_cast<uint8_t*>(calloc(1, kSystemBlockSize));
    g_services.musicNames = static_cast<NameRow*>(calloc(kNameRows, sizeof(NameRow)));
    g_services.effectNames = static_cast<NameRow*>(calloc(kNameRows, sizeof(NameRow)));
    ResetModeStack();
  }

  // Put code into the scenario script buffer and start at 0.
  void LoadBytes(const std::vector<uint8_t>& code) {
    ASSERT_LE(code.size(), kScriptBufferSize);
    memset(g_machine.scriptBuffer, 0, kScriptBufferSize);
    if (!code.empty()) memcpy(g_machine.scriptBuffer, code.data(), code.size());
    g_machine.scriptLength = static_cast<uint32_t>(code.size());
    SetScriptCode(g_machine.scriptBuffer, g_machine.scriptLength);
    g_machine.pc = 0;
    g_machine.codeOverrun = 0;
  }
  // Assemble and load; the labels are kept in labels_.
  void Load(const std::string& text) {
    VasmOutput out;
    std::string error;
    ASSERT_TRUE(AssembleScriptLabels(text, &out, &error)) << error;
    labels_ = out.labels;
    LoadBytes(out.code);
  }
  void LoadSystem(const std::string& text) {
    std::vector<uint8_t> code;
    std::string error;
    ASSERT_TRUE(AssembleScript(text, &code, &error)) << error;
    memcpy(g_machine.systemBlock, code.data(), code.size());
    g_machine.systemLength = static_cast<uint32_t>(code.size());
  }
  uint32_t Label(const std::string& name) {
    EXPECT_TRUE(labels_.count(name)) << name;
    return labels_[name];
  }
  // Run steps until the script ends or leaves mode 0; at most limit steps.
  int Run(int limit = 10000) {
    int steps = 0;
    while (steps < limit) {
      ModeEntry* top = TopMode();
      if (!top || top->mode != 0) break;
      steps++;
      if (!StepScript()) break;
    }
    return steps;
  }
  int TopModeNumber() {
    ModeEntry* top = TopMode();
    return top ? top->mode : -99;
  }
  size_t Boxes() { return HeadlessBoxes().size(); }

  std::map<std::string, uint32_t> labels_;
};

// Little-endian pieces for hand-made code.
inline void PutU32(std::vector<uint8_t>* v, uint32_t x) {
  for (int i = 0; i < 4; i++) v->push_back(static_cast<uint8_t>(x >> (8 * i)));
}
inline void PutU16(std::vector<uint8_t>* v, uint32_t x) {
  v->push_back(static_cast<uint8_t>(x));
  v->push_back(static_cast<uint8_t>(x >> 8));
}
