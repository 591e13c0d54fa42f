/*
 * Builds the engine's pack files in memory and writes them out: the scenario pack, the main
 * archive pack with its index, and the disk cache, plus packtool's command line and manifest
 * builder. Every entry starts as MakePackEntry output (a flag record, then the payload stored or
 * deflated), is collected by a writer, and is only laid out when Bytes() or Build() runs. The
 * manifest builder reads each line's file, converts it, and queues it for the scenario, archive or
 * voice writer. Group bases are applied only after every line is read, so EntryNumber and the
 * report are only final after that.
 */
#include "tools/packwriter.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "data/bytes.h"
#include "platform/file.h"
#include "tools/effectwriters.h"
#include "tools/framemoviewriter.h"
#include "tools/lzpack.h"
#include "tools/meshwriter.h"
#include "tools/overlaywriters.h"
#include "tools/picenc.h"
#include "tools/voicewriter.h"

// compressBound gives the worst-case output size; compress2 shrinks `bound` to the real length,
// which the resize then keeps. Any zlib error gives an empty vector.
std::vector<uint8_t> ZlibCompress(const void* data, size_t size) {
  uLongf bound = compressBound(static_cast<uLong>(size));
  std::vector<uint8_t> out(bound);
  if (compress2(out.data(), &bound, static_cast<const Bytef*>(data), static_cast<uLong>(size),
                Z_BEST_COMPRESSION) != Z_OK)
    return {};
  out.resize(bound);
  return out;
}

// The flag record comes before the payload in both branches, so a reader can check the flag before
// it decodes anything.
std::vector<uint8_t> MakePackEntry(const void* data, size_t size, PackStore store) {
  std::vector<uint8_t> entry;
  ByteWriter out(&entry);
  if (store == PackStore::Zlib) {
    std::vector<uint8_t> packed = ZlibCompress(data, size);
    WriteRecord(out, PackEntryHeader{kPackFlagZlib});
    out.Bytes(packed.data(), packed.size());
  } else {
    WriteRecord(out, PackEntryHeader{kPackFlagStored});
    out.Bytes(data, size);
  }
  return entry;
}

std::vector<uint8_t> GameHeaderBytes(const GameHeader& header) {
  std::vector<uint8_t> bytes;
  ByteWriter out(&bytes);
  WriteRecord(out, header);
  return bytes;
}

// Example: ranges with counts 10 and 5 give the header {2, 15}, then the two range records.
std::vector<uint8_t> PersistentRangesBytes(const std::vector<PersistentRange>& ranges) {
  std::vector<uint8_t> bytes;
  ByteWriter out(&bytes);
  PersistentRangesHeader header = {static_cast<int32_t>(ranges.size()), 0};
  for (const PersistentRange& r : ranges) header.persistentTotal += r.count;
  WriteRecord(out, header);
  for (const PersistentRange& r : ranges) WriteRecord(out, r);
  return bytes;
}

bool WriteBytesToFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  return WriteWholeFile(path.c_str(), bytes.data(), bytes.size());
}

// ---------------------------------------------------------------------------

int ScenarioPackWriter::Add(const void* data, size_t size, PackStore store) {
  return AddRawEntry(MakePackEntry(data, size, store));
}
int ScenarioPackWriter::Add(const std::vector<uint8_t>& data, PackStore store) {
  return Add(data.data(), data.size(), store);
}
int ScenarioPackWriter::Add(const std::string& data, PackStore store) {
  return Add(data.data(), data.size(), store);
}
// The LZ output is wrapped as a stored entry (flag 0), so the pack flag never marks LZ; the script
// reader unpacks it itself.
int ScenarioPackWriter::AddLz(const void* data, size_t size) {
  std::vector<uint8_t> packed = LzPack(static_cast<const uint8_t*>(data), size);
  return Add(packed, PackStore::Stored);
}
int ScenarioPackWriter::AddRawEntry(std::vector<uint8_t> entry) {
  entries.push_back(std::move(entry));
  // Entry numbers are positions in `entries`, so they are handed out in call order from 0.
  return static_cast<int>(entries.size()) - 1;
}
void ScenarioPackWriter::SetRawEntry(int index, std::vector<uint8_t> entry) {
  // A negative index is ignored. Example of the padding: with 2 entries, SetRawEntry(5, e) appends
  // flag-only stored entries 2 to 5, then replaces entry 5 with e.
  if (index < 0) return;
  while (entries.size() <= static_cast<size_t>(index))
    entries.push_back(MakePackEntry(nullptr, 0, PackStore::Stored));
  entries[static_cast<size_t>(index)] = std::move(entry);
}

std::vector<uint8_t> ScenarioPackWriter::Bytes() const {
  std::vector<uint8_t> bytes;
  ByteWriter out(&bytes);
  out.U32(static_cast<uint32_t>(entries.size()));
  // The offsets are absolute: the table holds count + 1 words after the count. Example with S =
  // kScenarioTableStart and entries of 8 and 12 bytes: the offsets written are S+12, S+20 and
  // S+32.
  uint32_t offset = kScenarioTableStart + 4 * static_cast<uint32_t>(entries.size() + 1);
  for (const std::vector<uint8_t>& e : entries) {
    out.U32(offset);
    offset += static_cast<uint32_t>(e.size());
  }
  // The extra final offset marks the end of the last entry, so entry k's length is offset[k+1] -
  // offset[k].
  out.U32(offset);
  for (const std::vector<uint8_t>& e : entries) out.Bytes(e.data(), e.size());
  return bytes;
}

bool ScenarioPackWriter::Write(const std::string& path) const {
  return WriteBytesToFile(path, Bytes());
}

GameHeader DefaultGameHeader() {
  GameHeader h;
  // The memset zeroes every field that the lines below do not set, padding included.
  memset(&h, 0, sizeof h);
  h.flagBitCount = 2048;
  h.globalCount = 1024;
  h.saveQueryLocal = 20;
  h.screenWidth = 640;
  h.screenHeight = 480;
  return h;
}

// The order of these calls fixes the entry numbers 0 to 3 that the engine expects.
ScenarioPackWriter MakeScenarioPack(const ScenarioBasics& basics) {
  ScenarioPackWriter w;
  w.Add(GameHeaderBytes(basics.header));
  w.Add(PersistentRangesBytes(basics.ranges));
  w.AddLz(basics.systemScript);
  w.AddLz(basics.firstScript);
  return w;
}

// ---------------------------------------------------------------------------

int ArchivePackWriter::AddGroup(int64_t base, uint32_t firstRelative) {
  groups.push_back(Group{base, firstRelative, {}});
  return static_cast<int>(groups.size()) - 1;
}
int ArchivePackWriter::Add(int group, const void* data, size_t size, PackStore store) {
  return AddRawEntry(group, MakePackEntry(data, size, store));
}
int ArchivePackWriter::Add(int group, const std::vector<uint8_t>& data, PackStore store) {
  return Add(group, data.data(), data.size(), store);
}
int ArchivePackWriter::Add(int group, const std::string& data, PackStore store) {
  return Add(group, data.data(), data.size(), store);
}
int ArchivePackWriter::AddRawEntry(int group, std::vector<uint8_t> entry) {
  // An out-of-range group returns -1 and the entry is dropped.
  if (group < 0 || static_cast<size_t>(group) >= groups.size()) return -1;
  std::vector<std::vector<uint8_t>>& list = groups[static_cast<size_t>(group)].entries;
  list.push_back(std::move(entry));
  return static_cast<int>(list.size()) - 1;
}

// Example: groups 0, 1 and 2 holding 3, 4 and 5 entries; EntryNumber(0, 1) = 5 + 4 + 1 = 10, and
// EntryNumber(2, 0) = 0. k is not checked against the group's size.
int ArchivePackWriter::EntryNumber(int group, int k) const {
  if (group < 0 || static_cast<size_t>(group) >= groups.size()) return -1;
  // The engine numbers the last group's entries first.
  int n = 0;
  // The loop counts down from the last group to group + 1 and adds up the sizes of every group
  // numbered before this one.
  for (size_t g = groups.size(); g-- > static_cast<size_t>(group) + 1;)
    n += static_cast<int>(groups[g].entries.size());
  return n + k;
}

int ArchivePackWriter::EntryCount() const {
  int n = 0;
  for (const Group& g : groups) n += static_cast<int>(g.entries.size());
  return n;
}

namespace {

// A half-open byte range [start, end) in the finished file.
struct Span {
  uint64_t start, end;
};

// Two half-open spans overlap when each starts before the other ends. On a hit, *after gets that
// span's end, so the caller can retry from there.
bool Overlaps(const std::vector<Span>& taken, uint64_t start, uint64_t end, uint64_t* after) {
  for (const Span& s : taken) {
    if (start < s.end && s.start < end) {
      *after = s.end;
      return true;
    }
  }
  return false;
}

}  // namespace

bool ArchivePackWriter::Build(ArchivePackImage* image, std::string* error) const {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  size_t g = groups.size();
  // The index is the header, one record per group, and for each group its entry count + 1 offset
  // words. Example: two groups with 3 and 1 entries add 4*4 + 4*2 = 24 bytes after the records.
  uint64_t indexSize = kArchiveIndexHeaderSize + kArchiveGroupRecordSize * g;
  for (const Group& group : groups) indexSize += 4 * (group.entries.size() + 1);
  std::vector<uint64_t> spans(g);
  for (size_t i = 0; i < g; i++) {
    // A group's span includes the firstRelative bytes before its first entry.
    spans[i] = groups[i].firstRelative;
    for (const std::vector<uint8_t>& e : groups[i].entries) spans[i] += e.size();
  }

  // Placed parts first, then the others in order into the first gap.
  std::vector<Span> taken;
  // A fixed index is reserved before any group, so both placed and unplaced groups must keep clear
  // of it.
  if (indexOffset >= 0) {
    taken.push_back(
        {static_cast<uint64_t>(indexOffset), static_cast<uint64_t>(indexOffset) + indexSize});
  }
  std::vector<uint64_t> bases(g);
  for (size_t i = 0; i < g; i++) {
    if (groups[i].base < 0) continue;
    uint64_t start = static_cast<uint64_t>(groups[i].base), after;
    // Empty spans never conflict and are never reserved, so an empty placed group may share its
    // base with other data.
    if (spans[i] && Overlaps(taken, start, start + spans[i], &after))
      return fail("group " + std::to_string(i) + " overlaps another group or the index");
    bases[i] = start;
    if (spans[i]) taken.push_back({start, start + spans[i]});
  }
  // Unplaced groups go first-fit in list order, and the cursor only moves forward. Example: with a
  // placed group at [100, 200), a 150-byte group tried at [0, 150) hits it and lands at [200,
  // 350); a 50-byte group would fit at [0, 50).
  uint64_t cursor = 0;
  for (size_t i = 0; i < g; i++) {
    if (groups[i].base >= 0) continue;
    uint64_t after;
    while (spans[i] && Overlaps(taken, cursor, cursor + spans[i], &after)) cursor = after;
    bases[i] = cursor;
    if (spans[i]) taken.push_back({cursor, cursor + spans[i]});
    cursor += spans[i];
  }
  uint64_t end = 0;
  for (const Span& s : taken) end = std::max(end, s.end);
  // An automatic index goes after the furthest data, which may be a placed group beyond the
  // unplaced ones.
  uint64_t index = indexOffset >= 0 ? static_cast<uint64_t>(indexOffset) : end;
  end = std::max(end, index + indexSize);
  // Offsets in the index, the image and the group records are 32-bit, hence the limit.
  if (end > UINT32_MAX) return fail("the pack would exceed 4 GiB");

  // The buffer is zero-filled, so gaps between groups and each group's firstRelative prefix read
  // as zeros.
  image->bytes.assign(static_cast<size_t>(end), 0);
  image->indexOffset = static_cast<uint32_t>(index);
  image->offsets.clear();
  image->sizes.clear();
  // The writer works over the fixed-size buffer; any failed write is checked once, through
  // Failed(), at the end.
  ByteWriter out(image->bytes.data(), image->bytes.size());
  for (size_t i = 0; i < g; i++) {
    out.Seek(static_cast<size_t>(bases[i] + groups[i].firstRelative));
    for (const std::vector<uint8_t>& e : groups[i].entries) out.Bytes(e.data(), e.size());
  }
  out.Seek(static_cast<size_t>(index));
  ArchiveIndexHeader header;
  // The overrides replace only the counts in the header; the records and offset lists still come
  // from the real groups.
  header.groupCount = groupCountOverride >= 0 ? static_cast<uint32_t>(groupCountOverride)
                                              : static_cast<uint32_t>(g);
  header.entryCount = entryCountOverride >= 0 ? static_cast<uint32_t>(entryCountOverride)
                                              : static_cast<uint32_t>(EntryCount());
  WriteRecord(out, header);
  // Group records come in ascending group order, each with its absolute base and entry count.
  for (size_t i = 0; i < g; i++) {
    WriteRecord(out, ArchiveGroup{static_cast<uint32_t>(bases[i]),
                                  static_cast<uint32_t>(groups[i].entries.size())});
  }
  // The offset lists run from the last group down to group 0, the order in
  // which the engine reads and numbers them.
  for (size_t i = g; i-- > 0;) {
    // Each list holds offsets relative to the group's base: firstRelative, then the running end
    // after each entry. Example: firstRelative 16 and entries of 10 and 6 bytes give 16, 26 and
    // 32.
    uint32_t rel = groups[i].firstRelative;
    out.U32(rel);
    for (const std::vector<uint8_t>& e : groups[i].entries) {
      // Because the groups are walked from the last one down, image->offsets and sizes follow the
      // same numbering as EntryNumber.
      image->offsets.push_back(static_cast<uint32_t>(bases[i] + rel));
      image->sizes.push_back(static_cast<uint32_t>(e.size()));
      rel += static_cast<uint32_t>(e.size());
      out.U32(rel);
    }
  }
  if (out.Failed()) return fail("layout error");
  return true;
}

bool ArchivePackWriter::Write(const std::string& path, ArchivePackImage* image,
                              std::string* error) const {
  ArchivePackImage local;
  // A caller who doesn't need the image gets a local one, which Build still fills.
  if (!image) image = &local;
  if (!Build(image, error)) return false;
  if (!WriteBytesToFile(path, image->bytes)) {
    if (error) *error = "cannot write " + path;
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------

ArchiveCacheWriter ArchiveCacheWriter::Fresh(const ArchivePackImage& pack) {
  // Every record starts as {main-pack offset, kCacheNone, offset}, one per entry in the image's
  // numbering.
  ArchiveCacheWriter w(pack.offsets.size());
  for (size_t i = 0; i < pack.offsets.size(); i++)
    w.records[i] = ArchiveCacheRecord{pack.offsets[i], kCacheNone, pack.offsets[i]};
  return w;
}

uint32_t ArchiveCacheWriter::Append(int i, const std::vector<uint8_t>& entry, uint8_t state) {
  // A copy's file offset is the size of the whole record table plus the copies so far, so the
  // record count must not change after the first Append. Example: with 3 records, the first copy
  // sits at 3 * kArchiveCacheRecordSize and the second one after it.
  uint32_t offset = static_cast<uint32_t>(records.size() * kArchiveCacheRecordSize + copies.size());
  copies.insert(copies.end(), entry.begin(), entry.end());
  // An out-of-range i still appends the copy and returns its offset, but no record points at it.
  if (i >= 0 && static_cast<size_t>(i) < records.size())
    records[static_cast<size_t>(i)] =
        ArchiveCacheRecord{offset, state, static_cast<uint32_t>(entry.size())};
  return offset;
}

std::vector<uint8_t> ArchiveCacheWriter::Bytes() const {
  std::vector<uint8_t> bytes;
  ByteWriter out(&bytes);
  for (const ArchiveCacheRecord& r : records) WriteRecord(out, r);
  out.Bytes(copies.data(), copies.size());
  return bytes;
}

bool ArchiveCacheWriter::Write(const std::string& path) const {
  return WriteBytesToFile(path, Bytes());
}

// ---------------------------------------------------------------------------
// packtool

const char* PacktoolUsage() {
  return "usage:\n"
         "  packtool build [--in DIR] [--out DIR] MANIFEST\n"
         "      Build ScnPac.Dat and/or ArchPac.Dat from the files a manifest names.\n"
         "      DIR defaults to the manifest's folder (files are read from --in,\n"
         "      packs written to --out).\n"
         "  packtool lz IN OUT      LZ-pack one file (the format of scenario scripts)\n"
         "  packtool unlz IN OUT    unpack one LZ file\n"
         "  packtool --help\n"
         "\n"
         "Manifest: one line each; '#' starts a comment; blank lines are skipped.\n"
         "  scn ENTRY FILE [stored|zlib|lz]\n"
         "      scenario pack entry ENTRY (0, 1, ...). stored: the file as is;\n"
         "      zlib: deflated (flag 1); lz: LZ-packed and stored (scripts,\n"
         "      entries 2 and 3). Entries not named are empty.\n"
         "  arch GROUP FILE [stored|zlib]\n"
         "      the next entry of main-pack group GROUP (0-63), in line order.\n"
         "      The engine numbers the LAST group's entries first; the build\n"
         "      prints each entry's number.\n"
         "  Either line may end in: picture [CB|CF|CT|CC|CX] [show|image]\n"
         "      FILE (PNG, BMP, ...) is turned into a packed picture first: the\n"
         "      kind picked by its pixels unless named; 'show' (the default)\n"
         "      for pictures the script shows by number, 'image' for layers.\n"
         "  Or in: faces plain8|sheet8|sheet32 ROWS\n"
         "      FILE (a picture) is cut into ROWS button-face rows of equal height,\n"
         "      top to bottom, and written as a face sheet of that layout (the\n"
         "      8-bit layouts need an 8-bit picture).\n"
         "  Or in: iconset\n"
         "      FILE lists icon images, one a line: NAME X Y NORMAL HOVER PRESSED\n"
         "      (picture files, read from the input folder); the entry is their\n"
         "      image set.\n"
         "  Or in: movie\n"
         "      FILE lists picture files, one a line (read from the input folder);\n"
         "      the entry is their frame movie, a frame each. Keep it stored in the\n"
         "      main pack: the engine reads its frames one at a time.\n"
         "  Or in: mesh\n"
         "      FILE describes a mesh as text (see tools/meshwriter.h); the entry is\n"
         "      its \"C3\" mesh.\n"
         "  Or in: anim | sprites W H | digits cp8|cp32|plain\n"
         "      FILE becomes a cel-animation block (FILE is its text; see\n"
         "      tools/effectwriters.h), a sprite sheet (an 8-bit picture cut into\n"
         "      W x H frames, left to right, top to bottom) or a digit sheet of\n"
         "      that layout (a picture of the ten digits side by side).\n"
         "  group GROUP BASE\n"
         "      place GROUP at absolute offset BASE (else groups follow each other).\n"
         "  index OFFSET|auto\n"
         "      where the main pack's index lies (auto: after the data); the\n"
         "      script loads the index from this offset.\n"
         "  voice ARCHIVE FILE\n"
         "      the next voice (0, 1, ... in line order): FILE, a RIFF WAVE or Ogg\n"
         "      Vorbis clip, goes into voiceARCHIVE.dat; voice0.dat holds the\n"
         "      index (and archive 0's clips after it).\n";
}

namespace {

// `on` asks for a picture conversion; `kind` stays empty when no kind word is given, and `side`
// defaults to Show.
struct PictureWords {
  bool on = false;
  std::string kind;
  PackedSide side = PackedSide::Show;
};

// Take a trailing "picture [KIND] [show|image]" off a manifest line.
bool SplitPictureWords(std::vector<std::string>* w, PictureWords* picture, std::string* error) {
  *picture = PictureWords();
  size_t at = 0;
  // The search starts at word 3, so the keyword, the number and the file name are never taken for
  // it; the last "picture" wins. Every word after it must be show, image or a kind.
  for (size_t i = 3; i < w->size(); i++)
    if ((*w)[i] == "picture") at = i;
  // at == 0 means no "picture" word, since index 0 is never searched.
  if (at == 0) return true;
  picture->on = true;
  for (size_t i = at + 1; i < w->size(); i++) {
    const std::string& word = (*w)[i];
    PackedKind kind;
    if (word == "show") {
      picture->side = PackedSide::Show;
    } else if (word == "image") {
      picture->side = PackedSide::Library;
    } else if (ParsePackedKind(word, &kind)) {
      picture->kind = word;
    } else {
      *error = "unknown picture word '" + word + "'";
      return false;
    }
  }
  // Example: "arch 0 a.png zlib picture CB image" sets kind CB and side Library, and leaves "arch
  // 0 a.png zlib".
  w->resize(at);
  return true;
}

// Take a trailing "faces LAYOUT ROWS" or "iconset" off a manifest line and
// turn the file's bytes into that entry.
bool ConvertOverlayEntry(std::vector<std::string>* w, const std::string& inDir, std::string* data,
                         std::string* error) {
  std::vector<uint8_t> entry;
  // Only the last word is tested, and at least 4 words are required, so a file literally named
  // like a keyword in word 2 is not mistaken for one.
  if (w->size() >= 4 && w->back() == "iconset") {
    w->pop_back();
    if (!IconListToSet(*data, inDir, &entry, error)) return false;
  } else if (w->size() >= 4 && w->back() == "movie") {
    w->pop_back();
    if (!FrameListToMovie(*data, inDir, &entry, error)) return false;
  } else if (w->size() >= 4 && w->back() == "mesh") {
    w->pop_back();
    if (!MeshTextToEntry(*data, &entry, error)) return false;
  } else if (w->size() >= 6 && (*w)[w->size() - 3] == "faces") {
    FaceLayout layout;
    // atoi gives 0 for a non-number, so the check below rejects it.
    int rows = atoi(w->back().c_str());
    if (!ParseFaceLayout((*w)[w->size() - 2], &layout) || rows <= 0) {
      *error = "faces needs plain8, sheet8 or sheet32 and a row count";
      return false;
    }
    w->resize(w->size() - 3);
    if (!FaceFileToSheet(*data, layout, rows, &entry, error)) return false;
  } else {
    // Without a keyword, the file's bytes pass on unchanged.
    return true;
  }
  data->assign(entry.begin(), entry.end());
  return true;
}

bool PictureToEntry(const PictureWords& picture, std::string* data, std::string* error) {
  std::vector<uint8_t> entry;
  if (!PictureFileToPacked(*data, picture.kind, picture.side, 0, 0, false, &entry, error))
    return false;
  data->assign(entry.begin(), entry.end());
  return true;
}

// Spaces, tabs and CRs split words. A '#' ends the line only at the start of a word. Example:
// "arch 0 a#b.png # x" gives arch, 0, a#b.png.
std::vector<std::string> SplitWords(const std::string& line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) i++;
    if (i >= line.size() || line[i] == '#') break;
    size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r') j++;
    words.push_back(line.substr(i, j - i));
    i = j;
  }
  return words;
}

bool ParseNumber(const std::string& word, int64_t max, int64_t* value) {
  if (word.empty()) return false;
  char* end = nullptr;
  // Base 0 accepts hex and octal prefixes: "0x10" gives 16 and "010" gives 8. The *end test
  // rejects trailing text such as "12a".
  long long v = strtoll(word.c_str(), &end, 0);
  if (*end != 0 || v < 0 || v > max) return false;
  *value = v;
  return true;
}

std::string JoinPath(const std::string& dir, const std::string& name) {
  // An absolute name, or an empty dir, gives the name unchanged.
  if (dir.empty() || (!name.empty() && name[0] == '/')) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

std::vector<uint8_t> LzEntry(const std::string& data) {
  std::vector<uint8_t> packed = LzPack(data);
  return MakePackEntry(packed.data(), packed.size(), PackStore::Stored);
}

// Group and file of each arch line, in line order, so the report can work out each entry's number
// later.
struct ArchLine {
  int group;
  std::string file;
};

}  // namespace

bool BuildPacksFromManifest(const std::string& manifest, const std::string& inDir,
                            const std::string& outDir, std::string* report, std::string* error) {
  ScenarioPackWriter scn;
  bool anyScn = false;
  ArchivePackWriter arch;
  std::vector<ArchLine> archLines;
  std::vector<int64_t> groupBases;
  VoiceArchiveWriter voices;
  std::vector<std::string> voiceFiles;
  int lineNo = 0;
  size_t pos = 0;
  auto fail = [&](const std::string& why) {
    *error = "manifest line " + std::to_string(lineNo) + ": " + why;
    return false;
  };
  // The `<=` lets a final line without a newline through; a trailing newline gives an empty last
  // line, which is skipped.
  while (pos <= manifest.size()) {
    size_t nl = manifest.find('\n', pos);
    if (nl == std::string::npos) nl = manifest.size();
    std::string line = manifest.substr(pos, nl - pos);
    pos = nl + 1;
    lineNo++;
    std::vector<std::string> w = SplitWords(line);
    if (w.empty()) continue;
    int64_t a = 0, b = 0;
    PictureWords picture;
    std::string pictureError;
    // Picture words and then effect words are taken off the end before the line is parsed. The
    // data is converted in the order overlay, effect, picture, so each step works on the previous
    // one's output.
    if ((w[0] == "scn" || w[0] == "arch") && !SplitPictureWords(&w, &picture, &pictureError))
      return fail(pictureError);
    EffectWords effect;
    if ((w[0] == "scn" || w[0] == "arch") && !SplitEffectWords(&w, &effect, &pictureError))
      return fail(pictureError);
    if (w[0] == "scn" && w.size() >= 3) {
      if (!ParseNumber(w[1], 65535, &a)) return fail("bad entry number");
      std::string data;
      if (!ReadWholeFile(JoinPath(inDir, w[2]).c_str(), &data)) return fail("cannot read " + w[2]);
      if (!ConvertOverlayEntry(&w, inDir, &data, &pictureError))
        return fail(w[2] + ": " + pictureError);
      // Once every suffix is gone, only an optional storage word may remain.
      if (w.size() != 3 && w.size() != 4) return fail("cannot read '" + line + "'");
      std::string how = w.size() == 4 ? w[3] : "stored";
      if (!EffectFileToEntry(effect, &data, &pictureError)) return fail(w[2] + ": " + pictureError);
      if (picture.on && !PictureToEntry(picture, &data, &pictureError))
        return fail(w[2] + ": " + pictureError);
      std::vector<uint8_t> entry;
      if (how == "stored")
        entry = MakePackEntry(data.data(), data.size(), PackStore::Stored);
      else if (how == "zlib")
        entry = MakePackEntry(data.data(), data.size(), PackStore::Zlib);
      else if (how == "lz")
        entry = LzEntry(data);
      else
        return fail("unknown storage '" + how + "'");
      // SetRawEntry lets scn lines name entries in any order. A repeated number replaces the
      // earlier entry, and unnamed entries in between stay empty.
      scn.SetRawEntry(static_cast<int>(a), std::move(entry));
      anyScn = true;
    } else if (w[0] == "arch" && w.size() >= 3) {
      if (!ParseNumber(w[1], kArchiveMaxGroups - 1, &a)) return fail("bad group number");
      std::string data;
      if (!ReadWholeFile(JoinPath(inDir, w[2]).c_str(), &data)) return fail("cannot read " + w[2]);
      if (!ConvertOverlayEntry(&w, inDir, &data, &pictureError))
        return fail(w[2] + ": " + pictureError);
      if (w.size() != 3 && w.size() != 4) return fail("cannot read '" + line + "'");
      std::string how = w.size() == 4 ? w[3] : "stored";
      // lz is refused here; the main pack takes only stored or zlib entries.
      if (how != "stored" && how != "zlib") return fail("unknown storage '" + how + "'");
      if (!EffectFileToEntry(effect, &data, &pictureError)) return fail(w[2] + ": " + pictureError);
      if (picture.on && !PictureToEntry(picture, &data, &pictureError))
        return fail(w[2] + ": " + pictureError);
      while (arch.groups.size() <= static_cast<size_t>(a)) arch.AddGroup();
      arch.Add(static_cast<int>(a), data, how == "zlib" ? PackStore::Zlib : PackStore::Stored);
      archLines.push_back({static_cast<int>(a), w[2]});
    } else if (w[0] == "group" && w.size() == 3) {
      if (!ParseNumber(w[1], kArchiveMaxGroups - 1, &a) || !ParseNumber(w[2], UINT32_MAX, &b))
        return fail("bad group line");
      // Padding with -1 leaves groups without a group line placed automatically; a later line for
      // the same group overrides an earlier one.
      if (groupBases.size() <= static_cast<size_t>(a)) groupBases.resize(a + 1, -1);
      groupBases[static_cast<size_t>(a)] = b;
    } else if (w[0] == "voice" && w.size() == 3) {
      if (!ParseNumber(w[1], UINT32_MAX, &a)) return fail("bad archive number");
      std::string data;
      if (!ReadWholeFile(JoinPath(inDir, w[2]).c_str(), &data)) return fail("cannot read " + w[2]);
      // Only the 4-byte magic is checked. A file shorter than 4 bytes fails the compare and is
      // rejected.
      if (data.compare(0, 4, "RIFF") != 0 && data.compare(0, 4, "OggS") != 0)
        return fail(w[2] + " is neither a RIFF WAVE nor an Ogg Vorbis file");
      // A negative result from Add is reported as more voices than the index holds.
      if (voices.Add(static_cast<uint32_t>(a), std::vector<uint8_t>(data.begin(), data.end())) < 0)
        return fail("more voices than the index holds");
      voiceFiles.push_back(w[2]);
    } else if (w[0] == "index" && w.size() == 2) {
      if (w[1] == "auto")
        arch.indexOffset = -1;
      else if (ParseNumber(w[1], INT32_MAX, &a))
        arch.indexOffset = a;
      else
        return fail("bad index offset");
    } else {
      return fail("cannot read '" + line + "'");
    }
  }
  lineNo = 0;
  // Bases are applied after every line, so a group line may come before or after its arch lines. A
  // group named only by a group line becomes an empty group.
  for (size_t g = 0; g < groupBases.size(); g++) {
    while (arch.groups.size() <= g) arch.AddGroup();
    arch.groups[g].base = groupBases[g];
  }
  // At least one scn, arch or group line, or one voice, is needed.
  if (!anyScn && arch.groups.empty() && voices.clips.empty()) {
    *error = "the manifest names no entries";
    return false;
  }
  if (anyScn) {
    std::string path = JoinPath(outDir, "ScnPac.Dat");
    if (!scn.Write(path)) {
      *error = "cannot write " + path;
      return false;
    }
    *report += "ScnPac.Dat: " + std::to_string(scn.entries.size()) + " entries\n";
  }
  if (!arch.groups.empty()) {
    ArchivePackImage image;
    std::string path = JoinPath(outDir, "ArchPac.Dat");
    if (!arch.Write(path, &image, error)) return false;
    *report += "ArchPac.Dat: " + std::to_string(arch.EntryCount()) + " entries in " +
               std::to_string(arch.groups.size()) + " groups, index at " +
               std::to_string(image.indexOffset) + "\n";
    // Per-group counters rebuild each entry's place k within its group in line order, the same
    // order Add used, so EntryNumber gives the number the engine reads.
    std::vector<int> seen(arch.groups.size(), 0);
    for (const ArchLine& l : archLines) {
      int k = seen[static_cast<size_t>(l.group)]++;
      *report += "arch entry " + std::to_string(arch.EntryNumber(l.group, k)) + ": group " +
                 std::to_string(l.group) + " #" + std::to_string(k) + " " + l.file + "\n";
    }
  }
  if (!voices.clips.empty()) {
    if (!voices.Write(outDir, error)) return false;
    // voiceFiles and voices.clips are filled together in line order, so index n pairs each file
    // with its clip.
    for (size_t n = 0; n < voiceFiles.size(); n++)
      *report += "voice " + std::to_string(n) + ": " + VoiceArchiveName(voices.clips[n].archive) +
                 " " + voiceFiles[n] + "\n";
  }
  return true;
}

// Exit status: 0 on success or --help, 1 when a file or the build fails, 2 for a bad command line.
// With no arguments the usage goes to stderr.
int PacktoolMain(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help" || args[0] == "-h") {
    fputs(PacktoolUsage(), args.empty() ? stderr : stdout);
    return args.empty() ? 2 : 0;
  }
  // lz and unlz take exactly an input and an output path; any other count falls through to the
  // usage.
  if ((args[0] == "lz" || args[0] == "unlz") && args.size() == 3) {
    std::string data;
    if (!ReadWholeFile(args[1].c_str(), &data)) {
      fprintf(stderr, "packtool: cannot read %s\n", args[1].c_str());
      return 1;
    }
    std::vector<uint8_t> out;
    if (args[0] == "lz") {
      out = LzPack(data);
    } else if (!LzUnpack(reinterpret_cast<const uint8_t*>(data.data()), data.size(), &out)) {
      fprintf(stderr, "packtool: %s is not whole LZ data\n", args[1].c_str());
      return 1;
    }
    if (!WriteBytesToFile(args[2], out)) {
      fprintf(stderr, "packtool: cannot write %s\n", args[2].c_str());
      return 1;
    }
    return 0;
  }
  if (args[0] == "build") {
    std::string in, out, manifestPath;
    bool bad = false;
    // --in and --out each take the next argument. The first other word is the manifest path, and
    // any later extra word makes the command line bad.
    for (size_t i = 1; i < args.size(); i++) {
      if (args[i] == "--in" && i + 1 < args.size())
        in = args[++i];
      else if (args[i] == "--out" && i + 1 < args.size())
        out = args[++i];
      else if (manifestPath.empty())
        manifestPath = args[i];
      else
        bad = true;
    }
    if (bad || manifestPath.empty()) {
      fputs(PacktoolUsage(), stderr);
      return 2;
    }
    std::string manifest;
    if (!ReadWholeFile(manifestPath.c_str(), &manifest)) {
      fprintf(stderr, "packtool: cannot read %s\n", manifestPath.c_str());
      return 1;
    }
    size_t slash = manifestPath.rfind('/');
    // The input folder defaults to the manifest's folder ("." when the path has no slash), and the
    // output folder to the input folder.
    std::string home = slash == std::string::npos ? "." : manifestPath.substr(0, slash);
    if (in.empty()) in = home;
    if (out.empty()) out = in;
    std::string report, error;
    if (!BuildPacksFromManifest(manifest, in, out, &report, &error)) {
      fprintf(stderr, "packtool: %s\n", error.c_str());
      return 1;
    }
    // The report goes to stdout only once the whole build has succeeded.
    fputs(report.c_str(), stdout);
    return 0;
  }
  fputs(PacktoolUsage(), stderr);
  return 2;
}
