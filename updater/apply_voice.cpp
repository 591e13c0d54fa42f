// The voice section: the new voice index "Voice0.dat" and its clips, built
// from the update's entries and the old clips, which come from the old
// index (moved to "Voice0.org") or from the install container.
#include <algorithm>
#include <climits>

#include "data/packformat.h"
#include "data/updateformat.h"
#include "platform/platform.h"
#include "updater/apply.h"
#include "updater/apply_run.h"
#include "updater/dialogs.h"
#include "updater/install_files.h"
#include "updater/journal.h"
#include "updater/messages.h"
#include "updater/state.h"

namespace {

const char kVoiceIndexName[] = "Voice0.dat";
const char kContainerFolder[] = "AdInst/";
const char kContainerSuffix[] = "01.idf";
const uint64_t kIndexLimit = uint64_t{1} << 32;

// Where the old clips come from: an old index (count M0, M0 + 1 entries)
// and the clips after it, in entry order.
struct VoiceSource {
  FileHandle file = -1;
  std::string caption;  // named in its boxes
  uint64_t size = 0;
  uint64_t at = 0;  // the next old clip (first: the index)
  std::vector<VoiceIndexEntry> old;
  uint32_t taken = 0;  // old clips taken so far
};

enum class SourceState { Missing, Open, Broken, Refused };

bool ReadAt(FileHandle file, uint64_t at, void* out, size_t n) {
  return at <= UINT32_MAX && SeekFile(file, static_cast<uint32_t>(at), SeekSet) == at &&
         ReadFileBytes(file, out, static_cast<uint32_t>(n)) == n;
}

template <typename Record>
bool ReadRecordAt(FileHandle file, uint64_t at, Record* record, size_t size) {
  std::vector<uint8_t> bytes(size);
  if (!ReadAt(file, at, bytes.data(), size)) return false;
  ByteReader in(bytes.data(), bytes.size());
  return ReadRecord(in, record);
}

SourceState OpenSource(VoiceSource* src, const std::string& path) {
  src->caption = ResolvePath(path.c_str());
  src->file = InstallOpenToRead(g_updater.installDir, path);
  // Only a source that is not there is a missing one. One the updater may
  // not reach (a linked folder on the way), or whose name leads to no file
  // (a link to a drive not mounted, a folder, a FIFO), is not: going on
  // would leave the old clips under the new version.
  if (src->file < 0)
    return InstallKind(g_updater.installDir, path) == PathKind::Missing ? SourceState::Missing
                                                                        : SourceState::Refused;
  src->size = static_cast<uint64_t>(std::max<int64_t>(FileSize(src->file), 0));
  return SourceState::Open;
}

std::string ContainerPath(const ApplyRun& run) {
  return run.dir + kContainerFolder + g_updater.updateHeader.appKey + kContainerSuffix;
}

// The container's index lies after the record its header points to.
SourceState OpenContainer(const ApplyRun& run, VoiceSource* src) {
  SourceState state = OpenSource(src, ContainerPath(run));
  if (state != SourceState::Open) return state;
  InstallContainerHeader header;
  InstallContainerRecordHead record;
  if (!ReadRecordAt(src->file, 0, &header, kInstallContainerHeaderSize) ||
      !ReadRecordAt(src->file, header.recordAt, &record, kInstallContainerRecordHeadSize))
    return SourceState::Broken;
  src->at = uint64_t{header.recordAt} + kInstallContainerRecordHeadSize + record.nameLength +
            kInstallContainerRecordTailSize;
  return SourceState::Open;
}

bool ReadOldIndex(VoiceSource* src) {
  uint8_t countBytes[kVoiceIndexCountSize];
  if (!ReadAt(src->file, src->at, countBytes, sizeof countBytes)) return false;
  uint32_t entries = uint32_t{LoadLe16(countBytes)} + 1;
  std::vector<uint8_t> bytes(size_t{entries} * kVoiceIndexEntrySize);
  if (!ReadAt(src->file, src->at + kVoiceIndexCountSize, bytes.data(), bytes.size())) return false;
  ByteReader in(bytes.data(), bytes.size());
  src->old.resize(entries);
  SerialStream s(in);
  SyncArray(s, src->old.data(), entries);
  src->at += kVoiceIndexCountSize + bytes.size();
  return s.Ok();
}

// Takes the next old clip: its place in the source and its size. The update
// may take only the clips the old index holds.
bool TakeOldClip(VoiceSource* src, uint64_t* at, uint32_t* size) {
  if (src->taken + 1 >= src->old.size()) {
    DebugTrace("voice: the update takes more old clips than the index holds");
    UpdaterBox(src->caption, kNotReadText);
    return false;
  }
  *size = src->old[src->taken++].size;
  *at = src->at;
  if (src->at + *size > src->size) {
    UpdaterBox(src->caption, kNotReadText);
    return false;
  }
  src->at += *size;
  return true;
}

struct VoiceTarget {
  FileHandle file = -1;
  uint64_t end = 0;
  std::vector<VoiceIndexEntry> entries;
};

// Entry j: read its op and its data from the update and, when the target
// is written, its clip into the target. Every entry's clip lies in the new
// index file, archive 0.
bool VoiceEntry(ApplyRun& run, VoiceSource& src, VoiceTarget* dst, uint32_t j) {
  uint8_t op = UpdateU8(run.in);
  bool fromUpdate = op != kVoiceOpKeep, takesOld = op != kVoiceOpInsert;
  uint32_t size = fromUpdate ? UpdateU32(run.in) : 0;
  if (run.in.failed) return Damaged();
  bool valid = dst->file >= 0;
  uint64_t oldAt = 0;
  uint32_t oldSize = 0;
  if (valid && takesOld && !TakeOldClip(&src, &oldAt, &oldSize)) return false;
  if (!valid) return !fromUpdate || UpdateSkip(run.in, size) || Damaged();
  if (!fromUpdate) size = oldSize;
  if (dst->end + size >= kIndexLimit) return Damaged();
  dst->entries[j] = {0, static_cast<uint32_t>(dst->end), size};
  bool ok = fromUpdate ? WriteFromUpdate(run, dst->file, dst->end, size)
                       : CopyBetween(run, src.file, oldAt, dst->file, dst->end, size, src.caption);
  dst->end += size;
  return ok;
}

bool WriteIndex(FileHandle file, const std::vector<VoiceIndexEntry>& entries) {
  std::vector<uint8_t> bytes;
  ByteWriter w(&bytes);
  for (const VoiceIndexEntry& e : entries) WriteRecord(w, e);
  return WriteAt(file, kVoiceIndexCountSize, bytes.data(), bytes.size());
}

// The count, the entries and the clips. The target is written only when
// it is open; the update is read through either way.
bool VoiceEntries(ApplyRun& run, VoiceSource& src, VoiceTarget* dst) {
  uint16_t m = UpdateU16(run.in);
  if (run.in.failed) return Damaged();
  SetBarRange(run, kBarItems, m);
  SetBar(run, kBarItems, 0);
  if (dst->file >= 0) {
    dst->entries.assign(size_t{m} + 1, VoiceIndexEntry{0, 0, 0});
    uint8_t count[kVoiceIndexCountSize];
    StoreLe16(count, m);
    if (!WriteAt(dst->file, 0, count, sizeof count) || !WriteIndex(dst->file, dst->entries))
      return false;
    dst->end = kVoiceIndexCountSize + uint64_t{kVoiceIndexEntrySize} * (m + 1u);
  }
  for (uint32_t j = 0; j < m; j++) {
    if (!Running()) return true;
    if (!VoiceEntry(run, src, dst, j)) return false;
    SetBar(run, kBarItems, static_cast<int>(j));
    PumpOneMessage();
  }
  if (dst->file < 0 || !Running()) return true;
  dst->entries[m] = {0, static_cast<uint32_t>(dst->end), 0};
  return WriteIndex(dst->file, dst->entries);
}

// Opens the old clips' source and, when it opens, the new index. False
// (after a box) when a source that stands cannot be read.
bool OpenVoiceFiles(ApplyRun& run, const std::string& live, VoiceSource* src, VoiceTarget* dst) {
  SourceState state;
  if (g_updater.voiceCD) {
    state = OpenContainer(run, src);
    // The installer listed the index the engine will read from now on.
    run.installed.push_back(kVoiceIndexName);
  } else {
    state = OpenSource(src, RunBackupSpelling(BackupName(live)));
    // The old index is moved aside for the rebuild alone: a failure puts it
    // back, so its box names the file the player has.
    src->caption = ResolvePath(live.c_str());
  }
  if (state == SourceState::Open && !ReadOldIndex(src)) state = SourceState::Broken;
  if (state == SourceState::Broken || state == SourceState::Refused) {
    UpdaterBox(src->caption, state == SourceState::Broken ? kNotReadText : kNotOpenedText);
    return false;
  }
  // Without a source the section is read through and nothing is written.
  // A new index that cannot be made fails the update: the old one would
  // stay beside a version that says it was rebuilt.
  if (state == SourceState::Open) {
    dst->file = CreateInInstall(live, live);
    if (dst->file < 0) return false;
  }
  return true;
}

}  // namespace

bool VoiceSourceReady(const ApplyRun& run) {
  VoiceSource src;
  std::string path = g_updater.voiceCD ? ContainerPath(run) : run.dir + kVoiceIndexName;
  SourceState state = OpenSource(&src, path);
  FileClose(src.file);
  if (state != SourceState::Refused) return true;
  UpdaterBox(src.caption, kNotOpenedText);
  return false;
}

bool ApplyVoiceSection(ApplyRun& run) {
  uint8_t absent = UpdateU8(run.in);
  if (run.in.failed) return Damaged();
  if (absent != kVoiceSectionPresent) return true;
  VoiceSource src;
  VoiceTarget dst;
  std::string live = run.dir + kVoiceIndexName;
  bool rebuild = g_updater.voice != 0;
  BackupResult backup = rebuild ? BackupFile(live, BackupName(live)) : BackupResult::NoFile;
  if (backup == BackupResult::Failed) return false;
  bool backedUp = backup == BackupResult::Made;
  live = LiveSpelling(live);
  bool ok = !rebuild || OpenVoiceFiles(run, live, &src, &dst);
  ok = ok && VoiceEntries(run, src, &dst);
  FileClose(src.file);
  bool written = dst.file >= 0;
  if (written && ok && Running()) {
    ok = CloseWritten(dst.file);
    if (ok) g_updater.voiceCD = 0;
  } else {
    FileClose(dst.file);
  }
  // A rebuild that wrote nothing leaves the old index where it was: the
  // commit must not delete its only copy.
  if (ok && !written && backedUp && !PutBackBackup(live)) {
    UpdaterBox(live, kNotCreatedText);
    return false;
  }
  return ok;
}
