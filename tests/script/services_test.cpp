// The engine services over a real scenario pack: start-up, scenario loads,
// conditional jump tables, scene calls and the game reset.
#include <cstdio>

#include "screen/draw.h"
#include "screen/kanji.h"
#include "screen/palette.h"
#include "screen/screen.h"
#include "screen/text_window.h"
#include "script/system_words.h"
#include "tests/script/fixture.h"
#include "tests/support/tempdir.h"
#include "tools/lzpack.h"
#include "tools/packwriter.h"

namespace {

// Each test builds its pack into dir_, which SetUp makes the base path, so the engine reads the
// scenario pack from that folder; Start must come after a Build or BuildText. The build helpers
// use ASSERT_TRUE inside a void helper, so a failed build only returns from the helper and the
// later Start is what fails the test.
class ServicesTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    SetBasePath((dir_.path() + "/").c_str());
  }
  void Build(const VasmGame& game) {
    std::string error;
    ASSERT_TRUE(BuildGameFolder(game, dir_.path(), &error)) << error;
  }
  void BuildText(const std::string& text) {
    std::string error;
    ASSERT_TRUE(BuildGameFromText(text, dir_.path(), &error)) << error;
  }
  // Start the engine on the built pack.
  int Start() {
    // Freeing the variable store and resetting the services first lets one test call Start again
    // and again, once per case in a loop. Start then returns InitEngine's result: 1 for a good
    // pack, 0 for each damaged one below.
    FreeVariableStore();
    ResetScriptServices();
    return InitEngine();
  }

  TempDir dir_;
};

// Scripts 3 and 4 each set one global and end; the start-up tests show script 3 is the one that
// runs first, since scriptGrp is 3 and G[0] becomes 1.
const char kGame[] = R"(
.game width=320 height=200 flags=64 globals=16
.script 2
  L[40] = 1
  return
.script 3
  G[0] = 1
  end
.script 4
  G[1] = 2
  end
)";

TEST_F(ServicesTest, InitEngineReadsTheHeaderScriptsAndSetsTheSystemWords) {
  BuildText(kGame);
  ASSERT_EQ(Start(), 1);
  EXPECT_EQ(g_game.screenWidth, 320);
  EXPECT_EQ(g_game.screenHeight, 200);
  EXPECT_EQ(g_vars.flagCount, 64);
  EXPECT_EQ(g_vars.globalCount, 16);
  EXPECT_EQ(g_vars.localBase, kLocalBaseStart);
  EXPECT_EQ(g_vars.localVars[kWordSoundEffects], 1);
  EXPECT_EQ(g_vars.localVars[kWordGraphicEffects], 2);
  EXPECT_EQ(g_vars.localVars[kWordMusicSource], 2);
  EXPECT_EQ(g_services.scriptScn, 0);
  EXPECT_EQ(g_services.scriptGrp, 3);
  EXPECT_EQ(g_machine.scriptCode, g_machine.scriptBuffer);
  EXPECT_GT(g_machine.scriptLength, 0u);
  EXPECT_GT(g_machine.systemLength, 0u);
  // The thumbnail is a fifth of each side at 3 bytes a pixel: 320 / 5 = 64 columns by 200 / 5 = 40
  // rows gives 64 * 40 * 3 = 7680, the same value written here as 64 * 200 / 5 * 3.
  EXPECT_EQ(g_services.thumbnailSize, 64 * 200 / 5 * 3);
  Run();
  EXPECT_EQ(g_vars.globalVars[0], 1);
  EXPECT_EQ(TopModeNumber(), 27);
}

TEST_F(ServicesTest, InitEngineSetsTheTextDefaultsAndProbesTheGlyphs) {
  BuildText(kGame);
  // These values are set before Start so the checks below show that InitEngine overwrites them
  // with its defaults rather than keeping what was there.
  g_message.cellWidth = 40;
  g_message.shadowOn = 1;
  ASSERT_EQ(Start(), 1);
  EXPECT_EQ(g_message.textColorIndex, 15);
  EXPECT_EQ(g_message.cellWidth, 16);
  EXPECT_EQ(g_message.cellHeight, 16);
  EXPECT_EQ(g_message.shadowOn, 0);
  EXPECT_EQ(g_message.textMode, 0);
  EXPECT_EQ(g_kanji.outlineSupported, 1) << "the IPA fonts draw anti-aliased glyphs";
}

TEST_F(ServicesTest, InitEngineStopsOnMissingShortOrAbsurdEntries) {
  // Each case harms one entry of an otherwise well-formed pack; going by the cases, entry 0 holds
  // the header, entry 2 the system script and entry 3 the first scenario. Every case must make
  // InitEngine return 0.
  struct Case {
    const char* what;
    std::function<void(ScenarioPackWriter*)> damage;
  } cases[] = {
      {"no entry 1",
       [](ScenarioPackWriter* w) {
         w->SetRawEntry(1, {0, 0, 0, 0});
       }},
      {"short header",
       [](ScenarioPackWriter* w) {
         w->SetRawEntry(0, {0, 0, 0, 0, 1, 2, 3});
       }},
      {"absurd counts",
       [](ScenarioPackWriter* w) {
         GameHeader h = DefaultGameHeader();
         h.globalCount = -5;
         std::vector<uint8_t> b = GameHeaderBytes(h);
         w->SetRawEntry(0, MakePackEntry(b.data(), b.size(), PackStore::Stored));
       }},
      {"absurd screen",
       [](ScenarioPackWriter* w) {
         GameHeader h = DefaultGameHeader();
         h.screenWidth = 0;
         std::vector<uint8_t> b = GameHeaderBytes(h);
         w->SetRawEntry(0, MakePackEntry(b.data(), b.size(), PackStore::Stored));
       }},
      {"no first scenario",
       [](ScenarioPackWriter* w) {
         w->SetRawEntry(3, {0, 0, 0, 0});
       }},
      {"damaged system script",
       [](ScenarioPackWriter* w) {
         w->SetRawEntry(2, {0, 0, 0, 0, 9, 0, 0, 0, 0x85});
       }},
  };
  // The pack is rebuilt from scratch and ScnPac.Dat overwritten for every case, so the damage of
  // one case never carries into the next.
  for (const Case& c : cases) {
    ScenarioBasics basics;
    basics.header = DefaultGameHeader();
    basics.systemScript = {0xFF, 0xFF};
    basics.firstScript = {0xFF, 0xFF};
    ScenarioPackWriter w = MakeScenarioPack(basics);
    c.damage(&w);
    ASSERT_TRUE(w.Write(dir_.file("ScnPac.Dat")));
    EXPECT_EQ(Start(), 0) << c.what;
  }
}

TEST_F(ServicesTest, LoadScenarioOfAMissingEntryKeepsTheScript) {
  BuildText(kGame);
  ASSERT_EQ(Start(), 1);
  // Entry 9 does not exist, so the load is refused: the running script goes on to L[20] and
  // scriptGrp stays at the first scenario's 3.
  Load("load_script 0:9, 0\nL[20] = 1\nend");
  Run();
  EXPECT_EQ(g_vars.localVars[20], 1);
  EXPECT_EQ(g_services.scriptGrp, 3);
}

TEST_F(ServicesTest, LoadCallAndReturnScript) {
  BuildText(R"(
.script 2
  end
.script 3
  call_script 0:4, 0
  G[3] = 9
  load_script 0:5, 2, 2
  end
.script 4
  G[1] = G[1] + 1
  return_script
.script 5
  nop_2
  G[2] = 5
  end
)");
  ASSERT_EQ(Start(), 1);
  // Trace: script 3 calls 4, which adds 1 to G[1] and returns to just after the call; G[3] is set;
  // load_script then replaces the script with 5, which sets G[2]. The scene depth is back to 0
  // because the call was matched by a return.
  Run();
  EXPECT_EQ(g_vars.globalVars[1], 1);
  EXPECT_EQ(g_vars.globalVars[3], 9);
  EXPECT_EQ(g_vars.globalVars[2], 5);
  EXPECT_EQ(g_services.scriptGrp, 5);
  EXPECT_EQ(g_services.sceneDepth, 0);
  EXPECT_EQ(g_vars.localVars[kWordResult], -1);
  // A return with an empty scene stack: the box, and the script goes on.
  Load("return_script\nG[4] = 1\nend");
  // Load swaps in the new script text, and the mode stack is reset so that Run starts from a clean
  // state.
  ResetModeStack();
  Run();
  EXPECT_EQ(g_vars.globalVars[4], 1);
  ASSERT_FALSE(HeadlessBoxes().empty());
  EXPECT_EQ(HeadlessBoxes().back().text, "LoadStackError");
  // A 17th nested call is refused.
  g_services.sceneDepth = kSceneStackCapacity;
  Load("call_script 0:4, 0\nG[5] = 1\nend");
  ResetModeStack();
  Run();
  EXPECT_EQ(g_vars.globalVars[5], 1);
  EXPECT_EQ(g_services.sceneDepth, kSceneStackCapacity);
}

// Appends the 0xFFFFFFFF record that ends a table. Each record in the cases is a link to the next
// record, then pairs of 1 and a condition expression, a 255 that ends the conditions, the target
// reference and a 0.
std::string JumpTable(const std::string& records) { return records + "  .dd 0xFFFFFFFF\n"; }

TEST_F(ServicesTest, JumpTableTakesTheFirstTrueRecord) {
  struct Case {
    const char* what;
    std::string table;
    int32_t wantGlobal1;  // 2 when scenario 4 ran, 0 when the script went on
    // In the first case the first record's condition is 0, while both of the second's conditions
    // (1 and 7) are nonzero, so the second record is taken. Scenario 4 runs, and because control
    // does not come back, G[3] stays 0. 1 & 2 is 0, so in the "none holds" case nothing is taken.
    int32_t wantGlobal3;  // 1 when the script went on after the instruction
  } cases[] = {
      {"second of two", JumpTable(R"(
  .dd r2
  .db 1
  .expr 0
  .db 255
  .ref 0:3
  .dd 0
r2:
  .dd r3
  .db 1
  .expr 1
  .db 1
  .expr 7
  .db 255
  .ref 0:4
  .dd 0
r3:
)"),
       2, 0},
      {"none holds", JumpTable(R"(
  .dd r2
  .db 1
  .expr 1 & 2
  .db 255
  .ref 0:4
  .dd 0
r2:
)"),
       0, 1},
      {"empty", JumpTable(""), 0, 1},
      {"no conditions take the record", JumpTable(R"(
  .dd r2
  .db 255
  .ref 0:4
  .dd 0
r2:
)"),
       2, 0},
      {"cut short", "  .dd 100\n  .db 1\n  .expr 1\n", 0, 1},
      {"chain runs backwards", "  .dd 0\n  .db 1\n  .expr 0\n  .db 255\n  .ref 0:4\n  .dd 0\n", 0,
       1},
      {"taken record names a missing scenario", JumpTable(R"(
  .dd r2
  .db 255
  .ref 0:9
  .dd 0
r2:
)"),
       0, 1},
  };
  // Every case rebuilds the game, with the table as raw entry 5, and restarts the engine. A
  // cut-short table, a link back to offset 0 and a missing target all let script 3 go on to G[3] =
  // 1.
  for (const Case& c : cases) {
    VasmGame game;
    game.scripts[2] = "end";
    game.scripts[3] = "run_by_conditions 0:5\nG[3] = 1\nend";
    game.scripts[4] = "G[1] = 2\nend";
    game.rawEntries[5] = c.table;
    Build(game);
    ASSERT_EQ(Start(), 1) << c.what;
    Run();
    EXPECT_EQ(g_vars.globalVars[1], c.wantGlobal1) << c.what;
    EXPECT_EQ(g_vars.globalVars[3], c.wantGlobal3) << c.what;
    EXPECT_EQ(TopModeNumber(), 27) << c.what;
  }
}

TEST_F(ServicesTest, ResetKeepsTheSystemWordsAndClearsFlagsAndGlobals) {
  BuildText(kGame);
  ASSERT_EQ(Start(), 1);
  g_vars.globalVars[5] = 9;
  g_vars.flagBits[2] = 0xFF;
  g_vars.localVars[kWordTextDisplay] = 1;
  g_vars.localVars[100] = 5;
  g_machine.pc = 4;
  g_machine.callDepth = 3;
  // Reset clears the flags and globals but keeps the system words and the other locals, such as
  // L[100]. It also zeroes pc and the call depth and leaves mode 0 on top.
  ASSERT_EQ(ResetGame(), 1);
  EXPECT_EQ(g_vars.globalVars[5], 0);
  EXPECT_EQ(g_vars.flagBits[2], 0);
  EXPECT_EQ(g_vars.localVars[kWordTextDisplay], 1);
  EXPECT_EQ(g_vars.localVars[kWordGraphicEffects], 2);
  EXPECT_EQ(g_vars.localVars[100], 5);
  EXPECT_EQ(g_machine.pc, 0u);
  EXPECT_EQ(g_machine.callDepth, 0);
  EXPECT_EQ(TopModeNumber(), 0);
}

// A reset while a movie plays shows the whole frame again; a reset over
// other modes leaves the dirty rectangle as it was.
TEST_F(ServicesTest, ResetDuringAMovieRefreshesTheWholeFrame) {
  BuildText(kGame);
  struct Case {
    int mode;
    bool refreshed;
  } cases[] = {{4, true}, {0, false}, {8, false}};
  for (const Case& c : cases) {
    ASSERT_EQ(Start(), 1);
    ASSERT_TRUE(InitScreenWithSize(8, 6));
    // The dirty rectangle is emptied first so that any growth comes from ResetGame; only a full 8
    // x 6 right and bottom counts as a whole-frame refresh, which only mode 4 gets.
    g_screen.dirtyRect = {0, 0, 0, 0};
    PushMode(c.mode, 0);
    ASSERT_EQ(ResetGame(), 1);
    EXPECT_EQ(g_screen.dirtyRect.right == 8 && g_screen.dirtyRect.bottom == 6, c.refreshed)
        << c.mode;
    EXPECT_EQ(g_screen.dirtyRect.left, 0) << c.mode;
    EXPECT_EQ(g_screen.dirtyRect.top, 0) << c.mode;
    FreeScreenBuffers();
    ResetScreenState();
  }
}

// Teardown and reset both stop the palette animation, put back the areas
// under open windows and drop the data buffers; the reset starts the first
// scenario again.
TEST_F(ServicesTest, TeardownAndResetStopThePaletteAnimationAndDropTheBuffers) {
  BuildText(kGame);
  for (bool teardown : {true, false}) {
    ASSERT_EQ(Start(), 1);
    ASSERT_TRUE(InitScreenWithSize(8, 6));
    g_machine.currentScn = 0;
    // Group 4 exists in kGame, so PushDataBuffer succeeds and returns slot 0. The reset path then
    // puts currentGrp back to 3, the first scenario.
    g_machine.currentGrp = 4;
    ASSERT_EQ(PushDataBuffer(), 0);
    g_palettes.paletteAnimCount = 1;
    memset(g_screen.backBuffer, 1, 8 * 6 * 3);
    // The test never frees under, because after teardown or reset the entry's pixel pointer must
    // read null.
    uint8_t* under = static_cast<uint8_t*>(malloc(2 * 2 * 3));
    memset(under, 7, 2 * 2 * 3);
    g_frameBoxes.textWindowSaves[0] = {1, 1, 2, 2, under, 3, 1, 1, 2, 2};
    g_frameBoxes.textWindowSaveCount = 1;
    if (teardown) {
      TeardownScene();
    } else {
      ASSERT_EQ(ResetGame(), 1);
      EXPECT_EQ(g_machine.currentGrp, 3);
    }
    EXPECT_EQ(g_palettes.paletteAnimCount, 0) << teardown;
    EXPECT_EQ(g_services.bufferStackCount, 0) << teardown;
    EXPECT_EQ(g_frameBoxes.textWindowSaveCount, 0) << teardown;
    EXPECT_EQ(g_frameBoxes.textWindowSaves[0].pixels, nullptr) << teardown;
    // Offset (4 * 8 + 1) * 3 is the first byte of pixel x = 1, y = 4 on the 8-wide frame; it must
    // hold the saved bytes' 7, while byte 0 keeps the fill of 1.
    EXPECT_EQ(g_screen.backBuffer[(4 * 8 + 1) * 3], 7) << "the area under the window is put back";
    EXPECT_EQ(g_screen.backBuffer[0], 1) << teardown;
    FreeScreenBuffers();
    ResetScreenState();
  }
}

TEST_F(ServicesTest, DataBufferStackHasAFixedCapacity) {
  BuildText(kGame);
  ASSERT_EQ(Start(), 1);
  g_machine.currentScn = 0;
  g_machine.currentGrp = 4;
  // Pushes return the slot indices 0 to capacity − 1 in order. The next push returns -1 with no
  // message box. PopDataBuffers(255) drops one buffer, and PopDataBuffers(0) drops them all.
  for (int i = 0; i < kBufferStackCapacity; i++) ASSERT_EQ(PushDataBuffer(), i);
  EXPECT_EQ(PushDataBuffer(), -1);
  EXPECT_TRUE(HeadlessBoxes().empty()) << "a full stack only refuses";
  EXPECT_EQ(g_services.bufferStackCount, kBufferStackCapacity);
  PopDataBuffers(255);
  EXPECT_EQ(g_services.bufferStackCount, kBufferStackCapacity - 1);
  PopDataBuffers(0);
  EXPECT_EQ(g_services.bufferStackCount, 0);
  // Group 40 is not in the pack, so the push fails and shows a box whose text names the scenario
  // and group numbers.
  g_machine.currentGrp = 40;
  EXPECT_EQ(PushDataBuffer(), -1);
  ASSERT_FALSE(HeadlessBoxes().empty());
  EXPECT_EQ(HeadlessBoxes().back().text, "Graphics No Error Scn[0] Grp[40]");
}

}  // namespace

// The screen a saved game brings back: the areas under open windows are
// taken again from the screen as it was, then the copy replaces the back
// buffer and is freed; a copy of another size is dropped, not read.
TEST_F(ScriptTest, RestoreScreenTakesTheCopyBack) {
  // Here under is a stack array, not heap memory. The full-size copy replaces the back buffer (7),
  // while one 3 bytes short is dropped and the fill of 1 stays. In both cases under[0] becomes 1,
  // showing that the window area is read from the screen before the copy is applied.
  ASSERT_TRUE(InitScreenWithSize(8, 6));
  size_t frame = 8 * 6 * 3;
  memset(g_screen.backBuffer, 1, frame);
  uint8_t under[2 * 2 * 3] = {};
  g_frameBoxes.textWindowSaves[0] = {1, 1, 2, 2, under, 3, 1, 1, 2, 2};
  g_frameBoxes.textWindowSaveCount = 1;
  struct Case {
    size_t bytes;
    uint8_t expected;
  } cases[] = {{frame, 7}, {frame - 3, 1}};
  for (const Case& c : cases) {
    // The refill makes the second case start from 1s instead of the 7s left behind by the first
    // copy.
    memset(g_screen.backBuffer, 1, frame);
    g_services.screenCopy = static_cast<uint8_t*>(malloc(c.bytes));
    memset(g_services.screenCopy, 7, c.bytes);
    g_services.screenCopyBytes = c.bytes;
    RestoreScreen();
    EXPECT_EQ(g_services.screenCopy, nullptr);
    EXPECT_EQ(g_screen.backBuffer[0], c.expected);
    EXPECT_EQ(g_screen.backBuffer[frame - 1], c.expected);
    EXPECT_EQ(under[0], 1) << "the area under the window is taken before the copy";
  }
  // The save entry is cleared so it does not keep pointing at under, which stops existing once the
  // test returns.
  g_frameBoxes.textWindowSaves[0] = {};
  g_frameBoxes.textWindowSaveCount = 0;
  FreeScreenBuffers();
  ResetScreenState();
}
