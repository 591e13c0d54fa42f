// The update file read once from front to back through one buffer. Every
// read is checked: the first that the file cannot satisfy sets a sticky
// error and yields zeros, so a section reads its fields and checks once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "data/bytes.h"
#include "data/serial.h"
#include "platform/file.h"

struct UpdateStream {
  FileHandle file = -1;
  std::vector<uint8_t> buffer;
  size_t at = 0, end = 0;  // the buffered bytes not read yet
  bool failed = false;
};

// Reads from file's current position on.
void UpdateStreamStart(UpdateStream* in, FileHandle file);
// Exactly n bytes into out; false (out zero-filled) when the file ends
// first or cannot be read.
bool UpdateRead(UpdateStream& in, void* out, size_t n);
// Up to n bytes (at least one unless the stream failed), as a pointer into
// the buffer valid until the next read; *got says how many. Null on
// failure.
const uint8_t* UpdateReadSome(UpdateStream& in, size_t n, size_t* got);
bool UpdateSkip(UpdateStream& in, uint64_t n);
uint8_t UpdateU8(UpdateStream& in);
uint16_t UpdateU16(UpdateStream& in);
uint32_t UpdateU32(UpdateStream& in);

// One record of size bytes through its Sync routine.
template <typename Record>
bool UpdateReadRecord(UpdateStream& in, Record* record, size_t size) {
  std::vector<uint8_t> bytes(size);
  if (!UpdateRead(in, bytes.data(), size)) {
    *record = Record{};
    return false;
  }
  ByteReader r(bytes.data(), bytes.size());
  return ReadRecord(r, record);
}
