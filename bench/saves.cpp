// A save slot at 640 x 480 (2,048 flags, 1,024 globals, the 128 x 96
// thumbnail and the greyscale picture): written and read back through the
// save file, beside a memcpy of the same bytes and a plain write and read
// of them in one file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "data/env_file.h"
#include "data/pack.h"
#include "data/save_file.h"
#include "platform/file.h"

namespace {

// Positional layout of one slot; the third value is 2,048 flags at one bit each (256 bytes) plus
// 1,024 globals at four bytes each (4,096), 4,352 bytes in all, and the thumbnail is 128 × 96
// pixels at three bytes each, 36,864 bytes.
const SaveLayout kLayout = {
    2048, 1024, 2048 / 8 + 4 * 1024, 128 * 96 * 3, 640 * 480 + kGreyscalePaletteBytes, 256};
// One fixed time, passed both when the save file is created and on every slot write.
const SaveTime kNow = {2001, 2, 3, 4, 5};

// A private folder under /tmp for one benchmark; the destructor deletes both files the benchmarks
// may leave before rmdir, since rmdir removes only an empty folder.
struct Folder {
  std::string path;
  Folder() {
    // mkdtemp overwrites the XXXXXX in place, so the template must be a writable array, not a
    // string literal.
    char tmpl[] = "/tmp/vantor-bench-saves-XXXXXX";
    path = mkdtemp(tmpl);
    // Set before CreateSaveFile runs, so save.sav lands in this folder, where the destructor
    // deletes it.
    SetBasePath((path + "/").c_str());
  }
  ~Folder() {
    FileDelete((path + "/save.sav").c_str());
    FileDelete((path + "/plain.bin").c_str());
    rmdir(path.c_str());
  }
};

// The bytes a slot holds: header, variables, strings, thumbnail, greyscale.
size_t SlotPayload() { return size_t(SaveSlotBytes(kLayout)); }

// Each iteration writes slot 12 and reads it back whole, then reads its thumbnail and greyscale
// picture again on their own.
void BM_SaveSlotWriteRead(benchmark::State& state) {
  Folder folder;
  // Separate back buffers keep the reads from overwriting the source bytes the next write sends.
  std::vector<uint8_t> variables(kLayout.variableBytes, 7), thumbnail(kLayout.thumbnailBytes, 9),
      greyscale(kLayout.greyscaleBytes, 11), greyscaleBack(kLayout.greyscaleBytes),
      thumbnailBack(kLayout.thumbnailBytes);
  char16_t strings[kSaveStringSlots][kSaveStringUnits] = {};
  SaveSlotParts parts{variables.data(), strings, thumbnail.data(), thumbnail.size(),
                      greyscale.data()};
  // The file must exist before any slot can be written; without it the benchmark is skipped rather
  // than timing failed calls.
  if (!CreateSaveFile(kLayout, kNow)) {
    state.SkipWithError("no save file");
    return;
  }
  for (auto _ : state) {
    // A fresh header each iteration, so the read from the previous pass does not feed the next
    // write.
    SaveSlotHeader header{};
    header.localBase = 128;
    WriteSaveSlot(12, kLayout, header, parts, kNow);
    ReadSaveSlot(12, kLayout, &header, parts);
    ReadSaveThumbnail(12, kLayout, thumbnailBack.data(), thumbnailBack.size());
    ReadSaveGreyscale(12, kLayout, greyscaleBack.data());
    benchmark::DoNotOptimize(greyscaleBack.data());
  }
  // Counts one slot's bytes per iteration, although each iteration both writes and reads them.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(SlotPayload()));
}
BENCHMARK(BM_SaveSlotWriteRead)->Unit(benchmark::kMicrosecond);

// Two copies per iteration, there and back, to match the write and read above.
void BM_ReferenceMemcpy(benchmark::State& state) {
  std::vector<uint8_t> a(SlotPayload(), 5), b(SlotPayload());
  for (auto _ : state) {
    memcpy(b.data(), a.data(), a.size());
    memcpy(a.data(), b.data(), a.size());
    benchmark::DoNotOptimize(a.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(SlotPayload()));
}
BENCHMARK(BM_ReferenceMemcpy)->Unit(benchmark::kMicrosecond);

void BM_ReferencePlainFile(benchmark::State& state) {
  Folder folder;
  std::string path = folder.path + "/plain.bin";
  std::vector<uint8_t> a(SlotPayload(), 5), b(SlotPayload());
  // Twelve slots' worth of zeros in front, so the timed write and read start at 12 ×
  // SaveSlotBytes, like slot 12 above.
  std::vector<uint8_t> front(size_t(SaveSlotBytes(kLayout)) * 12, 0);
  WriteWholeFile(path.c_str(), front.data(), front.size());
  for (auto _ : state) {
    // The file is opened and closed twice per iteration, so open and close costs are timed as in
    // the slot path.
    FileHandle f = FileOpen(path.c_str(), OpenReadWrite);
    FileSeek(f, int64_t(front.size()), SeekSet);
    FileWrite(f, a.data(), a.size());
    FileClose(f);
    f = FileOpen(path.c_str(), OpenRead);
    FileSeek(f, int64_t(front.size()), SeekSet);
    FileRead(f, b.data(), b.size());
    FileClose(f);
    benchmark::DoNotOptimize(b.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(SlotPayload()));
}
BENCHMARK(BM_ReferencePlainFile)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
