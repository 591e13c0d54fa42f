// The records the pack files hold, each read and written by one routine so
// the engine and the project's writers cannot disagree on a layout. The
// routines are inline: the index load syncs one cache record per entry.
#pragma once

#include <cstdint>

#include "data/serial.h"

// The scenario pack and the main pack are little-endian throughout.
constexpr uint32_t kPackFlagStored = 0;  // any other flag value: the payload is a zlib stream
constexpr uint32_t kPackFlagZlib = 1;    // the one the writers use
constexpr uint32_t kPackEntryFlagSize = 4;
constexpr uint32_t kScenarioTableStart = 4;  // the offset table of the scenario pack
constexpr uint32_t kArchiveMaxGroups = 64;
constexpr uint32_t kArchiveIndexHeaderSize = 8;
constexpr uint32_t kArchiveGroupRecordSize = 8;
constexpr uint32_t kArchiveCacheRecordSize = 9;
constexpr uint32_t kGameHeaderSize = 40;
constexpr uint32_t kPersistentRangesHeaderSize = 8;
// Scenario pack entries with a fixed role.
constexpr int32_t kGameHeaderEntry = 0;
constexpr int32_t kPersistentRangesEntry = 1;
constexpr int32_t kSystemScriptEntry = 2;
constexpr int32_t kFirstScenarioEntry = 3;

// What starts every entry (and every cached copy).
struct PackEntryHeader {
  uint32_t flag;  // kPackFlagStored, or any other value for a zlib stream
};
inline void Sync(SerialStream& s, PackEntryHeader& header) { s.U32(header.flag); }

// States of a cache record.
constexpr uint8_t kCacheNone = 0;
constexpr uint8_t kCacheByEngine = 1;
constexpr uint8_t kCachePresent = 2;

// The 9-byte record of the disk cache, one per index entry at 9 x i.
struct ArchiveCacheRecord {
  uint32_t offset;  // of the entry's copy in the cache (state not 0)
  uint8_t state;    // kCacheNone, kCacheByEngine, kCachePresent
  uint32_t size;    // the entry's length; read in state kCachePresent only
};
inline void Sync(SerialStream& s, ArchiveCacheRecord& record) {
  s.U32(record.offset);
  s.U8(record.state);
  s.U32(record.size);
}

// The voice index: a u16 count, then one 12-byte entry per voice (entry n
// at kVoiceIndexCountSize + kVoiceIndexEntrySize x n). The engine reads it
// from the first voice archive; the updater writes it.
constexpr uint32_t kVoiceIndexCountSize = 2;
constexpr uint32_t kVoiceIndexEntrySize = 12;
struct VoiceIndexEntry {
  uint32_t voiceFileNo;  // the numbered archive holding the clip
  uint32_t offset;       // of the clip in that archive
  uint32_t size;         // of the clip in bytes
};
inline void Sync(SerialStream& s, VoiceIndexEntry& entry) {
  s.U32(entry.voiceFileNo);
  s.U32(entry.offset);
  s.U32(entry.size);
}

// The header of the main pack's index and one group pair.
struct ArchiveIndexHeader {
  uint32_t groupCount;  // at most kArchiveMaxGroups
  uint32_t entryCount;  // the sum of the group counts
};
struct ArchiveGroup {
  uint32_t base;   // absolute offset the group's relative offsets count from
  uint32_t count;  // entries in the group
};
inline void Sync(SerialStream& s, ArchiveIndexHeader& header) {
  s.U32(header.groupCount);
  s.U32(header.entryCount);
}
inline void Sync(SerialStream& s, ArchiveGroup& group) {
  s.U32(group.base);
  s.U32(group.count);
}

// Scenario entry 0.
struct GameHeader {
  int32_t word0;                // not read
  int32_t flagBitCount;         // the variable block holds flagBitCount / 8 bytes of flags
  int32_t globalCount;          // global integers
  int32_t word3, word4, word5;  // not read
  int32_t saveQueryLocal;       // first of the 14 local words the save-slot query fills
  int32_t screenWidth;
  int32_t screenHeight;
  int32_t greyscaleSave;  // non-zero: save slots keep a greyscale picture
};
inline void Sync(SerialStream& s, GameHeader& header) {
  s.I32(header.word0);
  s.I32(header.flagBitCount);
  s.I32(header.globalCount);
  s.I32(header.word3);
  s.I32(header.word4);
  s.I32(header.word5);
  s.I32(header.saveQueryLocal);
  s.I32(header.screenWidth);
  s.I32(header.screenHeight);
  s.I32(header.greyscaleSave);
}

// Scenario entry 1: the global integers the settings file keeps. The header,
// then rangeCount ranges.
struct PersistentRangesHeader {
  int32_t rangeCount;
  int32_t persistentTotal;  // the sum of the ranges' counts
};
struct PersistentRange {
  int32_t first;  // first global integer of the range
  int32_t count;
};
inline void Sync(SerialStream& s, PersistentRangesHeader& header) {
  s.I32(header.rangeCount);
  s.I32(header.persistentTotal);
}
inline void Sync(SerialStream& s, PersistentRange& range) {
  s.I32(range.first);
  s.I32(range.count);
}
