#include "data/env_file.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "data/bytes.h"
#include "data/game_files.h"
#include "data/pack.h"
#include "platform/file.h"
#include "platform/platform.h"
#include "platform/text.h"

EnvFileState g_envFile;

namespace {

const char kDefaultFontFaceUtf8[] = "ＭＳゴシック";
const char kTemporarySuffix[] = ".tmp";

void XorMask(uint8_t* block, size_t length) {
  for (size_t i = 0; i < length; i++) block[i] ^= EnvMaskByte(i);
}

// Each persistent global in block order, as (block slot, global index or -1
// for one outside the store). The block holds persistentTotal slots; ranges
// that list more are cut there, and a range reaching past the globals keeps
// its slots (so the layout stays that of the ranges) without touching them.
template <typename Visit>
void ForEachPersistentGlobal(const EnvVariables& vars, Visit visit) {
  int64_t slot = 0, total = std::max(vars.persistentTotal, 0);
  for (int32_t r = 0; r < vars.rangeCount && slot < total; r++) {
    const PersistentRange& range = vars.ranges[r];
    for (int64_t k = 0; k < range.count && slot < total; k++, slot++) {
      int64_t index = int64_t(range.first) + k;
      visit(static_cast<size_t>(slot),
            index >= 0 && index < vars.globalCount ? static_cast<int32_t>(index) : -1);
    }
  }
}

// The block of the current variables, unmasked, without its check byte.
std::vector<uint8_t> CurrentBlock(const EnvVariables& vars) {
  size_t flagPart = EnvFlagPartBytes(vars);
  std::vector<uint8_t> block(EnvBlockBytes(vars), 0);
  if (flagPart) memcpy(block.data(), vars.flags + kEnvFirstFlagByte, flagPart);
  ForEachPersistentGlobal(vars, [&](size_t slot, int32_t index) {
    if (index >= 0)
      StoreLe32(&block[flagPart + 4 * slot], static_cast<uint32_t>(vars.globals[index]));
  });
  return block;
}

bool EnvPath(std::string* path) { return GameFilePath(kEnvFileName, path); }

// Read the whole file; false when it cannot be opened with mode.
bool ReadEnvBytes(int mode, std::vector<uint8_t>* out) {
  FileHandle f = OpenGameFile(kEnvFileName, mode);
  if (f < 0) return false;
  int64_t size = FileSize(f);
  out->clear();
  if (size > 0) {
    out->resize(static_cast<size_t>(size));
    long n = FileRead(f, out->data(), out->size());
    out->resize(n > 0 ? static_cast<size_t>(n) : 0);
  }
  FileClose(f);
  return true;
}

// Put the header and the masked block with its check byte into a new file
// beside env.dat and rename it over env.dat.
bool ReplaceEnvFile(const std::string& path, const EnvHeader& header,
                    const std::vector<uint8_t>& block) {
  std::vector<uint8_t> bytes;
  bytes.reserve(kEnvHeaderSize + block.size() + 1);
  ByteWriter out(&bytes);
  WriteRecord(out, header);
  std::vector<uint8_t> masked = block;
  XorMask(masked.data(), masked.size());
  out.Bytes(masked.data(), masked.size());
  out.U8(EnvCheckByte(block.data(), block.size()));
  std::string temporary = path + kTemporarySuffix;
  FileHandle f = CreateGameFile((std::string(kEnvFileName) + kTemporarySuffix).c_str());
  if (f < 0) {
    DebugTrace("env.dat: the temporary file cannot be made");
    return false;
  }
  bool ok =
      FileWrite(f, bytes.data(), bytes.size()) == static_cast<long>(bytes.size()) && FileFlush(f);
  FileClose(f);
  // A short write keeps the old file whole: the temporary one goes.
  if (!ok || !FileRename(temporary.c_str(), path.c_str(), true)) {
    DebugTrace("env.dat: the new file could not be written; the old one stays");
    FileDelete(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace

void Sync(SerialStream& s, EnvHeader& h) {
  s.FixedString(h.fontFace, sizeof h.fontFace);
  s.FixedString(h.saveFileName, sizeof h.saveFileName);
  s.I32(h.masterVolume);
  s.I32(h.musicVolume);
  s.I32(h.voiceVolume);
  s.I32(h.effectVolume);
  s.Reserved(kEnvReservedBytes);
  s.I32(h.envWritten);
  s.I32(h.fullScreen);
  s.I32(h.voiceOn);
  s.I32(h.musicOn);
  s.I32(h.soundEffectsOn);
  s.I32(h.graphicEffects);
  s.I32(h.scenarioSkip);
  s.I32(h.musicSource);
  s.I32(h.textDisplay);
  s.I32(h.mouseFollow);
  s.I32(h.autoModeSpeed);
}

EnvHeader DefaultEnvHeader(const EnvHeader& current) {
  EnvHeader h = current;
  memset(h.fontFace, 0, sizeof h.fontFace);
  std::string face = Cp932Cut(Utf8ToCp932(kDefaultFontFaceUtf8), kEnvTextBytes - 1);
  memcpy(h.fontFace, face.data(), face.size());
  memset(h.saveFileName, 0, sizeof h.saveFileName);
  memcpy(h.saveFileName, kDefaultSaveFileName, sizeof kDefaultSaveFileName);
  h.masterVolume = h.musicVolume = h.voiceVolume = h.effectVolume = 0;
  h.envWritten = 0;
  h.fullScreen = 1;
  return h;
}

bool PlainSaveFileName(const char* name) {
  // The separators are looked for by character: a Shift-JIS character's
  // trail byte may be 0x5C ("表" is 0x95 0x5C) and is no separator. A name
  // that starts with the mark of the system's names is none the game could
  // hold: every save under it would be refused.
  return !IsSystemName(name) && SlashSeparators(name).find('/') == std::string::npos &&
         NameEndsWith(name, kSaveFileSuffix);
}

void MendSaveFileName(char* name) {
  // The name comes from the settings file: anything but what the settings
  // dialog writes could name another file of the game (its packs, the
  // settings file, the lock file) and have it taken for a save file.
  name[kEnvTextBytes - 1] = 0;
  if (!PlainSaveFileName(name)) {
    DebugTrace("the save file name \"%s\" is no plain *.sav name; \"%s\" is used",
               ShownPath(name).c_str(), kDefaultSaveFileName);
    memset(name, 0, kEnvTextBytes);
    memcpy(name, kDefaultSaveFileName, sizeof kDefaultSaveFileName);
  }
}

size_t EnvFlagPartBytes(const EnvVariables& vars) {
  // Flags below 256 are not kept; a game with no more than those has no
  // flag part at all.
  return vars.flagBytes > kEnvFirstFlagByte ? size_t(vars.flagBytes - kEnvFirstFlagByte) : 0;
}

size_t EnvBlockBytes(const EnvVariables& vars) {
  return EnvFlagPartBytes(vars) + 4 * size_t(std::max(vars.persistentTotal, 0));
}

uint8_t EnvMaskByte(size_t i) {
  return static_cast<uint8_t>(i % 2 ? i % 256 : (i * kEnvEvenMaskFactor) % 256);
}

uint8_t EnvCheckByte(const uint8_t* block, size_t length) {
  uint32_t sum = 0;
  for (size_t i = 0; i < length; i++) sum += block[i];
  return static_cast<uint8_t>(sum % 256) ^ kEnvCheckSeed;
}

bool LoadPersistentRanges(int32_t globalCount) {
  free(g_envFile.ranges);
  g_envFile.ranges = nullptr;
  g_envFile.rangeCount = g_envFile.persistentTotal = 0;
  uint32_t length = 0;
  uint8_t* entry = LoadPackEntry(0, kPersistentRangesEntry, &length);
  if (!entry || length < kPersistentRangesHeaderSize) {
    if (entry) NotePackDamage("the settings file's ranges are %u bytes long", length);
    free(entry);
    return false;
  }
  ByteReader in(entry, length);
  PersistentRangesHeader header;
  ReadRecord(in, &header);
  if (header.rangeCount < 0 || header.persistentTotal < 0) {
    NotePackDamage("the settings file's range count %d or total %d is negative", header.rangeCount,
                   header.persistentTotal);
    free(entry);
    return false;
  }
  if (header.persistentTotal > globalCount) {
    NotePackDamage("the settings file's total of %d integers exceeds the %d globals",
                   header.persistentTotal, globalCount);
    free(entry);
    return false;
  }
  // The count comes from the entry: keep only the ranges it holds.
  int32_t count = static_cast<int32_t>(
      std::min<uint64_t>(uint64_t(header.rangeCount), in.Remaining() / sizeof(PersistentRange)));
  g_envFile.ranges =
      static_cast<PersistentRange*>(calloc(std::max(count, 1), sizeof(PersistentRange)));
  if (!g_envFile.ranges) {
    free(entry);
    ShowMemoryError();
    return false;
  }
  for (int32_t i = 0; i < count; i++) ReadRecord(in, &g_envFile.ranges[i]);
  g_envFile.rangeCount = count;
  g_envFile.persistentTotal = header.persistentTotal;
  free(entry);
  return true;
}

void SetSaveFileName(const char* name) {
  char mended[kEnvTextBytes] = {};
  if (name) strncpy(mended, name, sizeof mended - 1);
  MendSaveFileName(mended);
  memcpy(g_envFile.saveFileName, mended, sizeof mended);
}

int InitEnvFile(EnvHeader* settings, const EnvVariables& vars) {
  std::string path;
  if (!EnvPath(&path)) return kEnvFailed;
  std::vector<uint8_t> bytes;
  if (ReadEnvBytes(OpenRead, &bytes)) {
    // A header cut short is no header: the settings stay as they are.
    if (bytes.size() < size_t(kEnvHeaderSize)) {
      DebugTrace("env.dat: %zu bytes, shorter than its header; settings kept", bytes.size());
      return kEnvHeaderIgnored;
    }
    ByteReader in(bytes.data(), bytes.size());
    ReadRecord(in, settings);
    MendSaveFileName(settings->saveFileName);
    return kEnvLoaded;
  }
  // Something that exists but cannot be opened is not replaced.
  if (FileExists(path.c_str()) || DirectoryExists(path.c_str())) {
    DebugTrace("env.dat exists but cannot be opened; not made anew");
    return kEnvFailed;
  }
  EnvHeader fresh = DefaultEnvHeader(*settings);
  if (!ReplaceEnvFile(path, fresh, std::vector<uint8_t>(EnvBlockBytes(vars), 0))) return kEnvFailed;
  settings->fullScreen = 1;
  return kEnvCreated;
}

bool WriteEnvFile(const EnvHeader& settings, const EnvVariables& vars) {
  std::string path;
  if (!EnvPath(&path)) return false;
  // The file is replaced through a new file, never written in place: it
  // must exist and may be replaced (a writable file in the folder).
  std::vector<uint8_t> old;
  if (!ReadEnvBytes(OpenRead, &old) || !PathWritable(path.c_str())) return false;
  std::vector<uint8_t> block = CurrentBlock(vars);
  // A flag once set stays set in the file, whatever the script does with
  // it later (and whether or not the block could be read back).
  size_t flagPart = EnvFlagPartBytes(vars);
  if (old.size() >= kEnvHeaderSize + flagPart)
    for (size_t i = 0; i < flagPart; i++) block[i] |= old[kEnvHeaderSize + i] ^ EnvMaskByte(i);
  return ReplaceEnvFile(path, settings, block);
}

int ReadEnvFile(const EnvVariables& vars) {
  std::vector<uint8_t> bytes;
  if (!ReadEnvBytes(OpenRead, &bytes)) return -1;
  size_t length = EnvBlockBytes(vars);
  // A block of another length belongs to other counts or ranges: it is not
  // this game's and is ignored whole, as is one with a wrong check byte.
  if (bytes.size() != kEnvHeaderSize + length + 1) return 0;
  std::vector<uint8_t> block(bytes.begin() + kEnvHeaderSize, bytes.end() - 1);
  XorMask(block.data(), block.size());
  if (EnvCheckByte(block.data(), block.size()) != bytes.back()) return 0;
  size_t flagPart = EnvFlagPartBytes(vars);
  for (size_t i = 0; i < flagPart; i++) vars.flags[kEnvFirstFlagByte + i] |= block[i];
  ForEachPersistentGlobal(vars, [&](size_t slot, int32_t index) {
    if (index >= 0)
      vars.globals[index] = static_cast<int32_t>(LoadLe32(&block[flagPart + 4 * slot]));
  });
  return 1;
}

void ResetEnvFile() {
  free(g_envFile.ranges);
  g_envFile = EnvFileState{};
}
