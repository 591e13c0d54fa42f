// Damaged or missing data ends the game with one box that names the file and
// what is wrong, and the program's exit status says the run failed. Each
// class of damage is built with the project's writers and run by the real
// binary.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "data/bytes.h"
#include "data/packformat.h"
#include "tests/support/run.h"
#include "tests/support/tempdir.h"
#include "tools/game/mkdemo.h"
#include "tools/game/vasm.h"
#include "tools/lzpack.h"
#include "tools/packwriter.h"
#include "tools/picenc.h"

namespace {

const std::string kVantor = VANTOR_EXE;

// The scripts of a sound game: the system script and the first scenario end.
ScenarioBasics SoundBasics() {
  ScenarioBasics b;
  b.header = DefaultGameHeader();
  b.header.screenWidth = 320;
  b.header.screenHeight = 240;
  b.systemScript = {0xFF, 0xFF};
  b.firstScript = {0xFF, 0xFF};
  return b;
}

bool WritePack(const std::string& dir, const ScenarioPackWriter& pack) {
  return pack.Write(dir + "/ScnPac.Dat");
}

// A sound scenario pack changed by edit before it is written.
std::function<bool(const std::string&)> EditedBasics(std::function<void(ScenarioBasics*)> edit) {
  return [edit](const std::string& dir) {
    ScenarioBasics b = SoundBasics();
    edit(&b);
    return WritePack(dir, MakeScenarioPack(b));
  };
}

// A sound pack whose bytes are changed by edit (the table, the lengths).
std::function<bool(const std::string&)> EditedBytes(
    std::function<void(std::vector<uint8_t>*)> edit) {
  return [edit](const std::string& dir) {
    std::vector<uint8_t> bytes = MakeScenarioPack(SoundBasics()).Bytes();
    edit(&bytes);
    return WriteBytesToFile(dir + "/ScnPac.Dat", bytes);
  };
}

// A sound pack with entry index replaced by a whole entry as given.
std::function<bool(const std::string&)> RawEntry(int index, std::vector<uint8_t> entry) {
  return [index, entry](const std::string& dir) {
    ScenarioPackWriter pack = MakeScenarioPack(SoundBasics());
    pack.SetRawEntry(index, entry);
    return WritePack(dir, pack);
  };
}

// A game from a game text (vasm), with more files written by extra.
std::function<bool(const std::string&)> Game(const std::string& text,
                                             std::function<bool(const std::string&)> extra = {}) {
  return [text, extra](const std::string& dir) {
    std::string error;
    if (!BuildGameFromText(text, dir, &error)) {
      ADD_FAILURE() << error;
      return false;
    }
    return !extra || extra(dir);
  };
}

std::function<bool(const std::string&)> File(const std::string& name, const std::string& bytes) {
  return [name, bytes](const std::string& dir) {
    return WriteBytesToFile(dir + "/" + name, std::vector<uint8_t>(bytes.begin(), bytes.end()));
  };
}

// LZ data whose first copy reaches before the start of the output.
std::vector<uint8_t> BrokenLzEntry() { return {0, 0, 0, 0, 0x10, 0, 0, 0, 0x85, 0x01}; }

const char kLoadIndex[] =
    ".game width=320 height=240\n.script 2\n  end\n.script 3\n  load_pack_index 0\n  end\n";

struct Case {
  const char* name;
  std::function<bool(const std::string&)> make;
  const char* box;  // the whole text of the one box shown
};

std::vector<std::string> BoxLines(const std::string& transcript) {
  std::vector<std::string> lines;
  size_t at = 0;
  while ((at = transcript.find(" box \"", at)) != std::string::npos) {
    size_t end = transcript.find('\n', at);
    lines.push_back(transcript.substr(at + 1, end - at - 1));
    at = end;
  }
  return lines;
}

}  // namespace

TEST(DamagedData, EachClassShowsOneBoxAndFails) {
  const uint32_t kTable = kScenarioTableStart;
  Case cases[] = {
      {"empty pack", File("ScnPac.Dat", ""),
       "File Damaged. [ScnPac.Dat] entry 0: it is not in the entry table (0 entries)"},
      {"table cut short", EditedBytes([](std::vector<uint8_t>* b) { b->resize(10); }),
       "File Damaged. [ScnPac.Dat] entry 0: it is not in the entry table (0 entries)"},
      {"entry 3 missing",
       [](const std::string& dir) {
         ScenarioPackWriter pack = MakeScenarioPack(SoundBasics());
         pack.entries.pop_back();
         return WritePack(dir, pack);
       },
       "File Damaged. [ScnPac.Dat] entry 3: it is not in the entry table (3 entries)"},
      {"entry past the end of the file",
       EditedBytes([](std::vector<uint8_t>* b) { b->resize(b->size() - 3); }),
       "File Damaged. [ScnPac.Dat] entry 3: its length 11 runs past the end of the file or leaves "
       "no room for its flag"},
      {"entry ending before it begins",
       EditedBytes([=](std::vector<uint8_t>* b) { StoreLe32(b->data() + kTable + 8, 0); }),
       "File Damaged. [ScnPac.Dat] entry 1: it ends before it begins"},
      {"header short",
       RawEntry(kGameHeaderEntry, MakePackEntry("0123456789", 10, PackStore::Stored)),
       "File Damaged. [ScnPac.Dat] entry 0: the game header is 10 bytes long, not 40"},
      {"header screen", EditedBasics([](ScenarioBasics* b) { b->header.screenWidth = 0; }),
       "File Damaged. [ScnPac.Dat] entry 0: the game header's screen of 0 x 240 lies outside 1 x "
       "1 to 4096 x 4096"},
      // Absurd counts are damage, not a want of memory.
      {"header counts huge",
       EditedBasics([](ScenarioBasics* b) { b->header.globalCount = 1 << 30; }),
       "File Damaged. [ScnPac.Dat] entry 0: the game header's counts of 2048 flags and 1073741824 "
       "globals are out of range"},
      {"header counts negative",
       EditedBasics([](ScenarioBasics* b) { b->header.flagBitCount = -8; }),
       "File Damaged. [ScnPac.Dat] entry 0: the game header's counts of -8 flags and 1024 globals "
       "are out of range"},
      {"header zlib", RawEntry(kGameHeaderEntry, {1, 0, 0, 0, 0x78, 0x9c, 0xff, 0xff}),
       "File Damaged. [ScnPac.Dat] entry 0: its zlib data is damaged or holds nothing"},
      {"ranges short", RawEntry(kPersistentRangesEntry, MakePackEntry("ab", 2, PackStore::Stored)),
       "File Damaged. [ScnPac.Dat] entry 1: the settings file's ranges are 2 bytes long"},
      {"ranges negative",
       RawEntry(kPersistentRangesEntry,
                MakePackEntry("\xff\xff\xff\xff\0\0\0\0", 8, PackStore::Stored)),
       "File Damaged. [ScnPac.Dat] entry 1: the settings file's range count -1 or total 0 is "
       "negative"},
      // The total sizes the settings file's block: more than the globals
      // would ask gigabytes of a game with a few integers.
      {"ranges total past the globals",
       RawEntry(kPersistentRangesEntry, MakePackEntry("\0\0\0\0\0\0\0\x40", 8, PackStore::Stored)),
       "File Damaged. [ScnPac.Dat] entry 1: the settings file's total of 1073741824 integers "
       "exceeds the 1024 globals"},
      {"system script LZ", RawEntry(kSystemScriptEntry, BrokenLzEntry()),
       "File Damaged. [ScnPac.Dat] entry 2: its LZ data is damaged"},
      {"first scenario LZ", RawEntry(kFirstScenarioEntry, BrokenLzEntry()),
       "File Damaged. [ScnPac.Dat] entry 3: its LZ data is damaged"},
      {"script runs past its end",
       Game(".game width=320 height=240\n.script 2\n  end\n.script 3\n  G[0] = 1\n"),
       "File Damaged. [ScnPac.Dat] entry 3: the script runs past its end (13 bytes)"},
      {"not an opcode",
       Game(".game width=320 height=240\n.script 2\n  end\n.script 3\n  nop_2\n  .dw 999\n"),
       "File Damaged. [ScnPac.Dat] entry 3: opcode 999 at 2 is not an opcode"},
      {"main pack missing", Game(kLoadIndex), "File Not Found. [ArchPac.Dat]"},
      {"main pack index",
       Game(kLoadIndex, File("ArchPac.Dat", std::string("\xff\0\0\0\0\0\0\0", 8))),
       "File Damaged. [ArchPac.Dat] the index at offset 0 names more than 64 groups"},
      {"main pack index past the end",
       Game(kLoadIndex, File("ArchPac.Dat", std::string("\1\0\0\0\5\0\0\0\0\0\0\0\5\0\0\0", 16))),
       "File Damaged. [ArchPac.Dat] the index at offset 0 runs past the end of the file"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    ASSERT_TRUE(c.make(dir.path())) << c.name;
    std::string out;
    int status = RunIn(dir.path(),
                       ShellQuote(kVantor) + " --headless --run-ms 3000 --transcript t.txt", &out);
    EXPECT_EQ(status, 1) << c.name << "\n" << out;
    std::vector<std::string> boxes = BoxLines(ReadFileText(dir.file("t.txt")));
    ASSERT_EQ(boxes.size(), 1u) << c.name << "\n" << out;
    EXPECT_EQ(boxes[0], std::string("box \"Vantor.exe\" \"") + c.box + "\"") << c.name;
  }
}

// Where the game has boxes of its own for missing data, they stand, and the
// run still fails.
TEST(DamagedData, OwnBoxesStandAndTheRunFails) {
  struct Own {
    const char* name;
    std::function<bool(const std::string&)> make;
    std::vector<std::string> boxes;
  } cases[] = {
      {"scenario pack missing",
       [](const std::string&) { return true; },
       {"box \"Vantor.exe\" \"File Not Found. [ScnPac.Dat]\"",
        "box \"Vantor.exe\" \"File Not Found. [ScnPac.Dat]\""}},
      {"picture set missing",
       Game(".game width=320 height=240\n.script 2\n  end\n.script 3\n  load_picture_set 0:9\n"
            "  end\n"),
       {"box \"Miravel\" \"Graphics No Error Scn[0] Grp[9]\""}},
  };
  for (const Own& c : cases) {
    TempDir dir;
    ASSERT_TRUE(c.make(dir.path())) << c.name;
    std::string out;
    EXPECT_EQ(RunIn(dir.path(),
                    ShellQuote(kVantor) + " --headless --run-ms 3000 --transcript t.txt", &out),
              1)
        << c.name << "\n"
        << out;
    EXPECT_EQ(BoxLines(ReadFileText(dir.file("t.txt"))), c.boxes) << c.name;
  }
}

namespace {

// A game whose main pack holds one picture stored (entry 0) and one zlib-
// packed (entry 1); the script turns the disk cache on and shows both.
struct CachedPictureGame {
  ArchivePackImage pack;
  bool Write(const std::string& dir, bool damageMainPicture = false) {
    std::vector<uint8_t> pixels(8 * 8 * 3);
    for (size_t i = 0; i < pixels.size(); i++) pixels[i] = uint8_t(i * 7);
    PackedPictureSource source;
    source.kind = PackedKind::CF;
    source.width = source.height = 8;
    source.pixels = pixels.data();
    std::vector<uint8_t> picture = EncodePackedPicture(source, PackedSide::Show, false);
    ArchivePackWriter arch;
    int g = arch.AddGroup();
    std::vector<uint8_t> first = picture;
    if (damageMainPicture) first[0] = 'X';
    arch.Add(g, first);
    arch.Add(g, picture, PackStore::Zlib);
    if (!arch.Write(dir + "/ArchPac.Dat", &pack)) return false;
    std::string error;
    bool ok = BuildGameFromText(
        ".game width=64 height=48\n.script 2\n  end\n.script 3\n"
        "  disk_cache 1\n  load_pack_index " +
            std::to_string(pack.indexOffset) +
            "\n"
            "  show_picture 1:0, 0, 0, 0, 0, 255\n"
            "  show_picture 1:1, 0, 0, 0, 0, 255\n  end\n",
        dir, &error);
    EXPECT_TRUE(ok) << error;
    return ok;
  }
  // The entry as the main pack holds it, flag and payload.
  std::vector<uint8_t> Entry(int i) const {
    return std::vector<uint8_t>(pack.bytes.begin() + pack.offsets[i],
                                pack.bytes.begin() + pack.offsets[i] + pack.sizes[i]);
  }
};

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::string s = ReadFileText(path);
  return std::vector<uint8_t>(s.begin(), s.end());
}

ArchiveCacheRecord CacheRecord(const std::vector<uint8_t>& cache, int i) {
  ArchiveCacheRecord r{};
  ByteReader in(cache.data(), cache.size());
  in.Seek(size_t(i) * kArchiveCacheRecordSize);
  ReadRecord(in, &r);
  return r;
}

int CountOf(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
  return n;
}

std::string RunGame(const std::string& dir, int* status) {
  std::string out;
  *status = RunIn(dir, ShellQuote(kVantor) + " --headless --run-ms 3000 --transcript t.txt", &out);
  return ReadFileText(dir + "/t.txt") + out;
}

// A game whose first scenario makes a layer and the 3D scene, runs the
// lines, then sets G[0]; entry 4 holds nine bytes that are no picture, mesh
// or script, entry 5 a cel animation whose two frames name entry 40.
std::string LoadsGame(const std::string& lines) {
  return ".game width=320 height=240 globals=8\n.script 2\n  end\n.script 3\n"
         "  layer_mode 1\n  create_blank_layer 1, 1, 8, 8\n  setup_3d\n" +
         lines +
         "  G[0] = 7\n  end\n"
         ".raw 4\n  .db 1, 2, 3, 4, 5, 6, 7, 8, 9\n"
         ".raw 5\n  .db 0\n  .db 0, 0\n  .dw 40, 0, 0\n  .db 0, 0\n  .dw 40, 0, 0\n"
         "  .db 255, 0\n";
}

}  // namespace

// A copy in the disk cache that cannot be used gives way to the main pack's
// entry, which replaces it: the game shows its pictures, and the cache holds
// good copies afterwards.
TEST(DamagedData, DamagedCacheCopiesAreReplacedFromTheMainPack) {
  struct Damage {
    const char* name;
    void (*apply)(std::vector<uint8_t>* cache);
  } cases[] = {
      {"zlib data of a copy damaged",
       [](std::vector<uint8_t>* c) {
         ArchiveCacheRecord r = CacheRecord(*c, 1);
         for (size_t k = 6; k < 14; k++) (*c)[r.offset + k] ^= 0xA5;
       }},
      {"a copy that is no picture",
       [](std::vector<uint8_t>* c) { (*c)[CacheRecord(*c, 0).offset + 4] = 'X'; }},
      {"a record whose offset lies past the cache's end",
       [](std::vector<uint8_t>* c) { StoreLe32(c->data(), 0x7fff0000); }},
      {"the cache cut inside its last copy",
       [](std::vector<uint8_t>* c) { c->resize(c->size() - 5); }},
  };
  for (const Damage& d : cases) {
    SCOPED_TRACE(d.name);
    TempDir dir;
    CachedPictureGame game;
    ASSERT_TRUE(game.Write(dir.path()));
    int status;
    std::string first = RunGame(dir.path(), &status);
    ASSERT_EQ(status, 0) << first;
    std::vector<uint8_t> cache = FileBytes(dir.file("ArchCash.Dat"));
    d.apply(&cache);
    ASSERT_TRUE(WriteBytesToFile(dir.file("ArchCash.Dat"), cache));

    std::string t = RunGame(dir.path(), &status);
    EXPECT_EQ(status, 0) << t;
    EXPECT_EQ(CountOf(t, " picture 0 0 8 8 kind"), 2) << t;
    EXPECT_EQ(CountOf(t, " box "), 0) << t;
    cache = FileBytes(dir.file("ArchCash.Dat"));
    for (int i = 0; i < 2; i++) {
      ArchiveCacheRecord r = CacheRecord(cache, i);
      ASSERT_NE(r.state, kCacheNone) << "entry " << i;
      std::vector<uint8_t> want = game.Entry(i);
      ASSERT_LE(r.offset + want.size(), cache.size()) << "entry " << i;
      EXPECT_EQ(
          std::vector<uint8_t>(cache.begin() + r.offset, cache.begin() + r.offset + want.size()),
          want)
          << "entry " << i;
    }
  }
}

// When the main pack's picture is damaged too, the picture's own box stands.
TEST(DamagedData, ADamagedMainPackPictureBehindTheCacheStillGetsItsBox) {
  TempDir dir;
  CachedPictureGame game;
  ASSERT_TRUE(game.Write(dir.path(), true));
  for (int run = 0; run < 2; run++) {
    SCOPED_TRACE(run == 0 ? "the copy made" : "the copy read");
    int status;
    std::string t = RunGame(dir.path(), &status);
    EXPECT_EQ(CountOf(t, "box \"Miravel\" \"Graphics No Error Scn[1] Grp[0]\""), 1) << t;
    EXPECT_EQ(CountOf(t, " picture 0 0 8 8 kind"), 1) << t;
  }
}

// Each load an opcode makes that the game can do without reports a missing
// or damaged entry in one box naming the file and the entry, and the game
// goes on to its end.
TEST(DamagedData, AnOpcodesLoadShowsOneBoxAndTheGameGoesOn) {
  const std::string missing =
      "File Damaged. [ScnPac.Dat] entry 40: it is not in the entry table "
      "(6 entries)";
  const std::string damaged = "File Damaged. [ScnPac.Dat] entry 4: ";
  struct Load {
    const char* line;
    std::string box;
  } loads[] = {
      {"load_icon_images 0:40", missing},
      {"load_icon_images_2 0:40", missing},
      {"create_image_layer 2, 0:40, 255", missing},
      {"draw_image_on_layer 1, 0:40, 255", missing},
      {"load_layer_mask 1, 0:40", missing},
      {"load_mesh 0:40", missing},
      {"load_mesh_texture 0:40", missing},
      {"show_bmp 0:40, 0, 0, 0, 0, 255", missing},
      {"load_palette 0:40, 0", missing},
      {"load_cel_anim 0:40, 1", missing},
      {"load_sprite_sheet 0:40", missing},
      {"load_digit_sheet 0:40", missing},
      {"add_button_face 0, 0:40", missing},
      {"load_button_hit_map 0:40, 255", missing},
      {"load_transition_pattern 0:40", missing},
      {"load_data_buffer 0:40, 1, 0", missing},
      {"load_tone_table 0:40", missing},
      {"load_tone_map 0:40", missing},
      {"movie_overlay 0:40, 0, 0", missing},
      {"load_script 0:40, 0", missing},
      {"call_script 0:40, 0", missing},
      {"run_by_conditions 0:40", missing},
      // Entries that are there but are not what the opcode loads.
      {"load_icon_images 0:4", damaged + "it is no icon image set"},
      {"create_image_layer 2, 0:4, 255", damaged + "no picture loader takes it (image error 5)"},
      {"load_mesh 0:4", damaged + "it is no whole C3 mesh"},
      {"load_mesh_texture 0:4", damaged + "no picture loader takes it (image error 5)"},
      {"show_bmp 0:4, 0, 0, 0, 0, 255", damaged + "it is no BMP picture of the screen's depth"},
      {"open_frame_movie 0:4", damaged + "it is no frame movie"},
      {"load_script 0:4, 0", damaged + "its LZ data is damaged"},
      // Both frames of the animation name the missing entry: one box.
      {"load_cel_anim 0:5, 1", missing},
  };
  std::string lines;
  std::vector<std::string> boxes;
  for (const Load& l : loads) {
    lines += std::string("  ") + l.line + "\n";
    boxes.push_back("box \"Vantor.exe\" \"" + l.box + "\"");
  }
  TempDir dir;
  ASSERT_TRUE(Game(LoadsGame(lines))(dir.path()));
  std::string out;
  EXPECT_EQ(
      RunIn(dir.path(), ShellQuote(kVantor) + " --headless --run-ms 3000 --transcript t.txt", &out),
      0)
      << out;
  std::string transcript = ReadFileText(dir.file("t.txt"));
  EXPECT_EQ(BoxLines(transcript), boxes);
  EXPECT_NE(transcript.find("global[0]=7"), std::string::npos) << transcript;
}

// The demo with its scenario pack cut short in the title's icon image set:
// the title says which entry is damaged instead of waiting in silence.
TEST(DamagedData, TheDemoCutShortInItsIconSetSaysSo) {
  TempDir dir;
  std::string error;
  ASSERT_TRUE(BuildDemoGame(dir.path(), &error)) << error;
  std::string pack = ReadFileText(dir.file("ScnPac.Dat"));
  const int kIconSetEntry = 8;
  ASSERT_GT(pack.size(), kScenarioTableStart + 4 * (kIconSetEntry + 1));
  uint32_t iconsAt = LoadLe32(reinterpret_cast<const uint8_t*>(pack.data()) + kScenarioTableStart +
                              4 * kIconSetEntry);
  ASSERT_LT(iconsAt + 40, pack.size());
  ASSERT_TRUE(WriteBytesToFile(dir.file("ScnPac.Dat"),
                               std::vector<uint8_t>(pack.begin(), pack.begin() + iconsAt + 40)));
  std::string out;
  EXPECT_EQ(
      RunIn(dir.path(), ShellQuote(kVantor) + " --headless --run-ms 3000 --transcript t.txt", &out),
      0)
      << out;
  std::vector<std::string> boxes = BoxLines(ReadFileText(dir.file("t.txt")));
  ASSERT_EQ(boxes.size(), 1u) << out;
  EXPECT_EQ(boxes[0].rfind("box \"Vantor.exe\" \"File Damaged. [ScnPac.Dat] entry 8: ", 0), 0u)
      << boxes[0];
}
