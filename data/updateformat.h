// The head of an update file, as the updater reads it and the project's
// writer makes it: a 96-byte header, a 4-byte count of listed files, then
// one 80-byte record per listed file. Little-endian throughout. The
// sections that follow (what the update rebuilds and adds) are read in
// order after these.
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
