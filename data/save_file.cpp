#include "data/save_file.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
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
const char kCopyKeptBefore[] = "\n破損したファイルの写しを「";
const char kCopyKeptAfter[] = "」として残しました。";
// Names beside the save file's: the copy of a damaged file, the journal of a
// save under way, a file being made to take the save file's name.
const char kDamagedSuffix[] = ".damaged";
const char kSaveJournalSuffix[] = ".journal";
const char kNewFileSuffix[] = ".new";
// Copy names tried before a damaged file is left without a copy.
constexpr int kBackupNames = 99;
constexpr uint32_t kSaveJournalMagic = 0x314A5356;  // "VSJ1"
// A journal that also names the holes of the slot's area (see
// SaveJournalHead); one without holes is written as before.
constexpr uint32_t kSaveJournalHolesMagic = 0x324A5356;  // "VSJ2"
constexpr size_t kSaveJournalHeadSize = 36;
constexpr size_t kSaveJournalHolesHeadSize = 40;
constexpr size_t kSaveJournalHoleSize = 16;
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

// The run's record follows the file the settings name now.
void FollowSaveFileName() {
  if (strcmp(g_saveFile.name, g_envFile.saveFileName) == 0) return;
  g_saveFile = SaveFileState{};
  memcpy(g_saveFile.name, g_envFile.saveFileName, sizeof g_saveFile.name);
}

std::string SiblingName(const char* suffix) { return std::string(g_envFile.saveFileName) + suffix; }

// The journal of a save: where the bytes it is about to change go back to,
// and the file's size before and after it. A slot never written lies in
// holes of the file (no blocks on the disk): those are listed after the
// head, so a save undone leaves them holes again and putting back what was
// never written takes no room on a nearly full disk. The kept bytes follow,
// less those within the holes (zeros).
struct SaveJournalHead {
  uint32_t magic = kSaveJournalMagic;  // kSaveJournalHolesMagic with holes
  uint64_t start = 0;                  // the offset of the kept bytes in the save file
  uint64_t oldSize = 0;                // the file's size before the save
  uint64_t newSize = 0;                // its size once the save is in
  uint32_t length = 0;                 // bytes kept
  uint32_t holeCount = 0;              // only with kSaveJournalHolesMagic
  uint32_t check = 0;                  // CRC-32 of the journal, this field left out
};

void SyncU64(SerialStream& s, uint64_t& v) {
  uint32_t low = uint32_t(v), high = uint32_t(v >> 32);
  s.U32(low);
  s.U32(high);
  v = uint64_t(high) << 32 | low;
}

void Sync(SerialStream& s, SaveJournalHead& h) {
  s.U32(h.magic);
  SyncU64(s, h.start);
  SyncU64(s, h.oldSize);
  SyncU64(s, h.newSize);
  s.U32(h.length);
  if (h.magic == kSaveJournalHolesMagic) s.U32(h.holeCount);
  s.U32(h.check);
}

// A hole of the journal's list.
void Sync(SerialStream& s, FileRange& hole) {
  SyncU64(s, hole.offset);
  SyncU64(s, hole.length);
}

size_t JournalHeadBytes(const SaveJournalHead& head) {
  return head.magic == kSaveJournalHolesMagic ? kSaveJournalHolesHeadSize : kSaveJournalHeadSize;
}

// The runs of the kept bytes outside ranges (in order, apart).
std::vector<FileRange> KeptRuns(const SaveJournalHead& head, const std::vector<FileRange>& ranges) {
  std::vector<FileRange> runs;
  uint64_t at = head.start, end = head.start + head.length;
  for (const FileRange& r : ranges) {
    if (r.offset >= end) break;
    if (r.offset > at) runs.push_back(FileRange{at, r.offset - at});
    at = std::max(at, r.offset + r.length);
  }
  if (at < end) runs.push_back(FileRange{at, end - at});
  return runs;
}

// The journal as it goes to the disk: the head (its kind, hole count and
// check made here), the holes, the kept bytes outside them. The check is
// the CRC-32 of every other byte.
std::vector<uint8_t> JournalBytes(SaveJournalHead head, const std::vector<FileRange>& holes,
                                  const uint8_t* kept) {
  head.magic = holes.empty() ? kSaveJournalMagic : kSaveJournalHolesMagic;
  head.holeCount = uint32_t(holes.size());
  head.check = 0;
  std::vector<uint8_t> bytes;
  ByteWriter out(&bytes);
  WriteRecord(out, head);
  SerialStream s(out);
  for (FileRange hole : holes) Sync(s, hole);
  for (const FileRange& run : KeptRuns(head, holes))
    out.Bytes(kept + (run.offset - head.start), size_t(run.length));
  uint8_t* check = bytes.data() + JournalHeadBytes(head) - sizeof head.check;
  uLong crc = crc32(0L, bytes.data(), uInt(check - bytes.data()));
  crc = crc32(crc, check + sizeof head.check,
              uInt(bytes.data() + bytes.size() - check - sizeof head.check));
  StoreLe32(check, uint32_t(crc));
  return bytes;
}

// Put the kept bytes back and the file to its old size: the slot is again
// what it was before the save began. What were holes are made holes again,
// and zeros are never written where the file has no blocks (a journal made
// before holes were listed, a disk that cannot punch them): bytes the
// save file never held cost no room to put back on a full disk.
bool PutBack(FileHandle f, const SaveJournalHead& head, const std::vector<FileRange>& holes,
             const uint8_t* kept) {
  // Where a hole cannot be punched, its zeros are written below.
  for (const FileRange& hole : holes) FilePunchHole(f, hole.offset, hole.length);
  std::vector<FileRange> empty, unwritten;
  FileHoles(f, head.start, head.length, &empty);
  for (const FileRange& hole : empty) {
    const uint8_t* old = kept + (hole.offset - head.start);
    if (std::all_of(old, old + hole.length, [](uint8_t b) { return b == 0; }))
      unwritten.push_back(hole);
  }
  for (const FileRange& run : KeptRuns(head, unwritten))
    if (!WriteAt(f, run.offset, kept + (run.offset - head.start), size_t(run.length))) return false;
  int64_t size = FileSize(f);
  if (size < 0 || (uint64_t(size) > head.oldSize && !FileTruncate(f, int64_t(head.oldSize))))
    return false;
  return FileFlush(f);
}

bool DeleteJournal() {
  std::string path = DataPath(SiblingName(kSaveJournalSuffix).c_str());
  if (!FileDelete(path.c_str())) return false;
  if (!FolderFlush(GameFolder())) DebugTrace("the game folder could not be flushed");
  return true;
}

// What a journal read from the disk is.
enum class JournalRead {
  Cut,     // not whole: the save it was for never began
  Misfit,  // not the file's as it is now, or damaged
  Fits,
};

// Read the journal j of the save file of fileSize bytes (-1 when it cannot
// be opened): its head, holes and kept bytes (zeros in the holes).
JournalRead ReadSaveJournal(FileHandle j, int64_t fileSize, SaveJournalHead* head,
                            std::vector<FileRange>* holes, std::vector<uint8_t>* kept) {
  SaveJournalHead& h = *head;
  int64_t journalSize = FileSize(j);
  uint8_t headBytes[kSaveJournalHolesHeadSize] = {};
  ByteReader in(headBytes, ReadAt(j, 0, headBytes, sizeof headBytes));
  bool known = ReadRecord(in, head) && (h.magic == kSaveJournalMagic ||
                                        (h.magic == kSaveJournalHolesMagic && h.holeCount > 0));
  // (The hole list is read only as far as the journal holds one.)
  uint64_t headSize = JournalHeadBytes(h), listed = uint64_t(h.holeCount) * kSaveJournalHoleSize;
  if (!known || journalSize < 0 || uint64_t(journalSize) < headSize + listed)
    return JournalRead::Cut;
  std::vector<uint8_t> list(listed);
  if (ReadAt(j, headSize, list.data(), list.size()) != list.size()) return JournalRead::Cut;
  ByteReader listIn(list.data(), list.size());
  SerialStream s(listIn);
  holes->resize(h.holeCount);
  // The holes lie in order past the kept bytes' start, apart.
  uint64_t end = h.start;
  bool apart = h.start <= UINT64_MAX - h.length;
  for (FileRange& hole : *holes) {
    Sync(s, hole);
    apart =
        apart && hole.length > 0 && hole.offset >= end && hole.length <= UINT64_MAX - hole.offset;
    if (apart) end = hole.offset + hole.length;
  }
  if (!apart) return JournalRead::Misfit;
  std::vector<FileRange> runs = KeptRuns(h, *holes);
  uint64_t body = 0;
  for (const FileRange& run : runs) body += run.length;
  if (uint64_t(journalSize) != headSize + listed + body) return JournalRead::Cut;
  // The kept bytes and holes lay within the old file, and the file is the
  // one the save was changing: no smaller than before it, no larger than
  // after.
  if (fileSize < 0 || h.start > h.oldSize || h.length > h.oldSize - h.start || end > h.oldSize ||
      h.oldSize > uint64_t(fileSize) || uint64_t(fileSize) > h.newSize)
    return JournalRead::Misfit;
  kept->assign(h.length, 0);
  uint64_t at = headSize + listed;
  for (const FileRange& run : runs) {
    uint8_t* to = kept->data() + (run.offset - h.start);
    if (ReadAt(j, at, to, size_t(run.length)) != run.length) return JournalRead::Misfit;
    at += run.length;
  }
  std::vector<uint8_t> again = JournalBytes(h, *holes, kept->data());
  return LoadLe32(again.data() + headSize - sizeof h.check) == h.check ? JournalRead::Fits
                                                                       : JournalRead::Misfit;
}

// A journal left by a save that was cut short (a kill, a power cut, a disk
// that filled while the old bytes could not go back) puts the old slot back.
// True when no journal is left to act on.
bool PutBackCutSave() {
  std::string name = SiblingName(kSaveJournalSuffix);
  // Only a regular file can be a journal the engine wrote; whatever else
  // stands at its name is left alone, without a word.
  if (GameFileKind(name.c_str()) != PathKind::File) return true;
  FileHandle j = OpenGameFile(name.c_str(), OpenRead);
  if (j < 0) return true;
  FileHandle f = OpenGameFile(g_envFile.saveFileName, OpenReadWrite);
  SaveJournalHead head;
  std::vector<FileRange> holes;
  std::vector<uint8_t> kept;
  JournalRead read = ReadSaveJournal(j, FileSize(f), &head, &holes, &kept);
  bool whole = read != JournalRead::Cut, fits = read == JournalRead::Fits;
  FileClose(j);
  bool done = true;
  if (!whole) {
    // Cut short itself: the save began only once its journal was whole.
    DebugTrace("an unfinished save journal is removed; no slot was touched");
  } else if (f < 0 && PathTaken(DataPath(g_envFile.saveFileName).c_str())) {
    // The file is there but cannot be written now: the journal waits.
    DebugTrace("the save file cannot be opened to finish a save cut short");
    return false;
  } else if (!fits) {
    DebugTrace("the save journal does not fit the save file; it is removed");
  } else {
    done = PutBack(f, head, holes, kept.data());
    DebugTrace("a save cut short: the old slot %s put back", done ? "is" : "could not be");
  }
  FileClose(f);
  return done && DeleteJournal();
}

// Before the save file is used: the run's record follows its name, and a
// save cut short is undone (once a run, or until it could be).
void SettleSaveFile() {
  FollowSaveFileName();
  if (!g_saveFile.settled) g_saveFile.settled = PutBackCutSave();
}

FileHandle OpenSave(int mode) {
  SettleSaveFile();
  return OpenGameFile(g_envFile.saveFileName, mode);
}

enum class Journal {
  Made,  // on the disk with its name: the save goes through it
  None,  // none could be made, and none is left: the save goes in place
  Left,  // one that could not be finished cannot be removed either
};

// Write the journal of the bytes a save is about to change, on the disk
// with its name before the first of them changes. A journal is only a
// guard: where none can be made (the folder takes no new file while the
// save file takes writes, the disk has no room for it though an overwrite
// in place needs none, something not the engine's stands at its name) the
// save is written in place, as saves were before journals. Not where a
// journal that cannot be removed is left: the next start would put its old
// bytes back over the save.
Journal WriteJournal(const SaveJournalHead& head, const std::vector<FileRange>& holes,
                     const uint8_t* kept) {
  std::vector<uint8_t> bytes = JournalBytes(head, holes, kept);
  std::string name = SiblingName(kSaveJournalSuffix);
  if (!CanMakeGameFile(name.c_str())) return Journal::None;
  FileHandle j = CreateGameFile(name.c_str());
  if (j < 0) return GameFileKind(name.c_str()) == PathKind::Missing ? Journal::None : Journal::Left;
  bool ok = FileWrite(j, bytes.data(), bytes.size()) == long(bytes.size()) && FileFlush(j);
  FileClose(j);
  ok = ok && FolderFlush(GameFolder());
  if (ok) return Journal::Made;
  DebugTrace("the save journal cannot be written; the save goes in place");
  return FileDelete(DataPath(name.c_str()).c_str()) ? Journal::None : Journal::Left;
}

bool InRange(int32_t v, int32_t low, int32_t high) { return v >= low && v <= high; }

// Whether a header holds what the engine writes there: a used flag of 0 or
// 1, a scene stack of at most 16 records, a local base within the local
// words and a time stamp of a clock (fields 0 when it could not be read).
bool HeaderFits(const SaveSlotHeader& h, const SaveLayout& layout) {
  return h.used <= 1 && InRange(h.sceneDepth, 0, kSaveSceneCapacity) &&
         InRange(h.localBase, 0, layout.localWordCount) && InRange(h.time.month, 0, kMaxMonth) &&
         InRange(h.time.day, 0, kMaxDay) && InRange(h.time.hour, 0, kMaxHour) &&
         InRange(h.time.minute, 0, kMaxMinute);
}

size_t FixedPartBytes(const SaveLayout& layout) {
  return size_t(kSaveHeaderSize) + layout.variableBytes + kSaveStringBytes;
}

// Whether a slot of which got bytes of its fixed part are in the file is
// damaged: a header that cannot be the engine's, or a used slot cut short.
// (A header cut short reads as zeros where the file ends: the query takes a
// slot past the end for an unused one.)
bool SlotDamaged(size_t got, const SaveSlotHeader& h, const SaveLayout& layout) {
  return !HeaderFits(h, layout) || (h.used && got < FixedPartBytes(layout));
}

// Whether a slot of which got bytes of its fixed part are in the file can
// be restored. A file the engine made holds every slot's header and
// variables (a new one ends with the last slot's); only the last slot's
// strings, unused, may lie past its end, and read as zeros. Any other part
// missing is a file cut short.
bool SlotInFile(int slot, size_t got, const SaveSlotHeader& h, const SaveLayout& layout) {
  if (got >= FixedPartBytes(layout)) return true;
  return slot == kSaveSlotCount - 1 && !h.used &&
         got >= size_t(kSaveHeaderSize) + layout.variableBytes;
}

// Whether the file named copy holds every byte of the damaged slot at
// [start, start + length) that the save file holds: the same bytes as far
// as the copy reaches, and past its end only the zeros of a gap (a file cut
// inside the slot grows past it when a later slot is saved). A copy cut
// short inside the slot's data does not.
bool CopyHolds(const std::string& copy, uint64_t start, uint64_t length) {
  FileHandle a = OpenGameFile(g_envFile.saveFileName, OpenRead);
  FileHandle b = OpenGameFile(copy.c_str(), OpenRead);
  std::vector<uint8_t> mine(a >= 0 && b >= 0 ? length : 0), theirs(mine.size());
  size_t inMine = ReadAt(a, start, mine.data(), mine.size());
  size_t inCopy = ReadAt(b, start, theirs.data(), theirs.size());
  FileClose(a);
  FileClose(b);
  size_t common = std::min(inMine, inCopy);
  bool holds = common > 0 && memcmp(mine.data(), theirs.data(), common) == 0;
  for (size_t i = common; holds && i < inMine; i++) holds = mine[i] == 0;
  return holds;
}

// Keep the file as it is under the first free name of "<name>.damaged",
// "<name>.damaged2", ..., unless a copy there already holds the damaged
// slot's bytes whole. The copy is written beside the save file and renamed
// into place, so a copy cut short is never found under a copy's name. The
// copy's name, or false when none could be made.
bool KeepDamagedCopy(uint64_t start, uint64_t length, std::string* copy) {
  for (int k = 1; k <= kBackupNames; k++) {
    std::string name = SiblingName(kDamagedSuffix);
    if (k > 1) name += std::to_string(k);
    PathKind kind = GameFileKind(name.c_str());
    if (kind == PathKind::File && CopyHolds(name, start, length)) {
      *copy = name;
      return true;
    }
    // What stands there is some other file (a copy cut short by an older
    // run among them) or none of the engine's: it stays.
    if (kind != PathKind::Missing) continue;
    if (!CopyGameFileWhole(g_envFile.saveFileName, name.c_str(),
                           SiblingName(kNewFileSuffix).c_str(), false))
      return false;
    *copy = name;
    return true;
  }
  return false;
}

// The file holds a damaged slot at start: the player is told once a run,
// and a copy of the file as it is now is kept before anything writes into
// it (the name is the settings' Shift-JIS). True when the box was shown.
bool TellDamagedSaveFile(uint64_t start, uint64_t length) {
  if (g_saveFile.damageTold) return false;
  g_saveFile.damageTold = true;
  std::string copy, text = Utf8ToCp932(kDamagedText);
  if (KeepDamagedCopy(start, length, &copy))
    text += Utf8ToCp932(kCopyKeptBefore) + copy + Utf8ToCp932(kCopyKeptAfter);
  else
    DebugTrace("no copy of the damaged save file could be kept");
  PlatformMessageBoxSjis(Utf8ToCp932(kDamagedCaption).c_str(), text.c_str(), BoxOk | BoxIconError);
  return true;
}

// Make the file with 65 empty slots beside its name, then give it the name:
// a creation cut short leaves no file that could be taken for the player's.
// Where nothing can be made beside it, it is made under its own name, as
// it was before: a creation cut short there leaves empty slots, which are
// used as they are.
int CreateEmptySaveFile(const std::string& path, const SaveLayout& layout, const SaveTime& now) {
  std::string made = SiblingName(kNewFileSuffix);
  bool beside = CanMakeGameFile(made.c_str());
  FileHandle f = beside ? CreateScratchGameFile(made.c_str()) : -1;
  if (f < 0) {
    beside = false;
    f = FileCreateExclusive(path.c_str());
  }
  if (f < 0) {
    DebugTrace("the save file %s cannot be made", ShownPath(path).c_str());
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
  std::string madePath = beside ? DataPath(made.c_str()) : path;
  if (!ok) {
    ReportSaveNotWritten();
    FileDelete(madePath.c_str());
    return kSaveFileFailed;
  }
  if (beside && !FileRename(madePath.c_str(), path.c_str(), false)) {
    DebugTrace("the new save file could not take the name %s", ShownPath(path).c_str());
    FileDelete(madePath.c_str());
    return kSaveFileUnavailable;
  }
  // The new name itself is kept, too.
  if (!FolderFlush(GameFolder())) DebugTrace("the game folder could not be flushed");
  return kSaveFileReady;
}

// The save file shares its bytes with other hard links: a copy of its own
// takes its name, so the saves written into it stay in the game folder.
bool SeparateSaveFile(const std::string& path) {
  bool ok = CopyGameFileWhole(g_envFile.saveFileName, g_envFile.saveFileName,
                              SiblingName(kNewFileSuffix).c_str(), true);
  if (!ok)
    DebugTrace("the save file %s has other links and no copy of its own", ShownPath(path).c_str());
  return ok;
}

}  // namespace

int PrepareSaveFile(const SaveLayout& layout, const SaveTime& now, int mode) {
  std::string path;
  if (!SaveFilePath(&path)) return kSaveFileUnavailable;
  FileHandle f = OpenSave(OpenRead);
  if (f >= 0) {
    // The file is the player's whatever it holds: it is used as it is,
    // slot by slot.
    bool shared = FileLinks(f) != 1;
    FileClose(f);
    if (mode == OpenRead) return kSaveFileReady;
    if (shared && !SeparateSaveFile(path)) return kSaveFileUnavailable;
    f = OpenSave(OpenReadWrite);
    FileClose(f);
    return f >= 0 ? kSaveFileReady : kSaveFileUnavailable;
  }
  if (PathTaken(path.c_str())) {
    // A file that is there but cannot be opened (a link, a folder, one
    // without permission) is never replaced: it may hold the player's saves.
    DebugTrace("the save file %s cannot be opened", ShownPath(path).c_str());
    return kSaveFileUnavailable;
  }
  return CreateEmptySaveFile(path, layout, now);
}

bool CreateSaveFile(const SaveLayout& layout, const SaveTime& now) {
  return PrepareSaveFile(layout, now, OpenReadWrite) == kSaveFileReady;
}

namespace {

// A part of a slot that a save writes: its offset in the slot and bytes.
struct SlotPiece {
  uint64_t offset;
  const uint8_t* data;
  size_t count;
};

// Write a slot's pieces at start and make them durable.
bool WriteSlotPieces(FileHandle f, uint64_t start, const SlotPiece* pieces, int count) {
  bool ok = true;
  for (int i = 0; i < count && ok; i++)
    ok = WriteAt(f, start + pieces[i].offset, pieces[i].data, pieces[i].count);
  return ok && FileFlush(f);
}

// What writing a slot through its journal came to.
enum class Journaled {
  Written,
  OutOfRoom,  // its own write found no room: the old slot is back, the journal gone
  Failed,
};

// Write the slot once its journal is on the disk; a failure puts the kept
// bytes back.
Journaled WriteJournaledSlot(FileHandle f, const SaveJournalHead& head,
                             const std::vector<FileRange>& holes, const std::vector<uint8_t>& kept,
                             const SlotPiece* pieces, int count) {
  g_saveFile.settled = false;
  bool written = WriteSlotPieces(f, head.start, pieces, count);
  bool outOfRoom = !written && FileWriteOutOfRoom();
  // The journal goes only once the new bytes are on the disk; a journal that
  // cannot go would put the old slot back at the next start, so the old slot
  // comes back now and the save counts as not made.
  if (written && DeleteJournal()) {
    g_saveFile.settled = true;
    return Journaled::Written;
  }
  if (!PutBack(f, head, holes, kept.data()) || !DeleteJournal()) return Journaled::Failed;
  g_saveFile.settled = true;
  return outOfRoom ? Journaled::OutOfRoom : Journaled::Failed;
}

}  // namespace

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
  header.used = 1;
  header.time = now;
  std::vector<uint8_t> fixed = HeaderBytes(header);
  fixed.insert(fixed.end(), scrambled, scrambled + layout.variableBytes);
  free(scrambled);
  ByteWriter out(&fixed);
  SerialStream s(out);
  SyncStrings(s, parts.strings, kSaveStringSlots);
  SlotPiece pieces[3];
  int count = 0;
  pieces[count++] = SlotPiece{0, fixed.data(), fixed.size()};
  if (parts.thumbnail)
    pieces[count++] = SlotPiece{SaveThumbnailOffset(layout), parts.thumbnail,
                                std::min<size_t>(parts.thumbnailBytes, layout.thumbnailBytes)};
  if (parts.greyscale && layout.greyscaleBytes)
    pieces[count++] =
        SlotPiece{SaveGreyscaleOffset(layout), parts.greyscale, layout.greyscaleBytes};
  uint64_t span = 0;
  for (int i = 0; i < count; i++) span = std::max(span, pieces[i].offset + pieces[i].count);

  FileHandle f = OpenSave(OpenReadWrite);
  int64_t size = FileSize(f);
  // (A cut save whose old slot could not be put back yet is finished first:
  // its journal is the only copy of that slot. A journal keeps at most 4 GB.)
  if (f < 0 || size < 0 || !g_saveFile.settled || span > UINT32_MAX) {
    FileClose(f);
    ReportSaveNotWritten();
    return false;
  }
  // The slot's bytes that the save changes are journaled first: whatever
  // cuts the save short, the old slot can be put back whole.
  SaveJournalHead head;
  head.start = uint64_t(slot) * SaveSlotBytes(layout);
  head.oldSize = uint64_t(size);
  head.newSize = std::max(head.oldSize, head.start + span);
  std::vector<uint8_t> kept(head.start < head.oldSize ? std::min(span, head.oldSize - head.start)
                                                      : 0);
  head.length = uint32_t(kept.size());
  // The holes of the slot's area (a slot never written has its parts past
  // the header in them), there to be punched again should the save be
  // undone.
  std::vector<FileRange> holes;
  if (head.start < head.oldSize)
    FileHoles(f, head.start, std::min(SaveSlotBytes(layout), head.oldSize - head.start), &holes);
  // (Old bytes that cannot be read could be neither journaled nor put back.)
  Journal journal = Journal::Left;
  if (ReadAt(f, head.start, kept.data(), kept.size()) == kept.size())
    journal = WriteJournal(head, holes, kept.data());
  bool ok = false;
  if (journal == Journal::Made) {
    Journaled done = WriteJournaledSlot(f, head, holes, kept, pieces, count);
    ok = done == Journaled::Written;
    // On a nearly full disk the journal's own blocks may be the room the
    // slot lacked (a slot that grows the file): with the old bytes back and
    // the journal gone, the slot goes in place, as where no journal can be
    // made.
    if (done == Journaled::OutOfRoom) journal = Journal::None;
  }
  if (journal == Journal::None) {
    // Without a journal a kill can leave the slot part-written, as saves
    // always could; a failure within the run still puts the old bytes back
    // as far as the disk lets it.
    ok = WriteSlotPieces(f, head.start, pieces, count);
    if (!ok) PutBack(f, head, holes, kept.data());
  }
  FileClose(f);
  if (!ok) ReportSaveNotWritten();
  return ok;
}

bool ReadSaveSlot(int slot, const SaveLayout& layout, SaveSlotHeader* header,
                  const SaveSlotParts& parts) {
  if (!SlotOk(slot)) return false;
  FileHandle f = OpenSave(OpenRead);
  if (f < 0) return false;
  std::vector<uint8_t> bytes(FixedPartBytes(layout));
  uint64_t start = uint64_t(slot) * SaveSlotBytes(layout);
  size_t got = ReadAt(f, start, bytes.data(), bytes.size());
  FileClose(f);
  ByteReader in(bytes.data(), bytes.size());
  SaveSlotHeader h;
  ReadRecord(in, &h);
  // Nothing is restored from a slot that is cut short or whose header
  // cannot be the engine's: the scene stack holds 16 records and the local
  // base indexes the local words. Only that slot is refused.
  if (SlotDamaged(got, h, layout) || !SlotInFile(slot, got, h, layout)) {
    DebugTrace("save slot %d refused: %zu of %zu bytes, scene depth %d, local base %d", slot, got,
               bytes.size(), h.sceneDepth, h.localBase);
    if (!TellDamagedSaveFile(start, SaveSlotBytes(layout)))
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
  int64_t size = FileSize(f);
  FileClose(f);
  // A slot past the file's end is an unused one.
  ByteReader in(head.data(), head.size());
  ReadRecord(in, header);
  uint64_t inFile = size > 0 && uint64_t(size) > start ? uint64_t(size) - start : 0;
  if (SlotDamaged(size_t(std::min<uint64_t>(inFile, FixedPartBytes(layout))), *header, layout))
    TellDamagedSaveFile(start, SaveSlotBytes(layout));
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
