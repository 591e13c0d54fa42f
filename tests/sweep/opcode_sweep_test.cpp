// The opcode sweep: every row of the opcode table in every operand set its
// signature gives (operand_sets.h), in both colour modes, played as a small
// game in-process with virtual time (sweep_game.h), with a sound device in
// 24-bit mode and without one in 8-bit mode. A set passes when the
// game runs to its end with no sanitizer report and no hang, and one step of
// the instruction leaves the script position on the instruction after it
// (a refused value still has its operands read). A sanitizer's stop or a
// hang names the opcode, the colour mode and the instruction.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/headless/headless.h"
#include "script/opcodes.h"
#include "tests/support/tempdir.h"
#include "tests/support/watchdog.h"
#include "tests/sweep/operand_sets.h"
#include "tests/sweep/sweep_game.h"

// A sanitizer's report ends the program by abort() (abort_on_error, as
// tools/test sets it; the default here), which the handler below turns
// into a line naming the run.
extern "C" const char* __asan_default_options() { return "abort_on_error=1"; }
extern "C" const char* __ubsan_default_options() { return "abort_on_error=1"; }

namespace {

const int kOpcodesPerBlock = 16;
const int kBlocks = (kOpcodeCount + kOpcodesPerBlock - 1) / kOpcodesPerBlock;
// Virtual time each game plays: the set's instruction, then a wait of 50 ms
// in which the frame tick steps what it started.
const uint32_t kRunMs = 100;
// Wall time past which a run counts as hung: far beyond the slowest run of
// a sanitizer build on a loaded machine.
const auto kHangLimit = std::chrono::seconds(60);

// Opcodes whose step moves to another script by design.
bool LeavesTheScript(int opcode) {
  for (const char* name : {"load_script", "call_script", "return_script", "run_by_conditions"})
    if (FindOpcode(name) == opcode) return true;
  return false;
}

void ReportStop() {
  const char* run = SweepRunText();
  if (!run[0]) return;
  // From a signal handler: write() only.
  const char head[] = "opcode sweep: stopped in ";
  ssize_t ignored = write(STDERR_FILENO, head, sizeof head - 1);
  ignored = write(STDERR_FILENO, run, strlen(run));
  (void)ignored;
}

void OnAbort(int sig) {
  ReportStop();
  signal(sig, SIG_DFL);
  raise(sig);
}

class OpcodeSweep : public ::testing::TestWithParam<int> {
 protected:
  static void SetUpTestSuite() { signal(SIGABRT, OnAbort); }
};

TEST_P(OpcodeSweep, EveryOperandSetRunsCleanInBothColourModes) {
  TempDir dir(TempDir::InMemory);
  // A run that does not come back is named and the program stopped.
  Watchdog watchdog("the start of the sweep", kHangLimit);
  int first = GetParam() * kOpcodesPerBlock;
  int last = std::min(first + kOpcodesPerBlock, static_cast<int>(kOpcodeCount));
  int sets = 0, runs = 0;
  bool withFiles = true;
  for (int op = first; op < last; op++) {
    for (const OperandSet& set : OperandSetsOf(op)) {
      sets++;
      for (bool trueColor : {true, false}) {
        std::string error;
        ASSERT_TRUE(WriteSweepGame(dir.path(), SweepScript(set), trueColor, withFiles, &error))
            << error << "\n"
            << SweepScript(set);
        withFiles = false;
        NoteSweepRun(set, trueColor);
        watchdog.Restart(std::string("the end of ") + SweepRunText());
        // The sound code does not look at the colour mode: each mode sweeps
        // one of the two machines, with a sound device and without.
        ASSERT_TRUE(PlaySweepGame(dir.path(), kRunMs, trueColor)) << SweepRunText();
        if (set.landsOnNext && !LeavesTheScript(op)) {
          EXPECT_TRUE(StepLandsOnNext(dir.path(), set, trueColor))
              << "the script position is out of step after " << SweepRunText();
        }
        runs++;
      }
    }
  }
  ClearSweepRun();
  printf("opcode sweep: opcodes %d-%d, %d operand sets, %d runs\n", first, last - 1, sets, runs);
}

INSTANTIATE_TEST_SUITE_P(Blocks, OpcodeSweep, ::testing::Range(0, kBlocks));

bool HasLine(const std::vector<OperandSet>& sets, const std::string& line) {
  for (const OperandSet& s : sets)
    if (s.line == line) return true;
  return false;
}

// The sets of a row: its plain set first, then each operand with each edge
// of its kind; a byte that chooses a form gives both forms, and the
// operands of the longer one are swept too.
TEST(OpcodeSweepSets, EachOperandTakesEachEdgeOfItsKind) {
  std::vector<OperandSet> anim = OperandSetsOf(FindOpcode("start_palette_anim"));
  ASSERT_FALSE(anim.empty());
  EXPECT_EQ(anim[0].line, "start_palette_anim 1, 1, 1, 1, 1, rgb(1, 2, 3)");
  EXPECT_EQ(anim.size(), 1 + 5 * EdgeTexts('e').size() + EdgeTexts('c').size());
  for (const char* line : {"start_palette_anim 1, 1, 1, 300000000, 1, rgb(1, 2, 3)",
                           "start_palette_anim -2147483648, 1, 1, 1, 1, rgb(1, 2, 3)",
                           "start_palette_anim 1, 1, 1, 1, 1, rgb(255, 255, 255)"})
    EXPECT_TRUE(HasLine(anim, line)) << line;
  std::vector<OperandSet> area = OperandSetsOf(FindOpcode("refresh_picture_area"));
  for (const char* line :
       {"refresh_picture_area 1, 1, 1, 1, 1, 1", "refresh_picture_area 1, 255",
        "refresh_picture_area 1, 0, 1, 1, 2147483647, 1", "refresh_picture_area -1, 1, 1, 1, 1, 1"})
    EXPECT_TRUE(HasLine(area, line)) << line;
}

// Every row has sets: a row added to the table is swept without more.
TEST(OpcodeSweepSets, EveryRowHasSets) {
  size_t total = 0;
  for (int op = 0; op < kOpcodeCount; op++) {
    std::vector<OperandSet> sets = OperandSetsOf(op);
    ASSERT_FALSE(sets.empty()) << op;
    total += sets.size();
  }
  printf("opcode sweep: %d opcodes, %zu operand sets, %zu runs\n", kOpcodeCount, total, 2 * total);
}

// The game the sets play in: its prelude runs without a box in both colour
// modes but those of the machine without a sound device (a box would say
// that the sets find less to work on than meant), and the position check
// sees an instruction that leaves a byte unread.
TEST(OpcodeSweepSets, ThePreludeRunsCleanAndAPositionOutOfStepIsSeen) {
  TempDir dir(TempDir::InMemory);
  OperandSet plain;
  plain.opcode = FindOpcode("nop_2");
  plain.line = "nop_2";
  for (bool trueColor : {true, false}) {
    std::string error;
    ASSERT_TRUE(WriteSweepGame(dir.path(), SweepScript(plain), trueColor, true, &error)) << error;
    ASSERT_TRUE(PlaySweepGame(dir.path(), kRunMs, trueColor));
    for (const HeadlessBox& box : HeadlessBoxes())
      if (trueColor || box.text.find("DirectSound") == std::string::npos)
        ADD_FAILURE() << box.caption << ": " << box.text;
    EXPECT_TRUE(StepLandsOnNext(dir.path(), plain, trueColor));
  }
  OperandSet unread = plain;
  unread.data = {".db 7"};
  EXPECT_FALSE(StepLandsOnNext(dir.path(), unread, true));
}

}  // namespace
