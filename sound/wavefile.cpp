#include "sound/wavefile.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "data/bytes.h"

namespace {

const uint32_t kFormatBytes = 16;

bool ReadAt(FileHandle file, int64_t offset, void* out, size_t n) {
  return FileSeek(file, offset, SeekSet) == offset &&
         FileRead(file, out, n) == static_cast<long>(n);
}

// Walk the chunks of the RIFF chunk: the format from the first "fmt ", then
// the first "data" after it. Chunk sizes come from the file: each is kept to
// the bytes of the RIFF chunk that are there, and odd sizes are followed by
// their pad byte.
bool FindChunks(WaveFile* w, int64_t end) {
  bool haveFormat = false;
  int64_t pos = 12;
  while (end - pos >= 8) {
    uint8_t head[8];
    if (!ReadAt(w->file, pos, head, sizeof head)) return false;
    uint32_t size = LoadLe32(head + 4);
    int64_t body = pos + 8;
    int64_t present = std::min<int64_t>(size, end - body);
    if (!haveFormat && memcmp(head, "fmt ", 4) == 0) {
      uint8_t f[kFormatBytes];
      if (present < kFormatBytes || !ReadAt(w->file, body, f, sizeof f)) return false;
      w->format.formatTag = LoadLe16(f);
      w->format.channels = LoadLe16(f + 2);
      w->format.samplesPerSec = LoadLe32(f + 4);
      w->format.avgBytesPerSec = LoadLe32(f + 8);
      w->format.blockAlign = LoadLe16(f + 12);
      w->format.bitsPerSample = LoadLe16(f + 14);
      haveFormat = true;
    } else if (haveFormat && memcmp(head, "data", 4) == 0) {
      w->dataStart = body;
      w->dataSize = static_cast<uint32_t>(present);
      return true;
    }
    pos = body + size + (size & 1);
  }
  return false;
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
  if (got <= 0) {
    w->remaining = 0;
    return 0;
  }
  w->remaining -= static_cast<uint32_t>(got);
  return static_cast<uint32_t>(got);
}

bool SeekWaveData(WaveFile* w, uint32_t offset) {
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
