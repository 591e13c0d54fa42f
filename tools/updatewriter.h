// The writer of update files (data/updateformat.h): the header and the
// listed files. Tests build their updates with it.
//
//   UpdateFileHeader h = MakeUpdateHeader("ゲーム", "GAME", 100, 101);
//   std::vector<UpdateFileEntry> files = {MakeUpdateEntry("", "ArchPac.Dat", 0x1234, 0x5678)};
//   WriteUpdateFile(dir + "/Game_Update1.DAT", h, files);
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
