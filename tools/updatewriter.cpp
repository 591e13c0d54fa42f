/*
 * Builds update files as byte images: a zeroed header, a count of listed-file records, the records
 * themselves, then any body bytes. UpdateBodyBytes builds those body bytes from an UpdateBody,
 * writing the archive section, the optional voice section and the new files in that order. Every
 * fixed-width text field goes through PutText. InstallContainerBytes builds the small container
 * that wraps a voice index.
 */
#include "tools/updatewriter.h"

#include <algorithm>
#include <cstring>

#include "data/bytes.h"
#include "data/packformat.h"
#include "platform/file.h"
#include "platform/text.h"

namespace {

// Copies text into a field of width bytes (field holds width + 1).
void PutText(char* field, size_t width, const std::string& text) {
  // The whole field, including its last byte, is zeroed first, so text cut at width bytes still
  // ends with a zero.
  memset(field, 0, width + 1);
  memcpy(field, text.data(), std::min(width, text.size()));
}

}  // namespace

UpdateFileHeader MakeUpdateHeader(const char* titleUtf8, const char* appKey, uint16_t fromVersion,
                                  uint16_t toVersion) {
  UpdateFileHeader h;
  memset(&h, 0, sizeof h);
  // Null texts are written as empty. The title is converted before it is cut, so the width counts
  // converted bytes.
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
  // The count is written as 32 bits, ahead of the records.
  out.U32(static_cast<uint32_t>(entries.size()));
  for (const UpdateFileEntry& e : entries) WriteRecord(out, e);
  out.Bytes(rest.data(), rest.size());
  return bytes;
}

bool WriteUpdateFile(const std::string& path, const UpdateFileHeader& header,
                     const std::vector<UpdateFileEntry>& entries,
                     const std::vector<uint8_t>& rest) {
  std::vector<uint8_t> bytes = UpdateFileBytes(header, entries, rest);
  // The result is whatever WriteWholeFile reports.
  return WriteWholeFile(path.c_str(), bytes.data(), bytes.size());
}

UpdatePackOp PackCopy(uint32_t source, uint32_t size, uint32_t target) {
  UpdatePackOp op;
  op.op = kPackOpCopy;
  op.source = source;
  op.size = size;
  op.target = target;
  return op;
}

UpdatePackOp PackWrite(uint32_t target, std::vector<uint8_t> data) {
  UpdatePackOp op;
  op.op = kPackOpWrite;
  op.target = target;
  // The size is taken from data before the vector is moved out.
  op.size = static_cast<uint32_t>(data.size());
  op.data = std::move(data);
  return op;
}

namespace {

void WritePackSection(ByteWriter& out, const UpdateBody& body) {
  out.U8(kArchiveKindPack);
  out.U32(static_cast<uint32_t>(body.packOps.size()));
  for (const UpdatePackOp& op : body.packOps) {
    // An op other than copy or write is written as its op byte alone, with no record.
    out.U8(op.op);
    if (op.op == kPackOpCopy) {
      WriteRecord(out, UpdatePackCopy{op.source, op.size, op.target});
    } else if (op.op == kPackOpWrite) {
      WriteRecord(out, UpdatePackWrite{static_cast<uint32_t>(op.data.size()), op.target});
      out.Bytes(op.data.data(), op.data.size());
    }
  }
  // The final record and its data always come after the ops, even when there are none.
  WriteRecord(out, UpdatePackFinal{body.finalTarget, static_cast<uint32_t>(body.finalData.size())});
  out.Bytes(body.finalData.data(), body.finalData.size());
}

void WriteCacheSection(ByteWriter& out, const UpdateBody& body) {
  out.U8(kArchiveKindCache);
  // The entry count is written as given, whatever the number of payloads.
  out.U32(body.cacheEntries);
  for (const UpdateCachePayload& p : body.cachePayloads) {
    // Each payload is introduced by a byte of 1, and a byte of 0 ends the list.
    out.U8(1);
    WriteRecord(out, UpdateCacheItem{p.index, static_cast<uint32_t>(p.bytes.size())});
    out.Bytes(p.bytes.data(), p.bytes.size());
  }
  out.U8(0);
}

}  // namespace

std::vector<uint8_t> UpdateBodyBytes(const UpdateBody& body) {
  std::vector<uint8_t> bytes;
  ByteWriter out(&bytes);
  if (body.archive == UpdateArchive::None) {
    out.U8(kArchiveSectionAbsent);
  } else {
    // A byte of 1 marks the archive section as present. For OtherKind, only its kind byte follows.
    out.U8(1);
    if (body.archive == UpdateArchive::Pack)
      WritePackSection(out, body);
    else if (body.archive == UpdateArchive::Cache)
      WriteCacheSection(out, body);
    else
      out.U8(body.otherKind);
  }
  out.U8(body.voice ? kVoiceSectionPresent : 1);
  if (body.voice) {
    out.U16(static_cast<uint16_t>(body.voiceOps.size()));
    for (const UpdateVoiceOp& op : body.voiceOps) {
      out.U8(op.op);
      // A keep op is its op byte alone; any other op carries a 32-bit size and its data.
      if (op.op == kVoiceOpKeep) continue;
      out.U32(static_cast<uint32_t>(op.data.size()));
      out.Bytes(op.data.data(), op.data.size());
    }
  }
  // A non-negative newFileCount is written in place of the real count, so the count can differ
  // from the files that follow.
  out.I32(body.newFileCount >= 0 ? body.newFileCount : static_cast<int32_t>(body.newFiles.size()));
  for (const UpdateNewFile& f : body.newFiles) {
    UpdateNewFileHead head;
    // Zeroing the head first leaves no stray bytes beyond the texts.
    memset(&head, 0, sizeof head);
    PutText(head.folder, kUpdateNewFolderWidth, f.folder);
    PutText(head.name, kUpdateNewNameWidth, f.name);
    head.size = static_cast<uint32_t>(f.data.size());
    WriteRecord(out, head);
    out.Bytes(f.data.data(), f.data.size());
  }
  return bytes;
}

std::vector<uint8_t> InstallContainerBytes(const std::string& name,
                                           const std::vector<uint8_t>& index) {
  std::vector<uint8_t> bytes;
  ByteWriter out(&bytes);
  // The record right after the header.
  WriteRecord(out, InstallContainerHeader{kInstallContainerHeaderSize});
  // The name is cut to 255 bytes so that its length fits in the byte of the record head.
  std::string n = name.substr(0, 255);
  WriteRecord(out, InstallContainerRecordHead{0, static_cast<uint8_t>(n.size())});
  out.Bytes(n.data(), n.size());
  // A 32-bit zero sits between the name and the index.
  out.U32(0);
  out.Bytes(index.data(), index.size());
  return bytes;
}
