// The save file: creation, slot writes and reads, scrambling, the query,
// the thumbnail and greyscale areas, the greyscale map, and what full disks
// and damaged files do.
#include "data/save_file.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "core/modes.h"
#include "data/bytes.h"
#include "data/env_file.h"
#include "data/game_files.h"
#include "tests/data/pack_fixture.h"
#include "tests/support/disks.h"
#include "tests/support/killed_after.h"
#include "tests/support/tempdir.h"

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
  // A file outside the game folder, for links planted in it to point at.
  std::string Foreign() {
    std::string path = elsewhere.file("foreign");
    EXPECT_TRUE(WriteWholeFile(path.c_str(), "foreign", 7));
    return path;
  }
  void ExpectForeignKept() {
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(elsewhere.file("foreign").c_str(), &bytes));
    EXPECT_EQ(bytes, "foreign");
  }
  std::vector<uint8_t> File() { return ReadFile("save.sav"); }
  uint64_t S() { return SaveSlotBytes(layout); }
  // The save killed after each of its file changes in turn, from the file
  // prepare makes, and the next start's recovery killed after each of its
  // own in turn: every use after it finds the file exactly before or after
  // the save, and no journal. onOld checks a file that came back old.
  // ended counts the starts that found it old ([0]) and new ([1]).
  void KilledAnywhereEndsOldOrNew(const std::function<void()>& prepare,
                                  const std::function<void()>& save,
                                  const std::vector<uint8_t>& before,
                                  const std::vector<uint8_t>& after,
                                  const std::function<void()>& onOld, int ended[2]) {
    ended[0] = ended[1] = 0;
    bool finished = false;
    for (int64_t k = 1; !finished; k++) {
      for (int64_t j = 1;; j++) {
        SCOPED_TRACE(testing::Message() << "save killed after " << k << ", recovery after " << j);
        ASSERT_NO_FATAL_FAILURE(prepare());
        if (!KilledAfter(k, save)) {
          finished = true;
          EXPECT_EQ(File(), after);
          break;
        }
        bool recovered =
            !KilledAfter(j, [&] { ResetSaveFile(), PrepareSaveFile(layout, kNow, OpenRead); });
        ResetSaveFile();
        ASSERT_EQ(PrepareSaveFile(layout, kNow, OpenRead), kSaveFileReady);
        std::vector<uint8_t> now = File();
        ASSERT_TRUE(now == before || now == after);
        EXPECT_FALSE(PathTaken(Path("save.sav.journal").c_str()));
        if (now == before) onOld();
        ended[now == after ? 1 : 0]++;
        if (recovered) break;
      }
    }
  }
  // Reads a damaged slot: the name of the copy the box tells of ("" for
  // another box, or none).
  std::string ToldCopy(int slot) {
    const std::string kCopyText = "セーブデータが破損しています。\n破損したファイルの写しを「";
    SaveSlotHeader h;
    EXPECT_FALSE(ReadSaveSlot(slot, layout, &h, Parts()));
    if (HeadlessBoxes().size() != 1u || HeadlessBoxes()[0].text.rfind(kCopyText, 0) != 0) return "";
    std::string rest = HeadlessBoxes()[0].text.substr(kCopyText.size());
    return rest.substr(0, rest.find("」"));
  }
  // A month no clock gives in slot's header, written into the file in
  // place, as damage on the disk would be.
  void DamageSlot(int slot) {
    FileHandle f = FileOpen(Path("save.sav").c_str(), OpenReadWrite);
    uint8_t month[4];
    StoreLe32(month, 13);
    EXPECT_EQ(FileSeek(f, int64_t(slot * S() + 228), SeekSet), int64_t(slot * S() + 228));
    EXPECT_EQ(FileWrite(f, month, sizeof month), long(sizeof month));
    FileClose(f);
  }
  // The save file and every name the engine makes beside it go.
  void RemoveSaves() {
    for (const char* name :
         {"save.sav", "save.sav.new", "save.sav.journal", "save.sav.damaged", "save.sav.damaged2"})
      unlink(Path(name).c_str());
  }
  void SavesHoldKilledAnywhere();
  // A thumbnail of 12,000 bytes spans pages: a file made by a save to slot
  // 0 leaves every other slot's strings and thumbnail in holes, which take
  // no room on the disk. Slot 3's header and variables end at 43,608 and
  // slot 4 begins at 56,424: two whole pages of 4 KiB between.
  void UseSlotsOverPages() {
    layout = SaveLayout{80, 3, 22, 12000, 0, 256};
    variables.assign(layout.variableBytes, 0);
    thumb.assign(layout.thumbnailBytes, 0x33);
  }
  SaveSlotParts WithThumbnail() {
    SaveSlotParts parts = Parts();
    parts.thumbnail = thumb.data();
    parts.thumbnailBytes = thumb.size();
    return parts;
  }
  // A new game's file, made by its first save (to slot 0), anew.
  void MakeFileSavedAtSlotZero() {
    RemoveSaves();
    ResetSaveFile();
    variables.assign(variables.size(), 0x11);
    ASSERT_TRUE(CreateSaveFile(layout, kNow));
    ASSERT_TRUE(WriteSaveSlot(0, layout, SaveSlotHeader{}, WithThumbnail(), kNow));
  }
  // The bytes the disk holds blocks for.
  uint64_t Allocated() {
    struct stat st;
    return stat(Path("save.sav").c_str(), &st) == 0 ? uint64_t(st.st_blocks) * 512 : 0;
  }
  void SaveIntoANeverWrittenSlotOnANearlyFullDisk(DiskKind kind);

  SaveLayout layout;
  TempDir elsewhere;
  std::vector<uint8_t> variables, thumb;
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

// A damaged slot is refused alone: the file keeps its name and bytes, every
// other slot reads and writes in place, and the player is told once a run,
// with a copy of the file as found kept before anything writes into it.
TEST_F(SaveFileTest, DamagedSlotsAloneAreRefusedAndTheRestReadAndWriteInPlace) {
  ASSERT_TRUE(CreateSaveFile(layout, kNow));
  for (int slot : {2, 3, 5, 7}) {
    variables.assign(variables.size(), uint8_t(slot));
    ASSERT_TRUE(WriteSaveSlot(slot, layout, SaveSlotHeader{}, Parts(), kNow));
  }
  const std::vector<uint8_t> sound = File();
  struct Case {
    const char* what;
    int slot;  // the damaged one
    void (*damage)(std::vector<uint8_t>* f, uint64_t S);
  } cases[] = {
      {"month 13", 7,
       [](std::vector<uint8_t>* f, uint64_t S) { StoreLe32(&(*f)[7 * S + 228], 13); }},
      {"scene depth 1000", 4,
       [](std::vector<uint8_t>* f, uint64_t S) { StoreLe32(&(*f)[4 * S + 220], 1000); }},
      {"cut inside slot 3", 3,
       [](std::vector<uint8_t>* f, uint64_t S) { f->resize(3 * S + 1500); }},
  };
  const std::string kTold =
      "セーブデータが破損しています。\n破損したファイルの写しを「save.sav."
      "damaged」として残しました。";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> damaged = sound;
    c.damage(&damaged, S());
    WriteFile("save.sav", damaged);
    FileDelete(Path("save.sav.damaged").c_str());
    ResetSaveFile();
    HeadlessReset();
    ASSERT_TRUE(CreateSaveFile(layout, kNow));
    EXPECT_EQ(File(), damaged) << "taken as it is";
    SaveSlotHeader h;
    // A good slot reads what it holds.
    ASSERT_TRUE(ReadSaveSlot(2, layout, &h, Parts()));
    EXPECT_EQ(variables, std::vector<uint8_t>(variables.size(), 2));
    EXPECT_TRUE(HeadlessBoxes().empty());
    // The damaged one is refused; the first refusal of the run tells of the
    // copy, the next is the plain box.
    variables.assign(variables.size(), 0x77);
    EXPECT_FALSE(ReadSaveSlot(c.slot, layout, &h, Parts()));
    EXPECT_FALSE(ReadSaveSlot(c.slot, layout, &h, Parts()));
    EXPECT_EQ(variables, std::vector<uint8_t>(variables.size(), 0x77));
    ASSERT_EQ(HeadlessBoxes().size(), 2u);
    EXPECT_EQ(HeadlessBoxes()[0].caption, "Error");
    EXPECT_EQ(HeadlessBoxes()[0].text, kTold);
    EXPECT_EQ(HeadlessBoxes()[1].text, "セーブデータが破損しています。");
    EXPECT_EQ(ReadFile("save.sav.damaged"), damaged);
    // Another slot is written in place; nothing else changes.
    variables.assign(variables.size(), 0x55);
    ASSERT_TRUE(WriteSaveSlot(1, layout, SaveSlotHeader{}, Parts(), kNow));
    std::vector<uint8_t> after = File();
    ASSERT_EQ(after.size(), damaged.size());
    for (size_t i = 0; i < damaged.size(); i++)
      if (i < 1 * S() || i >= 2 * S()) {
        ASSERT_EQ(after[i], damaged[i]) << "byte " << i;
      }
    ASSERT_TRUE(ReadSaveSlot(1, layout, &h, Parts()));
    EXPECT_EQ(variables, std::vector<uint8_t>(variables.size(), 0x55));
    // The next run tells again; the copy it finds holds the damaged slot.
    ResetSaveFile();
    HeadlessReset();
    EXPECT_FALSE(ReadSaveSlot(c.slot, layout, &h, Parts()));
    ASSERT_EQ(HeadlessBoxes().size(), 1u);
    EXPECT_EQ(HeadlessBoxes()[0].text, kTold);
    EXPECT_FALSE(PathTaken(Path("save.sav.damaged2").c_str()));
  }
  // Past the end of a cut file a slot is unused, and writing it grows the
  // file without a word.
  SaveSlotHeader h;
  char16_t preview[kSavePreviewSlots][kSaveStringUnits];
  ASSERT_TRUE(QuerySaveSlot(10, layout, &h, preview));
  EXPECT_EQ(h.used, 0u);
  HeadlessReset();
  ASSERT_TRUE(WriteSaveSlot(10, layout, SaveSlotHeader{}, Parts(), kNow));
  ASSERT_TRUE(ReadSaveSlot(10, layout, &h, Parts()));
  EXPECT_TRUE(HeadlessBoxes().empty());
}

// The copy of a file with a damaged slot is written beside it and renamed
// into place: killed at any of its writes, the next run finds no copy cut
// short and makes it again. A copy cut short by an older run, or anything
// else at a copy's name, is passed over for the next name.
TEST_F(SaveFileTest, TheCopyOfADamagedFileIsWholeOrNone) {
  // A file of 450 KB, so the copy takes several writes; the damaged slot
  // is a saved one that the first 64 KiB cut.
  layout.thumbnailBytes = 4000;
  ASSERT_TRUE(CreateSaveFile(layout, kNow));
  variables.assign(variables.size(), 0x55);
  ASSERT_TRUE(WriteSaveSlot(9, layout, SaveSlotHeader{}, Parts(), kNow));
  std::vector<uint8_t> damaged = File();
  ASSERT_LT(9 * S(), 65536u);
  ASSERT_GT(9 * S() + 1268 + 22, 65536u);
  StoreLe32(&damaged[9 * S() + 228], 13);
  WriteFile("save.sav", damaged);
  auto removeCopies = [&] {
    for (const char* name : {"save.sav.damaged", "save.sav.damaged2", "save.sav.new"}) {
      unlink(Path(name).c_str());
      rmdir(Path(name).c_str());
    }
  };
  int cut = 0;
  for (int64_t k = 1;; k++) {
    SCOPED_TRACE(k);
    removeCopies();
    ResetSaveFile();
    if (!KilledAfter(k, [&] { ToldCopy(9); })) break;
    cut++;
    ResetSaveFile();
    HeadlessReset();
    EXPECT_EQ(ToldCopy(9), "save.sav.damaged");
    EXPECT_EQ(ReadFile("save.sav.damaged"), damaged);
    EXPECT_FALSE(PathTaken(Path("save.sav.new").c_str()));
  }
  EXPECT_GT(cut, 3);
  // Left by an older run, or not the engine's: the next name takes the copy.
  const std::string target = Foreign();
  const std::string first = Path("save.sav.damaged");
  struct Case {
    const char* what;
    std::function<void()> plant;
  } cases[] = {
      {"a copy cut at 64 KiB",
       [&] {
         WriteFile("save.sav.damaged", {damaged.begin(), damaged.begin() + 65536});
       }},
      {"an empty copy", [&] { WriteFile("save.sav.damaged", {}); }},
      {"a folder", [&] { ASSERT_EQ(mkdir(first.c_str(), 0755), 0); }},
      {"a FIFO", [&] { ASSERT_EQ(mkfifo(first.c_str(), 0644), 0); }},
      {"a link", [&] { ASSERT_EQ(symlink(target.c_str(), first.c_str()), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    removeCopies();
    ResetSaveFile();
    HeadlessReset();
    ASSERT_NO_FATAL_FAILURE(c.plant());
    struct stat planted, now;
    ASSERT_EQ(lstat(first.c_str(), &planted), 0);
    EXPECT_EQ(ToldCopy(9), "save.sav.damaged2");
    EXPECT_EQ(ReadFile("save.sav.damaged2"), damaged);
    ASSERT_EQ(lstat(first.c_str(), &now), 0);
    EXPECT_EQ(now.st_size, planted.st_size);
    EXPECT_EQ(now.st_mode, planted.st_mode);
  }
  removeCopies();
  ExpectForeignKept();
}

// The slot size changes with the thumbnail divisors and the greyscale
// picture: a file made with one size and used with another is not damage.
TEST_F(SaveFileTest, AnotherSlotSizeIsNeverDamage) {
  ASSERT_TRUE(CreateSaveFile(layout, kNow));
  SaveLayout larger = layout;
  larger.thumbnailBytes = 3 * 300;
  SaveSlotHeader h;
  char16_t preview[kSavePreviewSlots][kSaveStringUnits];
  std::vector<uint8_t> thumb(larger.thumbnailBytes, 0xfe);
  SaveSlotParts parts = Parts();
  parts.thumbnail = thumb.data();
  parts.thumbnailBytes = thumb.size();
  // As the opcodes do: the file is made ready with the size of the moment.
  for (int run = 0; run < 2; run++) {
    ResetSaveFile();
    ASSERT_EQ(PrepareSaveFile(layout, kNow, OpenRead), kSaveFileReady);
    ASSERT_TRUE(QuerySaveSlot(0, layout, &h, preview));
    ASSERT_TRUE(CreateSaveFile(larger, kNow));
    ASSERT_TRUE(WriteSaveSlot(0, larger, SaveSlotHeader{}, parts, kNow));
    ASSERT_EQ(PrepareSaveFile(layout, kNow, OpenRead), kSaveFileReady);
    ASSERT_TRUE(QuerySaveSlot(0, layout, &h, preview));
    EXPECT_EQ(h.used, 1u);
    ASSERT_EQ(PrepareSaveFile(larger, kNow, OpenRead), kSaveFileReady);
    ASSERT_TRUE(ReadSaveSlot(0, larger, &h, Parts()));
  }
  EXPECT_TRUE(HeadlessBoxes().empty());
  EXPECT_FALSE(PathTaken(Path("save.sav.damaged").c_str()));
}

namespace {

std::vector<FileOp> g_ops;
void RecordOp(FileOp op, size_t) { g_ops.push_back(op); }

}  // namespace

// A save lands whole or not at all. Killed after any write, rename, delete
// or truncation (and so at any flush between them), and its recovery killed
// anywhere in turn, the next use of the file finds the old slot or the new
// one whole and every other byte as it was. The journal reaches the disk
// before the slot changes, and the slot before the journal goes.
TEST_F(SaveFileTest, ASaveKilledAnywhereLeavesTheOldSlotOrTheNewOneWhole) {
  ASSERT_TRUE(CreateSaveFile(layout, kNow));
  variables.assign(variables.size(), 0x11);
  ASSERT_TRUE(WriteSaveSlot(3, layout, SaveSlotHeader{}, Parts(), kNow));
  const std::vector<uint8_t> before = File();
  std::vector<uint8_t> thumb(18, 0x33), grey(layout.greyscaleBytes, 0x44);
  SaveSlotParts parts = Parts();
  parts.thumbnail = thumb.data();
  parts.thumbnailBytes = thumb.size();
  parts.greyscale = grey.data();
  // Slot 3 is written over; slot 64 of a new file grows the file.
  for (int slot : {3, 64}) {
    SCOPED_TRACE(slot);
    variables.assign(variables.size(), 0x22);
    auto save = [&] { WriteSaveSlot(slot, layout, SaveSlotHeader{}, parts, kNow); };
    WriteFile("save.sav", before);
    g_ops.clear();
    FileWatchOps(RecordOp);
    save();
    FileWatchOps(nullptr);
    const std::vector<uint8_t> after = File();
    ASSERT_NE(after, before);
    // Create, write the journal, flush it and its folder; the slot's
    // writes and their flush; then the journal goes.
    ASSERT_GE(g_ops.size(), 7u);
    EXPECT_EQ(std::vector<FileOp>(g_ops.begin(), g_ops.begin() + 4),
              (std::vector<FileOp>{FileOp::Create, FileOp::Write, FileOp::Flush, FileOp::Flush}));
    EXPECT_EQ(std::vector<FileOp>(g_ops.end() - 3, g_ops.end() - 1),
              (std::vector<FileOp>{FileOp::Flush, FileOp::Delete}));
    auto prepare = [&] {
      WriteFile("save.sav", before);
      FileDelete(Path("save.sav.journal").c_str());
      ResetSaveFile();
    };
    int ended[2];
    KilledAnywhereEndsOldOrNew(
        prepare, save, before, after, [] {}, ended);
    if (HasFatalFailure()) return;
    EXPECT_GT(ended[0], 0);
  }
}

// A save that fails (a full disk, a create, write, flush or delete that
// fails) keeps the old slot exactly and shows the full-disk box; the game
// ends as that box says. (A failure before the journal is made lets the
// save go in place, where it is written.)
TEST_F(SaveFileTest, AFailedSaveKeepsTheOldSlotAndSaysSo) {
  ASSERT_TRUE(CreateSaveFile(layout, kNow));
  variables.assign(variables.size(), 0x11);
  ASSERT_TRUE(WriteSaveSlot(5, layout, SaveSlotHeader{}, Parts(), kNow));
  const std::vector<uint8_t> before = File();
  variables.assign(variables.size(), 0x22);
  auto expectOldSlot = [&](bool written) {
    FileLimitWrites(-1);
    FileResetFaults();
    ResetSaveFile();
    ASSERT_EQ(PrepareSaveFile(layout, kNow, OpenRead), kSaveFileReady);
    if (!written) {
      EXPECT_EQ(File(), before);
      EXPECT_EQ(HeadlessBoxes().back().caption, "Cash Error");
      EXPECT_EQ(TopMode()->mode, kModeEnd);
    }
    EXPECT_FALSE(PathTaken(Path("save.sav.journal").c_str()));
    WriteFile("save.sav", before);
  };
  // The disk fills anywhere: in the journal, or in the slot, where the old
  // bytes cannot go back either until there is room again.
  for (int64_t budget : {0, 20, 100, 1500, 2100, 2200, 3400}) {
    SCOPED_TRACE(budget);
    FileLimitWrites(budget);
    EXPECT_FALSE(WriteSaveSlot(5, layout, SaveSlotHeader{}, Parts(), kNow));
    ASSERT_NO_FATAL_FAILURE(expectOldSlot(false));
  }
  for (FileOp op : {FileOp::Create, FileOp::Write, FileOp::Flush, FileOp::Delete}) {
    for (int64_t n = 1;; n++) {
      SCOPED_TRACE(testing::Message() << "op " << int(op) << " #" << n);
      FileFailNth(op, n);
      bool written = WriteSaveSlot(5, layout, SaveSlotHeader{}, Parts(), kNow);
      ASSERT_NO_FATAL_FAILURE(expectOldSlot(written));
      if (written) break;
    }
  }
}

// A journal is only a guard: where none can be made beside the save file,
// the slot is written in place without a word. Nothing standing at the
// journal's name is followed, written through or removed; beside each case,
// the same save goes through a journal. A slot whose own write fails still
// keeps its old bytes and says so.
TEST_F(SaveFileTest, WhereNoJournalCanBeMadeTheSaveLandsInPlace) {
  const std::string target = Foreign();
  const std::string journal = Path("save.sav.journal");
  struct Case {
    const char* what;
    void (*guard)(const std::string& journal, const std::string& target);
  } cases[] = {
      {"a journal can be made", [](const std::string&, const std::string&) {}},
      // A game folder the player may not write, or one without a free inode.
      {"the folder takes no new file",
       [](const std::string&, const std::string&) { FileFailNth(FileOp::Create, 1); }},
      // The disk has no block for the journal; the slot's own are there.
      {"no room for the journal",
       [](const std::string&, const std::string&) { FileFailNth(FileOp::Write, 1); }},
      {"the journal cannot be flushed",
       [](const std::string&, const std::string&) { FileFailNth(FileOp::Flush, 1); }},
      {"a folder at the journal's name",
       [](const std::string& j, const std::string&) { ASSERT_TRUE(MakeDirectory(j.c_str())); }},
      {"a FIFO at the journal's name",
       [](const std::string& j, const std::string&) { ASSERT_EQ(mkfifo(j.c_str(), 0644), 0); }},
      {"a link at the journal's name",
       [](const std::string& j, const std::string& t) {
         ASSERT_EQ(symlink(t.c_str(), j.c_str()), 0);
       }},
  };
  ASSERT_TRUE(CreateSaveFile(layout, kNow));
  variables.assign(variables.size(), 0x11);
  ASSERT_TRUE(WriteSaveSlot(5, layout, SaveSlotHeader{}, Parts(), kNow));
  const std::vector<uint8_t> before = File();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile("save.sav", before);
    ResetSaveFile();
    HeadlessReset();
    ASSERT_NO_FATAL_FAILURE(c.guard(journal, target));
    struct stat standing;
    bool planted = lstat(journal.c_str(), &standing) == 0;
    // As the game does: the file is made ready, then the slot is written
    // and read back at the next start.
    variables.assign(variables.size(), 0x22);
    ASSERT_TRUE(CreateSaveFile(layout, kNow));
    EXPECT_TRUE(WriteSaveSlot(5, layout, SaveSlotHeader{}, Parts(), kNow));
    FileResetFaults();
    EXPECT_TRUE(HeadlessBoxes().empty());
    ResetSaveFile();
    variables.assign(variables.size(), 0);
    SaveSlotHeader h;
    ASSERT_TRUE(ReadSaveSlot(5, layout, &h, Parts()));
    EXPECT_EQ(variables, std::vector<uint8_t>(variables.size(), 0x22));
    std::vector<uint8_t> after = File();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); i++)
      if (i < 5 * S() || i >= 6 * S()) {
        ASSERT_EQ(after[i], before[i]) << "byte " << i;
      }
    // What stood at the journal's name stands as it was.
    struct stat now;
    ASSERT_EQ(lstat(journal.c_str(), &now) == 0, planted);
    if (planted) {
      EXPECT_EQ(now.st_ino, standing.st_ino);
      EXPECT_EQ(now.st_mode, standing.st_mode);
      unlink(journal.c_str());
      rmdir(journal.c_str());
    }
    EXPECT_TRUE(HeadlessBoxes().empty());
  }
  ExpectForeignKept();
  // In place, a slot whose own write fails keeps its old bytes and says so.
  WriteFile("save.sav", before);
  ResetSaveFile();
  HeadlessReset();
  ASSERT_TRUE(MakeDirectory(journal.c_str()));
  FileFailNth(FileOp::Write, 1);
  EXPECT_FALSE(WriteSaveSlot(5, layout, SaveSlotHeader{}, Parts(), kNow));
  FileResetFaults();
  EXPECT_EQ(File(), before);
  ASSERT_EQ(HeadlessBoxes().size(), 1u);
  EXPECT_EQ(HeadlessBoxes()[0].caption, "Cash Error");
  EXPECT_TRUE(DirectoryExists(journal.c_str()));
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
  // Slot 64 of a new file ends after its variables: it reads as the unused
  // slots before it do, its strings empty, and is queried so too.
  SaveSlotHeader h;
  ASSERT_TRUE(ReadSaveSlot(63, layout, &h, Parts()));
  const std::vector<uint8_t> unused = variables;
  variables.assign(variables.size(), 0x77);
  memset(strings, 0x7f, sizeof strings);
  ASSERT_TRUE(ReadSaveSlot(64, layout, &h, Parts()));
  EXPECT_EQ(h.used, 0u);
  EXPECT_EQ(h.time.year, 2024);
  EXPECT_EQ(variables, unused);
  EXPECT_EQ(strings[0][0], 0);
  EXPECT_EQ(strings[23][16], 0);
  char16_t preview[kSavePreviewSlots][kSaveStringUnits];
  memset(preview, 0xff, sizeof preview);
  EXPECT_TRUE(QuerySaveSlot(64, layout, &h, preview));
  EXPECT_EQ(preview[7][0], 0);
  EXPECT_TRUE(HeadlessBoxes().empty());
  // Used, and then cut inside its strings, it is damaged.
  ASSERT_TRUE(WriteSaveSlot(64, layout, SaveSlotHeader{}, Parts(), kNow));
  std::vector<uint8_t> f = File();
  WriteFile("save.sav", std::vector<uint8_t>(f.begin(), f.begin() + 64 * S() + 1268 + 22 + 100));
  EXPECT_FALSE(ReadSaveSlot(64, layout, &h, Parts()));
  EXPECT_EQ(HeadlessBoxes().size(), 1u);
}

TEST_F(SaveFileTest, DamagedSlotsAreRefusedBeforeAnythingChanges) {
  ASSERT_TRUE(CreateSaveFile(layout, kNow));
  SaveSlotHeader good{};
  good.localBase = 128;
  ASSERT_TRUE(WriteSaveSlot(2, layout, good, Parts(), kNow));
  // Beside each value the engine cannot have written, its valid neighbour.
  struct Case {
    const char* what;
    size_t offset;
    uint32_t value;
    bool refused;
  } cases[] = {{"scene depth 17", 220, 17, true},
               {"scene depth 16", 220, 16, false},
               {"negative scene depth", 220, 0xffffffff, true},
               {"local base past the words", 24, 257, true},
               {"local base 256", 24, 256, false},
               {"negative local base", 24, 0x80000000, true},
               {"used flag 2", 0, 2, true},
               {"unused", 0, 0, false},
               {"month 13", 228, 13, true},
               {"month 12", 228, 12, false},
               {"minute 60", 240, 60, true},
               {"no clock", 224, 0, false}};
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
    EXPECT_EQ(ReadSaveSlot(2, layout, &h, Parts()), !c.refused);
    EXPECT_EQ(HeadlessBoxes().size(), boxes + (c.refused ? 1 : 0));
    EXPECT_EQ(h.scriptGrp, c.refused ? 55 : 0);
    EXPECT_EQ(variables, std::vector<uint8_t>(variables.size(), c.refused ? 0x77 : 0));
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
  EXPECT_FALSE(PathTaken(Path("save.sav.new").c_str()));
  ASSERT_EQ(HeadlessBoxes().size(), 1u);
  EXPECT_EQ(HeadlessBoxes()[0].caption, "Cash Error");
  EXPECT_NE(HeadlessBoxes()[0].text.find("ＨＤＤの容量が足りなくなりました。"), std::string::npos);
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

// A creation cut short is the engine's own business: the next use makes the
// file again without a word.
TEST_F(SaveFileTest, ACreationCutShortIsMadeAgainWithoutAWord) {
  ASSERT_TRUE(CreateSaveFile(layout, kNow));
  const std::vector<uint8_t> made = File();
  for (int64_t k = 1;; k++) {
    SCOPED_TRACE(k);
    FileDelete(Path("save.sav").c_str());
    ResetSaveFile();
    if (!KilledAfter(k, [&] { CreateSaveFile(layout, kNow); })) break;
    ResetSaveFile();
    ASSERT_EQ(PrepareSaveFile(layout, kNow, OpenRead), kSaveFileReady);
    EXPECT_EQ(File(), made);
  }
  // A file cut short inside a header as it was being made in place (as
  // older runs made it) holds empty slots only: it is used without a word.
  WriteFile("save.sav", std::vector<uint8_t>(made.begin(), made.begin() + 9 * S() + 600));
  ResetSaveFile();
  SaveSlotHeader h;
  char16_t preview[kSavePreviewSlots][kSaveStringUnits];
  for (int slot = 0; slot < kSaveSlotCount; slot++) {
    ASSERT_TRUE(QuerySaveSlot(slot, layout, &h, preview));
    EXPECT_EQ(h.used, 0u);
  }
  ASSERT_TRUE(WriteSaveSlot(20, layout, SaveSlotHeader{}, Parts(), kNow));
  EXPECT_TRUE(HeadlessBoxes().empty());
}

// A new save file is made beside its name and then given it; where a
// folder, a FIFO or a link stands beside it, it is made under its own name
// as before, and what stands there is left alone.
TEST_F(SaveFileTest, ANewSaveFileIsMadeInPlaceWhereNothingCanBeMadeBesideIt) {
  ASSERT_TRUE(CreateSaveFile(layout, kNow));
  const std::vector<uint8_t> made = File();
  const std::string target = Foreign(), beside = Path("save.sav.new");
  for (const char* what : {"folder", "FIFO", "link"}) {
    SCOPED_TRACE(what);
    FileDelete(Path("save.sav").c_str());
    ResetSaveFile();
    int planted = what[0] == 'f'   ? mkdir(beside.c_str(), 0755)
                  : what[0] == 'F' ? mkfifo(beside.c_str(), 0644)
                                   : symlink(target.c_str(), beside.c_str());
    ASSERT_EQ(planted, 0);
    struct stat standing, now;
    ASSERT_EQ(lstat(beside.c_str(), &standing), 0);
    ASSERT_TRUE(CreateSaveFile(layout, kNow));
    EXPECT_EQ(File(), made);
    ASSERT_EQ(lstat(beside.c_str(), &now), 0);
    EXPECT_EQ(now.st_ino, standing.st_ino);
    unlink(beside.c_str());
    rmdir(beside.c_str());
  }
  ExpectForeignKept();
  EXPECT_TRUE(HeadlessBoxes().empty());
}

// A save file that shares its bytes with a file elsewhere (a hard link) is
// never written through: it gets a copy of its own, holding its saves.
TEST_F(SaveFileTest, AHardLinkedSaveFileIsNeverWrittenThrough) {
  ASSERT_TRUE(CreateSaveFile(layout, kNow));
  variables.assign(variables.size(), 0x11);
  ASSERT_TRUE(WriteSaveSlot(1, layout, SaveSlotHeader{}, Parts(), kNow));
  const std::vector<uint8_t> before = File();
  const std::string other = elsewhere.file("other.bin");
  ASSERT_EQ(link(Path("save.sav").c_str(), other.c_str()), 0);
  variables.assign(variables.size(), 0x22);
  // As a save does: the file is made ready for writing, then written.
  ASSERT_TRUE(CreateSaveFile(layout, kNow));
  ASSERT_TRUE(WriteSaveSlot(2, layout, SaveSlotHeader{}, Parts(), kNow));
  std::string outside;
  ASSERT_TRUE(ReadWholeFile(other.c_str(), &outside));
  EXPECT_EQ(Bytes(outside), before);
  SaveSlotHeader h;
  ASSERT_TRUE(ReadSaveSlot(1, layout, &h, Parts()));
  EXPECT_EQ(variables, std::vector<uint8_t>(variables.size(), 0x11));
  ASSERT_TRUE(ReadSaveSlot(2, layout, &h, Parts()));
  EXPECT_EQ(variables, std::vector<uint8_t>(variables.size(), 0x22));
  EXPECT_TRUE(HeadlessBoxes().empty());
}

// A Japanese save name (Shift-JIS in the settings) is made in UTF-8, as the
// system keeps such names; a save file a folder holds as Shift-JIS bytes is
// used where it stands.
TEST_F(SaveFileTest, AJapaneseSaveNameIsMadeInUtf8) {
  const std::string show = "\x95\x5C\x8E\xA6.sav", a = "\x83\x41.sav";
  SetSaveFileName(show.c_str());
  ASSERT_TRUE(CreateSaveFile(layout, kNow));
  variables.assign(variables.size(), 0x33);
  ASSERT_TRUE(WriteSaveSlot(3, layout, SaveSlotHeader{}, Parts(), kNow));
  EXPECT_TRUE(NamedAsIs(Path("表示.sav")));
  EXPECT_FALSE(NamedAsIs(Path(show)));
  EXPECT_EQ(std::string(g_envFile.saveFileName), show);

  ASSERT_EQ(rename(Path("表示.sav").c_str(), Path(a).c_str()), 0);
  SetSaveFileName(a.c_str());
  ResetSaveFile();
  variables.assign(variables.size(), 0);
  SaveSlotHeader h;
  ASSERT_TRUE(ReadSaveSlot(3, layout, &h, Parts()));
  EXPECT_EQ(variables, std::vector<uint8_t>(variables.size(), 0x33));
  ASSERT_TRUE(WriteSaveSlot(4, layout, SaveSlotHeader{}, Parts(), kNow));
  EXPECT_TRUE(NamedAsIs(Path(a)));
  EXPECT_FALSE(NamedAsIs(Path("ア.sav")));
  EXPECT_TRUE(HeadlessBoxes().empty());
}

// A file the engine made holds every slot's header and variables; only the
// strings of the last slot, unused, may lie past its end (a new file ends
// after that slot's variables), and read as zeros. A slot that a cut file
// leaves out, or cuts into, is damage: refused, told with a kept copy.
TEST_F(SaveFileTest, SlotsPastACutFilesEndAreRefusedBesideTheLastSlotsTail) {
  ASSERT_TRUE(CreateSaveFile(layout, kNow));
  variables.assign(variables.size(), 0x22);
  ASSERT_TRUE(WriteSaveSlot(2, layout, SaveSlotHeader{}, Parts(), kNow));
  const std::vector<uint8_t> whole = File();
  const size_t fixed = 1268 + 22;  // a slot's header and variables
  struct Case {
    const char* what;
    size_t cut;  // the file's length
    int slot;
    bool reads;
  } cases[] = {
      {"the last slot of a whole new file", whole.size(), 64, true},
      {"slot 5 past a cut inside slot 3's strings", 3 * S() + fixed + 100, 5, false},
      {"slot 3, unused, cut inside its strings", 3 * S() + fixed + 100, 3, false},
      {"slot 2 before the cut", 3 * S() + fixed + 100, 2, true},
      {"slot 63, unused, cut inside its strings", 63 * S() + fixed + 100, 63, false},
      {"the last slot cut inside its variables", 64 * S() + 1268 + 10, 64, false},
      {"the last slot cut inside its header", 64 * S() + 600, 64, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + c.cut);
    RemoveSaves();
    WriteFile("save.sav", cut);
    ResetSaveFile();
    HeadlessReset();
    variables.assign(variables.size(), 0x77);
    memset(strings, 0x7f, sizeof strings);
    SaveSlotHeader h{};
    EXPECT_EQ(ReadSaveSlot(c.slot, layout, &h, Parts()), c.reads);
    if (c.reads) {
      EXPECT_TRUE(HeadlessBoxes().empty());
      // (An unused slot's zeros unscramble to the key.)
      EXPECT_EQ(variables, c.slot == 2 ? std::vector<uint8_t>(variables.size(), 0x22)
                                       : ScrambledByHand(std::vector<uint8_t>(22, 0), 80, 3));
      EXPECT_EQ(strings[23][16], 0);
      continue;
    }
    EXPECT_EQ(variables, std::vector<uint8_t>(variables.size(), 0x77));
    ASSERT_EQ(HeadlessBoxes().size(), 1u);
    EXPECT_NE(HeadlessBoxes()[0].text.find("save.sav.damaged"), std::string::npos);
    EXPECT_EQ(ReadFile("save.sav.damaged"), cut);
    EXPECT_EQ(File(), cut);
  }
}

// On a nearly full disk a save to the last slot of a new file grows the file
// by the slot's strings and thumbnail (two pages here) and needs a journal of
// three: where the two fit but not the five, the slot goes in place once its
// own write finds no room (the old bytes back, the journal gone). With room
// for both it is journaled; with none the old file stays and the full-disk
// box ends the game.
TEST_F(SaveFileTest, ASaveThatGrowsTheFileOnANearlyFullDiskLandsWhereItFits) {
  // 800 flag bits and 1,975 globals: V = 100 + 7,900; the header and V of a
  // slot fill 9,268 bytes, and a thumbnail of 6,006 puts the last slot's
  // end 6,822 bytes further, over two new pages.
  layout = SaveLayout{800, 1975, 8000, 6006, 0, 256};
  variables.assign(layout.variableBytes, 0);
  std::vector<uint8_t> thumb(layout.thumbnailBytes, 0x33);
  SaveSlotParts parts = Parts();
  parts.thumbnail = thumb.data();
  parts.thumbnailBytes = thumb.size();
  for (uint64_t free : {6, 4, 3, 2, 0}) {
    SCOPED_TRACE(testing::Message() << free << " pages free");
    MountedDisk disk(DiskKind::Tmpfs, dir.path(), 2 << 20);
    if (!disk.ok()) GTEST_SKIP() << disk.why();
    const uint64_t page = DiskPageBytes(dir.path());
    ASSERT_EQ(page, 4096u) << "the layout counts pages of 4 KiB";
    ASSERT_EQ((65 * S() + page - 1) / page - (64 * S() + 9268 + page - 1) / page, 2u);
    ResetSaveFile();
    HeadlessReset();
    ResetModeStack();
    variables.assign(variables.size(), 0);
    ASSERT_TRUE(CreateSaveFile(layout, kNow));
    const std::vector<uint8_t> before = File();
    ASSERT_TRUE(LeaveFreePages(dir.path(), free));
    variables.assign(variables.size(), 0x5a);
    const bool fits = free >= 2;
    EXPECT_EQ(WriteSaveSlot(64, layout, SaveSlotHeader{}, parts, kNow), fits);
    EXPECT_FALSE(PathTaken(Path("save.sav.journal").c_str()));
    unlink(Path("filler").c_str());
    if (!fits) {
      EXPECT_EQ(File(), before);
      ASSERT_EQ(HeadlessBoxes().size(), 1u);
      EXPECT_EQ(HeadlessBoxes()[0].caption, "Cash Error");
      EXPECT_EQ(TopMode()->mode, kModeEnd);
      continue;
    }
    EXPECT_TRUE(HeadlessBoxes().empty());
    std::vector<uint8_t> after = File();
    ASSERT_EQ(after.size(), 65 * S());
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + 64 * S(), after.begin()));
    ResetSaveFile();
    variables.assign(variables.size(), 0);
    SaveSlotHeader h;
    ASSERT_TRUE(ReadSaveSlot(64, layout, &h, Parts()));
    EXPECT_EQ(variables, std::vector<uint8_t>(variables.size(), 0x5a));
    std::vector<uint8_t> back(thumb.size());
    ASSERT_TRUE(ReadSaveThumbnail(64, layout, back.data(), back.size()));
    EXPECT_EQ(back, thumb);
  }
}

// On a nearly full disk a save into a never-written slot lands wherever the
// same save in place does (its pages in holes, two on a tmpfs): one whose
// own write finds no room once its journal is made makes the holes holes
// again, and goes in place. Where it does not fit, the box leaves the file
// as it was, holes and all, and no journal; a save over a used slot, which
// needs no room, goes through at the next start with the disk still full.
void SaveFileTest::SaveIntoANeverWrittenSlotOnANearlyFullDisk(DiskKind kind) {
  UseSlotsOverPages();
  const std::string journal = Path("save.sav.journal");
  const uint64_t page = DiskPageBytes(dir.path()), start = 3 * S();
  const uint64_t holePages = (start + S()) / page - (start + 1290 + page - 1) / page;
  if (kind == DiskKind::Tmpfs) {
    ASSERT_EQ(holePages, 2u);
  }
  bool fitsInPlace = false;
  for (uint64_t free = 0; free <= holePages + 4; free++) {
    bool landed[2] = {false, false};
    for (bool inPlace : {true, false}) {
      SCOPED_TRACE(testing::Message()
                   << free << " pages free, " << (inPlace ? "in place" : "journaled"));
      unlink(Path("filler").c_str());
      rmdir(journal.c_str());
      HeadlessReset();
      ResetModeStack();
      ASSERT_NO_FATAL_FAILURE(MakeFileSavedAtSlotZero());
      // A folder at the journal's name: the same save goes in place.
      if (inPlace) {
        ASSERT_TRUE(MakeDirectory(journal.c_str()));
      }
      const std::vector<uint8_t> before = File();
      const uint64_t allocated = Allocated();
      ASSERT_LT(allocated, before.size());
      ASSERT_TRUE(LeaveFreePages(dir.path(), free));
      variables.assign(variables.size(), 0x22);
      landed[inPlace] = WriteSaveSlot(3, layout, SaveSlotHeader{}, WithThumbnail(), kNow);
      EXPECT_EQ(GameFileKind("save.sav.journal"), inPlace ? PathKind::Folder : PathKind::Missing);
      std::vector<uint8_t> after = File();
      ASSERT_EQ(after.size(), before.size());
      if (landed[inPlace]) {
        EXPECT_TRUE(HeadlessBoxes().empty());
        for (size_t i = 0; i < before.size(); i++)
          if (i < start || i >= start + S()) {
            ASSERT_EQ(after[i], before[i]) << "byte " << i;
          }
      } else {
        EXPECT_EQ(after, before);
        EXPECT_EQ(Allocated(), allocated);
        ASSERT_EQ(HeadlessBoxes().size(), 1u);
        EXPECT_EQ(HeadlessBoxes()[0].caption, "Cash Error");
      }
      // The game ended or goes on; either way slot 0 is saved over on a
      // full disk.
      ASSERT_TRUE(LeaveFreePages(dir.path(), 0));
      ResetSaveFile();
      HeadlessReset();
      ResetModeStack();
      variables.assign(variables.size(), 0x44);
      EXPECT_TRUE(WriteSaveSlot(0, layout, SaveSlotHeader{}, WithThumbnail(), kNow));
      EXPECT_TRUE(HeadlessBoxes().empty());
      ResetSaveFile();
      SaveSlotHeader h;
      for (int slot : {0, 3}) {
        if (slot == 3 && !landed[inPlace]) continue;
        variables.assign(variables.size(), 0);
        ASSERT_TRUE(ReadSaveSlot(slot, layout, &h, Parts()));
        uint8_t saved = slot == 0 ? 0x44 : 0x22;
        EXPECT_EQ(variables, std::vector<uint8_t>(variables.size(), saved)) << "slot " << slot;
      }
    }
    EXPECT_EQ(landed[false], landed[true]);
    // Once the save fits, more room fits it too.
    if (fitsInPlace) {
      EXPECT_TRUE(landed[true]);
    }
    fitsInPlace = fitsInPlace || landed[true];
  }
  EXPECT_TRUE(fitsInPlace);
  rmdir(journal.c_str());
}

TEST_F(SaveFileTest, ASaveIntoANeverWrittenSlotOnANearlyFullTmpfsLandsWhereItFitsInPlace) {
  MountedDisk disk(DiskKind::Tmpfs, dir.path(), 8 << 20);
  if (!disk.ok()) GTEST_SKIP() << disk.why();
  SaveIntoANeverWrittenSlotOnANearlyFullDisk(DiskKind::Tmpfs);
}

TEST_F(SaveFileTest, ASaveIntoANeverWrittenSlotOnANearlyFullExt4LandsWhereItFitsInPlace) {
  MountedDisk disk(DiskKind::DataDrive, dir.path(), 8 << 20);
  if (!disk.ok()) GTEST_SKIP() << disk.why();
  SaveIntoANeverWrittenSlotOnANearlyFullDisk(DiskKind::DataDrive);
}

// A save into a never-written slot killed anywhere, and its recovery
// killed anywhere in turn: the next use finds the new slot whole, or the
// old one with its holes as they were.
TEST_F(SaveFileTest, ASaveIntoANeverWrittenSlotKilledAnywhereLeavesItsHoles) {
  // (Processes are killed, never the machine.)
  FileSkipSync(true);
  UseSlotsOverPages();
  ASSERT_NO_FATAL_FAILURE(MakeFileSavedAtSlotZero());
  const std::vector<uint8_t> before = File();
  const uint64_t allocated = Allocated();
  variables.assign(variables.size(), 0x22);
  auto save = [&] { WriteSaveSlot(3, layout, SaveSlotHeader{}, WithThumbnail(), kNow); };
  save();
  const std::vector<uint8_t> after = File();
  ASSERT_NE(after, before);
  auto prepare = [&] {
    ASSERT_NO_FATAL_FAILURE(MakeFileSavedAtSlotZero());
    ASSERT_EQ(Allocated(), allocated);
    ResetSaveFile();
    variables.assign(variables.size(), 0x22);
  };
  int ended[2];
  KilledAnywhereEndsOldOrNew(
      prepare, save, before, after, [&] { EXPECT_EQ(Allocated(), allocated); }, ended);
  if (HasFatalFailure()) return;
  EXPECT_GT(ended[0], 0);
  EXPECT_GT(ended[1], 0);
  FileResetFaults();
}

// A journal that lists holes, cut short anywhere in its head and hole
// list or damaged in any byte of them, is never trusted: it goes and the
// file stays as the kill left it. Whole, it puts the old slot back.
TEST_F(SaveFileTest, AJournalWithHolesCutShortOrDamagedIsNeverTrusted) {
  UseSlotsOverPages();
  ASSERT_NO_FATAL_FAILURE(MakeFileSavedAtSlotZero());
  const std::vector<uint8_t> before = File();
  variables.assign(variables.size(), 0x22);
  auto save = [&] { WriteSaveSlot(3, layout, SaveSlotHeader{}, WithThumbnail(), kNow); };
  // The first kill that leaves the journal beside a slot it let change.
  std::vector<uint8_t> touched, journal;
  for (int64_t k = 1; touched.empty(); k++) {
    ASSERT_NO_FATAL_FAILURE(MakeFileSavedAtSlotZero());
    ResetSaveFile();
    variables.assign(variables.size(), 0x22);
    ASSERT_TRUE(KilledAfter(k, save));
    if (PathTaken(Path("save.sav.journal").c_str()) && File() != before) {
      touched = File();
      journal = ReadFile("save.sav.journal");
    }
  }
  const size_t listed = 40 + 16;  // the head and one hole
  ASSERT_GT(journal.size(), listed);
  auto recover = [&](const std::vector<uint8_t>& damaged) {
    WriteFile("save.sav", touched);
    WriteFile("save.sav.journal", damaged);
    ResetSaveFile();
    ASSERT_EQ(PrepareSaveFile(layout, kNow, OpenRead), kSaveFileReady);
    EXPECT_FALSE(PathTaken(Path("save.sav.journal").c_str()));
  };
  ASSERT_NO_FATAL_FAILURE(recover(journal));
  EXPECT_EQ(File(), before);
  for (size_t cut : {size_t(0), size_t(1), size_t(35), size_t(36), size_t(39), size_t(40),
                     size_t(41), listed - 1, listed, listed + 1, journal.size() - 1}) {
    SCOPED_TRACE(testing::Message() << "cut at " << cut);
    ASSERT_NO_FATAL_FAILURE(recover(std::vector<uint8_t>(journal.begin(), journal.begin() + cut)));
    EXPECT_EQ(File(), touched);
  }
  for (size_t at = 0; at <= listed; at++) {
    SCOPED_TRACE(testing::Message() << "byte " << at << " changed");
    std::vector<uint8_t> damaged = journal;
    damaged[at] ^= 0x80;
    ASSERT_NO_FATAL_FAILURE(recover(damaged));
    EXPECT_EQ(File(), touched);
  }
}

// A journal the build before left over a never-written slot holds the
// holes' zeros among its kept bytes. At the next start, on a full disk, it
// is put back without writing those zeros where the file has no blocks,
// and the save after it goes through.
TEST_F(SaveFileTest, AJournalOfTheBuildBeforeIsPutBackOnAFullDisk) {
  MountedDisk disk(DiskKind::Tmpfs, dir.path(), 8 << 20);
  if (!disk.ok()) GTEST_SKIP() << disk.why();
  UseSlotsOverPages();
  ASSERT_NO_FATAL_FAILURE(MakeFileSavedAtSlotZero());
  const std::vector<uint8_t> before = File();
  const uint64_t start = 3 * S();
  // Its head: "VSJ1", the kept bytes' offset, the size before and after,
  // their length and a CRC-32 of the rest; then slot 3 as it was.
  std::vector<uint8_t> journal(36);
  StoreLe32(&journal[0], 0x314A5356);
  StoreLe32(&journal[4], uint32_t(start));
  StoreLe32(&journal[12], uint32_t(before.size()));
  StoreLe32(&journal[20], uint32_t(before.size()));
  StoreLe32(&journal[28], uint32_t(S()));
  journal.insert(journal.end(), before.begin() + start, before.begin() + start + S());
  uLong crc = crc32(0L, journal.data(), 32);
  StoreLe32(&journal[32], uint32_t(crc32(crc, journal.data() + 36, uInt(S()))));
  WriteFile("save.sav.journal", journal);
  // The save it was for wrote into the first of the slot's two pages in
  // holes, then the disk filled.
  FileHandle f = FileOpen(Path("save.sav").c_str(), OpenReadWrite);
  std::vector<uint8_t> part(1000, 0x77);
  ASSERT_EQ(FileSeek(f, int64_t(start + 2200), SeekSet), int64_t(start + 2200));
  ASSERT_EQ(FileWrite(f, part.data(), part.size()), long(part.size()));
  FileClose(f);
  ASSERT_TRUE(LeaveFreePages(dir.path(), 0));
  ResetSaveFile();
  variables.assign(variables.size(), 0x44);
  EXPECT_TRUE(WriteSaveSlot(0, layout, SaveSlotHeader{}, WithThumbnail(), kNow));
  EXPECT_TRUE(HeadlessBoxes().empty());
  EXPECT_FALSE(PathTaken(Path("save.sav.journal").c_str()));
  std::vector<uint8_t> now = File();
  ASSERT_EQ(now.size(), before.size());
  for (size_t i = S(); i < before.size(); i++) ASSERT_EQ(now[i], before[i]) << "byte " << i;
}

// A new game's first save, and the copy of a file found damaged, killed at
// every step on the disk the test acts on. Whatever the kill leaves (a
// rename by a link and an unlink cut between the two leaves two names on
// one file), the next run saves, reads and keeps its copies, and no save
// file or copy is lost through a scratch name written in place.
void SaveFileTest::SavesHoldKilledAnywhere() {
  // (Processes are killed, never the machine.)
  FileSkipSync(true);
  auto firstSave = [&] {
    if (CreateSaveFile(layout, kNow)) WriteSaveSlot(3, layout, SaveSlotHeader{}, Parts(), kNow);
  };
  SaveSlotHeader h;
  for (int64_t k = 1;; k++) {
    // The creation writes two parts of each empty slot, alike on every
    // disk: a few of those stand for all.
    if (k > 3 && k < 2 * kSaveSlotCount - 3 && k % 16 != 0) continue;
    SCOPED_TRACE(testing::Message() << "the first save killed after " << k);
    RemoveSaves();
    ResetSaveFile();
    variables.assign(variables.size(), 0x33);
    bool killed = KilledAfter(k, firstSave);
    // The next run saves, and finds a slot damaged.
    ResetSaveFile();
    HeadlessReset();
    if (!killed) {
      ASSERT_TRUE(ReadSaveSlot(3, layout, &h, Parts()));
      EXPECT_EQ(variables, std::vector<uint8_t>(variables.size(), 0x33));
    }
    variables.assign(variables.size(), 0x55);
    ASSERT_TRUE(CreateSaveFile(layout, kNow));
    ASSERT_TRUE(WriteSaveSlot(5, layout, SaveSlotHeader{}, Parts(), kNow));
    DamageSlot(9);
    const std::vector<uint8_t> damaged = File();
    ASSERT_EQ(damaged.size(), 64 * S() + 1268 + 22);
    ResetSaveFile();
    EXPECT_EQ(ToldCopy(9), "save.sav.damaged");
    EXPECT_EQ(ReadFile("save.sav.damaged"), damaged);
    EXPECT_EQ(File(), damaged);
    variables.assign(variables.size(), 0);
    ASSERT_TRUE(ReadSaveSlot(5, layout, &h, Parts()));
    EXPECT_EQ(variables, std::vector<uint8_t>(variables.size(), 0x55));
    if (!killed) break;
  }
  RemoveSaves();
  ResetSaveFile();
  ASSERT_TRUE(CreateSaveFile(layout, kNow));
  ASSERT_TRUE(WriteSaveSlot(5, layout, SaveSlotHeader{}, Parts(), kNow));
  DamageSlot(9);
  const std::vector<uint8_t> first = File();
  for (int64_t k = 1;; k++) {
    SCOPED_TRACE(testing::Message() << "the copy killed after " << k);
    RemoveSaves();
    WriteFile("save.sav", first);
    ResetSaveFile();
    HeadlessReset();
    bool killed = KilledAfter(k, [&] { ToldCopy(9); });
    ResetSaveFile();
    HeadlessReset();
    EXPECT_EQ(ToldCopy(9), "save.sav.damaged");
    EXPECT_EQ(ReadFile("save.sav.damaged"), first);
    // A later run finds another slot damaged: its copy takes the next name,
    // and the first stays as it was.
    DamageSlot(11);
    const std::vector<uint8_t> second = File();
    ResetSaveFile();
    HeadlessReset();
    EXPECT_EQ(ToldCopy(11), "save.sav.damaged2");
    EXPECT_EQ(ReadFile("save.sav.damaged2"), second);
    EXPECT_EQ(ReadFile("save.sav.damaged"), first);
    EXPECT_EQ(File(), second);
    if (!killed) break;
  }
  FileResetFaults();
}

// Beside a disk with a no-replace rename and hard links: one with neither
// (exFAT through FUSE), and one without the rename whose links each look
// like a file of their own (a folder over SSH).
TEST_F(SaveFileTest, SavesHoldWithoutANoReplaceRename) {
  struct Disk {
    const char* what;
    void (*hooks)();
  } disks[] = {{"a no-replace rename and links", [] {}},
               {"neither", ActAsExfatThroughFuse},
               {"links that look apart", ActAsFolderOverSsh}};
  for (const Disk& d : disks) {
    SCOPED_TRACE(d.what);
    FileResetFaults();
    d.hooks();
    ASSERT_NO_FATAL_FAILURE(SavesHoldKilledAnywhere());
  }
}

TEST_F(SaveFileTest, SavesHoldOnExfatThroughFuse) {
  MountedDisk disk(DiskKind::ExfatFuse, dir.path());
  if (!disk.ok()) GTEST_SKIP() << disk.why();
  SavesHoldKilledAnywhere();
}

TEST_F(SaveFileTest, SavesHoldOnAFolderOverSsh) {
  MountedDisk disk(DiskKind::Sshfs, dir.path());
  if (!disk.ok()) GTEST_SKIP() << disk.why();
  SavesHoldKilledAnywhere();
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
