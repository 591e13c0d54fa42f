// The assembler: exact encodings, label handling, errors, game texts and the
// command line.
#include "platform/file.h"
#include "tests/script/fixture.h"
#include "tests/support/run.h"
#include "tests/support/tempdir.h"

namespace {

// Assembles the text and records a test failure carrying the assembler's message if it fails, but
// still returns whatever bytes the call left, so the caller's byte comparison also fails.
std::vector<uint8_t> Asm(const std::string& text) {
  std::vector<uint8_t> code;
  std::string error;
  EXPECT_TRUE(AssembleScript(text, &code, &error)) << error;
  return code;
}

// Each case pairs source text with the exact bytes it must assemble to. The first two bytes are
// the opcode number, low byte first, as the bare forms nop_2, op7 and 8 show. A goto target
// follows as four bytes, also low byte first: 0x01020304 becomes 4, 3, 2, 1.
TEST(Vasm, EncodesOperandsAsTheInterpreterReadsThem) {
  struct Case {
    const char* text;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"end", {0xFF, 0xFF}},
      {"nop_2", {2, 0}},
      {"op7", {7, 0}},
      {"8", {8, 0}},
      {"goto 0x01020304", {10, 0, 4, 3, 2, 1}},
      {"if L[3], 0", {1, 0, 0, 3, 0xFF, 0, 0, 0, 0}},
      {"switch 5", {5, 0, 6, 5, 0, 0, 0, 0xFF}},
      {"switch G[2] + 1", {5, 0, 3, 2, 0, 6, 1, 0, 0, 0, 10, 0xFF}},
      {"switch F[9]", {5, 0, 2, 1, 6, 9, 0, 0, 0, 0xFF, 0xFF}},
      {"switch FB[1, 2]", {5, 0, 2, 0, 1, 0, 2, 0xFF}},
      {"switch A[-1]", {5, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"switch rand(9)", {5, 0, 8, 9, 0, 0, 0, 0xFF}},
      {"switch ()", {5, 0, 0xFF}},
      {"L[4] = 1", {0, 0, 0, 4, 0, 0, 6, 1, 0, 0, 0, 0xFF}},
      {"G[2]++", {0, 0, 3, 2, 0, 0, 8}},
      {"_ -= 2", {0, 0, 6, 0, 2, 6, 2, 0, 0, 0, 0xFF}},
      {"call 0, [1]", {11, 0, 0, 0, 0, 0, 1, 6, 1, 0, 0, 0, 0xFF}},
      {"computed_goto 1, [0, 9]", {13, 0, 6, 1, 0, 0, 0, 0xFF, 2, 0, 0, 0, 0, 0, 9, 0, 0, 0}},
      {"load_script default, 0", {184, 0, 0xFE, 0}},
      {"load_script 0:300, 2, 7", {184, 0, 0, 0x2C, 1, 2, 7, 0, 0, 0}},
      {"play_wave_file \"ab\"", {175, 0, 'a', 'b', 0}},
      {"set_string 1, \"h\"", {213, 0, 6, 1, 0, 0, 0, 0xFF, 'h', 0, 0, 0}},
      {"set_palette 0, 1, rgb(1, 2, 3)",
       {119, 0, 6, 0, 0, 0, 0, 0xFF, 6, 1, 0, 0, 0, 0xFF, 1, 2, 3, 0}},
      {"fill_effect_names 3, \"x\", 1, 255", {29, 0, 3, 'x', 0, 1, 255}},
      {".db 1, 255\n.dw 0x1234\n.dd -1", {1, 255, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF}},
      {".ref 1:2", {1, 2, 0}},
      {".msg \"A\", 20, 2(3), voice(7), 255",
       {0, 'A', 0, 0, 0, 20, 2, 6, 3, 0, 0, 0, 0xFF, 24, 7, 0, 0, 0, 255}},
      // Choice blocks: the condition bytes (or 254), the count, the offset
      // of the next block, the strings; 255 ends the list.
      {".choice always, \"a\", \"b\"", {254, 2, 14, 0, 0, 0, 'a', 0, 0, 0, 'b', 0, 0, 0}},
      {".db 9\n.choice [1, 2], \"x\"\n.choice end",
       {9, 1, 2, 255, 1, 13, 0, 0, 0, 'x', 0, 0, 0, 255}},
  };
  // The source text is streamed into the failure message so a mismatch names its case.
  for (const Case& c : cases) EXPECT_EQ(Asm(c.text), c.bytes) << c.text;
}

// A text choice as opcode 88 reads it: the blocks between the operands and
// the end label, each pointing at the next.
TEST(Vasm, ChoiceBlocksChainToTheEndLabel) {
  VasmOutput out;
  std::string error;
  // AssembleScriptLabels fills out.code and also records every label's byte offset in out.labels,
  // which the checks below compare against.
  ASSERT_TRUE(
      AssembleScriptLabels("begin_choice 1, L[5], 0, 0, 1, done\n"
                           "first: .choice [3], \"A\"\n"
                           "second: .choice always, \"B\", \"C\"\n"
                           "last: .choice end\n"
                           "done: end\n",
                           &out, &error))
      << error;
  // Reads the four bytes at an offset, low byte first. This is how the assembler writes label
  // offsets, as the goto case above shows.
  auto dword = [&](uint32_t at) {
    return uint32_t(out.code[at]) | uint32_t(out.code[at + 1]) << 8 |
           uint32_t(out.code[at + 2]) << 16 | uint32_t(out.code[at + 3]) << 24;
  };
  // The four bytes just before the first block are begin_choice's last operand, the label done, so
  // they must hold done's offset.
  EXPECT_EQ(dword(out.labels["first"] - 4), out.labels["done"]);
  // [3] 255, count 1, then the offset of the next block.
  EXPECT_EQ(dword(out.labels["first"] + 3), out.labels["second"]);
  // An always block starts with the single byte 254 and then its count, so its next-block offset
  // sits two bytes in, not three.
  EXPECT_EQ(dword(out.labels["second"] + 2), out.labels["last"]);
  EXPECT_EQ(out.code[out.labels["last"]], 255);
  // The end block is the single byte 255, so the next label lands exactly one byte after it.
  EXPECT_EQ(out.labels["done"], out.labels["last"] + 1);
}

// A goto takes six bytes (two for the opcode, four for the target), so b is at 6. Both c and d are
// at 12, because a line holding only a label emits nothing.
TEST(Vasm, LabelsForwardAndBackward) {
  VasmOutput out;
  std::string error;
  ASSERT_TRUE(AssembleScriptLabels("a: goto b\nb: goto a\nc:\nd: end", &out, &error)) << error;
  EXPECT_EQ(out.labels["a"], 0u);
  EXPECT_EQ(out.labels["b"], 6u);
  EXPECT_EQ(out.labels["c"], 12u);
  EXPECT_EQ(out.labels["d"], 12u);
  // Byte 2 is the low byte of a's target. Its value of 6 shows the forward reference to b was
  // filled in once b's offset was known.
  EXPECT_EQ(out.code[2], 6);
  EXPECT_EQ(out.code[8], 0);
}

// Each text must fail and its error must contain the fragment. The first case shows that lines are
// counted from 1.
TEST(Vasm, ErrorsNameTheLineAndTheFault) {
  struct Case {
    const char* text;
    const char* fragment;
  } cases[] = {
      {"nop_2\nfrobnicate 1", "line 2: unknown opcode frobnicate"},
      {"goto", "missing operand"},
      {"goto 1, 2", "too many operands"},
      {"goto nowhere", "unknown label nowhere"},
      {"a: end\na: end", "defined twice"},
      {"disk_cache 256", "out of range"},
      {"switch 1 +", "expression expected"},
      {"switch L[G[1]]", "constant is needed"},
      {"load_script 5, 0", "pack:entry"},
      {"call 0, 1", "[list]"},
      {"L[1] = \"s\"", "strings go into field()"},
      {"fill_music_names 1, \"a\", 0, 5", "missing operand"},
      {".choice", "always, [keys] or end"},
      {".choice [], \"a\"", "condition byte"},
      {".choice [254], \"a\"", "out of range"},
      {".choice end, \"a\"", "nothing more"},
      {".choice sometimes, \"a\"", "[list]"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> code;
    std::string error;
    EXPECT_FALSE(AssembleScript(c.text, &code, &error)) << c.text;
    // The case text and the full error are streamed so a wrong message can be seen next to its
    // input.
    EXPECT_NE(error.find(c.fragment), std::string::npos) << c.text << " -> " << error;
  }
}

// A game text holds a .game header line of key=value settings, .script sections and .raw sections.
// Here the two scripts and one raw entry come out as two scripts and one raw entry.
TEST(Vasm, GameTextsAndTheCommandLine) {
  VasmGame game;
  std::string error;
  ASSERT_TRUE(
      ParseGameText(".game width=800 height=600 globals=7\n.script 2\nend\n.script 3\n"
                    "G[1] = 1\nend\n.raw 4\n.dd -1\n",
                    &game, &error))
      << error;
  EXPECT_EQ(game.header.screenWidth, 800);
  EXPECT_EQ(game.header.globalCount, 7);
  EXPECT_EQ(game.scripts.size(), 2u);
  EXPECT_EQ(game.rawEntries.size(), 1u);
  // A bare script line with no section headers makes parsing fail, and so does a .game line with
  // an unknown key.
  EXPECT_FALSE(ParseGameText("end\n", &game, &error));
  EXPECT_FALSE(ParseGameText(".game colour=3\n", &game, &error));

  // The vasm binary runs as a child process inside a fresh temporary folder. Its --help output
  // must mention expressions. With --game and the folder ".", it must write ScnPac.Dat there.
  // Assembling a file with a missing operand must exit with status 1.
  TempDir dir;
  std::string vasm = std::string(VANTOR_BINARY_DIR) + "/vasm";
  std::string out;
  EXPECT_EQ(RunIn(dir.path(), ShellQuote(vasm) + " --help", &out), 0);
  EXPECT_NE(out.find("Expressions"), std::string::npos);
  std::string text = ".script 2\nend\n.script 3\nend\n";
  ASSERT_TRUE(WriteWholeFile(dir.file("g.vg").c_str(), text.data(), text.size()));
  EXPECT_EQ(RunIn(dir.path(), ShellQuote(vasm) + " --game . g.vg", &out), 0) << out;
  EXPECT_TRUE(FileExists(dir.file("ScnPac.Dat").c_str()));
  std::string bad = "goto\n";
  ASSERT_TRUE(WriteWholeFile(dir.file("b.vs").c_str(), bad.data(), bad.size()));
  EXPECT_EQ(RunIn(dir.path(), ShellQuote(vasm) + " b.vs", &out), 1);
}

}  // namespace
