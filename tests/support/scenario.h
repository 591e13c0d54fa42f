// Whole-engine scenarios: build a game folder from a game text (vasm) in a
// temporary folder, run the real vantor binary headless in it, and compare
// its transcript with an expected file. On a mismatch the differing lines
// are printed and the actual transcript is kept in the build tree; with
// VANTOR_UPDATE_EXPECTED=1 in the environment the expected file is
// rewritten instead (on purpose only).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct ScenarioPaths {
  std::string exe;          // the vantor binary
  std::string scenarioDir;  // tests/scenarios in the source tree
  std::string keepDir;      // where failed transcripts are kept
};

#ifdef VANTOR_EXE
inline ScenarioPaths DefaultScenarioPaths() {
  return {VANTOR_EXE, std::string(VANTOR_SOURCE_DIR) + "/tests/scenarios",
          std::string(VANTOR_BINARY_DIR) + "/scenario-output"};
}
#endif

struct ScenarioOptions {
  uint32_t runMs = 60000;
  std::string input;  // scripted input lines (--input), empty for none
  std::vector<std::string> extraArgs;
  // Compare every transcript line; by default only the mode lines (push,
  // pop, set, reset), the pointer warps, the variable dump, message boxes
  // and "end", each without its time stamp.
  bool wholeTranscript = false;
  // Further line beginnings compared beside those (e.g. "channel ").
  std::vector<std::string> keptLines;
  // Called on the game folder after the scenario pack is written, to add
  // what else the game needs (a main pack, loose files).
  std::function<bool(const std::string& dir, std::string* error)> prepare;
};

struct ScenarioResult {
  int exitStatus = -1;
  std::string output;      // what vantor printed
  std::string transcript;  // as written
};

// Build dir/ScnPac.Dat from a game text.
bool BuildScenarioGame(const std::string& gameText, const std::string& dir, std::string* error);
// Run vantor --headless in dir (the working directory is the game folder).
ScenarioResult RunVantorIn(const std::string& exe, const std::string& dir,
                           const ScenarioOptions& options);
// The lines compared for the options.
std::vector<std::string> ComparableLines(const std::string& transcript, bool wholeTranscript,
                                         const std::vector<std::string>& keptLines = {});
// Compare the actual transcript with the expected file's lines.
::testing::AssertionResult MatchTranscript(const std::string& transcript,
                                           const std::string& expectedPath,
                                           const std::string& keepPath, bool wholeTranscript,
                                           const std::vector<std::string>& keptLines = {});
// The whole scenario: scenarioDir/name/game.vg (a game text), or else
// scenarioDir/name/script.vs (the first scenario; the system script is the
// end word alone), and input.txt when present, is built and run; the transcript must match
// scenarioDir/name/expected.txt and vantor must exit 0. The whole transcript
// goes to *transcript when it is given.
::testing::AssertionResult RunScenario(const ScenarioPaths& paths, const std::string& name,
                                       ScenarioOptions options = {},
                                       std::string* transcript = nullptr);
