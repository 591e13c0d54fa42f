/*
 * Each Sync passes one file record's fields to a SerialStream, one call per field in the record's
 * field order, so the order and width of the calls (U32, U8 or I32) fix the record's layout on
 * disk.
 */
#include "data/packformat.h"

void Sync(SerialStream& s, PackEntryHeader& header) { s.U32(header.flag); }

// Four bytes of offset, one byte of state, then four of size, with nothing between them.
void Sync(SerialStream& s, ArchiveCacheRecord& record) {
  s.U32(record.offset);
  s.U8(record.state);
  s.U32(record.size);
}

void Sync(SerialStream& s, ArchiveIndexHeader& header) {
  s.U32(header.groupCount);
  s.U32(header.entryCount);
}

void Sync(SerialStream& s, ArchiveGroup& group) {
  s.U32(group.base);
  s.U32(group.count);
}

// Ten signed 32-bit words; moving any line shifts every field after it.
void Sync(SerialStream& s, GameHeader& header) {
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

void Sync(SerialStream& s, PersistentRangesHeader& header) {
  s.I32(header.rangeCount);
  s.I32(header.persistentTotal);
}

void Sync(SerialStream& s, PersistentRange& range) {
  s.I32(range.first);
  s.I32(range.count);
}
