// Arbitrary bytes as the save file: the slot query, a slot read, the
// thumbnail and the greyscale picture of a few slots, and a slot write
// over it.
#include "data/save_file.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "data/env_file.h"
#include "platform/file.h"
#include "tests/fuzz/fuzz_folder.h"
#include "tools/game/fuzzseeds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& dir = FuzzGameFolder("save");
  // What reaches the disk is not under test: no input waits for it.
  FileSkipSync(true);
  if (!WriteWholeFile((dir + "/save.sav").c_str(), data, size)) return 0;
  SaveLayout layout = kFuzzSaveLayout;
  std::vector<uint8_t> variables(layout.variableBytes);
  char16_t strings[kSaveStringSlots][kSaveStringUnits];
  char16_t preview[kSavePreviewSlots][kSaveStringUnits];
  std::vector<uint8_t> thumbnail(layout.thumbnailBytes), greyscale(layout.greyscaleBytes);
  SaveSlotParts parts{variables.data(), strings, nullptr, 0, nullptr};
  int chosen = size ? data[0] % kSaveSlotCount : 0;
  for (int slot : {0, 1, chosen, kSaveSlotCount - 1}) {
    SaveSlotHeader header;
    if (QuerySaveSlot(slot, layout, &header, preview))
      for (auto& s : preview)
        if (s[kSaveStringUnits - 1]) abort();
    if (ReadSaveSlot(slot, layout, &header, parts)) {
      if (header.sceneDepth < 0 || header.sceneDepth > kSaveSceneCapacity) abort();
      for (auto& s : strings)
        if (s[kSaveStringUnits - 1]) abort();
    }
    ReadSaveThumbnail(slot, layout, thumbnail.data(), thumbnail.size());
    ReadSaveGreyscale(slot, layout, greyscale.data());
  }
  SaveSlotHeader header{};
  for (auto& s : strings) s[0] = 0;
  parts.thumbnail = thumbnail.data();
  parts.thumbnailBytes = thumbnail.size();
  if (WriteSaveSlot(chosen, layout, header, parts, SaveTime{2001, 2, 3, 4, 5})) {
    SaveSlotHeader back;
    if (!ReadSaveSlot(chosen, layout, &back, parts) || back.used != 1) abort();
  }
  // The check of a file's first use: the bytes as they came are either
  // taken as slots or kept whole aside, and a file of slots takes their
  // place.
  if (!WriteWholeFile((dir + "/save.sav").c_str(), data, size)) return 0;
  ResetSaveFile();
  if (PrepareSaveFile(layout, SaveTime{2001, 2, 3, 4, 5}, OpenRead) == kSaveFileReady) {
    std::string kept;
    if (ReadWholeFile((dir + "/save.sav.damaged").c_str(), &kept) &&
        kept != std::string(reinterpret_cast<const char*>(data), size))
      abort();
    FileDelete((dir + "/save.sav.damaged").c_str());
  }
  return 0;
}
