/*
 * Builds a small test game and writes repeatable damaged copies of a game folder.
 * WriteMutationGame packs generated pictures into the main pack, then fills the first scenario's
 * placeholders with that pack's index offset and entry numbers. It assembles three scripts into
 * the scenario pack and writes a timed click input file. WriteMutant seeds a generator from seed
 * and index, then either unpacks one script entry, alters its bytes and repacks the whole scenario
 * pack, or alters raw bytes of one pack, copying the other files as read. MkmutantsMain parses
 * options and drives either path.
 */
#include "tools/game/mutants.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "data/bytes.h"
#include "data/packformat.h"
#include "platform/file.h"
#include "tools/game/mkdemo.h"
#include "tools/game/vasm.h"
#include "tools/lzpack.h"
#include "tools/packwriter.h"

namespace {

// File names shared by the source game folder and every mutant folder.
const char kScenarioPack[] = "ScnPac.Dat";
const char kMainPack[] = "ArchPac.Dat";
const char kInputFile[] = "input.txt";
const int kGameWidth = 320, kGameHeight = 240;

// Scenario entries past the fixed ones.
enum : int {
  // These numbers must match the order of the scn.Add calls in WriteMutationGame, and the scripts
  // refer to them as 0:4 to 0:7; the size check there guards the order.
  kCrossfadePicture = 4,
  kSetPicture = 5,
  kSecondScenario = 6,
  kIndexedPicture = 7,
};

// The script's own comment puts the timer label at offset 2, so any line inserted before it moves
// the hook away from there.
const char kSystemScript[] =
    "  end\n"
    "timer:                    ; offset 2: the frame timer's hook\n"
    "  G[2] = L[3]\n"
    "  timer_hook_return 1\n";

// {INDEX}, {A0} and {A1} stand for the main pack's index offset and the
// numbers of its two pictures.
const char kFirstScenario[] =
    "  disk_cache 1\n"
    "  load_pack_index {INDEX}\n"
    "  set_timer_hook 2, 20\n"
    "  timer_hook_switch 1\n"
    "  show_picture 1:{A0}, 0, 0, 0, 0, 1, -1, -1\n"
    "  wait 5\n"
    "  transition_timing 0, 0, 10\n"
    "  show_picture 0:4, 0, 30, 0, 0, 255\n"
    "  wait_transition\n"
    "  grab_area 3, -10, -5, 30, 15\n"
    "  put_grabbed 3, 1, 100, 100\n"
    "  fill_rect 7, 10, 10, 20, 20\n"
    "  load_picture_set 1:{A1}\n"
    "  load_picture_set 0:5\n"
    "  show_set_picture 1, 0, 0, 0, 0, 1, 30, 40\n"
    "  show_set_picture 0, 0, 0, 0, 0, 1, 60, 40\n"
    "  pop_data_buffer 255\n"
    "  set_palette 7, 1, rgb(200, 100, 50)\n"
    "  L[20] = 0\n"
    "loop:\n"
    "  L[20] += 1\n"
    "  G[3] += L[20] * 3\n"
    "  call sub, [L[20], 2]\n"
    "  if L[20] >= 5, loop\n"
    "  wait_click_release\n"
    "  set_color_mode 0\n"
    "  fill_rect 255, 40, 10, 20, 20\n"
    "  show_picture 0:7, 0, 0, 0, 0, 1, 10, 10\n"
    "  set_color_mode 1\n"
    "  show_picture 1:{A0}, 0, 27, 0, 0, 255\n"
    "  wait_transition\n"
    "  free_grabbed 0, 3\n"
    "  call_script 0:6, 0\n"
    "  G[6] = G[5] + 1\n"
    "  wait 10\n"
    "  end\n"
    "sub:\n"
    "  G[4] = A[-1] + A[-2]\n"
    "  return\n";

// Runs through call_script 0:6 from the first scenario; the G[5] it sets is read back there into
// G[6].
const char kSecondScenarioText[] =
    "  G[5] = 7\n"
    "  fill_rect 3, 0, 0, 50, 50\n"
    "  wait 5\n"
    "  return_script\n";

// Searches from the start again after each replacement, so `by` must not contain `word`; the
// numbers put in here never contain braces.
void Replace(std::string* text, const std::string& word, const std::string& by) {
  for (size_t at; (at = text->find(word)) != std::string::npos;) text->replace(at, word.size(), by);
}

// Returns false so callers can write `return Fail(...)`; a null error just drops the reason.
bool Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

// Prefixes the assembler's message with the script's name, e.g. "first scenario: ...".
bool Assemble(const std::string& text, std::vector<uint8_t>* code, const char* what,
              std::string* error) {
  std::string e;
  if (!AssembleScript(text, code, &e)) return Fail(error, std::string(what) + ": " + e);
  return true;
}

// ---------------------------------------------------------------------------
// Mutations: a small generator of our own, so mutant i of a seed is the same
// on every machine.

struct Random {
  // Each Next adds a fixed odd step to state and scrambles the sum with shifts and multiplies, so
  // the sequence depends only on the starting state.
  uint64_t state;
  uint64_t Next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Gives 0 to n-1; n = 0 yields 0 instead of dividing by zero.
  uint32_t Below(uint32_t n) { return n ? static_cast<uint32_t>(Next() % n) : 0; }
};

// Values that sit at the edges of what fields hold.
const uint32_t kEdgeWords[] = {0,           1,       0xFFFFFFFFu, 0x7FFFFFFFu,
                               0x80000000u, 0xFFFFu, 0x10000u,    0x8000u,
                               0x7FFFu,     0x100u,  0xFFFFFF00,  0x80000001u};
// Single-byte edge values; kEdgeWords supplies the four-byte ones.
const uint8_t kEdgeBytes[] = {0, 1, 0x7F, 0x80, 0xFE, 0xFF};

// Somewhere in bytes, leaning to the two ends, where headers, tables and
// indexes lie.
size_t PickOffset(Random* r, size_t size) {
  // Case 0 (one draw in four) picks among the first 128 bytes, case 1 among the last 128, and
  // cases 2 and 3 anywhere. With size 50 both end cases cover all 50 bytes. Size must be nonzero,
  // or size - 1 wraps.
  const size_t kEnd = 128;
  switch (r->Below(4)) {
    case 0:
      return r->Below(static_cast<uint32_t>(std::min(size, kEnd)));
    case 1:
      return size - 1 - r->Below(static_cast<uint32_t>(std::min(size, kEnd)));
    default:
      return r->Below(static_cast<uint32_t>(size));
  }
}

// Change 1-8 places of bytes (never empty); the number of changes made.
int MutateBytes(Random* r, std::vector<uint8_t>* bytes, bool mayCut) {
  if (bytes->empty()) return 0;
  // Ranges from 1 to 7 and leans toward 1, since any zero factor leaves 1: draws 3 and 2 give 7
  // changes.
  int changes = 1 + static_cast<int>(r->Below(4)) * static_cast<int>(r->Below(3));
  for (int i = 0; i < changes; i++) {
    size_t at = PickOffset(r, bytes->size());
    // The fifth kind, cutting the bytes short, is only drawn when mayCut is true, so script
    // mutations keep their length.
    switch (r->Below(mayCut ? 5 : 4)) {
      case 0:
        (*bytes)[at] ^= static_cast<uint8_t>(1u << r->Below(8));
        break;
      case 1:
        (*bytes)[at] = static_cast<uint8_t>(r->Next());
        break;
      case 2:
        (*bytes)[at] = kEdgeBytes[r->Below(sizeof kEdgeBytes)];
        break;
      case 3: {
        uint32_t v = kEdgeWords[r->Below(sizeof kEdgeWords / sizeof kEdgeWords[0])];
        // Writes the word little-endian and clips at the end: with at = size - 2 only its two low
        // bytes land.
        for (int k = 0; k < 4 && at + k < bytes->size(); k++)
          (*bytes)[at + k] = static_cast<uint8_t>(v >> (8 * k));
        break;
      }
      default:
        // Keeps bytes 0 through at, so at least one byte always remains. It stops at once, and the
        // count returned includes the cut.
        bytes->resize(at + 1);
        return i + 1;
    }
  }
  return changes;
}

// Copies the file's text into out byte for byte; false when it cannot be read.
bool ReadBytes(const std::string& path, std::vector<uint8_t>* out) {
  std::string text;
  if (!ReadWholeFile(path.c_str(), &text)) return false;
  out->assign(text.begin(), text.end());
  return true;
}

// The scenario pack's whole entries (flag included), as the writer takes
// them; false when the table does not hold.
bool SplitScenarioPack(const std::vector<uint8_t>& pack, std::vector<std::vector<uint8_t>>* out) {
  // At kScenarioTableStart lies a table of little-endian offsets whose first value is where the
  // table ends. Entry i runs from offset i to offset i + 1, so eight bytes (two offsets) is the
  // least. For example, tableEnd = start + 40 gives 10 offsets and 9 entries.
  if (pack.size() < kScenarioTableStart + 8) return false;
  uint32_t tableEnd = LoadLe32(&pack[kScenarioTableStart]);
  if (tableEnd < kScenarioTableStart + 8 || tableEnd > pack.size()) return false;
  uint32_t count = (tableEnd - kScenarioTableStart) / 4 - 1;
  for (uint32_t i = 0; i < count; i++) {
    uint32_t from = LoadLe32(&pack[kScenarioTableStart + 4 * i]);
    uint32_t to = LoadLe32(&pack[kScenarioTableStart + 4 * (i + 1)]);
    // One bad pair rejects the pack, though out keeps the entries already split.
    if (from > to || to > pack.size()) return false;
    out->emplace_back(pack.begin() + from, pack.begin() + to);
  }
  return true;
}

// The script entries: the system script, the first scenario and every
// further stored entry that is whole LZ data.
std::vector<int> ScriptEntries(const std::vector<std::vector<uint8_t>>& entries) {
  std::vector<int> scripts;
  // Entries before kSystemScriptEntry are never treated as scripts.
  for (size_t i = kSystemScriptEntry; i < entries.size(); i++) {
    const std::vector<uint8_t>& e = entries[i];
    std::vector<uint8_t> code;
    // Only stored entries with six or more payload bytes are tried. Zlib-stored pictures are
    // skipped, and stored pictures fail LzUnpack unless they happen to be whole LZ data.
    if (e.size() < kPackEntryFlagSize + 6 || LoadLe32(e.data()) != kPackFlagStored) continue;
    if (LzUnpack(e.data() + kPackEntryFlagSize, e.size() - kPackEntryFlagSize, &code))
      scripts.push_back(static_cast<int>(i));
  }
  return scripts;
}

// False when the pack does not split or holds no script, which makes WriteMutant fall back to raw
// pack damage. The rebuilt pack copies the other entries raw with their flags and recompresses
// only the changed one, so the offset table is written afresh.
bool MutateScript(Random* r, std::vector<uint8_t>* pack, MutantInfo* info) {
  std::vector<std::vector<uint8_t>> entries;
  if (!SplitScenarioPack(*pack, &entries)) return false;
  std::vector<int> scripts = ScriptEntries(entries);
  if (scripts.empty()) return false;
  int entry = scripts[r->Below(static_cast<uint32_t>(scripts.size()))];
  std::vector<uint8_t>& e = entries[static_cast<size_t>(entry)];
  std::vector<uint8_t> code;
  // The result can go unchecked here because ScriptEntries already unpacked this entry
  // successfully.
  LzUnpack(e.data() + kPackEntryFlagSize, e.size() - kPackEntryFlagSize, &code);
  info->changes = MutateBytes(r, &code, false);
  info->entry = entry;
  ScenarioPackWriter writer;
  for (size_t i = 0; i < entries.size(); i++) {
    if (static_cast<int>(i) == entry) {
      writer.AddLz(code);
    } else {
      writer.AddRawEntry(entries[i]);
    }
  }
  *pack = writer.Bytes();
  return true;
}

}  // namespace

// Appends the unpacked scripts in entry order without clearing `scripts` first; false when the
// scenario pack is unreadable or its table is bad.
bool ReadGameScripts(const std::string& gameDir, std::vector<std::vector<uint8_t>>* scripts) {
  std::vector<uint8_t> pack;
  std::vector<std::vector<uint8_t>> entries;
  if (!ReadBytes(gameDir + "/" + kScenarioPack, &pack) || !SplitScenarioPack(pack, &entries))
    return false;
  for (int i : ScriptEntries(entries)) {
    const std::vector<uint8_t>& e = entries[static_cast<size_t>(i)];
    scripts->emplace_back();
    LzUnpack(e.data() + kPackEntryFlagSize, e.size() - kPackEntryFlagSize, &scripts->back());
  }
  return true;
}

bool WriteMutationGame(const std::string& dir, std::string* error, MutationGameSize size) {
  // The sides of the pictures that are large in the full game.
  const int scale = size == MutationGameSize::Small ? 10 : 1;
  ArchivePackWriter arch;
  // One group holding two pictures; EntryNumber later gives the numbers the script uses for them.
  int group = arch.AddGroup();
  DemoCanvas wide = MakeCanvas(200 / scale, 100 / scale, {30, 60, 120});
  Checker(&wide, 20 / scale, 20 / scale, 160 / scale, 60 / scale, 10 / scale, {250, 250, 250},
          {200, 40, 40});
  arch.Add(group, EncodeCanvas(wide, 0, 0));
  DemoCanvas small = MakeCanvas(20, 10, {250, 250, 0});
  // The second picture is stored with zlib so the main pack always holds a zlib entry.
  arch.Add(group, EncodeCanvas(small, 0, 0), PackStore::Zlib);
  ArchivePackImage image;
  std::string e;
  // Build yields both the bytes and the index offset, so the script's placeholders can only be
  // filled after this.
  if (!arch.Build(&image, &e)) return Fail(error, "main pack: " + e);
  if (!WriteBytesToFile(dir + "/" + kMainPack, image.bytes))
    return Fail(error, "cannot write " + dir + "/" + kMainPack);

  std::string first = kFirstScenario;
  Replace(&first, "{INDEX}", std::to_string(image.indexOffset));
  Replace(&first, "{A0}", std::to_string(arch.EntryNumber(group, 0)));
  Replace(&first, "{A1}", std::to_string(arch.EntryNumber(group, 1)));
  ScenarioBasics basics;
  basics.header = DefaultGameHeader();
  basics.header.screenWidth = kGameWidth;
  basics.header.screenHeight = kGameHeight;
  std::vector<uint8_t> second;
  if (!Assemble(kSystemScript, &basics.systemScript, "system script", error) ||
      !Assemble(first, &basics.firstScript, "first scenario", error) ||
      !Assemble(kSecondScenarioText, &second, "second scenario", error))
    return false;
  // MakeScenarioPack supplies the fixed entries, and each Add below then takes the next number
  // from 4 on, in the order the enum names.
  ScenarioPackWriter scn = MakeScenarioPack(basics);
  DemoCanvas fade = MakeCanvas(kGameWidth / scale, kGameHeight / scale, {10, 10, 40});
  FillCircle(&fade, 160 / scale, 120 / scale, 60 / scale, {240, 200, 60});
  // The small form's picture, shown most, is read as it lies: inflating it
  // would cost more than showing it (the main pack keeps a zlib entry).
  scn.Add(EncodeCanvas(fade, 0, 0),
          size == MutationGameSize::Small ? PackStore::Stored : PackStore::Zlib);
  scn.Add(EncodeCanvas(MakeCanvas(10, 10, {255, 255, 255}), 0, 0));
  scn.AddLz(second);
  // 80 x 60 in the full form and 8 x 6 in the small one.
  scn.Add(EncodeIndexedChecker(40 / scale * 2, 30 / scale * 2));
  if (scn.entries.size() != kIndexedPicture + 1)
    return Fail(error, "scenario entries out of order");
  if (!scn.Write(dir + "/" + kScenarioPack))
    return Fail(error, "cannot write " + dir + "/" + kScenarioPack);

  // Clicks through the whole run: the game waits for one.
  std::string input = "0 activate\n";
  // An activate at time 0, then 20 clicks at the screen centre, one every 300 from 300 to 6000.
  for (int t = 300; t <= 6000; t += 300) input += std::to_string(t) + " click 160 120\n";
  if (!WriteWholeFile((dir + "/" + kInputFile).c_str(), input.data(), input.size()))
    return Fail(error, "cannot write " + dir + "/" + kInputFile);
  return true;
}

bool WriteMutant(const std::string& gameDir, const std::string& outDir, uint64_t seed,
                 uint64_t index, MutantInfo* info, std::string* error) {
  // Mixes seed and index with two different multipliers; using index + 1 keeps index 0 from
  // zeroing its term. The same seed and index always give the same mutant for the same input
  // files.
  Random r{seed * 0x2545F4914F6CDD1Dull ^ (index + 1) * 0x9E3779B97F4A7C15ull};
  *info = MutantInfo{};
  std::vector<uint8_t> scn, arch, input;
  if (!ReadBytes(gameDir + "/" + kScenarioPack, &scn))
    return Fail(error, "cannot read " + gameDir + "/" + kScenarioPack);
  // The main pack and the input file are optional; one that is missing is not written to the
  // mutant.
  bool haveArch = ReadBytes(gameDir + "/" + kMainPack, &arch);
  bool haveInput = ReadBytes(gameDir + "/" + kInputFile, &input);
  // Half of the mutants change a script before it is packed: the script
  // machine then meets the damage, not the unpacker.
  if (r.Below(2) == 0 && MutateScript(&r, &scn, info)) {
    info->kind = MutationKind::ScriptBytes;
    info->file = kScenarioPack;
  } else {
    info->kind = MutationKind::PackBytes;
    // One pack mutation in three hits the main pack when it exists and is non-empty. The draw is
    // skipped otherwise, so which files are present changes the sequence that follows.
    bool onArch = haveArch && !arch.empty() && r.Below(3) == 0;
    info->file = onArch ? kMainPack : kScenarioPack;
    info->changes = MutateBytes(&r, onArch ? &arch : &scn, true);
  }
  // The scenario pack is always written, whichever file was changed.
  if (!WriteBytesToFile(outDir + "/" + kScenarioPack, scn) ||
      (haveArch && !WriteBytesToFile(outDir + "/" + kMainPack, arch)) ||
      (haveInput && !WriteBytesToFile(outDir + "/" + kInputFile, input)))
    return Fail(error, "cannot write into " + outDir);
  return true;
}

// Returns 0 on success, 1 when a folder or file cannot be made, and 2 on usage errors.
int MkmutantsMain(int argc, char** argv) {
  const char* usage =
      "usage: mkmutants --make-game DIR\n"
      "       mkmutants --game DIR --out DIR [--seed S] [--first I] [--count N]\n"
      "\n"
      "--make-game writes the small game of the mutation run into DIR.\n"
      "Otherwise writes mutants I .. I+N-1 of seed S (default 1, 0, 1) of the\n"
      "game in --game as folders OUT/I, and prints one line for each: its\n"
      "number, 'pack' or 'script', the file, the script entry and the number\n"
      "of changes.\n";
  std::string make, game, out;
  uint64_t seed = 1, first = 0, count = 1;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    bool valued = a == "--make-game" || a == "--game" || a == "--out" || a == "--seed" ||
                  a == "--first" || a == "--count";
    if (a == "--help") {
      fputs(usage, stdout);
      return 0;
    }
    // Every option except --help takes a value, so an unknown option or a valued one in last place
    // is rejected.
    if (!valued || i + 1 >= argc) {
      fprintf(stderr, "mkmutants: unexpected argument %s\n%s", a.c_str(), usage);
      return 2;
    }
    std::string v = argv[++i];
    char* end = nullptr;
    uint64_t number = strtoull(v.c_str(), &end, 10);
    // Rejects an empty value, trailing characters and a leading minus, which strtoull would
    // otherwise wrap to a huge number.
    bool numeric = !v.empty() && *end == 0 && v[0] != '-';
    if (a == "--make-game") {
      make = v;
    } else if (a == "--game") {
      game = v;
    } else if (a == "--out") {
      out = v;
    } else if (!numeric) {
      fprintf(stderr, "mkmutants: bad %s value %s\n%s", a.c_str(), v.c_str(), usage);
      return 2;
    } else {
      (a == "--seed" ? seed : a == "--first" ? first : count) = number;
    }
  }
  std::string error;
  // --make-game wins: when it is given, the mutant options are ignored.
  if (!make.empty()) {
    if (!MakeDirectory(make.c_str()) || !WriteMutationGame(make, &error)) {
      fprintf(stderr, "mkmutants: %s\n", error.empty() ? "cannot make the folder" : error.c_str());
      return 1;
    }
    return 0;
  }
  if (game.empty() || out.empty()) {
    fputs(usage, stderr);
    return 2;
  }
  // Each mutant goes to its own folder OUT/i, and the run stops at the first one that fails.
  for (uint64_t i = first; i < first + count; i++) {
    std::string dir = out + "/" + std::to_string(i);
    MutantInfo info;
    if (!MakeDirectory(dir.c_str()) || !WriteMutant(game, dir, seed, i, &info, &error)) {
      fprintf(stderr, "mkmutants: %s\n",
              error.empty() ? ("cannot make " + dir).c_str() : error.c_str());
      return 1;
    }
    // Prints the mutant number, its kind, the file changed, the script entry and the number of
    // changes.
    printf("%llu %s %s %d %d\n", static_cast<unsigned long long>(i),
           info.kind == MutationKind::ScriptBytes ? "script" : "pack", info.file.c_str(),
           info.entry, info.changes);
  }
  return 0;
}
