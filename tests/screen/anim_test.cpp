// Cel-animation slots: frames from pack entries of every kind, and the
// programs run by the frame tick at chosen times.
#include "screen/anim.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/random.h"
#include "data/pack.h"
#include "image/bmp.h"
#include "image/surface.h"
#include "platform/file.h"
#include "platform/headless/headless.h"
#include "screen/palette.h"
#include "screen/screen.h"
#include "screen/text_window.h"
#include "screen/ui_hooks.h"
#include "tests/support/packed_entries.h"
#include "tests/support/screen_pixels.h"
#include "tests/support/tempdir.h"
#include "tools/effectwriters.h"
#include "tools/packwriter.h"

namespace {

const int kW = 16, kH = 8;
// Pack entries of the frames.
enum : int { kEntryCF = 4, kEntryCB, kEntryBmp, kEntryCT, kEntryCX, kEntryMissing = 99 };

// Top-down BGR pixels of the 4 x 3 CF frame: distinct, (2, 1) magenta.
std::vector<uint8_t> PixelsCF() {
  std::vector<uint8_t> p(4 * 3 * 3);
  for (int i = 0; i < 12; i++) {
    p[i * 3] = uint8_t(10 + i);
    p[i * 3 + 1] = uint8_t(40 + i);
    p[i * 3 + 2] = uint8_t(80 + i);
  }
  uint8_t* m = &p[(1 * 4 + 2) * 3];
  m[0] = 255, m[1] = 0, m[2] = 255;
  return p;
}
uint32_t PixelCF(int c, int r) {
  std::vector<uint8_t> p = PixelsCF();
  const uint8_t* q = &p[(r * 4 + c) * 3];
  return (uint32_t(q[2]) << 16) | (q[1] << 8) | q[0];
}
const uint32_t kMagenta = 0xFF00FF;

// The 3 x 2 CB frame's indexes, top-down; (0, 0) see-through.
uint8_t IndexCB(int c, int r) { return c == 0 && r == 0 ? 255 : uint8_t(30 + r * 3 + c); }

std::vector<uint8_t> Entry(PackedKind kind, int x, int y, int w, int h, const uint8_t* pixels,
                           const uint8_t* alpha = nullptr) {
  std::vector<uint8_t> palette(256 * 3);
  for (int i = 0; i < 256; i++) {
    palette[i * 3] = uint8_t(i);
    palette[i * 3 + 1] = uint8_t(255 - i);
    palette[i * 3 + 2] = uint8_t(i * 3);
  }
  return ShowPictureEntry(kind, x, y, w, h, pixels, alpha, palette.data());
}

class Anim : public ::testing::Test {
 protected:
  void SetUp() override { Start(true); }
  void Start(bool trueColor) {
    SetupScreen(kW, kH, trueColor);
    WritePack();
    SetBasePath((dir_.path() + "/").c_str());
    FillPattern(g_screen.backBuffer, 1);
    FillPattern(g_screen.savedBuffer, 2);
    HeadlessSetClock(1000);
  }
  void TearDown() override {
    ResetAnimState();
    TeardownScreen();
  }
  void WritePack() {
    ScenarioPackWriter scn;
    for (int i = 0; i < kEntryCF; i++) scn.Add(std::string("x"));
    std::vector<uint8_t> cf = PixelsCF();
    scn.Add(Entry(PackedKind::CF, 9, 9, 4, 3, cf.data()));
    uint8_t cb[6];
    for (int r = 0; r < 2; r++)
      for (int c = 0; c < 3; c++) cb[r * 3 + c] = IndexCB(c, r);
    scn.Add(Entry(PackedKind::CB, 7, 2, 3, 2, cb));
    Surface* bmp = CreateSurface(Bgr24, 2, 2);
    for (int i = 0; i < 12; i++) bmp->pixels[i] = uint8_t(200 + i);
    ASSERT_EQ(SaveBmp(nullptr, dir_.file("f.bmp").c_str(), bmp), 0);
    FreeSurface(bmp);
    std::string bmpBytes;
    ASSERT_TRUE(ReadWholeFile(dir_.file("f.bmp").c_str(), &bmpBytes));
    scn.Add(bmpBytes);
    const uint8_t ct[12] = {100, 100, 100, 50, 50, 50, 0, 0, 0, 200, 200, 200};
    const uint8_t alpha[4] = {0, 255, 128, 64};
    scn.Add(Entry(PackedKind::CT, 0, 0, 2, 2, ct, alpha));
    uint8_t cx[16] = {};
    scn.Add(Entry(PackedKind::CX, 0, 0, 2, 2, cx));
    ASSERT_TRUE(scn.Write(dir_.file("ScnPac.Dat")));
  }
  // The standard frames: 0 CF at (1, 1), 1 CB at its own (7, 2), 2 BMP
  // centred across, 3 CT at (2, 4), 4 CX (none), 5 a missing entry.
  std::vector<AnimFrameRecord> Frames() {
    return {{0, 0, kEntryCF, 1, 1}, {0, 0, kEntryCB, 0, 0}, {1, 0, kEntryBmp, -1, 0},
            {0, 0, kEntryCT, 2, 4}, {0, 0, kEntryCX, 0, 0}, {0, 0, kEntryMissing, 0, 0}};
  }
  void Load(int slot, const std::vector<uint8_t>& program,
            std::vector<AnimFrameRecord> frames = {}) {
    if (frames.empty()) frames = Frames();
    std::vector<uint8_t> block = WriteAnimBlock(frames, program);
    uint8_t* data = static_cast<uint8_t*>(malloc(block.size()));
    memcpy(data, block.data(), block.size());
    ASSERT_EQ(LoadAnimSlot(slot, data, uint32_t(block.size())), 1);
    ListAnimSlot(slot);
  }
  void TickAt(uint32_t ms) {
    HeadlessSetClock(ms);
    TickAnimSlots();
  }
  // Whether the CF frame shows at (x, y): every pixel but the magenta one.
  bool ShowsCF(int x, int y) {
    for (int r = 0; r < 3; r++)
      for (int c = 0; c < 4; c++) {
        uint32_t want = PixelCF(c, r);
        if (want == kMagenta) want = PatternValue(x + c, y + r, 1);
        if (GetPixel(g_screen.backBuffer, x + c, y + r) != want) return false;
      }
    return true;
  }
  bool Untouched() {
    for (int y = 0; y < kH; y++)
      for (int x = 0; x < kW; x++)
        if (GetPixel(g_screen.backBuffer, x, y) != PatternValue(x, y, 1)) return false;
    return true;
  }
  AnimSlot& Slot(int i) { return g_anim.slots[i]; }

  TempDir dir_;
};

TEST_F(Anim, FramesOfEveryKindTakeTheirPlaces) {
  std::vector<uint8_t> program;
  for (int f = 0; f < 6; f++) AnimDrawFrame(&program, f, 0, 0);
  AnimEndByte(&program);
  Load(0, program);
  const AnimSlot& s = Slot(0);
  ASSERT_EQ(s.frameCount, 6);
  EXPECT_EQ(s.programStart, 1u + 6 * 10 + 1);
  ASSERT_TRUE(s.frames[0] && s.frames[1] && s.frames[2] && s.frames[3]);
  EXPECT_EQ(s.frames[0]->kind, kAnimFrame24);
  EXPECT_EQ(s.frames[1]->kind, kAnimFrame8);
  EXPECT_EQ(s.frames[1]->x, 7) << "an 8-bit frame keeps the picture's own place";
  EXPECT_EQ(s.frames[2]->x, (kW - 2) / 2);
  EXPECT_EQ(s.frames[4], nullptr) << "32-bit pictures are no frame";
  EXPECT_EQ(s.frames[5], nullptr) << "a missing entry gives no frame";

  StartAnimSlot(0);
  TickAt(1000);
  EXPECT_EQ(Slot(0).state, kAnimOff) << "no loop point: it played once";
  EXPECT_TRUE(ShowsCF(1, 1));
  // The CB frame through the picture palette (its own, handed over on
  // decoding): index i is red i, green 255 - i, blue 3i.
  for (int r = 0; r < 2; r++)
    for (int c = 0; c < 3; c++) {
      int i = IndexCB(c, r);
      uint32_t want = i == 255 ? PatternValue(7 + c, 2 + r, 1)
                               : (uint32_t(i) << 16) | ((255 - i) << 8) | uint8_t(i * 3);
      EXPECT_EQ(GetPixel(g_screen.backBuffer, 7 + c, 2 + r), want) << c << "," << r;
    }
  EXPECT_EQ(GetPixel(g_screen.backBuffer, 7, 2), PatternValue(7, 2, 1)) << "index 255 stays";
  // The BMP frame (bottom-up rows as stored): its bottom-left pixel.
  EXPECT_EQ(GetPixel(g_screen.backBuffer, 7, 1), 0xD0CFCEu);
  // The CT frame composed over the saved screen by its alpha.
  uint32_t saved = PatternValue(2, 4, 2);
  uint32_t want = 0;
  for (int k = 0; k < 3; k++)
    want |= ((((saved >> (8 * k)) & 0xFF) * 0 + 100 * 255) >> 8) << (8 * k);
  EXPECT_EQ(GetPixel(g_screen.backBuffer, 2, 4), want);
  saved = PatternValue(3, 4, 2);
  want = 0;
  for (int k = 0; k < 3; k++)
    want |= ((((saved >> (8 * k)) & 0xFF) * 255 + 50 * 0) >> 8) << (8 * k);
  EXPECT_EQ(GetPixel(g_screen.backBuffer, 3, 4), want);
}

TEST_F(Anim, WaitsLoopsAndAStopRequestRunToTheEndByte) {
  std::vector<uint8_t> p;
  AnimLoopPoint(&p);
  AnimDrawFrame(&p, 0, 0, 0);
  AnimWaitSteps(&p, 5, 0);
  AnimDrawFrame(&p, 0, 4, 0);
  AnimWaitSteps(&p, 5, 0);
  AnimEndByte(&p);
  Load(2, p);
  StartAnimSlot(2);
  TickAt(1000);
  EXPECT_TRUE(ShowsCF(1, 1));
  EXPECT_FALSE(ShowsCF(5, 1));
  TickAt(1049);
  EXPECT_FALSE(ShowsCF(5, 1)) << "50 ms have not passed";
  TickAt(1050);
  EXPECT_TRUE(ShowsCF(5, 1));
  // The end byte goes back to the loop point and ends the tick's run.
  FillPattern(g_screen.backBuffer, 1);
  TickAt(1100);
  EXPECT_TRUE(Untouched());
  TickAt(1101);
  EXPECT_TRUE(ShowsCF(1, 1));
  EXPECT_EQ(Slot(2).state, kAnimRunning);
  // A stop request lets the program reach its end byte, then it stops.
  Slot(2).state = kAnimStopAtEnd;
  TickAt(1151);
  EXPECT_TRUE(ShowsCF(5, 1));
  EXPECT_EQ(Slot(2).state, kAnimStopAtEnd);
  TickAt(1201);
  EXPECT_EQ(Slot(2).state, kAnimOff);
  FillPattern(g_screen.backBuffer, 1);
  TickAt(2000);
  EXPECT_TRUE(Untouched());
  // The redraw switch off holds every program.
  StartAnimSlot(2);
  g_anim.redrawOn = 0;
  TickAt(2100);
  EXPECT_TRUE(Untouched());
}

TEST_F(Anim, FinishDrawsTheRestAtOnce) {
  std::vector<uint8_t> p;
  AnimLoopPoint(&p);
  AnimDrawFrame(&p, 0, 0, 0);
  AnimWaitSteps(&p, 1000, 0);
  AnimLoopPoint(&p);
  AnimCheck(&p, 0);
  AnimDrawFrame(&p, 0, 8, 0);
  AnimWaitSteps(&p, 1000, 0);
  AnimDrawFrame(&p, 0, 4, 3);
  AnimEndByte(&p);
  AnimDrawFrame(&p, 0, 11, 4);  // after the end byte: never drawn
  Load(1, p);
  Load(4, p);
  StartAnimSlot(1);
  TickAt(1000);
  FillPattern(g_screen.backBuffer, 1);
  // Slot 4 (position 1) never started: it has no rest to show.
  FinishRunningAnimSlots();
  EXPECT_EQ(Slot(1).state, kAnimOff);
  EXPECT_TRUE(ShowsCF(9, 1));
  EXPECT_TRUE(ShowsCF(5, 4));
  EXPECT_FALSE(ShowsCF(12, 5));
  EXPECT_FALSE(ShowsCF(1, 1));
  FillPattern(g_screen.backBuffer, 1);
  FinishAnimSlot(0);
  FinishAnimSlot(1);
  FinishAnimSlot(-1);
  FinishAnimSlot(7);
  EXPECT_TRUE(Untouched());
}

TEST_F(Anim, RandomWaitsDrawFromTheRandomSource) {
  std::vector<uint8_t> p;
  AnimWaitSteps(&p, 2, 5);
  AnimDrawFrame(&p, 0, 0, 0);
  AnimEndByte(&p);
  Load(0, p);
  ResetRandom();
  int32_t drawn = RandomBelow(5);
  ResetRandom();
  StartAnimSlot(0);
  TickAt(1000);
  EXPECT_EQ(Slot(0).nextTime, 1000u + 20 + uint32_t(drawn) * 10);
  TickAt(Slot(0).nextTime - 1);
  EXPECT_TRUE(Untouched());
  TickAt(Slot(0).nextTime);
  EXPECT_TRUE(ShowsCF(1, 1));
}

TEST_F(Anim, OffsetsMoveFramesAndMinusOneCentres) {
  std::vector<uint8_t> p;
  AnimDrawFrame(&p, 0, 2, -1);
  AnimEndByte(&p);
  Load(0, p);
  Slot(0).x = 3;
  Slot(0).y = 1;
  StartAnimSlot(0);
  TickAt(1000);
  EXPECT_TRUE(ShowsCF(1 + 3 + 2, 1 + 1 - 1));
  // -1 centres on the game's screen, whatever the command's offsets.
  FillPattern(g_screen.backBuffer, 1);
  Slot(0).x = -1;
  Slot(0).y = -1;
  StartAnimSlot(0);
  TickAt(1010);
  EXPECT_TRUE(ShowsCF((kW - 4) / 2, (kH - 3) / 2));
  // An offset sum of -1 is an ordinary place.
  FillPattern(g_screen.backBuffer, 1);
  Slot(0).x = -4;
  Slot(0).y = 0;
  StartAnimSlot(0);
  TickAt(1020);
  EXPECT_EQ(GetPixel(g_screen.backBuffer, 0, 0), PixelCF(1, 0)) << "at x = -4 + 2 + 1 = -1";
  // Far outside the frame: clipped away.
  Slot(0).x = INT32_MAX;
  StartAnimSlot(0);
  FillPattern(g_screen.backBuffer, 1);
  TickAt(1030);
  EXPECT_TRUE(Untouched());
}

TEST_F(Anim, EightBitModeShowsTheSavedScreenThroughIndex255) {
  TearDown();
  Start(false);
  std::vector<uint8_t> p;
  AnimDrawFrame(&p, 1, 0, 0);
  AnimDrawFrame(&p, 0, 0, 0);  // a 24-bit frame: nothing on an 8-bit screen
  AnimEndByte(&p);
  Load(0, p);
  StartAnimSlot(0);
  TickAt(1000);
  EXPECT_EQ(GetPixel(g_screen.backBuffer, 7, 2), PatternValue(7, 2, 2));
  EXPECT_EQ(GetPixel(g_screen.backBuffer, 8, 2), IndexCB(1, 0));
  EXPECT_EQ(GetPixel(g_screen.backBuffer, 9, 3), IndexCB(2, 1));
  EXPECT_EQ(GetPixel(g_screen.backBuffer, 1, 1), PatternValue(1, 1, 1));
}

TEST_F(Anim, ProgramsAreBoundedByTheirBlock) {
  // A draw command cut off by the block's end acts as the end byte; so do
  // unknown bytes; a frame past the loaded ones draws nothing.
  std::vector<uint8_t> cut = {2, 0, 0, 0};
  std::vector<uint8_t> unknown;
  AnimDrawFrame(&unknown, 6, 0, 0);
  AnimDrawFrame(&unknown, 60000, 0, 0);
  unknown.push_back(9);
  AnimDrawFrame(&unknown, 0, 0, 0);
  for (const std::vector<uint8_t>* p : {&cut, &unknown}) {
    Load(0, *p);
    StartAnimSlot(0);
    TickAt(1000);
    EXPECT_EQ(Slot(0).state, kAnimOff);
    EXPECT_TRUE(Untouched());
  }
  // 130 records: the first 128 are read, and the program still starts
  // after the end byte.
  std::vector<AnimFrameRecord> many(130, AnimFrameRecord{0, 0, kEntryMissing, 0, 0});
  many[127].entry = kEntryCF;
  many[129].entry = kEntryCF;
  std::vector<uint8_t> p;
  AnimDrawFrame(&p, 127, 0, 0);
  AnimEndByte(&p);
  Load(3, p, many);
  EXPECT_EQ(Slot(3).frameCount, kAnimMaxFrames);
  StartAnimSlot(3);
  TickAt(1010);
  EXPECT_TRUE(ShowsCF(0, 0));
  // A block without the records' end byte has no program; an empty one
  // neither; a slot outside 0-31 is refused.
  std::vector<uint8_t> noEnd = {0, 0, 0, 4, 0, 1, 0, 1, 0, 0, 0};
  uint8_t* data = static_cast<uint8_t*>(malloc(noEnd.size()));
  memcpy(data, noEnd.data(), noEnd.size());
  ASSERT_EQ(LoadAnimSlot(5, data, uint32_t(noEnd.size())), 1);
  EXPECT_EQ(Slot(5).programStart, noEnd.size());
  ASSERT_EQ(LoadAnimSlot(6, nullptr, 0), 1);
  StartAnimSlot(5);
  StartAnimSlot(6);
  EXPECT_EQ(LoadAnimSlot(32, static_cast<uint8_t*>(malloc(4)), 4), 0);
  EXPECT_EQ(LoadAnimSlot(-1, nullptr, 0), 0);
}

// The voice channel as the check command sees it through the screen's
// table of calls up.
int g_voiceOn;
int VoiceOn() { return g_voiceOn; }

TEST_F(Anim, CheckCommandRequestsTheStopWhenItsConditionHolds) {
  UiHooks hooks = *g_uiHooks;
  hooks.voicePlaying = VoiceOn;
  const UiHooks* saved = g_uiHooks;
  g_uiHooks = &hooks;
  uint32_t now = 1000;
  for (int voice : {0, 1})
    for (int message : {0, 1})
      for (int condition : {0, 1, 2, 3, 4}) {
        g_voiceOn = voice;
        g_message.blockRunning = message;
        std::vector<uint8_t> p;
        AnimLoopPoint(&p);
        AnimCheck(&p, condition);
        AnimEndByte(&p);
        Load(0, p);
        StartAnimSlot(0);
        TickAt(now += 100);
        bool holds = (condition == kAnimNoVoice && !voice) ||
                     (condition == kAnimNoMessage && !message) ||
                     (condition == kAnimNoVoiceNoMessage && !voice && !message);
        EXPECT_EQ(Slot(0).state, holds ? kAnimStopAtEnd : kAnimRunning)
            << condition << " voice " << voice << " message " << message;
        TickAt(now += 10);
        EXPECT_EQ(Slot(0).state, holds ? kAnimOff : kAnimRunning) << condition;
      }
  g_message.blockRunning = 0;
  g_uiHooks = saved;
}

TEST_F(Anim, TheActiveListHoldsEachSlotOnce) {
  ListAnimSlot(3);
  ListAnimSlot(3);
  ListAnimSlot(40);
  ListAnimSlot(-1);
  ListAnimSlot(5);
  EXPECT_EQ(g_anim.activeCount, 2);
  UnlistAnimSlot(3);
  EXPECT_EQ(g_anim.activeCount, 1);
  EXPECT_EQ(g_anim.activeList[0], 5);
}

}  // namespace
