// Entry loading from the scenario pack and the main data pack, the main
// pack's index and its disk cache.
#include "data/pack.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "data/bytes.h"
#include "data/game_files.h"
#include "data/packformat.h"
#include "platform/file.h"
#include "platform/platform.h"
#include "platform/text.h"

PackState g_packs;

namespace {

const char kCacheDamaged[] = "キャッシュファイルが破損しています";
// The leading part of a cache record that caching an entry rewrites.
constexpr size_t kRecordOffsetAndState = 5;

std::string ArchivePath() {
  return g_packs.archiveAvailable ? DataPath("ArchPac.Dat") : std::string("ArchPac.Dat");
}
const char kCacheName[] = "ArchCash.Dat";
// Where the cache's own copy is made when its name has other hard links.
const char kCacheMadeName[] = "ArchCash.Dat.new";
std::string CachePath() { return DataPath(kCacheName); }

bool ReadExact(FileHandle file, void* buffer, size_t count) {
  return FileRead(file, buffer, count) == static_cast<long>(count);
}
bool WriteExact(FileHandle file, const void* buffer, size_t count) {
  return FileWrite(file, buffer, count) == static_cast<long>(count);
}

// Entry numbers come from scripts.
bool ValidEntryNumber(int index) {
  return g_packs.archiveIndex && index >= 0 && index < g_packs.archiveEntryCount;
}

// The length of entry index in the file open in g_packs.fileHandle.
int64_t OpenEntryLength(int index) {
  const ArchiveEntry& e = g_packs.archiveIndex[index];
  return g_packs.handleOnCache ? e.size : e.packSize;
}

void ShowCacheFullError() {
  if (!g_packs.cacheErrorPending) return;
  g_packs.cacheErrorPending = 0;
  PlatformMessageBox("Cash Error",
                     "ＨＤＤの容量が足りなくなりました。　ディスクキャッシュを停止します。", BoxOk);
}

// Read the entry at g_packs.fileHandle's position: the flag, then the payload,
// inflated when the flag says so. Lengths and offsets come from the files:
// an entry shorter than its flag, one that runs past the end of the file,
// or a short read is noted as damage instead of reporting garbage as data.
uint8_t* ReadOpenEntry(int64_t length, uint32_t* outLength) {
  *outLength = 0;
  int64_t pos = FileSeek(g_packs.fileHandle, 0, SeekCur);
  int64_t fileSize = FileSize(g_packs.fileHandle);
  if (length < kPackEntryFlagSize || pos < 0 || fileSize < 0 || length > fileSize - pos) {
    NotePackDamage("its length %lld runs past the end of the file or leaves no room for its flag",
                   static_cast<long long>(length));
    return nullptr;
  }
  uint8_t flagBytes[kPackEntryFlagSize];
  if (!ReadExact(g_packs.fileHandle, flagBytes, sizeof flagBytes)) {
    NotePackDamage("it cannot be read");
    return nullptr;
  }
  ByteReader flagReader(flagBytes, sizeof flagBytes);
  PackEntryHeader entryHeader;
  ReadRecord(flagReader, &entryHeader);
  size_t payloadLength = static_cast<size_t>(length - kPackEntryFlagSize);
  if (payloadLength == 0) {
    NotePackDamage("it is empty");
    return nullptr;
  }
  uint8_t* payload = static_cast<uint8_t*>(malloc(payloadLength));
  if (!payload) {
    ShowMemoryError();
    return nullptr;
  }
  if (!ReadExact(g_packs.fileHandle, payload, payloadLength)) {
    free(payload);
    NotePackDamage("it cannot be read");
    return nullptr;
  }
  if (entryHeader.flag != kPackFlagStored) {
    uint8_t* inflated = InflateBuffer(payload, payloadLength, outLength);
    free(payload);
    if (!inflated) NotePackDamage("its zlib data is damaged or holds nothing");
    return inflated;
  }
  *outLength = static_cast<uint32_t>(payloadLength);
  return payload;
}

// Open the scenario pack at entry grp; the entry's length (negative when the
// table runs backwards), or -1 when the pack or the entry's place in its
// table cannot be read.
int64_t OpenScenarioEntry(int grp) {
  FileHandle file = FileOpen(DataPath("scnpac.dat").c_str(), OpenRead);
  if (file < 0) {
    // Something there that is no file has had its own box.
    if (!FileOpenRefused())
      PlatformMessageBox(kGameFilesCaption, "File Not Found. [ScnPac.Dat]", BoxOk);
    g_gameFiles.fault.kind = kPackFaultShown;
    return -1;
  }
  // The table ends where the first entry begins; an entry number from a
  // script that lies beyond it is not an entry.
  int64_t fileSize = FileSize(file);
  uint8_t first[4];
  FileSeek(file, kScenarioTableStart, SeekSet);
  bool ok = grp >= 0 && ReadExact(file, first, sizeof first);
  int64_t tableEnd = ok ? LoadLe32(first) : 0;
  if (tableEnd > fileSize) tableEnd = fileSize;
  int64_t slot = kScenarioTableStart + 4 * static_cast<int64_t>(grp);
  uint8_t pair[8];
  ok = ok && slot + 8 <= tableEnd && FileSeek(file, slot, SeekSet) == slot &&
       ReadExact(file, pair, sizeof pair);
  if (!ok) {
    FileClose(file);
    NotePackDamage("it is not in the entry table (%lld entries)",
                   static_cast<long long>(tableEnd > 8 ? (tableEnd - 8) / 4 : 0));
    return -1;
  }
  ByteReader in(pair, sizeof pair);
  int64_t offset = in.U32();
  int64_t next = in.U32();
  if (FileSeek(file, offset, SeekSet) != offset) {
    FileClose(file);
    NotePackDamage("its offset %lld cannot be reached", static_cast<long long>(offset));
    return -1;
  }
  g_packs.fileHandle = file;
  g_packs.handleOnCache = false;
  return next - offset;
}

// Forget the cache's copy of entry index: it is read from the main pack.
void ForgetCopy(ArchiveEntry& e) {
  e.cached = 0;
  e.updateCopy = 0;
  e.offset = e.packOffset;
  e.size = e.packSize;
}

void StopCopies() {
  DebugTrace("no more copies are appended to the disk cache this run");
  g_packs.copiesStopped = 1;
}

// The cache was cut: the records of copies that run past its end are set
// back to "not cached" (in memory and in the file), so that no copy appended
// at the new end can be taken for part of one of them. False when a record
// still names a copy past the end: one that cannot be written, or an
// update's copy, the only copy of its entry's data, which stays to be
// reported when it is read.
bool DropCopiesPastEnd(FileHandle cache, int64_t end) {
  int64_t copiesEnd = 0;
  bool allDropped = true;
  for (int32_t i = 0; i < g_packs.archiveEntryCount; i++) {
    ArchiveEntry& e = g_packs.archiveIndex[i];
    if (!e.cached) continue;
    int64_t copyEnd = int64_t{e.offset} + e.size;
    if (e.offset >= 0 && copyEnd <= end) {
      copiesEnd = std::max(copiesEnd, copyEnd);
      continue;
    }
    if (e.updateCopy) {
      allDropped = false;
      continue;
    }
    ForgetCopy(e);
    uint8_t record[kArchiveCacheRecordSize];
    ByteWriter out(record, sizeof record);
    WriteRecord(out, ArchiveCacheRecord{static_cast<uint32_t>(e.packOffset), kCacheNone, 0});
    int64_t at = int64_t{i} * kArchiveCacheRecordSize;
    if (FileSeek(cache, at, SeekSet) != at || !WriteExact(cache, record, kRecordOffsetAndState)) {
      DebugTrace("the disk cache's record %d cannot be written", i);
      allDropped = false;
    }
  }
  g_packs.cacheCopiesEnd = copiesEnd;
  return allDropped;
}

// An update's copy of entry index does not read. The main pack holds only
// an older form of the entry, so it does not take the copy's place: the
// damaged-cache box, and the entry is not read.
void ReportUnreadableUpdateCopy(int index) {
  ClosePackFile();
  DebugTrace("the disk cache's copy of entry %d, written by an update, cannot be read", index);
  PlatformMessageBox(kGameFilesCaption, kCacheDamaged, BoxOk);
  g_gameFiles.fault.kind = kPackFaultShown;
}

// With the main pack open at entry index: whether the entry reads whole
// (its zlib data inflating); the damage is noted when it does not. The
// pack is left open at the entry when it reads, closed otherwise.
bool MainPackEntryReads(int index) {
  uint32_t length = 0;
  uint8_t* data = ReadOpenEntry(g_packs.archiveIndex[index].packSize, &length);
  free(data);
  if (!data) {
    ClosePackFile();
    return false;
  }
  return OpenArchiveEntry(index) != 0;
}

int AppendCopy(int index);

// The cache's copy of entry index cannot be used: the entry is read from the
// main pack, and copied into the cache anew when the main pack's entry
// reads. That happens once for each entry in a cache file: after it the
// entry is read from the main pack alone, so a main pack as damaged as the
// copy does not make the cache grow. 1 with g_packs.fileHandle open at the
// entry; 0 when the main pack's entry does not read (its damage noted).
int ReplaceCachedCopy(int index) {
  ClosePackFile();
  ArchiveEntry& e = g_packs.archiveIndex[index];
  bool repair = !e.copyRepaired && !g_packs.copiesStopped && g_packs.cacheEnabled;
  DebugTrace("the disk cache's copy of entry %d cannot be used; read from the main pack", index);
  e.copyRepaired = 1;
  ForgetCopy(e);
  BeginPackFault(kMainPackName, index);
  if (!OpenArchiveEntry(index)) return 0;
  if (!repair) return 1;
  if (!MainPackEntryReads(index)) return 0;
  return AppendCopy(index);
}

// The cache's record table could not be read whole: the cache is damaged.
// Start it afresh, as the damaged-cache path does, and stop caching.
void RestartDamagedCache() {
  PlatformMessageBox(kGameFilesCaption, kCacheDamaged, BoxOk);
  DeleteArchiveCache();
  WriteArchiveCacheIndex();
  g_packs.cacheEnabled = 0;
}

// Whether the main pack's index places entry index within the main pack.
// When the pack cannot be opened it cannot tell, and says yes.
bool MainPackHoldsEntry(int index) {
  FileHandle file = FileOpen(ArchivePath().c_str(), OpenRead);
  if (file < 0) return true;
  int64_t packSize = FileSize(file);
  FileClose(file);
  int64_t offset = g_packs.archiveIndex[index].packOffset;
  int64_t size = g_packs.archiveIndex[index].packSize;
  return packSize >= 0 && offset >= 0 && size >= kPackEntryFlagSize && size <= packSize - offset;
}

// The main pack's index places entry index outside the main pack.
void NoteOutsideMainPack(int index) {
  const ArchiveEntry& e = g_packs.archiveIndex[index];
  NotePackDamage("the index places it at offset %d, %d bytes long, outside the main pack",
                 e.packOffset, e.packSize);
}

// Whether this program may not write the cache: the file exists and takes no
// writes, or it is missing and the folder takes no new file.
bool CacheNotWritable() {
  std::string cache = CachePath();
  if (FileExists(cache.c_str())) return !PathWritable(cache.c_str());
  return !PathWritable(GameFolder());
}

void MergeCacheRecords() {
  g_packs.cacheRecordsMerged = true;
  FileHandle cache = OpenGameFile(kCacheName, OpenRead);
  if (cache < 0) {
    WriteArchiveCacheIndex();
    return;
  }
  size_t count = static_cast<size_t>(g_packs.archiveEntryCount);
  std::vector<uint8_t> table(count * kArchiveCacheRecordSize);
  bool whole = ReadExact(cache, table.data(), table.size());
  FileClose(cache);
  if (!whole) {
    RestartDamagedCache();
    return;
  }
  ByteReader in(table.data(), table.size());
  SerialStream s(in);
  for (size_t i = 0; i < count; i++) {
    ArchiveCacheRecord record;
    Sync(s, record);
    if (record.state == kCacheNone) continue;
    ArchiveEntry& e = g_packs.archiveIndex[i];
    e.cached = 1;
    e.offset = static_cast<int32_t>(record.offset);
    if (record.state == kCachePresent) {
      e.size = static_cast<int32_t>(record.size);
      e.updateCopy = 1;
    }
    g_packs.cacheCopiesEnd = std::max(g_packs.cacheCopiesEnd, int64_t{e.offset} + e.size);
  }
}

}  // namespace

void SetDiskCache(int on) {
  g_packs.cacheEnabled = on;
  // A cache switched on after the index was loaded must still know the
  // copies it holds: else each copy is appended again and its record
  // overwritten, an update's only copy among them, and a cache file that
  // does not exist yet is taken for a damaged one.
  if (on && g_packs.archiveIndex && !g_packs.cacheRecordsMerged) MergeCacheRecords();
}

void ClosePackFile() {
  if (g_packs.fileHandle >= 0) FileClose(g_packs.fileHandle);
  g_packs.fileHandle = -1;
  g_packs.handleOnCache = false;
}

void FreeArchiveIndex() {
  free(g_packs.archiveIndex);
  g_packs.archiveIndex = nullptr;
  g_packs.archiveEntryCount = 0;
}

void ResetPackState() {
  ClosePackFile();
  FreeArchiveIndex();
  g_packs = PackState{};
}

uint8_t* LoadPackEntry(int scn, int grp, uint32_t* length) {
  *length = 0;
  BeginPackFault(scn != 0 ? kMainPackName : kScenarioPackName, grp);
  int64_t entryLength;
  bool wasCached = false;
  g_packs.lastCopyRead = -1;
  if (scn != 0) {
    // An entry number beyond the index, or any before an index was loaded,
    // is not found.
    if (!ValidEntryNumber(grp)) {
      NotePackDamage("it is not in the index (%d entries)", g_packs.archiveEntryCount);
      return nullptr;
    }
    wasCached = g_packs.archiveIndex[grp].cached && g_packs.cacheEnabled;
    int opened = wasCached ? OpenCachedEntry(grp) : OpenArchiveEntry(grp) && CacheArchiveEntry(grp);
    if (!opened) {
      ClosePackFile();
      return nullptr;
    }
    entryLength = OpenEntryLength(grp);
  } else {
    entryLength = OpenScenarioEntry(grp);
    if (entryLength < 0) {
      if (g_gameFiles.fault.kind == kPackFaultNone) NotePackDamage("it ends before it begins");
      ClosePackFile();
      return nullptr;
    }
  }
  uint8_t* data = ReadOpenEntry(entryLength, length);
  // Whether the data is an earlier copy from the cache (not one made now).
  bool fromCopy = wasCached && g_packs.handleOnCache;
  if (!data && fromCopy) {
    // A copy cut short or with damaged zlib data: the main pack's entry
    // takes its place, unless the copy is an update's.
    if (g_packs.archiveIndex[grp].updateCopy)
      ReportUnreadableUpdateCopy(grp);
    else if (ReplaceCachedCopy(grp))
      data = ReadOpenEntry(OpenEntryLength(grp), length);
    fromCopy = false;
  }
  ClosePackFile();
  if (data && fromCopy) g_packs.lastCopyRead = grp;
  return data;
}

uint8_t* RefetchPackEntry(int scn, int grp, uint8_t* data, uint32_t* length) {
  if (scn == 0 || grp != g_packs.lastCopyRead || !ValidEntryNumber(grp) ||
      g_packs.archiveIndex[grp].copyRepaired || g_packs.archiveIndex[grp].updateCopy)
    return data;
  g_packs.lastCopyRead = -1;
  uint32_t freshLength = 0;
  uint8_t* fresh =
      ReplaceCachedCopy(grp) ? ReadOpenEntry(OpenEntryLength(grp), &freshLength) : nullptr;
  ClosePackFile();
  if (!fresh) return data;
  free(data);
  *length = freshLength;
  return fresh;
}

int OpenArchiveEntry(int index) {
  ClosePackFile();
  if (!ValidEntryNumber(index)) return 0;
  FileHandle file = FileOpen(ArchivePath().c_str(), OpenRead);
  if (file < 0) {
    if (!FileOpenRefused())
      PlatformMessageBox(kGameFilesCaption, "File Not Found. [ArchPac.Dat]", BoxOk);
    g_gameFiles.fault.kind = kPackFaultShown;
    return 0;
  }
  int64_t offset = g_packs.archiveIndex[index].packOffset;
  if (FileSeek(file, offset, SeekSet) != offset) {
    FileClose(file);
    NotePackDamage("its offset %lld cannot be reached", static_cast<long long>(offset));
    return 0;
  }
  g_packs.fileHandle = file;
  g_packs.handleOnCache = false;
  return 1;
}

int LoadArchiveIndex(int32_t offset) {
  BeginPackFault(kMainPackName, -1);
  FileHandle file = FileOpen(ArchivePath().c_str(), OpenRead);
  if (file < 0) {
    g_gameFiles.fault.kind = FileOpenRefused() ? kPackFaultShown : kPackFaultMissing;
    return 0;
  }
  int64_t fileSize = FileSize(file);
  // Everything below comes from the file: the group count is bounded by the
  // format, the group counts must add up to the total, and the offset lists
  // must lie within the file, or the index is refused (the old one kept).
  uint8_t headerBytes[kArchiveIndexHeaderSize];
  ArchiveIndexHeader header = {0, 0};
  // What is wrong, for the box of the end a refused index causes.
  const char* why = "lies outside the file";
  bool ok = offset >= 0 && FileSeek(file, offset, SeekSet) == offset &&
            ReadExact(file, headerBytes, sizeof headerBytes);
  if (ok) {
    ByteReader in(headerBytes, sizeof headerBytes);
    ReadRecord(in, &header);
    ok = header.groupCount <= kArchiveMaxGroups;
    if (!ok) why = "names more than 64 groups";
  }
  ArchiveGroup groups[kArchiveMaxGroups];
  uint8_t groupBytes[kArchiveMaxGroups * kArchiveGroupRecordSize];
  size_t groupBytesLength = header.groupCount * kArchiveGroupRecordSize;
  if (ok) why = "runs past the end of the file";
  ok = ok && ReadExact(file, groupBytes, groupBytesLength);
  uint64_t total = 0;
  if (ok) {
    why = "has group counts that do not add up to its entry count";
    ByteReader in(groupBytes, groupBytesLength);
    SerialStream s(in);
    for (uint32_t g = 0; g < header.groupCount; g++) {
      Sync(s, groups[g]);
      total += groups[g].count;
    }
    ok = total == header.entryCount && total <= INT32_MAX / sizeof(ArchiveEntry);
  }
  uint64_t listBytes = 4 * (total + header.groupCount);
  int64_t listStart = offset + static_cast<int64_t>(kArchiveIndexHeaderSize + groupBytesLength);
  if (ok) why = "runs past the end of the file";
  ok = ok && listStart <= fileSize && listBytes <= static_cast<uint64_t>(fileSize - listStart);
  std::vector<uint8_t> lists;
  if (ok) {
    lists.resize(static_cast<size_t>(listBytes));
    ok = ReadExact(file, lists.data(), lists.size());
  }
  FileClose(file);
  if (!ok) {
    NotePackDamage("the index at offset %d %s", offset, why);
    return 0;
  }

  size_t count = static_cast<size_t>(total);
  ArchiveEntry* index = static_cast<ArchiveEntry*>(calloc(count ? count : 1, sizeof(ArchiveEntry)));
  if (!index) {
    ShowMemoryError();
    return 0;
  }
  // The entries of the last group come first: the lists are stored in that
  // order, and scripts number the entries so.
  ByteReader in(lists.data(), lists.size());
  size_t n = 0;
  for (uint32_t g = header.groupCount; g-- > 0;) {
    uint32_t r = in.U32();
    for (uint32_t k = 0; k < groups[g].count; k++, n++) {
      uint32_t next = in.U32();
      index[n].cached = 0;
      index[n].offset = static_cast<int32_t>(groups[g].base + r);
      index[n].size = static_cast<int32_t>(next - r);
      index[n].packOffset = index[n].offset;
      index[n].packSize = index[n].size;
      r = next;
    }
  }
  // The marks of copies replaced in this cache outlive the index they were
  // made in: an index load must not let a copy be replaced again.
  size_t kept = std::min(count, static_cast<size_t>(g_packs.archiveEntryCount));
  for (size_t i = 0; i < kept && g_packs.archiveIndex; i++)
    index[i].copyRepaired = g_packs.archiveIndex[i].copyRepaired;
  FreeArchiveIndex();
  g_packs.archiveIndex = index;
  g_packs.archiveEntryCount = static_cast<int32_t>(count);
  g_packs.archiveIndexOffset = offset;
  g_packs.cacheCopiesEnd = 0;
  g_packs.lastCopyRead = -1;
  g_packs.cacheRecordsMerged = false;
  if (g_packs.cacheEnabled) MergeCacheRecords();
  return 1;
}

void WriteArchiveCacheIndex() {
  // Never through a link: a game folder unpacked from an archive may hold
  // one named like the cache, pointing anywhere.
  FileHandle cache = CreateGameFile(kCacheName);
  if (cache < 0) {
    // A read-only folder, or a cache name that is a link or no regular file:
    // the cache is only an aid, so the game runs from the main pack alone.
    DebugTrace("cannot create the disk cache %s; running without it",
               ShownPath(CachePath()).c_str());
    g_packs.cacheEnabled = 0;
    return;
  }
  std::vector<uint8_t> table(static_cast<size_t>(g_packs.archiveEntryCount) *
                             kArchiveCacheRecordSize);
  ByteWriter out(table.data(), table.size());
  SerialStream s(out);
  for (int32_t i = 0; i < g_packs.archiveEntryCount; i++) {
    ArchiveEntry& e = g_packs.archiveIndex[i];
    // A new cache file: no copy in it has been replaced yet.
    e.copyRepaired = 0;
    uint32_t offset = static_cast<uint32_t>(e.offset);
    ArchiveCacheRecord record = {offset, static_cast<uint8_t>(e.cached), offset};
    Sync(s, record);
  }
  bool whole = WriteExact(cache, table.data(), table.size());
  FileClose(cache);
  if (!whole) {
    // A cache whose record table is cut short would take copies appended
    // into its own table: drop it and stop caching, as for a full disk.
    FileDelete(CachePath().c_str());
    ShowCacheFullError();
    g_packs.cacheEnabled = 0;
  }
}

void DeleteArchiveCache() { FileDelete(CachePath().c_str()); }

int CacheArchiveEntry(int index) {
  if (!g_packs.cacheEnabled) return 1;
  if (!ValidEntryNumber(index)) {
    ClosePackFile();
    return 0;
  }
  if (g_packs.copiesStopped || g_packs.archiveIndex[index].copyRepaired) return 1;
  return AppendCopy(index);
}

namespace {

// The cache to append a copy to, open for writing. A cache whose name has
// other hard links (a game folder copied with links, a backup tool's) is
// never written through: it first gets a file of its own under its name,
// as the save file does, holding all its copies, an update's among them.
// *shared is set when it has other links and no file of its own could be
// made.
FileHandle OpenCacheToWrite(bool* shared) {
  *shared = false;
  FileHandle cache = OpenGameFile(kCacheName, OpenReadWrite);
  if (cache >= 0 || !GameFileShared(kCacheName)) return cache;
  if (CopyGameFileWhole(kCacheName, kCacheName, kCacheMadeName, true))
    cache = OpenGameFile(kCacheName, OpenReadWrite);
  *shared = cache < 0;
  return cache;
}

// CacheArchiveEntry's copy, for any entry.
int AppendCopy(int index) {
  bool shared = false;
  FileHandle cache = OpenCacheToWrite(&shared);
  if (shared) {
    // The cache is sound and is read as it is; only no copy goes into it.
    DebugTrace("the disk cache %s has other links and no file of its own",
               ShownPath(CachePath()).c_str());
    StopCopies();
    return 1;
  }
  if (cache < 0 && (FileOpenRefused() || CacheNotWritable())) {
    // A read-only game folder (a disc, a read-only mount, a shared install)
    // takes no copies; the cache is not damaged, and the copies it holds,
    // an update's the only copy of its entry's data, are still read. The
    // entry stays open in the main pack.
    DebugTrace("the disk cache %s cannot be written; no copies go into it",
               ShownPath(CachePath()).c_str());
    StopCopies();
    return 1;
  }
  // With no cache to write to, the rebuild leaves the entry open in the main
  // pack and caching off: nothing more to do here.
  if (cache < 0) return RebuildArchiveCache(index);
  ArchiveEntry& entry = g_packs.archiveIndex[index];
  int64_t size = entry.packSize;
  int64_t at = FileSeek(g_packs.fileHandle, 0, SeekCur);
  int64_t packSize = FileSize(g_packs.fileHandle);
  if (size < kPackEntryFlagSize || at < 0 || size > packSize - at) {
    // The main pack's entry is damaged; there is nothing to copy or read.
    FileClose(cache);
    ClosePackFile();
    NoteOutsideMainPack(index);
    return 0;
  }
  int64_t append = FileSeek(cache, 0, SeekEnd);
  if (append < static_cast<int64_t>(g_packs.archiveEntryCount) * kArchiveCacheRecordSize) {
    // A cache shorter than its own record table would take the copy into
    // the table: it is damaged.
    FileClose(cache);
    return RebuildArchiveCache(index);
  }
  if (g_packs.cacheCopiesEnd > append &&
      (!DropCopiesPastEnd(cache, append) || FileSeek(cache, append, SeekSet) != append)) {
    // A record still names a copy past the cut end (or the end cannot be
    // found again): a copy written there could be read as part of that one.
    // The entry stays open in the main pack.
    FileClose(cache);
    StopCopies();
    return 1;
  }
  bool written = false;
  if (append >= 0 && append + size <= INT32_MAX) {
    uint8_t* buffer = static_cast<uint8_t*>(malloc(static_cast<size_t>(size)));
    if (!buffer) {
      FileClose(cache);
      ClosePackFile();
      ShowMemoryError();
      return 0;
    }
    if (!ReadExact(g_packs.fileHandle, buffer, static_cast<size_t>(size))) {
      free(buffer);
      FileClose(cache);
      ClosePackFile();
      return 0;
    }
    written = WriteExact(cache, buffer, static_cast<size_t>(size));
    free(buffer);
  }
  if (written) {
    // Only the offset and the state change; the record's size field keeps
    // what it held.
    uint8_t record[kArchiveCacheRecordSize];
    ByteWriter out(record, sizeof record);
    WriteRecord(out, ArchiveCacheRecord{static_cast<uint32_t>(append), kCacheByEngine, 0});
    int64_t recordAt = static_cast<int64_t>(index) * kArchiveCacheRecordSize;
    written = FileSeek(cache, recordAt, SeekSet) == recordAt &&
              WriteExact(cache, record, kRecordOffsetAndState);
  }
  FileClose(cache);
  ClosePackFile();
  if (written) {
    entry.offset = static_cast<int32_t>(append);
    entry.size = entry.packSize;
    entry.cached = 1;
    entry.updateCopy = 0;
    g_packs.cacheCopiesEnd = std::max(g_packs.cacheCopiesEnd, append + size);
    return OpenCachedEntry(index);
  }
  ShowCacheFullError();
  g_packs.cacheEnabled = 0;
  return OpenArchiveEntry(index);
}

}  // namespace

int OpenCachedEntry(int index) {
  ClosePackFile();
  if (!ValidEntryNumber(index)) return 0;
  FileHandle cache = OpenGameFile(kCacheName, OpenRead);
  if (cache < 0 && FileOpenRefused()) {
    // Something that is no file stands in the cache's place (it has had its
    // box): it is not ours to delete; run from the main pack.
    g_packs.cacheEnabled = 0;
    return OpenArchiveEntry(index);
  }
  if (cache < 0) return RebuildArchiveCache(index);
  // A copy that does not lie whole within the cache means a damaged cache.
  const ArchiveEntry& entry = g_packs.archiveIndex[index];
  int64_t offset = entry.offset;
  int64_t size = entry.size;
  int64_t cacheSize = FileSize(cache);
  if (size < kPackEntryFlagSize || offset < 0 || cacheSize < 0 || size > cacheSize - offset ||
      FileSeek(cache, offset, SeekSet) != offset) {
    FileClose(cache);
    if (entry.updateCopy) {
      ReportUnreadableUpdateCopy(index);
      return 0;
    }
    if (entry.size == entry.packSize && !MainPackHoldsEntry(index)) {
      // The copy's length is the main pack's index's, and that index places
      // the entry outside the main pack: the main pack is damaged, not the
      // cache.
      BeginPackFault(kMainPackName, index);
      NoteOutsideMainPack(index);
      ReportPackFault();
      return 0;
    }
    // The cache was cut, or the record is damaged: a new copy of the entry
    // replaces this one.
    return ReplaceCachedCopy(index);
  }
  g_packs.fileHandle = cache;
  g_packs.handleOnCache = true;
  return 1;
}

int RebuildArchiveCache(int index) {
  ClosePackFile();
  PlatformMessageBox(kGameFilesCaption, kCacheDamaged, BoxOk);
  DeleteArchiveCache();
  LoadArchiveIndex(g_packs.archiveIndexOffset);
  g_packs.cacheEnabled = 0;
  return OpenArchiveEntry(index);
}

int OpenStoredPackEntry(int scn, int grp) {
  if (scn == 0 || !ValidEntryNumber(grp)) return 0;
  int opened = g_packs.archiveIndex[grp].cached && g_packs.cacheEnabled ? OpenCachedEntry(grp)
                                                                        : OpenArchiveEntry(grp);
  if (!opened) {
    ClosePackFile();
    return 0;
  }
  int64_t size = OpenEntryLength(grp);
  int64_t at = FileSeek(g_packs.fileHandle, 0, SeekCur);
  int64_t fileSize = FileSize(g_packs.fileHandle);
  uint8_t flagBytes[kPackEntryFlagSize];
  if (size < kPackEntryFlagSize || at < 0 || size > fileSize - at ||
      !ReadExact(g_packs.fileHandle, flagBytes, sizeof flagBytes)) {
    ClosePackFile();
    return 0;
  }
  ByteReader in(flagBytes, sizeof flagBytes);
  PackEntryHeader entryHeader;
  ReadRecord(in, &entryHeader);
  if (entryHeader.flag != kPackFlagStored) {
    ClosePackFile();
    return 0;
  }
  return static_cast<int>(size - kPackEntryFlagSize);
}

uint8_t* LoadPackEntryOrReport(int scn, int grp, uint32_t* length) {
  uint8_t* data = LoadPackEntry(scn, grp, length);
  if (!data) ReportPackFault();
  return data;
}
