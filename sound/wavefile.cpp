/*
 * Opens a RIFF WAVE file, checks its "RIFF"/"WAVE" header, finds the first "fmt " and the "data"
 * chunk after it through FindWaveChunks reading the open handle, and leaves the file at the first
 * sample. ReadWaveData and SeekWaveData share remaining, which keeps reads inside the data chunk;
 * OpenWaveFile sets it through SeekWaveData(w, 0). Each failure after the allocation goes through
 * CloseWaveFile.
 */
#include "sound/wavefile.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "data/bytes.h"
#include "sound/wave.h"

namespace {

const uint32_t kFormatBytes = 16;

bool ReadAt(FileHandle file, int64_t offset, void* out, size_t n) {
  // A seek that lands elsewhere, or a short read, counts as failure.
  return FileSeek(file, offset, SeekSet) == offset &&
         FileRead(file, out, n) == static_cast<long>(n);
}

bool ReadFromFile(void* source, int64_t offset, void* out, size_t n) {
  return ReadAt(*static_cast<FileHandle*>(source), offset, out, n);
}

// The format of the first "fmt " and the place of the first "data" after
// it, among the chunks of the RIFF chunk (end: where it ends in the file).
bool FindChunks(WaveFile* w, int64_t end) {
  WaveChunks chunks;
  uint8_t f[kFormatBytes];
  // ReadPcmFormat takes 16 bytes, so a shorter "fmt " body is refused.
  if (!FindWaveChunks(ReadFromFile, &w->file, end, &chunks) || !chunks.haveFormat ||
      !chunks.haveData || chunks.formatSize < kFormatBytes ||
      !ReadAt(w->file, chunks.formatAt, f, sizeof f))
    return false;
  w->format = ReadPcmFormat(f);
  w->dataStart = chunks.dataAt;
  w->dataSize = chunks.dataSize;
  return true;
}

}  // namespace

WaveFile* OpenWaveFile(const char* path) {
  FileHandle file = FileOpen(path, OpenRead);
  if (file < 0) return nullptr;
  WaveFile* w = new (std::nothrow) WaveFile();
  if (!w) {
    FileClose(file);
    return nullptr;
  }
  w->file = file;
  uint8_t head[12];
  int64_t fileSize = FileSize(file);
  bool ok = fileSize >= 12 && ReadAt(file, 0, head, sizeof head) && memcmp(head, "RIFF", 4) == 0 &&
            memcmp(head + 8, "WAVE", 4) == 0;
  if (ok) {
    // The declared RIFF size is cut to the file: a 1,000-byte file claiming 2,000 gives end =
    // min(1000, 2008) = 1000 and riffSize 992.
    int64_t end = std::min<int64_t>(fileSize, 8 + static_cast<int64_t>(LoadLe32(head + 4)));
    w->riffSize = static_cast<uint32_t>(end - 8);
    ok = FindChunks(w, end) && SeekWaveData(w, 0);
  }
  if (!ok) {
    CloseWaveFile(w);
    return nullptr;
  }
  return w;
}

uint32_t ReadWaveData(WaveFile* w, void* out, uint32_t bytes) {
  uint32_t n = std::min(bytes, w->remaining);
  if (n == 0) return 0;
  long got = FileRead(w->file, out, n);
  // An error or end of file empties remaining, so later calls return 0 without reading.
  if (got <= 0) {
    w->remaining = 0;
    return 0;
  }
  w->remaining -= static_cast<uint32_t>(got);
  return static_cast<uint32_t>(got);
}

bool SeekWaveData(WaveFile* w, uint32_t offset) {
  // An offset beyond the data positions at its end with remaining 0; remaining changes only when
  // the seek succeeds.
  offset = std::min(offset, w->dataSize);
  if (FileSeek(w->file, w->dataStart + offset, SeekSet) < 0) return false;
  w->remaining = w->dataSize - offset;
  return true;
}

void CloseWaveFile(WaveFile* w) {
  if (!w) return;
  if (w->file >= 0) FileClose(w->file);
  delete w;
}
