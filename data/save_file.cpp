#include "data/save_file.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/modes.h"
#include "data/bytes.h"
#include "data/env_file.h"
#include "data/game_files.h"
#include "platform/file.h"
#include "platform/platform.h"
#include "platform/text.h"

namespace {

const char kCashErrorCaption[] = "Cash Error";
const char kDiskFullText[] =
    "ＨＤＤの容量が足りなくなりました。\n"
    "　セーブファイルが作成出来ない為、ゲームを終了します。\n"
    "　空き容量を確保して下さい。";
const char kDamagedCaption[] = "Error";
const char kDamagedText[] = "セーブデータが破損しています。";
const char kKeptAsideBefore[] = "\n破損したファイルは「";
const char kKeptAsideAfter[] = "」として残しました。";
const char kDamagedSuffix[] = ".damaged";
// Backup names tried before the damaged file is left where it is.
constexpr int kBackupNames = 99;
// Bounds of the values the engine writes into a slot's header; the time
// stamp's fields may be 0 when the clock could not be read.
constexpr int32_t kMaxMonth = 12, kMaxDay = 31, kMaxHour = 23, kMaxMinute = 59;

// The weights of the greyscale map: green, then red, then blue, each
// filling part of what is left to white.
constexpr int kGreenWeight = 220, kRedWeight = 130, kBlueWeight = 70;
// Greys above this take the upper palette steps one by one.
constexpr int kGreyFineFrom = 226, kGreyFineOffset = 114;

bool WriteAt(FileHandle f, uint64_t offset, const void* data, size_t count) {
  if (FileSeek(f, int64_t(offset), SeekSet) != int64_t(offset)) return false;
  return count == 0 || FileWrite(f, data, count) == long(count);
}

// Read count bytes at offset; the number read (short at the file's end).
size_t ReadAt(FileHandle f, uint64_t offset, void* data, size_t count) {
  if (FileSeek(f, int64_t(offset), SeekSet) != int64_t(offset)) return 0;
  size_t done = 0;
  while (done < count) {
    long n = FileRead(f, static_cast<uint8_t*>(data) + done, count - done);
    if (n <= 0) break;
    done += size_t(n);
  }
  return done;
}

std::vector<uint8_t> HeaderBytes(SaveSlotHeader header) {
  std::vector<uint8_t> bytes;
  ByteWriter out(&bytes);
  WriteRecord(out, header);
  return bytes;
}

void SyncStrings(SerialStream& s, char16_t (*strings)[kSaveStringUnits], int count) {
  for (int i = 0; i < count; i++) {
    SyncArray(s, strings[i], kSaveStringUnits);
    // Texts from the file end within their slot.
    if (s.Reading()) strings[i][kSaveStringUnits - 1] = 0;
  }
}

bool SlotOk(int slot) { return slot >= 0 && slot < kSaveSlotCount; }

FileHandle OpenSave(int mode) { return OpenGameFile(g_envFile.saveFileName, mode); }

}  // namespace

void Sync(SerialStream& s, SaveScene& scene) {
  s.I32(scene.scn);
  s.I32(scene.grp);
  s.U32(scene.position);
}

void Sync(SerialStream& s, SaveSlotHeader& h) {
  s.U32(h.used);
  s.I32(h.scriptScn);
  s.I32(h.scriptGrp);
  s.I32(h.buttonEvent);
  s.U32(h.buttonResumePc);
  s.U32(h.messageResumePc);
  s.I32(h.localBase);
  Sync(s, h.scenes);
  s.I32(h.sceneDepth);
  s.I32(h.time.year);
  s.I32(h.time.month);
  s.I32(h.time.day);
  s.I32(h.time.hour);
  s.I32(h.time.minute);
  Sync(s, h.locals);
  s.Reserved(kSaveHeaderReserved);
}

uint64_t SaveStringsOffset(const SaveLayout& l) {
  return kSaveHeaderSize + uint64_t(l.variableBytes);
}
uint64_t SaveThumbnailOffset(const SaveLayout& l) {
  return SaveStringsOffset(l) + kSaveStringBytes;
}
uint64_t SaveGreyscaleOffset(const SaveLayout& l) {
  return SaveThumbnailOffset(l) + l.thumbnailBytes;
}
uint64_t SaveSlotBytes(const SaveLayout& l) { return SaveGreyscaleOffset(l) + l.greyscaleBytes; }

void ScrambleVariables(uint8_t* block, size_t length, int32_t flagBitCount, int32_t globalCount) {
  uint16_t key = static_cast<uint16_t>(uint32_t(flagBitCount) + uint32_t(globalCount));
  uint16_t step = static_cast<uint16_t>(globalCount);
  for (size_t i = 0; i + 1 < length; i += 2) {
    StoreLe16(block + i, LoadLe16(block + i) ^ key);
    key = static_cast<uint16_t>(key + step);
  }
}

bool SaveFilePath(std::string* path) { return GameFilePath(g_envFile.saveFileName, path); }

SaveFileState g_saveFile;

void ResetSaveFile() { g_saveFile = SaveFileState{}; }

void ReportSaveNotWritten() {
  PlatformMessageBox(kCashErrorCaption, kDiskFullText, BoxOk | BoxIconError);
  SetTopMode(kModeEnd, 0);
}

namespace {

bool InRange(int32_t v, int32_t low, int32_t high) { return v >= low && v <= high; }

// Whether the open file reads as 65 slots of layout: each header (and the
// last slot's variables, which a new file holds) within the file, and each
// header holding what the engine writes there.
bool ReadsAsSlots(FileHandle f, const SaveLayout& layout) {
  uint64_t size = SaveSlotBytes(layout);
  int64_t fileSize = FileSize(f);
  if (fileSize < 0 ||
      uint64_t(fileSize) < (kSaveSlotCount - 1) * size + kSaveHeaderSize + layout.variableBytes)
    return false;
  std::vector<uint8_t> head(kSaveHeaderSize);
  for (int n = 0; n < kSaveSlotCount; n++) {
    if (ReadAt(f, n * size, head.data(), head.size()) != head.size()) return false;
    ByteReader in(head.data(), head.size());
    SaveSlotHeader h;
    ReadRecord(in, &h);
    if (h.used > 1 || !InRange(h.sceneDepth, 0, kSaveSceneCapacity) ||
        !InRange(h.localBase, 0, layout.localWordCount) || !InRange(h.time.month, 0, kMaxMonth) ||
        !InRange(h.time.day, 0, kMaxDay) || !InRange(h.time.hour, 0, kMaxHour) ||
        !InRange(h.time.minute, 0, kMaxMinute)) {
      DebugTrace("the save file's slot %d does not read as a slot", n);
      return false;
    }
  }
  return true;
}

// Rename the damaged file at path to the first free backup name; false
// (the file stays) when none can be taken.
bool KeepAside(const std::string& path, std::string* backupName) {
  for (int k = 1; k <= kBackupNames; k++) {
    std::string name = std::string(g_envFile.saveFileName) + kDamagedSuffix;
    if (k > 1) name += std::to_string(k);
    std::string backup;
    if (!GameFilePath(name.c_str(), &backup)) return false;
    if (PathTaken(backup.c_str())) continue;
    if (!FileRename(path.c_str(), backup.c_str(), false)) return false;
    *backupName = name;
    return true;
  }
  return false;
}

// The one report of a damaged save file, naming its backup when it has one
// (the name is the settings' Shift-JIS).
void ReportDamagedSaveFile(const std::string* backupName) {
  std::string text = Utf8ToCp932(kDamagedText);
  if (backupName)
    text += Utf8ToCp932(kKeptAsideBefore) + *backupName + Utf8ToCp932(kKeptAsideAfter);
  PlatformMessageBoxSjis(Utf8ToCp932(kDamagedCaption).c_str(), text.c_str(), BoxOk | BoxIconError);
}

// Create the file with 65 empty slots.
int CreateEmptySaveFile(const std::string& path, const SaveLayout& layout, const SaveTime& now) {
  FileHandle f = CreateGameFile(g_envFile.saveFileName);
  if (f < 0) {
    DebugTrace("the save file %s cannot be made", path.c_str());
    return kSaveFileUnavailable;
  }
  SaveSlotHeader empty{};
  empty.time = now;
  std::vector<uint8_t> header = HeaderBytes(empty);
  std::vector<uint8_t> variables(layout.variableBytes, 0);
  uint64_t size = SaveSlotBytes(layout);
  bool ok = true;
  for (int n = 0; n < kSaveSlotCount && ok; n++)
    ok = WriteAt(f, n * size, header.data(), header.size()) &&
         FileWrite(f, variables.data(), variables.size()) == long(variables.size());
  ok = ok && FileFlush(f);
  FileClose(f);
  if (!ok) {
    ReportSaveNotWritten();
    FileDelete(path.c_str());
    return kSaveFileFailed;
  }
  // The new name itself is kept, too.
  if (!FolderFlush(GameFolder())) DebugTrace("the game folder could not be flushed");
  g_saveFile.verdict = kSaveSound;
  return kSaveFileReady;
}

}  // namespace

int PrepareSaveFile(const SaveLayout& layout, const SaveTime& now, int mode) {
  std::string path;
  if (!SaveFilePath(&path)) return kSaveFileUnavailable;
  uint64_t slotBytes = SaveSlotBytes(layout);
  if (strcmp(g_saveFile.name, g_envFile.saveFileName) != 0 || g_saveFile.slotBytes != slotBytes) {
    g_saveFile = SaveFileState{};
    memcpy(g_saveFile.name, g_envFile.saveFileName, sizeof g_saveFile.name);
    g_saveFile.slotBytes = slotBytes;
  }
  FileHandle f = OpenSave(mode == OpenRead ? OpenRead : OpenReadWrite);
  if (f >= 0) {
    if (g_saveFile.verdict == kSaveUnchecked && ReadsAsSlots(f, layout))
      g_saveFile.verdict = kSaveSound;
    FileClose(f);
    if (g_saveFile.verdict == kSaveSound) return kSaveFileReady;
    if (g_saveFile.verdict == kSaveDamagedReported) return kSaveFileUnavailable;
    // A file that does not read as this game's slots may still hold what a
    // player wants back: it is kept whole under another name.
    g_saveFile.verdict = kSaveDamagedReported;
    std::string backupName;
    bool kept = KeepAside(path, &backupName);
    ReportDamagedSaveFile(kept ? &backupName : nullptr);
    if (!kept) return kSaveFileUnavailable;
  } else if (PathTaken(path.c_str())) {
    // A file that is there but cannot be opened (a link, a folder, one
    // without permission) is never replaced: it may hold the player's saves.
    DebugTrace("the save file %s cannot be opened", path.c_str());
    return kSaveFileUnavailable;
  }
  return CreateEmptySaveFile(path, layout, now);
}

bool CreateSaveFile(const SaveLayout& layout, const SaveTime& now) {
  return PrepareSaveFile(layout, now, OpenReadWrite) == kSaveFileReady;
}

bool WriteSaveSlot(int slot, const SaveLayout& layout, SaveSlotHeader header,
                   const SaveSlotParts& parts, const SaveTime& now) {
  if (!SlotOk(slot)) return false;
  uint8_t* scrambled = static_cast<uint8_t*>(malloc(std::max<size_t>(layout.variableBytes, 1)));
  if (!scrambled) {
    ShowMemoryError();
    return false;
  }
  memcpy(scrambled, parts.variables, layout.variableBytes);
  ScrambleVariables(scrambled, layout.variableBytes, layout.flagBitCount, layout.globalCount);
  FileHandle f = OpenSave(OpenReadWrite);
  if (f < 0) {
    free(scrambled);
    ReportSaveNotWritten();
    return false;
  }
  uint64_t start = uint64_t(slot) * SaveSlotBytes(layout);
  // The slot is marked unused until everything else is in place.
  header.used = 0;
  header.time = now;
  std::vector<uint8_t> bytes = HeaderBytes(header);
  bytes.insert(bytes.end(), scrambled, scrambled + layout.variableBytes);
  free(scrambled);
  ByteWriter out(&bytes);
  SerialStream s(out);
  SyncStrings(s, parts.strings, kSaveStringSlots);
  bool ok = WriteAt(f, start, bytes.data(), bytes.size());
  if (ok && parts.thumbnail)
    ok = WriteAt(f, start + SaveThumbnailOffset(layout), parts.thumbnail,
                 std::min<size_t>(parts.thumbnailBytes, layout.thumbnailBytes));
  if (ok && parts.greyscale && layout.greyscaleBytes)
    ok = WriteAt(f, start + SaveGreyscaleOffset(layout), parts.greyscale, layout.greyscaleBytes);
  // The slot's bytes are on the disk before its used flag says so, and the
  // flag is on the disk before the save counts as made: a power cut leaves
  // the old slot unused or the new one whole.
  uint8_t used[4];
  StoreLe32(used, 1);
  ok = ok && FileFlush(f) && WriteAt(f, start, used, sizeof used) && FileFlush(f);
  if (!ok) {
    // The used flag is put back to 0 (it takes no new room, so it fits
    // where the rest did not).
    StoreLe32(used, 0);
    if (WriteAt(f, start, used, sizeof used)) FileFlush(f);
    FileClose(f);
    ReportSaveNotWritten();
    return false;
  }
  FileClose(f);
  return true;
}

bool ReadSaveSlot(int slot, const SaveLayout& layout, SaveSlotHeader* header,
                  const SaveSlotParts& parts) {
  if (!SlotOk(slot)) return false;
  FileHandle f = OpenSave(OpenRead);
  if (f < 0) return false;
  size_t count = size_t(kSaveHeaderSize) + layout.variableBytes + kSaveStringBytes;
  std::vector<uint8_t> bytes(count);
  size_t got = ReadAt(f, uint64_t(slot) * SaveSlotBytes(layout), bytes.data(), count);
  FileClose(f);
  ByteReader in(bytes.data(), bytes.size());
  SaveSlotHeader h;
  ReadRecord(in, &h);
  // Nothing is restored from a slot that is cut short or whose header
  // cannot be the engine's: the scene stack holds 16 records and the local
  // base indexes the local words.
  if (got < count || h.sceneDepth < 0 || h.sceneDepth > kSaveSceneCapacity || h.localBase < 0 ||
      h.localBase > layout.localWordCount) {
    DebugTrace("save slot %d refused: %zu of %zu bytes, scene depth %d, local base %d", slot, got,
               count, h.sceneDepth, h.localBase);
    PlatformMessageBox(kDamagedCaption, kDamagedText, BoxOk | BoxIconError);
    return false;
  }
  *header = h;
  in.Bytes(parts.variables, layout.variableBytes);
  ScrambleVariables(parts.variables, layout.variableBytes, layout.flagBitCount, layout.globalCount);
  SerialStream s(in);
  SyncStrings(s, parts.strings, kSaveStringSlots);
  return true;
}

bool QuerySaveSlot(int slot, const SaveLayout& layout, SaveSlotHeader* header,
                   char16_t (*preview)[kSaveStringUnits]) {
  if (!SlotOk(slot)) return false;
  FileHandle f = OpenSave(OpenRead);
  if (f < 0) return false;
  uint64_t start = uint64_t(slot) * SaveSlotBytes(layout);
  std::vector<uint8_t> head(kSaveHeaderSize);
  size_t got = ReadAt(f, start, head.data(), head.size());
  std::vector<uint8_t> strings(size_t(kSavePreviewSlots) * kSaveStringUnits * 2, 0);
  if (got == head.size())
    ReadAt(f, start + SaveStringsOffset(layout), strings.data(), strings.size());
  FileClose(f);
  if (got < head.size()) return false;
  ByteReader in(head.data(), head.size());
  ReadRecord(in, header);
  ByteReader sin(strings.data(), strings.size());
  SerialStream s(sin);
  SyncStrings(s, preview, kSavePreviewSlots);
  return true;
}

bool ReadSaveThumbnail(int slot, const SaveLayout& layout, uint8_t* out, size_t count) {
  count = std::min<size_t>(count, layout.thumbnailBytes);
  memset(out, 0, count);
  if (!SlotOk(slot)) return false;
  FileHandle f = OpenSave(OpenRead);
  if (f < 0) return false;
  ReadAt(f, uint64_t(slot) * SaveSlotBytes(layout) + SaveThumbnailOffset(layout), out, count);
  FileClose(f);
  return true;
}

bool ReadSaveGreyscale(int slot, const SaveLayout& layout, uint8_t* out) {
  memset(out, 0, layout.greyscaleBytes);
  if (!SlotOk(slot)) return false;
  FileHandle f = OpenSave(OpenRead);
  if (f < 0) return false;
  ReadAt(f, uint64_t(slot) * SaveSlotBytes(layout) + SaveGreyscaleOffset(layout), out,
         layout.greyscaleBytes);
  FileClose(f);
  return true;
}

namespace {

int GreyValue(int blue, int green, int red) {
  int v = green * kGreenWeight / 255;
  v += (red * kRedWeight / 255) * (255 - v) / 255;
  v += (blue * kBlueWeight / 255) * (255 - v) / 255;
  return v;
}

}  // namespace

uint8_t GreyscaleIndex(uint8_t blue, uint8_t green, uint8_t red) {
  if (blue == green && green == red) return blue / 2;
  int v = GreyValue(blue, green, red);
  return static_cast<uint8_t>(v < kGreyFineFrom ? v / 2 : v - kGreyFineOffset);
}

void GreyscalePalette(uint8_t* palette) {
  memset(palette, 0, kGreyscalePaletteBytes);
  for (int i = 0; i < 128; i++) {
    uint8_t* e = palette + 4 * i;
    e[0] = e[1] = e[2] = static_cast<uint8_t>(2 * i);
    e[3] = 1;
  }
}

uint8_t GreyscaleThumbnailValue(uint8_t blue, uint8_t green, uint8_t red) {
  if (blue == green && green == red) return blue;
  int v = GreyValue(blue, green, red);
  return static_cast<uint8_t>(v >= kGreyFineFrom ? 2 * (v - kGreyFineOffset) : v);
}
