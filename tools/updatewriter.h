// The writer of update files (data/updateformat.h): the header, the listed
// files and the sections after them; and of the install container the
// updater reads old voice clips from. Tests build their updates with it.
//
//   UpdateFileHeader h = MakeUpdateHeader("ゲーム", "GAME", 100, 101);
//   std::vector<UpdateFileEntry> files = {MakeUpdateEntry("", "ArchPac.Dat", 0x1234, 0x5678)};
//   UpdateBody body;
//   body.archive = UpdateArchive::Pack;
//   body.packOps = {PackCopy(0, 100, 0), PackWrite(100, bytes)};
//   WriteUpdateFile(dir + "/Game_Update1.DAT", h, files, UpdateBodyBytes(body));
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/updateformat.h"

// A header with the title given in UTF-8 (stored as Shift-JIS) and the rest
// zero. Texts longer than their fields are cut.
UpdateFileHeader MakeUpdateHeader(const char* titleUtf8, const char* appKey, uint16_t fromVersion,
                                  uint16_t toVersion);
// A listed file: subDir is empty or ends in a backslash.
UpdateFileEntry MakeUpdateEntry(const char* subDir, const char* fileName, uint32_t checksumBefore,
                                uint32_t checksumAfter);

// The header, the count and the records, then rest as it stands (the
// sections, or whatever a test puts there).
std::vector<uint8_t> UpdateFileBytes(const UpdateFileHeader& header,
                                     const std::vector<UpdateFileEntry>& entries,
                                     const std::vector<uint8_t>& rest = {});
bool WriteUpdateFile(const std::string& path, const UpdateFileHeader& header,
                     const std::vector<UpdateFileEntry>& entries,
                     const std::vector<uint8_t>& rest = {});

// --- The sections ---

// One record of a pack rebuild: op kPackOpCopy takes source, size and
// target; kPackOpWrite takes target and data; any other op is its byte
// alone.
struct UpdatePackOp {
  uint8_t op = kPackOpCopy;
  uint32_t source = 0, size = 0, target = 0;
  std::vector<uint8_t> data;
};
UpdatePackOp PackCopy(uint32_t source, uint32_t size, uint32_t target);
UpdatePackOp PackWrite(uint32_t target, std::vector<uint8_t> data);

// One payload of a cache rebuild, for main-pack entry index.
struct UpdateCachePayload {
  uint32_t index = 0;
  std::vector<uint8_t> bytes;
};

// One entry of the new voice index: kVoiceOpKeep carries no data.
struct UpdateVoiceOp {
  uint8_t op = kVoiceOpKeep;
  std::vector<uint8_t> data;
};

struct UpdateNewFile {
  std::string folder;  // empty or ending in a backslash
  std::string name;
  std::vector<uint8_t> data;
};

enum class UpdateArchive { None, Pack, Cache, OtherKind };

struct UpdateBody {
  UpdateArchive archive = UpdateArchive::None;
  uint8_t otherKind = 7;  // the kind byte of OtherKind
  std::vector<UpdatePackOp> packOps;
  uint32_t finalTarget = 0;
  std::vector<uint8_t> finalData;
  uint32_t cacheEntries = 0;  // N
  std::vector<UpdateCachePayload> cachePayloads;
  bool voice = false;  // the voice section is present
  std::vector<UpdateVoiceOp> voiceOps;
  std::vector<UpdateNewFile> newFiles;
  int32_t newFileCount = -1;  // as written; -1: the number of newFiles
};

// The archive section, the voice section and the new files.
std::vector<uint8_t> UpdateBodyBytes(const UpdateBody& body);

// --- The install container ---

// A container whose record names name and whose voice index is index (a
// voice index in the disk layout: the u16 count, count + 1 entries and the
// clips, offsets counted from its start, as VoiceArchiveWriter makes
// "voice0.dat" with every clip in archive 0).
std::vector<uint8_t> InstallContainerBytes(const std::string& name,
                                           const std::vector<uint8_t>& index);
