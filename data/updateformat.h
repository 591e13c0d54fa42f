// An update file, as the updater reads it and the project's writer makes
// it. Little-endian throughout, read once from front to back:
//   the head: a 96-byte header, a 4-byte count of listed files, then one
//     80-byte record per listed file;
//   the archive section: a byte "present" (0: no more), then a byte kind:
//     a pack rebuild (a u32 record count, the records, one final block) or
//     a disk-cache rebuild (a u32 entry count N, then a chain of payloads,
//     each after a non-zero continuation byte, ended by a zero byte);
//   the voice section: a byte "absent" (non-zero: no more), then a u16
//     entry count and one op byte per entry, with a u32 size and the data
//     after every op but "keep";
//   the new files: a signed u32 count (0 or less: none), then each file's
//     head and its data.
#pragma once

#include <cstdint>

#include "data/serial.h"

constexpr uint32_t kUpdateHeaderSize = 96;
constexpr uint32_t kUpdateCountSize = 4;
constexpr uint32_t kUpdateEntrySize = 80;
constexpr uint32_t kUpdateTitleWidth = 64;
constexpr uint32_t kUpdateAppKeyWidth = 16;
constexpr uint32_t kUpdateFileNameWidth = 32;
constexpr uint32_t kUpdateSubDirWidth = 36;

// Text fields hold their bytes and a terminator after them: a field the
// text fills is kept whole and never runs into the next one.
struct UpdateFileHeader {
  char title[kUpdateTitleWidth + 1];    // Shift-JIS: dialog texts and a box caption
  char appKey[kUpdateAppKeyWidth + 1];  // the install settings' section; the stem
                                        // of the installed-file list
  uint16_t toVersion;                   // times 100: 101 is 1.01
  uint16_t fromVersion;
  uint32_t requiredBytes;   // free space the update needs
  uint32_t voiceSpaceFlag;  // non-zero: the voice index's size is needed too
  uint8_t cacheFlag;        // non-zero: a disk-cache section may follow
};
inline void Sync(SerialStream& s, UpdateFileHeader& h) {
  s.TextField(h.title, kUpdateTitleWidth);
  s.TextField(h.appKey, kUpdateAppKeyWidth);
  s.U16(h.toVersion);
  s.U16(h.fromVersion);
  s.U32(h.requiredBytes);
  s.U32(h.voiceSpaceFlag);
  s.Reserved(1);
  s.U8(h.cacheFlag);
  s.Reserved(2);
}

// One listed file: its path under the install folder is subDir + fileName,
// joined as they stand (subDir is empty or ends in a backslash).
struct UpdateFileEntry {
  char fileName[kUpdateFileNameWidth + 1];
  char subDir[kUpdateSubDirWidth + 1];
  uint32_t checksumBefore;  // of the file in fromVersion
  uint32_t checksumAfter;   // of the file in toVersion
};
inline void Sync(SerialStream& s, UpdateFileEntry& e) {
  s.Reserved(4);
  s.TextField(e.fileName, kUpdateFileNameWidth);
  s.TextField(e.subDir, kUpdateSubDirWidth);
  s.U32(e.checksumBefore);
  s.U32(e.checksumAfter);
}

// --- The archive section ---
constexpr uint8_t kArchiveSectionAbsent = 0;
// Its kinds; any other kind (and a cache rebuild in an update whose
// header's cacheFlag is 0) carries nothing more.
constexpr uint8_t kArchiveKindCache = 0;
constexpr uint8_t kArchiveKindPack = 1;

// Ops of a pack record. Any other op is a record of its op byte alone.
constexpr uint8_t kPackOpCopy = 0;   // bytes of the old pack
constexpr uint8_t kPackOpWrite = 1;  // bytes the update carries
constexpr uint32_t kUpdateCountFieldSize = 4;
constexpr uint32_t kUpdatePackCopySize = 12;
constexpr uint32_t kUpdatePackWriteSize = 8;
constexpr uint32_t kUpdatePackFinalSize = 8;
constexpr uint32_t kUpdateCacheItemSize = 8;

// After op kPackOpCopy: size bytes of the old pack from source go to
// target in the new one.
struct UpdatePackCopy {
  uint32_t source;
  uint32_t size;
  uint32_t target;
};
inline void Sync(SerialStream& s, UpdatePackCopy& r) {
  s.U32(r.source);
  s.U32(r.size);
  s.U32(r.target);
}
// After op kPackOpWrite: size bytes follow, for target in the new pack.
struct UpdatePackWrite {
  uint32_t size;
  uint32_t target;
};
inline void Sync(SerialStream& s, UpdatePackWrite& r) {
  s.U32(r.size);
  s.U32(r.target);
}
// The block after the last record: size bytes follow, for target.
struct UpdatePackFinal {
  uint32_t target;
  uint32_t size;
};
inline void Sync(SerialStream& s, UpdatePackFinal& r) {
  s.U32(r.target);
  s.U32(r.size);
}
// One payload of a cache rebuild (the entry's flag and data, size bytes,
// follow) for main-pack entry index.
struct UpdateCacheItem {
  uint32_t index;
  uint32_t size;
};
inline void Sync(SerialStream& s, UpdateCacheItem& r) {
  s.U32(r.index);
  s.U32(r.size);
}
// The disk cache a rebuild writes: N records of kArchiveCacheRecordSize
// bytes, zeros up to kRebuiltCacheRecordSpan x N, then the payloads.
constexpr uint32_t kRebuiltCacheRecordSpan = 12;

// --- The voice section ---
constexpr uint8_t kVoiceSectionPresent = 0;
// Ops of a new index entry. Any other op replaces the next old clip.
constexpr uint8_t kVoiceOpInsert = 0;  // the update's clip, before the next old one
constexpr uint8_t kVoiceOpKeep = 2;    // the next old clip, kept
constexpr uint32_t kUpdateVoiceCountSize = 2;
constexpr uint32_t kUpdateVoiceSizeSize = 4;

// --- The new files ---
constexpr uint32_t kUpdateNewFolderWidth = 64;
constexpr uint32_t kUpdateNewNameWidth = 32;
constexpr uint32_t kUpdateNewFileHeadSize = 100;

// A new file's head; size bytes of data follow. Its path is the install
// folder, folder (empty or ending in a backslash) and name.
struct UpdateNewFileHead {
  char folder[kUpdateNewFolderWidth + 1];
  char name[kUpdateNewNameWidth + 1];
  uint32_t size;
};
inline void Sync(SerialStream& s, UpdateNewFileHead& r) {
  s.TextField(r.folder, kUpdateNewFolderWidth);
  s.TextField(r.name, kUpdateNewNameWidth);
  s.U32(r.size);
}
