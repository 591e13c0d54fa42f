/*
 * Reads the update file forward through one 64 KiB buffer that Refill reloads only when empty,
 * setting the sticky failed flag on the first read that yields nothing. UpdateReadSome hands out
 * pointers into that buffer, UpdateRead loops over it to fill exact counts, and UpdateSkip uses
 * buffered bytes first, then seeks past the rest. The little-endian readers decode zero-filled
 * bytes after a failure, so they return 0.
 */
#include "updater/update_stream.h"

#include <algorithm>
#include <cstring>

namespace {

const size_t kStreamBuffer = size_t{1} << 16;

// Fills the buffer when it is empty; false when nothing more can be read.
bool Refill(UpdateStream& in) {
  if (in.failed) return false;
  if (in.at < in.end) return true;
  if (in.buffer.size() < kStreamBuffer) in.buffer.resize(kStreamBuffer);
  long n = FileRead(in.file, in.buffer.data(), in.buffer.size());
  in.at = 0;
  // A negative FileRead result counts as zero bytes, so an error and end of file both fail the
  // stream.
  in.end = n > 0 ? static_cast<size_t>(n) : 0;
  if (in.end == 0) in.failed = true;
  return !in.failed;
}

}  // namespace

void UpdateStreamStart(UpdateStream* in, FileHandle file) {
  *in = UpdateStream();
  in->file = file;
  in->failed = file < 0;
}

const uint8_t* UpdateReadSome(UpdateStream& in, size_t n, size_t* got) {
  *got = 0;
  if (n == 0 || !Refill(in)) return nullptr;
  *got = std::min(n, in.end - in.at);
  const uint8_t* p = in.buffer.data() + in.at;
  in.at += *got;
  return p;
}

bool UpdateRead(UpdateStream& in, void* out, size_t n) {
  uint8_t* o = static_cast<uint8_t*>(out);
  size_t done = 0;
  while (done < n) {
    size_t got;
    const uint8_t* p = UpdateReadSome(in, n - done, &got);
    if (!p) {
      memset(o + done, 0, n - done);
      return false;
    }
    memcpy(o + done, p, got);
    done += got;
  }
  return !in.failed;
}

bool UpdateSkip(UpdateStream& in, uint64_t n) {
  if (in.failed) return false;
  size_t buffered = in.end - in.at;
  if (n <= buffered) {
    in.at += static_cast<size_t>(n);
    return true;
  }
  // What lies past the buffer is stepped over, never read.
  n -= buffered;
  in.at = in.end;
  int64_t at = FileSeek(in.file, 0, SeekCur), size = FileSize(in.file);
  // The skip must fit in what remains: at 100 in a 150-byte file, skipping 50 succeeds, while 60
  // fails without seeking.
  if (at < 0 || size < at || n > static_cast<uint64_t>(size - at) ||
      FileSeek(in.file, static_cast<int64_t>(n), SeekCur) < 0)
    in.failed = true;
  return !in.failed;
}

uint8_t UpdateU8(UpdateStream& in) {
  uint8_t b = 0;
  UpdateRead(in, &b, 1);
  return b;
}

uint16_t UpdateU16(UpdateStream& in) {
  uint8_t b[2];
  UpdateRead(in, b, sizeof b);
  return LoadLe16(b);
}

uint32_t UpdateU32(UpdateStream& in) {
  uint8_t b[4];
  UpdateRead(in, b, sizeof b);
  return LoadLe32(b);
}
