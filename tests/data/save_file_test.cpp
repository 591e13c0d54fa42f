// The save file: creation, slot writes and reads, scrambling, the query,
// the thumbnail and greyscale areas, the greyscale map, and what full disks
// and damaged files do.
#include "data/save_file.h"

#include <cstring>

#include "core/modes.h"
#include "data/bytes.h"
#include "data/env_file.h"
#include "tests/data/pack_fixture.h"

namespace {

const SaveTime kNow = {2024, 5, 6, 7, 8};

// The scrambling written out from the format's description.
std::vector<uint8_t> ScrambledByHand(std::vector<uint8_t> block, int flagBits, int globals) {
  unsigned key = unsigned(flagBits + globals) & 0xffff;
  for (size_t i = 0; i + 1 < block.size(); i += 2) {
    unsigned word = block[i] | (block[i + 1] << 8);
    word ^= key;
    block[i] = uint8_t(word);
    block[i + 1] = uint8_t(word >> 8);
    key = (key + unsigned(globals)) & 0xffff;
  }
  return block;
}

class SaveFileTest : public PackTest {
 public:
  void SetUp() override {
    PackTest::SetUp();
    ResetModeStack();
    // 80 flag bits and 3 globals: V = 10 + 12 = 22; a 3 x 2 thumbnail of
    // 18 bytes and a 4 x 4 greyscale picture.
    layout = SaveLayout{80, 3, 22, 18, 16 + kGreyscalePaletteBytes, 256};
    variables.assign(layout.variableBytes, 0);
    memset(strings, 0, sizeof strings);
  }
  void TearDown() override {
    FreeModeStack();
    PackTest::TearDown();
  }
  SaveSlotParts Parts() { return SaveSlotParts{variables.data(), strings, nullptr, 0, nullptr}; }
  std::vector<uint8_t> File() { return ReadFile("save.sav"); }
  uint64_t S() { return SaveSlotBytes(layout); }

  SaveLayout layout;
  std::vector<uint8_t> variables;
  char16_t strings[kSaveStringSlots][kSaveStringUnits];
};

TEST_F(SaveFileTest, CreationStampsSixtyFiveEmptySlots) {
  EXPECT_EQ(S(), 1268u + 22 + 816 + 18 + 1040);
  ASSERT_TRUE(CreateSaveFile(layout, kNow));
  std::vector<uint8_t> f = File();
  ASSERT_EQ(f.size(), 64 * S() + 1268 + 22);
  for (int n = 0; n < kSaveSlotCount; n++) {
    ByteReader in(f.data() + n * S(), kSaveHeaderSize);
    SaveSlotHeader h;
    ASSERT_TRUE(ReadRecord(in, &h));
    EXPECT_EQ(h.used, 0u);
    EXPECT_EQ(h.time.year, 2024);
    EXPECT_EQ(h.time.minute, 8);
    EXPECT_EQ(h.sceneDepth, 0);
  }
}

// A file that does not read as this game's slots may hold what a player
// wants back: it is reported once, kept whole under another name, and a new
// file takes its place.
TEST_F(SaveFileTest, AFileThatDoesNotReadAsSlotsIsKeptAsideAndReportedOnce) {
  ASSERT_TRUE(CreateSaveFile(layout, kNow));
  ASSERT_TRUE(WriteSaveSlot(2, layout, SaveSlotHeader{}, Parts(), kNow));
  const std::vector<uint8_t> sound = File();
  struct Case {
    const char* what;
    void (*damage)(std::vector<uint8_t>* f, uint64_t S);
  } cases[] = {
      {"ten bytes", [](std::vector<uint8_t>* f, uint64_t) { f->assign(10, 7); }},
      {"cut inside the last slot's header",
       [](std::vector<uint8_t>* f, uint64_t S) { f->resize(64 * S + 100); }},
      {"a used flag of 7", [](std::vector<uint8_t>* f, uint64_t S) { StoreLe32(&(*f)[9 * S], 7); }},
      {"month 13", [](std::vector<uint8_t>* f, uint64_t) { StoreLe32(&(*f)[228], 13); }},
      {"scene depth 17",
       [](std::vector<uint8_t>* f, uint64_t S) { StoreLe32(&(*f)[2 * S + 220], 17); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> damaged = sound;
    c.damage(&damaged, S());
    WriteFile("save.sav", damaged);
    FileDelete(Path("save.sav.damaged").c_str());
    ResetSaveFile();
    size_t boxes = HeadlessBoxes().size();
    ASSERT_EQ(PrepareSaveFile(layout, kNow, OpenRead), kSaveFileReady);
    ASSERT_EQ(HeadlessBoxes().size(), boxes + 1);
    EXPECT_EQ(HeadlessBoxes().back().caption, "Error");
    EXPECT_EQ(
        HeadlessBoxes().back().text,
        "セーブデータが破損しています。\n破損したファイルは「save.sav.damaged」として残しました。");
    EXPECT_EQ(ReadFile("save.sav.damaged"), damaged);
    EXPECT_EQ(File().size(), 64 * S() + 1268 + 22) << "a new file";
    ASSERT_TRUE(CreateSaveFile(layout, kNow));
    SaveSlotHeader h;
    char16_t preview[kSavePreviewSlots][kSaveStringUnits];
    ASSERT_TRUE(QuerySaveSlot(2, layout, &h, preview));
    EXPECT_EQ(h.used, 0u);
    EXPECT_EQ(HeadlessBoxes().size(), boxes + 1) << "reported once";
  }
  // A sound file with used slots is taken as it is; a backup name in use is
  // not taken.
  WriteFile("save.sav", sound);
  ResetSaveFile();
  size_t boxes = HeadlessBoxes().size();
  ASSERT_TRUE(CreateSaveFile(layout, kNow));
  EXPECT_EQ(File(), sound);
  EXPECT_EQ(HeadlessBoxes().size(), boxes);
  WriteFile("save.sav", std::vector<uint8_t>(10, 7));
  ResetSaveFile();
  ASSERT_TRUE(CreateSaveFile(layout, kNow));
  EXPECT_EQ(ReadFile("save.sav.damaged2"), std::vector<uint8_t>(10, 7));
  EXPECT_NE(ReadFile("save.sav.damaged"), std::vector<uint8_t>(10, 7));
}

// When the damaged file cannot be kept aside it stays as it is, and nothing
// is written into it.
TEST_F(SaveFileTest, ADamagedFileThatCannotBeKeptAsideIsNeverWritten) {
  WriteFile("save.sav", std::vector<uint8_t>(3000, 0x3c));
  FileFailNth(FileOp::Rename, 1);
  EXPECT_EQ(PrepareSaveFile(layout, kNow, OpenRead), kSaveFileUnavailable);
  FileResetFaults();
  ASSERT_EQ(HeadlessBoxes().size(), 1u);
  EXPECT_EQ(HeadlessBoxes()[0].text, "セーブデータが破損しています。");
  EXPECT_EQ(PrepareSaveFile(layout, kNow, OpenReadWrite), kSaveFileUnavailable);
  EXPECT_FALSE(CreateSaveFile(layout, kNow));
  EXPECT_EQ(HeadlessBoxes().size(), 1u);
  EXPECT_EQ(File(), std::vector<uint8_t>(3000, 0x3c));
}

namespace {

std::vector<std::pair<FileOp, size_t>> g_ops;
void RecordOp(FileOp op, size_t bytes) {
  if (op == FileOp::Write || op == FileOp::Flush) g_ops.push_back({op, bytes});
}

}  // namespace

// A power cut just after a save leaves the slot either unused or whole: its
// bytes reach the disk before the used flag is written, and the flag after.
TEST_F(SaveFileTest, ASlotReachesTheDiskBeforeItsUsedFlagAndTheFlagAfter) {
  ASSERT_TRUE(CreateSaveFile(layout, kNow));
  std::vector<uint8_t> thumb(18, 1);
  SaveSlotParts parts = Parts();
  parts.thumbnail = thumb.data();
  parts.thumbnailBytes = thumb.size();
  g_ops.clear();
  FileWatchOps(RecordOp);
  ASSERT_TRUE(WriteSaveSlot(3, layout, SaveSlotHeader{}, parts, kNow));
  FileWatchOps(nullptr);
  using Op = std::pair<FileOp, size_t>;
  ASSERT_GE(g_ops.size(), 4u);
  std::vector<Op> tail(g_ops.end() - 3, g_ops.end());
  EXPECT_EQ(tail, (std::vector<Op>{{FileOp::Flush, 0}, {FileOp::Write, 4}, {FileOp::Flush, 0}}));
  for (size_t i = 0; i + 3 < g_ops.size(); i++) EXPECT_EQ(g_ops[i].first, FileOp::Write) << i;
  EXPECT_EQ(LoadLe32(&File()[3 * S()]), 1u);

  // Either flush failing leaves the slot unused and says the save failed.
  for (int failing : {1, 2}) {
    SCOPED_TRACE(failing);
    FileFailNth(FileOp::Flush, failing);
    EXPECT_FALSE(WriteSaveSlot(5, layout, SaveSlotHeader{}, parts, kNow));
    FileResetFaults();
    EXPECT_EQ(LoadLe32(&File()[5 * S()]), 0u);
    EXPECT_EQ(HeadlessBoxes().back().caption, "Cash Error");
    EXPECT_EQ(TopMode()->mode, kModeEnd);
  }
}

TEST_F(SaveFileTest, ScramblingMatchesTheFormatForTinyAndOddBlocks) {
  struct Case {
    int flagBits, globals;
    std::vector<uint8_t> block;
  } cases[] = {
      {0, 0, {}},
      {8, 0, {0x5a}},                           // one byte: stored as it is
      {16, 0, {1, 2}},                          // one word, key 16
      {72, 5, std::vector<uint8_t>(29, 0xa5)},  // odd V: the last byte is plain
      {65535, 3, std::vector<uint8_t>(40, 3)},  // the key wraps
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> b = c.block;
    ScrambleVariables(b.data(), b.size(), c.flagBits, c.globals);
    EXPECT_EQ(b, ScrambledByHand(c.block, c.flagBits, c.globals)) << c.flagBits;
    if (b.size() % 2) {
      EXPECT_EQ(b.back(), c.block.back());
    }
    ScrambleVariables(b.data(), b.size(), c.flagBits, c.globals);
    EXPECT_EQ(b, c.block);
  }
}

TEST_F(SaveFileTest, ASlotRoundTripsAndIsStoredScrambled) {
  for (size_t i = 0; i < variables.size(); i++) variables[i] = uint8_t(3 * i + 1);
  std::vector<uint8_t> plain = variables;
  strings[0][0] = u'名';
  for (int k = 0; k < 16; k++) strings[23][k] = char16_t(u'a' + k);
  SaveSlotHeader h{};
  h.used = 0;
  h.scriptScn = 0;
  h.scriptGrp = 9;
  h.buttonEvent = 1;
  h.buttonResumePc = 0x1234;
  h.messageResumePc = 0x99;
  h.localBase = 140;
  h.sceneDepth = 16;
  for (int i = 0; i < 16; i++) h.scenes[i] = SaveScene{i, 100 + i, uint32_t(1000 + i)};
  for (int i = 0; i < kSaveLocalCount; i++) h.locals[i] = -i;
  std::vector<uint8_t> thumb(18), grey(layout.greyscaleBytes);
  for (size_t i = 0; i < thumb.size(); i++) thumb[i] = uint8_t(200 + i);
  for (size_t i = 0; i < grey.size(); i++) grey[i] = uint8_t(i * 13);
  SaveSlotParts parts = Parts();
  parts.thumbnail = thumb.data();
  parts.thumbnailBytes = thumb.size();
  parts.greyscale = grey.data();
  ASSERT_TRUE(CreateSaveFile(layout, kNow));
  ASSERT_TRUE(WriteSaveSlot(64, layout, h, parts, SaveTime{2030, 1, 2, 3, 4}));
  EXPECT_EQ(variables, plain) << "the caller's block is not scrambled";
  std::vector<uint8_t> f = File();
  ASSERT_EQ(f.size(), 65 * S());
  EXPECT_EQ(std::vector<uint8_t>(f.begin() + 64 * S() + 1268, f.begin() + 64 * S() + 1290),
            ScrambledByHand(plain, 80, 3));
  // Back into cleared parts.
  std::fill(variables.begin(), variables.end(), 0);
  memset(strings, 0xff, sizeof strings);
  SaveSlotHeader back{};
  ASSERT_TRUE(ReadSaveSlot(64, layout, &back, Parts()));
  EXPECT_EQ(variables, plain);
  EXPECT_EQ(back.used, 1u);
  EXPECT_EQ(back.time.year, 2030);
  EXPECT_EQ(back.scriptGrp, 9);
  EXPECT_EQ(back.buttonResumePc, 0x1234u);
  EXPECT_EQ(back.scenes[15].position, 1015u);
  EXPECT_EQ(back.locals[23], -23);
  EXPECT_EQ(strings[0][0], u'名');
  EXPECT_EQ(strings[0][1], 0);
  EXPECT_EQ(strings[23][15], u'p');
  EXPECT_EQ(strings[23][16], 0);
  std::vector<uint8_t> thumbBack(18), greyBack(grey.size());
  ASSERT_TRUE(ReadSaveThumbnail(64, layout, thumbBack.data(), thumbBack.size()));
  ASSERT_TRUE(ReadSaveGreyscale(64, layout, greyBack.data()));
  EXPECT_EQ(thumbBack, thumb);
  EXPECT_EQ(greyBack, grey);
  // The query: the header and a preview of the first eight strings.
  char16_t preview[kSavePreviewSlots][kSaveStringUnits];
  ASSERT_TRUE(QuerySaveSlot(64, layout, &back, preview));
  EXPECT_EQ(back.used, 1u);
  EXPECT_EQ(preview[0][0], u'名');
  // Slot 3 of the new file: unused, stamped, and its pictures read as 0.
  ASSERT_TRUE(QuerySaveSlot(3, layout, &back, preview));
  EXPECT_EQ(back.used, 0u);
  EXPECT_EQ(back.time.year, 2024);
}

TEST_F(SaveFileTest, AreasPastTheFilesEndReadAsZero) {
  ASSERT_TRUE(CreateSaveFile(layout, kNow));
  std::vector<uint8_t> thumb(18, 9), grey(layout.greyscaleBytes, 9);
  ASSERT_TRUE(ReadSaveThumbnail(64, layout, thumb.data(), thumb.size()));
  ASSERT_TRUE(ReadSaveGreyscale(64, layout, grey.data()));
  EXPECT_EQ(thumb, std::vector<uint8_t>(18, 0));
  EXPECT_EQ(grey, std::vector<uint8_t>(grey.size(), 0));
  // Slot 64 of a new file ends after its variables: it cannot be read, but
  // its header can be queried.
  SaveSlotHeader h;
  EXPECT_FALSE(ReadSaveSlot(64, layout, &h, Parts()));
  char16_t preview[kSavePreviewSlots][kSaveStringUnits];
  memset(preview, 0xff, sizeof preview);
  EXPECT_TRUE(QuerySaveSlot(64, layout, &h, preview));
  EXPECT_EQ(preview[7][0], 0);
}

TEST_F(SaveFileTest, DamagedSlotsAreRefusedBeforeAnythingChanges) {
  ASSERT_TRUE(CreateSaveFile(layout, kNow));
  SaveSlotHeader good{};
  good.localBase = 128;
  ASSERT_TRUE(WriteSaveSlot(2, layout, good, Parts(), kNow));
  struct Case {
    const char* what;
    size_t offset;
    uint32_t value;
  } cases[] = {{"scene depth 17", 220, 17},
               {"negative scene depth", 220, 0xffffffff},
               {"local base past the words", 24, 257},
               {"negative local base", 24, 0x80000000}};
  std::vector<uint8_t> original = File();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> f = original;
    StoreLe32(&f[2 * S() + c.offset], c.value);
    WriteFile("save.sav", f);
    variables.assign(variables.size(), 0x77);
    size_t boxes = HeadlessBoxes().size();
    SaveSlotHeader h{};
    h.scriptGrp = 55;
    EXPECT_FALSE(ReadSaveSlot(2, layout, &h, Parts()));
    EXPECT_EQ(HeadlessBoxes().size(), boxes + 1);
    EXPECT_EQ(h.scriptGrp, 55);
    EXPECT_EQ(variables, std::vector<uint8_t>(variables.size(), 0x77));
  }
  // A file cut inside the slot's strings.
  WriteFile("save.sav", std::vector<uint8_t>(original.begin(), original.begin() + 2 * S() + 1500));
  SaveSlotHeader h;
  EXPECT_FALSE(ReadSaveSlot(2, layout, &h, Parts()));
  // Slots outside the file's 65 are no slots.
  EXPECT_FALSE(ReadSaveSlot(65, layout, &h, Parts()));
  EXPECT_FALSE(ReadSaveSlot(-1, layout, &h, Parts()));
}

TEST_F(SaveFileTest, ADiskFullAtCreationEndsTheGameAndLeavesNoFile) {
  FileLimitWrites(3 * 1268);
  EXPECT_FALSE(CreateSaveFile(layout, kNow));
  FileLimitWrites(-1);
  EXPECT_FALSE(FileExists(Path("save.sav").c_str()));
  ASSERT_EQ(HeadlessBoxes().size(), 1u);
  EXPECT_EQ(HeadlessBoxes()[0].caption, "Cash Error");
  EXPECT_NE(HeadlessBoxes()[0].text.find("ＨＤＤの容量が足りなくなりました。"), std::string::npos);
  EXPECT_EQ(TopMode()->mode, kModeEnd);
}

TEST_F(SaveFileTest, AShortSlotWriteLeavesTheSlotUnusedAndSparesTheOthers) {
  ASSERT_TRUE(CreateSaveFile(layout, kNow));
  variables.assign(variables.size(), 0x11);
  ASSERT_TRUE(WriteSaveSlot(4, layout, SaveSlotHeader{}, Parts(), kNow));
  ASSERT_TRUE(WriteSaveSlot(6, layout, SaveSlotHeader{}, Parts(), kNow));
  std::vector<uint8_t> before = File();
  // Slot 5 was written once; its second write runs out of room.
  ASSERT_TRUE(WriteSaveSlot(5, layout, SaveSlotHeader{}, Parts(), kNow));
  before = File();
  variables.assign(variables.size(), 0x22);
  FileLimitWrites(1268 + 10);
  EXPECT_FALSE(WriteSaveSlot(5, layout, SaveSlotHeader{}, Parts(), kNow));
  FileLimitWrites(-1);
  std::vector<uint8_t> after = File();
  ASSERT_EQ(after.size(), before.size()) << "the file is neither cut nor removed";
  for (size_t i = 0; i < after.size(); i++)
    if (i < 5 * S() || i >= 6 * S()) {
      ASSERT_EQ(after[i], before[i]) << "byte " << i;
    }
  EXPECT_EQ(LoadLe32(&after[5 * S()]), 0u) << "slot 5 is unused";
  EXPECT_EQ(HeadlessBoxes().back().caption, "Cash Error");
  EXPECT_EQ(TopMode()->mode, kModeEnd);
}

TEST_F(SaveFileTest, ALinkOrFolderInTheSaveFilesPlaceIsNeverReplaced) {
  ASSERT_TRUE(MakeDirectory(Path("save.sav").c_str()));
  EXPECT_FALSE(CreateSaveFile(layout, kNow));
  EXPECT_TRUE(DirectoryExists(Path("save.sav").c_str()));
  SetSaveFileName("link.sav");
  WriteFile("target", std::vector<uint8_t>(5, 1));
  ASSERT_EQ(symlink(Path("target").c_str(), Path("link.sav").c_str()), 0);
  EXPECT_FALSE(CreateSaveFile(layout, kNow));
  EXPECT_FALSE(WriteSaveSlot(0, layout, SaveSlotHeader{}, Parts(), kNow));
  EXPECT_EQ(ReadFile("target"), std::vector<uint8_t>(5, 1));
}

TEST(GreyscaleMap, IndicesAndThumbnailGreys) {
  struct Case {
    uint8_t b, g, r;
    int index, thumb;
  } cases[] = {
      {0, 0, 0, 0, 0},           {100, 100, 100, 50, 100},
      {255, 255, 255, 127, 255}, {0, 255, 0, 110, 220},  // green: v 220
      {0, 0, 255, 65, 130},                              // red: v 130
      {255, 0, 0, 35, 70},                               // blue: v 70
      {0, 255, 255, 123, 246},                           // v 220 + 130 x 35 / 255 = 237 > 225
      {255, 255, 0, 115, 230},                           // v 220 + 70 x 35 / 255 = 229
      {1, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.b) << "," << int(c.g) << "," << int(c.r));
    EXPECT_EQ(GreyscaleIndex(c.b, c.g, c.r), c.index);
    EXPECT_EQ(GreyscaleThumbnailValue(c.b, c.g, c.r), c.thumb);
  }
  uint8_t palette[kGreyscalePaletteBytes];
  GreyscalePalette(palette);
  EXPECT_EQ(palette[4 * 127], 254);
  EXPECT_EQ(palette[4 * 127 + 3], 1);
  EXPECT_EQ(palette[4 * 128], 0);
}

}  // namespace
