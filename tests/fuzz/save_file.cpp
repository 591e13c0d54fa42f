// Arbitrary bytes as the save file: preparing it, the slot query, a slot
// read, the thumbnail and the greyscale picture of a few slots, and a slot
// write over it.
#include "data/save_file.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "data/env_file.h"
#include "platform/file.h"
#include "tests/fuzz/fuzz_folder.h"
#include "tools/game/fuzzseeds.h"

namespace {

std::string Contents(const std::string& path) {
  std::string bytes;
  ReadWholeFile(path.c_str(), &bytes);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& dir = FuzzGameFolder("save");
  // What reaches the disk is not under test: no input waits for it.
  FileSkipSync(true);
  const std::string path = dir + "/save.sav";
  const std::string input(reinterpret_cast<const char*>(data), size);
  if (!WriteWholeFile(path.c_str(), data, size)) return 0;
  ResetSaveFile();
  SaveLayout layout = kFuzzSaveLayout;
  // A file that is there is the player's: preparing it never changes it.
  if (PrepareSaveFile(layout, SaveTime{2001, 2, 3, 4, 5}, OpenReadWrite) != kSaveFileReady ||
      Contents(path) != input)
    abort();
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
  // Whatever was read, the file is as it came; a copy kept of a damaged
  // one holds the same bytes.
  std::string copy;
  if (Contents(path) != input ||
      (ReadWholeFile((dir + "/save.sav.damaged").c_str(), &copy) && copy != input))
    abort();
  FileDelete((dir + "/save.sav.damaged").c_str());
  // A write changes its own slot alone and reads back.
  SaveSlotHeader header{};
  for (auto& s : strings) s[0] = 0;
  parts.thumbnail = thumbnail.data();
  parts.thumbnailBytes = thumbnail.size();
  if (!WriteSaveSlot(chosen, layout, header, parts, SaveTime{2001, 2, 3, 4, 5})) abort();
  SaveSlotHeader back;
  if (!ReadSaveSlot(chosen, layout, &back, parts) || back.used != 1) abort();
  std::string after = Contents(path);
  size_t start = size_t(chosen) * size_t(SaveSlotBytes(layout));
  for (size_t i = 0; i < input.size(); i++)
    if ((i < start || i >= start + SaveSlotBytes(layout)) && after[i] != input[i]) abort();
  return 0;
}
