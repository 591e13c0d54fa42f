#include "data/packformat.h"

uint32_t ReadPackEntryFlag(ByteReader& in) { return in.U32(); }
void WritePackEntryFlag(ByteWriter& out, uint32_t flag) { out.U32(flag); }

void ReadArchiveCacheRecord(ByteReader& in, ArchiveCacheRecord* record) {
  record->offset = in.U32();
  record->state = in.U8();
  record->size = in.U32();
}

void WriteArchiveCacheRecord(ByteWriter& out, const ArchiveCacheRecord& record) {
  out.U32(record.offset);
  out.U8(record.state);
  out.U32(record.size);
}

void ReadArchiveIndexHeader(ByteReader& in, ArchiveIndexHeader* header) {
  header->groupCount = in.U32();
  header->entryCount = in.U32();
}

void WriteArchiveIndexHeader(ByteWriter& out, const ArchiveIndexHeader& header) {
  out.U32(header.groupCount);
  out.U32(header.entryCount);
}

void ReadArchiveGroup(ByteReader& in, ArchiveGroup* group) {
  group->base = in.U32();
  group->count = in.U32();
}

void WriteArchiveGroup(ByteWriter& out, const ArchiveGroup& group) {
  out.U32(group.base);
  out.U32(group.count);
}

void ReadGameHeader(ByteReader& in, GameHeader* header) {
  header->word0 = in.I32();
  header->flagBitCount = in.I32();
  header->globalCount = in.I32();
  header->word3 = in.I32();
  header->word4 = in.I32();
  header->word5 = in.I32();
  header->saveQueryLocal = in.I32();
  header->screenWidth = in.I32();
  header->screenHeight = in.I32();
  header->greyscaleSave = in.I32();
}

void WriteGameHeader(ByteWriter& out, const GameHeader& header) {
  out.I32(header.word0);
  out.I32(header.flagBitCount);
  out.I32(header.globalCount);
  out.I32(header.word3);
  out.I32(header.word4);
  out.I32(header.word5);
  out.I32(header.saveQueryLocal);
  out.I32(header.screenWidth);
  out.I32(header.screenHeight);
  out.I32(header.greyscaleSave);
}
