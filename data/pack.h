// The data packs: the scenario pack, the main data pack with its disk cache,
// entry loading by resource reference, and the unpackers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file.h"

// Read entry grp of the scenario pack (scn 0) or of the main data pack (any
// other scn). Returns a heap buffer of the payload (inflated when the entry's
// flag says so) and its length in *length; null and length 0 when the entry
// cannot be read. The caller frees the buffer with free().
uint8_t* LoadPackEntry(int scn, int grp, uint32_t* length);
// For a caller that finds data, just loaded by LoadPackEntry(scn, grp),
// unusable: when it came from a disk-cache copy, the entry is read from the
// main pack (once a run) and the copy replaced, and the main pack's data is
// returned (data freed, *length set). Otherwise, or when the main pack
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

// The out-of-memory stop: a message box, then the game ends through mode 27.
void ShowMemoryError();

// ---------------------------------------------------------------------------
// Why data from a pack could not be used, kept for the box of an end that it
// causes. Every load starts a new record (file and entry) and notes its own
// failure; a caller that finds loaded data unusable notes that in turn.

// The packs' names as the boxes show them.
inline constexpr const char kScenarioPackName[] = "ScnPac.Dat";
inline constexpr const char kMainPackName[] = "ArchPac.Dat";

enum : int {
  kPackFaultNone = 0,
  kPackFaultMissing = 1,  // the file does not exist, and no box said so yet
  kPackFaultDamaged = 2,  // what tells what is wrong
  kPackFaultShown = 3,    // the failure has shown its own box (missing pack, no memory)
};

struct PackFault {
  int kind = kPackFaultNone;
  const char* file = "";  // the pack's name as the boxes show it ("ScnPac.Dat")
  int32_t entry = -1;     // the entry concerned; -1 for the pack as a whole
  char what[160] = "";
};

// A new record for file (and entry, or -1), nothing wrong yet.
void BeginPackFault(const char* file, int32_t entry);
// What is wrong with the data of the record's file and entry (printf-style).
void NotePackDamage(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Show the recorded fault in one box in the style of the pack's boxes
// (caption "Vantor.exe"): "File Not Found. [FILE]" for a missing file, or
// "File Damaged. [FILE] entry N: what is wrong"; none when the failure has
// shown its own box. The record then counts as shown, so one failure gives
// one box. The game goes on: for a load it can do without.
void ReportPackFault();
// End the game over the recorded fault: its box (ReportPackFault), then the
// game ends as after any fatal condition, and the run's exit status tells
// it from a normal end.
void EndForPackFault();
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
  // The cache's copy was found unusable and read again from the main pack
  // this run; it is not read again for that (a damaged main pack would
  // append a copy at every load).
  int32_t copyRepaired;
};

struct PackState {
  // The data folder with a trailing separator; null is the current
  // directory. Every data file name is this prefix plus a fixed name. Held
  // whole on the heap (SetBasePath): a prefix cut short would name a parent
  // folder and run another game.
  char* basePath = nullptr;
  // The one open pack file (shared with the save and settings files and the
  // frame movies); -1 when none is open. Every load closes it again.
  int fileHandle = -1;
  // Whether fileHandle is the cache (else the main pack or the scenario
  // pack), so a damaged copy can be told from a damaged pack.
  bool handleOnCache = false;
  int cacheEnabled = 0;       // the disk cache switch; off at start
  int cacheErrorPending = 1;  // the disk-full box is still to be shown (once a run)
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
  // Set: the main pack is basePath + "ArchPac.Dat"; clear: "ArchPac.Dat" in
  // the current directory.
  int archiveAvailable = 1;
  PackFault fault;  // why the last load failed
};
extern PackState g_packs;

// Make prefix (a folder with its trailing separator; null or "" for the
// current directory) the data folder's prefix, held whole; false when
// memory runs out (the prefix is then the current directory).
bool SetBasePath(const char* prefix);
// Make folder (the current directory, without a trailing separator) the
// data folder. A folder that could not be read, or whose path leaves no
// room for a file name within the system's path limit, is refused with a
// box: false, and the game must not start.
bool SetGameFolder(const std::string& folder);
// The path of a file in the data folder named by game data (a script's name
// table, a settings or update file): false, with a trace, when the name
// would leave the folder (an absolute name or a ".." component); the caller
// then treats the file as missing.
bool GameFilePath(const char* name, std::string* path);
// Every file the engine writes in the data folder is opened by its name
// there through these two (the settings and save files, the disk cache,
// screenshots): a name from game data may hold subfolders, and none of its
// components is followed as a link (FileOpenInFolder). -1, with a trace,
// when the name would leave the folder or cannot be opened.
FileHandle OpenGameFile(const char* name, int mode);
// Create or truncate.
FileHandle CreateGameFile(const char* name);

// Build g_packs.archiveIndex from the index at offset in the main pack and merge the
// cache records when the cache is on. 0 (the old index kept) when the pack
// cannot be opened or the index is damaged; 1 on success.
int LoadArchiveIndex(int32_t offset);
// Open the main pack into g_packs.fileHandle at entry index; 0 (after the
// "File Not Found" box when the pack is missing) on failure.
int OpenArchiveEntry(int index);
// Create the cache file afresh: one record per index entry, nothing cached.
void WriteArchiveCacheIndex();
void DeleteArchiveCache();
// With the main pack open at entry index: copy the entry into the cache and
// reopen g_packs.fileHandle on the copy. 1 when g_packs.fileHandle is open at the entry
// (in the cache or in the main pack), 0 when no file is open.
int CacheArchiveEntry(int index);
// Open the cache into g_packs.fileHandle at entry index. A missing cache is
// rebuilt (RebuildArchiveCache) and the entry opened in the main pack; a
// copy that does not lie within the cache is replaced by a new one from the
// main pack, which is then open.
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
// The data layer's records and those of the layers below.
void ResetDataLayer();
