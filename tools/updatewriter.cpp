#include "tools/updatewriter.h"

#include <algorithm>
#include <cstring>

#include "data/bytes.h"
#include "platform/file.h"
#include "platform/text.h"

namespace {

// Copies text into a field of width bytes (field holds width + 1).
void PutText(char* field, size_t width, const std::string& text) {
  memset(field, 0, width + 1);
  memcpy(field, text.data(), std::min(width, text.size()));
}

}  // namespace

UpdateFileHeader MakeUpdateHeader(const char* titleUtf8, const char* appKey, uint16_t fromVersion,
                                  uint16_t toVersion) {
  UpdateFileHeader h;
  memset(&h, 0, sizeof h);
  PutText(h.title, kUpdateTitleWidth, Utf8ToCp932(titleUtf8 ? titleUtf8 : ""));
  PutText(h.appKey, kUpdateAppKeyWidth, appKey ? appKey : "");
  h.fromVersion = fromVersion;
  h.toVersion = toVersion;
  return h;
}

UpdateFileEntry MakeUpdateEntry(const char* subDir, const char* fileName, uint32_t checksumBefore,
                                uint32_t checksumAfter) {
  UpdateFileEntry e;
  memset(&e, 0, sizeof e);
  PutText(e.subDir, kUpdateSubDirWidth, subDir ? subDir : "");
  PutText(e.fileName, kUpdateFileNameWidth, fileName ? fileName : "");
  e.checksumBefore = checksumBefore;
  e.checksumAfter = checksumAfter;
  return e;
}

std::vector<uint8_t> UpdateFileBytes(const UpdateFileHeader& header,
                                     const std::vector<UpdateFileEntry>& entries,
                                     const std::vector<uint8_t>& rest) {
  std::vector<uint8_t> bytes;
  ByteWriter out(&bytes);
  WriteRecord(out, header);
  out.U32(static_cast<uint32_t>(entries.size()));
  for (const UpdateFileEntry& e : entries) WriteRecord(out, e);
  out.Bytes(rest.data(), rest.size());
  return bytes;
}

bool WriteUpdateFile(const std::string& path, const UpdateFileHeader& header,
                     const std::vector<UpdateFileEntry>& entries,
                     const std::vector<uint8_t>& rest) {
  std::vector<uint8_t> bytes = UpdateFileBytes(header, entries, rest);
  return WriteWholeFile(path.c_str(), bytes.data(), bytes.size());
}
