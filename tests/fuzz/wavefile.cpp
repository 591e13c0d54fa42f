// The WAVE file reader of disk streams on arbitrary files.
#include "sound/wavefile.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/file.h"

// Writes each input to one file and drives the disk-stream reader over it: a full drain in
// 4096-byte reads, a seek to half the data size, and a seek to the largest 32-bit offset, each
// followed by one read.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Static, so the name is built once per process; the process id keeps parallel fuzzing processes
  // off each other's file.
  static const std::string path = "/tmp/vantor-fuzz-wavefile-" + std::to_string(getpid()) + ".wav";
  if (!WriteWholeFile(path.c_str(), data, size)) return 0;
  WaveFile* w = OpenWaveFile(path.c_str());
  if (w) {
    std::vector<uint8_t> buffer(4096);
    // The loop ends only when a read returns 0 or less.
    while (ReadWaveData(w, buffer.data(), static_cast<uint32_t>(buffer.size())) > 0) {
    }
    SeekWaveData(w, w->dataSize / 2);
    ReadWaveData(w, buffer.data(), static_cast<uint32_t>(buffer.size()));
    SeekWaveData(w, 0xffffffffu);
    ReadWaveData(w, buffer.data(), static_cast<uint32_t>(buffer.size()));
    CloseWaveFile(w);
  }
  return 0;
}
