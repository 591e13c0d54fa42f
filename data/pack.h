// The data packs: the scenario pack, the main data pack with its disk cache,
// entry loading by resource reference, and the unpackers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "data/game_files.h"
#include "platform/file.h"

// Read entry grp of the scenario pack (scn 0) or of the main data pack (any
// other scn). Returns a heap buffer of the payload (inflated when the entry's
// flag says so) and its length in *length; null and length 0 when the entry
// cannot be read. The caller frees the buffer with free().
uint8_t* LoadPackEntry(int scn, int grp, uint32_t* length);
// For a caller that finds data, just loaded by LoadPackEntry(scn, grp),
// unusable: when it came from a disk-cache copy the engine made, the entry
// is read from the main pack and the copy replaced (once for each entry in
// a cache file), and the main pack's data is returned (data freed, *length
// set). Otherwise (an update's copy among them), or when the main pack
// cannot give it, data comes back as it was.
uint8_t* RefetchPackEntry(int scn, int grp, uint8_t* data, uint32_t* length);

// Unpack the program's LZ format (a 4-byte unpacked size, then tokens) into
// destination, writing nothing at or past capacity. Returns the number of
// bytes produced, or -1 when the data is damaged (it runs past the end of the
// source, or a copy reaches before the start of the output). Data larger than
// the capacity is cut there: the result is then capacity, below the size its
// header names (tools/lzpack.h writes the format).
int64_t DecompressLz(const uint8_t* source, size_t sourceLength, uint8_t* destination,
                     size_t capacity);

// Inflate a zlib stream. Returns a heap buffer (free()) and its length in
// *outLength, or null (length 0) on error or empty output.
uint8_t* InflateBuffer(const uint8_t* data, size_t length, uint32_t* outLength);

// The packs' names as the boxes show them.
inline constexpr const char kScenarioPackName[] = "ScnPac.Dat";
inline constexpr const char kMainPackName[] = "ArchPac.Dat";

// LoadPackEntry for a load the game can do without (an opcode's picture,
// icon image set, mesh, ...): a missing or damaged entry is reported at
// once (ReportPackFault) and null returned.
uint8_t* LoadPackEntryOrReport(int scn, int grp, uint32_t* length);

// ---------------------------------------------------------------------------
// The main data pack's index and its disk cache.

// One entry of the in-memory index (not a file record).
struct ArchiveEntry {
  int32_t cached;  // 0 or 1
  int32_t offset;  // in the main pack, or in the cache when cached
  int32_t size;    // the entry's length, its 4-byte flag included
  // Where the entry lies in the main pack, kept apart from offset and size:
  // once the cache is switched off, a cached entry is read from the main
  // pack again, and must not be looked for at its place in the cache.
  int32_t packOffset;
  int32_t packSize;
  // The cache's copy was found unusable and replaced from the main pack (or
  // found the main pack's entry unusable too): the entry is never copied
  // into this cache file again. Kept across index loads, which build the
  // index anew; a fresh cache file clears it.
  int32_t copyRepaired;
  // The copy is one an update wrote (record state 2): the only copy of the
  // entry's present data, which the main pack's older entry never replaces.
  int32_t updateCopy;
};

struct PackState {
  // The one open pack file (shared with the save and settings files and the
  // frame movies); -1 when none is open. Every load closes it again.
  int fileHandle = -1;
  // Whether fileHandle is the cache (else the main pack or the scenario
  // pack), so a damaged copy can be told from a damaged pack.
  bool handleOnCache = false;
  int cacheEnabled = 0;  // the disk cache switch; off at start
  // The cache's records have been merged into the index loaded last.
  bool cacheRecordsMerged = false;
  int cacheErrorPending = 1;  // the disk-full box is still to be shown (once a run)
  // Set when a cache record naming a copy past the cache's cut end cannot
  // be dropped: a copy appended at that end could be read as part of the
  // old one, so no copy is appended for the rest of the run (the cache
  // switch cannot turn this off). Copies already there are still read.
  int copiesStopped = 0;
  ArchiveEntry* archiveIndex = nullptr;
  // The end of the furthest copy the cache's records name: past the cache's
  // end when the file was cut, and then no copy is appended until the
  // records of the cut copies are dropped.
  int64_t cacheCopiesEnd = 0;
  // The main-pack entry whose last load was served from a cache copy that
  // has not been checked against the main pack; -1 none (see
  // RefetchPackEntry).
  int32_t lastCopyRead = -1;
  int32_t archiveEntryCount = 0;
  int32_t archiveIndexOffset = 0;
  // Set: the main pack is the data folder's "ArchPac.Dat"; clear: "ArchPac.Dat" in
  // the current directory.
  int archiveAvailable = 1;
};
extern PackState g_packs;

// Build g_packs.archiveIndex from the index at offset in the main pack and merge the
// cache records when the cache is on. 0 (the old index kept) when the pack
// cannot be opened or the index is damaged; 1 on success.
int LoadArchiveIndex(int32_t offset);
// Open the main pack into g_packs.fileHandle at entry index; 0 (after the
// "File Not Found" box when the pack is missing) on failure.
int OpenArchiveEntry(int index);
// The disk cache switch (the script's). Switched on, the cache's records
// are merged into an index loaded while it was off.
void SetDiskCache(int on);
// Create the cache file afresh: one record per index entry, nothing cached.
void WriteArchiveCacheIndex();
void DeleteArchiveCache();
// With the main pack open at entry index: copy the entry into the cache and
// reopen g_packs.fileHandle on the copy. 1 when g_packs.fileHandle is open at the entry
// (in the cache or in the main pack), 0 when no file is open. An entry
// whose copy was once replaced in this cache, or any entry once copies have
// stopped, stays open in the main pack uncopied. A cache whose name has
// other hard links first gets a file of its own under its name; where none
// can be made, copies stop, and the cache is still read.
int CacheArchiveEntry(int index);
// Open the cache into g_packs.fileHandle at entry index. A missing cache is
// rebuilt (RebuildArchiveCache) and the entry opened in the main pack; a
// copy that does not lie within the cache is replaced by a new one from the
// main pack, which is then open, except an update's copy, which gets the
// damaged-cache box and 0.
int OpenCachedEntry(int index);
// The damaged-cache path: box, delete the cache, reload the index (which
// writes a fresh cache index), cache off, open the entry in the main pack.
int RebuildArchiveCache(int index);
// For a stored (flag 0) main-pack entry: leave g_packs.fileHandle open at its
// payload and return the payload size. 0 with no file open otherwise.
int OpenStoredPackEntry(int scn, int grp);

// Free the index (teardown).
void FreeArchiveIndex();
// Close g_packs.fileHandle when a pack file is open in it.
void ClosePackFile();
// Restore every global of the packs to its start state (tests).
void ResetPackState();
