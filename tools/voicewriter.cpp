/*
 * Collects voice clips tagged with an archive number and lays them out as "voiceN.dat" files.
 * Archive 0 starts with an index that gives each clip's archive, offset and size. Clips must all
 * be added before Files or Write, because the index and every offset are computed when the files
 * are built.
 */
#include "tools/voicewriter.h"

#include "data/packformat.h"
#include "platform/file.h"

namespace {

const size_t kMaxVoices = 65535;

}  // namespace

std::string VoiceArchiveName(uint32_t archive) {
  return "voice" + std::to_string(archive) + ".dat";
}

int VoiceArchiveWriter::Add(uint32_t archive, std::vector<uint8_t> clip) {
  // The index count is 16 bits, so once 65535 clips are held, Add returns -1 and stores nothing.
  // Otherwise it returns the clip's position in the index.
  if (clips.size() >= kMaxVoices) return -1;
  clips.push_back({archive, std::move(clip)});
  return static_cast<int>(clips.size() - 1);
}

std::map<std::string, std::vector<uint8_t>> VoiceArchiveWriter::Files() const {
  std::map<uint32_t, std::vector<uint8_t>> archives;
  // Archive 0 holds the index first; its clips follow it.
  std::vector<uint8_t>& first = archives[0];
  // Archive 0 always exists, even with no clips. Its first bytes are reserved for the index, so
  // its clip offsets start after the index; with 2 clips, the first offset is the count size plus
  // twice the entry size.
  first.resize(kVoiceIndexCountSize + kVoiceIndexEntrySize * clips.size());
  std::vector<VoiceIndexEntry> entries;
  for (const Clip& c : clips) {
    std::vector<uint8_t>& file = archives[c.archive];
    entries.push_back(
        {c.archive, static_cast<uint32_t>(file.size()), static_cast<uint32_t>(c.bytes.size())});
    file.insert(file.end(), c.bytes.begin(), c.bytes.end());
  }
  // The index is written into the reserved bytes, once every offset is known.
  ByteWriter out(first.data(), first.size());
  out.U16(static_cast<uint16_t>(clips.size()));
  for (const VoiceIndexEntry& e : entries) WriteRecord(out, e);
  std::map<std::string, std::vector<uint8_t>> files;
  for (auto& [number, bytes] : archives) files[VoiceArchiveName(number)] = std::move(bytes);
  return files;
}

bool VoiceArchiveWriter::Write(const std::string& dir, std::string* error) const {
  for (const auto& [name, bytes] : Files()) {
    std::string path = dir.empty() ? name : dir + "/" + name;
    if (!WriteWholeFile(path.c_str(), bytes.data(), bytes.size())) {
      // Writing stops at the first file that fails, and error names its path.
      if (error) *error = "cannot write " + path;
      return false;
    }
  }
  return true;
}
