#include "updater/apply.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <map>

#include "data/packformat.h"
#include "data/updateformat.h"
#include "platform/platform.h"
#include "updater/apply_run.h"
#include "updater/dialogs.h"
#include "updater/install_files.h"
#include "updater/install_settings.h"
#include "updater/journal.h"
#include "updater/messages.h"
#include "updater/search.h"
#include "updater/state.h"

namespace {

const char kDiskCaption[] = "ディスク容量が足りません";
const char kDiskText[] = "[%llu MByte]程度の空き容量を作ってから使用して下さい";
const unsigned kDiskMarginMb = 50;
const char kRunCaption[] = "Ver %d.%02d -> Ver %d.%02d アップデート中";
const char kPackName[] = "ArchPac.Dat";
const char kNewPackName[] = "ArchPac.dat";
const char kPackBackupName[] = "ArchPac.Org";
const char kCacheName[] = "ArchCash.Dat";
const char kCacheBackupName[] = "ArchCash.Org";
const char kVoiceIndexName[] = "Voice0.Dat";
const char kListExtension[] = ".idf";
const char kBackupExtension[] = ".org";
// Copies go through a buffer of this size, whatever the sizes the update
// names.
const size_t kCopyChunk = size_t{1} << 20;
// Offsets in the pack, the cache and the voice index are 32 bits.
const uint64_t kFileLimit = uint64_t{1} << 32;

// The folder part of a path (with its '/') and the name.
void SplitPath(const std::string& path, std::string* folder, std::string* name) {
  std::string p = ResolvePath(path.c_str());
  size_t slash = p.rfind('/');
  *folder = slash == std::string::npos ? "" : p.substr(0, slash + 1);
  *name = slash == std::string::npos ? p : p.substr(slash + 1);
}

std::string ListPath(const ApplyRun& run) {
  return run.dir + g_updater.updateHeader.appKey + kListExtension;
}

std::vector<uint8_t>& Chunk(ApplyRun& run) {
  if (run.chunk.size() < kCopyChunk) run.chunk.resize(kCopyChunk);
  return run.chunk;
}

void ShowStart(ApplyRun& run) {
  const UpdateFileHeader& h = g_updater.updateHeader;
  SetBarRange(run, kBarPhases, static_cast<uint32_t>(g_updater.updateEntries.size()));
  SetBar(run, kBarPhases, 0);
  char caption[128];
  snprintf(caption, sizeof caption, kRunCaption, h.fromVersion / 100, h.fromVersion % 100,
           h.toVersion / 100, h.toVersion % 100);
  if (run.dialog) DialogSetCaptionUtf8(run.dialog, caption);
}

// --- Before anything changes ---

struct PlannedBackup {
  std::string live, backup;
};

// Every backup name this run may use must be free, and no two files may
// share one: a stale "ArchPac.Org" would be read as the old pack, and a
// rollback would put a file back that this run never moved.
bool CheckBackupNames(const ApplyRun& run) {
  const UpdateFileHeader& h = g_updater.updateHeader;
  std::string list = ListPath(run);
  if (!IsSafeGameName((std::string(h.appKey) + kListExtension).c_str())) return Damaged();
  std::vector<PlannedBackup> plans;
  for (const UpdateFileEntry& e : g_updater.updateEntries) {
    if (!ListedPathFits(e, run.dir)) return Damaged();
    std::string live = ListedFilePath(e);
    plans.push_back({live, BackupName(live)});
  }
  plans.push_back({run.dir + kPackName, run.dir + kPackBackupName});
  if (h.cacheFlag) plans.push_back({run.dir + kCacheName, run.dir + kCacheBackupName});
  if (g_updater.voice) {
    std::string voice = run.dir + kVoiceIndexName;
    plans.push_back({voice, BackupName(voice)});
  }
  plans.push_back({list, ReplacedFileBackupName(list)});
  for (size_t i = 0; i < plans.size(); i++) {
    const PlannedBackup& p = plans[i];
    // A name that cannot be reached is no stale backup: its move fails
    // with its own box.
    PathKind kind = InstallKind(run.dir, p.backup);
    bool taken =
        SamePath(p.live, p.backup) || (kind != PathKind::Missing && kind != PathKind::Refused);
    for (size_t j = 0; j < i && !taken; j++)
      taken = SamePath(plans[j].backup, p.backup) && !SamePath(plans[j].live, p.live);
    if (taken) {
      UpdaterBox(ResolvePath(p.backup.c_str()), kBackupTakenText);
      return false;
    }
  }
  return true;
}

// Another updater may have applied this update, or another, since the
// search found it: the version it found is checked again once this run
// holds the journal, which no other run holds at the same time, before
// anything changes. Every run, even one cut short and finished later,
// changes the install and its version together.
bool InstallUnchanged(const ApplyRun& run) {
  const UpdateFileHeader& h = g_updater.updateHeader;
  std::string settings = WindowsFolderFile(kInstallSettingsName);
  int installed = ProfileGetInt(settings, h.appKey, "Verson", 0);
  if (installed == h.fromVersion && InstalledFolder(settings, h.appKey) == run.dir) return true;
  TranscriptLine("the install changed since the search: version %d installed, the update is for %d",
                 installed, h.fromVersion);
  UpdaterBox(kErrorCaption, kInstallChangedText);
  return false;
}

// A listed file that is missing has nothing to back up; one that stands
// and cannot move to its backup fails the update, which would otherwise
// leave it neither as it was nor as the update leaves it.
bool BackupListedFiles() {
  for (const UpdateFileEntry& e : g_updater.updateEntries) {
    std::string live = ListedFilePath(e);
    if (BackupFile(live, BackupName(live)) == BackupResult::Failed) return false;
  }
  return true;
}

// --- The archive section ---

bool FitsFile(uint64_t target, uint64_t size) { return target + size <= kFileLimit; }

bool PackRecord(ApplyRun& run, FileHandle old, uint64_t oldSize, FileHandle out) {
  uint8_t op = UpdateU8(run.in);
  if (run.in.failed) return Damaged();
  if (op == kPackOpCopy) {
    UpdatePackCopy r;
    if (!UpdateReadRecord(run.in, &r, kUpdatePackCopySize) || !FitsFile(r.target, r.size))
      return Damaged();
    // The copy must lie in the old pack: one beyond it is an update for
    // another pack.
    if (uint64_t{r.source} + r.size > oldSize) {
      UpdaterBox(kPackBackupName, kNotReadText);
      return false;
    }
    return CopyBetween(run, old, r.source, out, r.target, r.size, kPackBackupName);
  }
  if (op == kPackOpWrite) {
    UpdatePackWrite r;
    if (!UpdateReadRecord(run.in, &r, kUpdatePackWriteSize) || !FitsFile(r.target, r.size))
      return Damaged();
    return WriteFromUpdate(run, out, r.target, r.size);
  }
  return true;
}

// The records, then the final block; a cancel stops before the next
// record, without the final block.
bool PackRecords(ApplyRun& run, FileHandle old, FileHandle out) {
  uint64_t oldSize = static_cast<uint64_t>(std::max<int64_t>(FileSize(old), 0));
  uint32_t n = UpdateU32(run.in);
  if (run.in.failed) return Damaged();
  SetBarRange(run, kBarItems, n);
  SetBar(run, kBarItems, 0);
  for (uint32_t i = 0; i < n; i++) {
    if (!Running()) return true;
    if (!PackRecord(run, old, oldSize, out)) return false;
    SetBar(run, kBarItems, static_cast<int>(std::min<uint32_t>(i, INT_MAX)));
    PumpOneMessage();
  }
  UpdatePackFinal f;
  if (!UpdateReadRecord(run.in, &f, kUpdatePackFinalSize) || !FitsFile(f.target, f.size))
    return Damaged();
  return WriteFromUpdate(run, out, f.target, f.size);
}

bool RebuildPack(ApplyRun& run) {
  std::string oldPath = run.dir + kPackBackupName;
  // A listed pack is there already.
  if (BackupFile(run.dir + kPackName, oldPath) == BackupResult::Failed) return false;
  FileHandle old = InstallOpenToRead(run.dir, RunBackupSpelling(oldPath));
  if (old < 0) {
    UpdaterBox(kPackBackupName, kNotOpenedText);
    return false;
  }
  std::string newPath = LiveSpelling(run.dir + kNewPackName);
  FileHandle out = CreateInInstall(newPath, newPath);
  if (out < 0) {
    FileClose(old);
    return false;
  }
  bool ok = PackRecords(run, old, out);
  FileClose(old);
  if (!ok) {
    FileClose(out);
    return false;
  }
  return CloseWritten(out);
}

bool WriteZeros(ApplyRun& run, FileHandle out, uint64_t at, uint64_t n) {
  std::vector<uint8_t>& chunk = Chunk(run);
  std::fill(chunk.begin(), chunk.end(), 0);
  for (uint64_t done = 0; done < n;) {
    size_t k = static_cast<size_t>(std::min<uint64_t>(n - done, chunk.size()));
    if (!WriteAt(out, at + done, chunk.data(), k)) return false;
    done += k;
  }
  return true;
}

// Records 0 to n - 1 at 0: those the update carries, zeros for the rest.
bool WriteCacheRecords(ApplyRun& run, FileHandle out, uint32_t n,
                       const std::map<uint32_t, ArchiveCacheRecord>& records) {
  const uint32_t perChunk = kCopyChunk / kArchiveCacheRecordSize;
  std::vector<uint8_t>& chunk = Chunk(run);
  for (uint32_t first = 0; first < n;) {
    uint32_t count = std::min(perChunk, n - first);
    ByteWriter w(chunk.data(), chunk.size());
    for (uint32_t i = first; i < first + count; i++) {
      auto it = records.find(i);
      WriteRecord(w, it == records.end() ? ArchiveCacheRecord{0, kCacheNone, 0} : it->second);
    }
    if (!WriteAt(out, uint64_t{first} * kArchiveCacheRecordSize, chunk.data(), w.Position()))
      return false;
    first += count;
  }
  return true;
}

bool CacheEntries(ApplyRun& run, FileHandle out, uint32_t n) {
  uint64_t end = uint64_t{n} * kRebuiltCacheRecordSpan;
  if (end >= kFileLimit) return Damaged();
  if (!WriteZeros(run, out, 0, end)) return false;
  std::map<uint32_t, ArchiveCacheRecord> records;
  uint8_t more = UpdateU8(run.in);
  while (!run.in.failed && more != 0 && Running()) {
    UpdateCacheItem item;
    // The table has n records: an index beyond it names no entry.
    if (!UpdateReadRecord(run.in, &item, kUpdateCacheItemSize) || item.index >= n ||
        !FitsFile(end, item.size))
      return Damaged();
    records[item.index] = {static_cast<uint32_t>(end), kCachePresent, item.size};
    if (!WriteFromUpdate(run, out, end, item.size)) return false;
    end += item.size;
    more = UpdateU8(run.in);
  }
  if (run.in.failed) return Damaged();
  return WriteCacheRecords(run, out, n, records);
}

bool RebuildCache(ApplyRun& run) {
  uint32_t n = UpdateU32(run.in);
  if (run.in.failed) return Damaged();
  std::string live = run.dir + kCacheName;
  if (BackupFile(live, run.dir + kCacheBackupName) == BackupResult::Failed) return false;
  live = LiveSpelling(live);
  // The rebuild writes the cache whole: one that cannot be made fails the
  // update rather than leave the engine a cache of the old pack.
  FileHandle out = CreateInInstall(live, live);
  if (out < 0) return false;
  if (!CacheEntries(run, out, n)) {
    FileClose(out);
    return false;
  }
  return CloseWritten(out);
}

// Reads the archive section through, acting on nothing: false when the
// file ends inside it.
bool SkipArchiveSection(UpdateStream& in) {
  uint8_t present = UpdateU8(in);
  if (present == kArchiveSectionAbsent) return !in.failed;
  uint8_t kind = UpdateU8(in);
  if (kind == kArchiveKindPack) {
    uint32_t n = UpdateU32(in);
    for (uint32_t i = 0; i < n && !in.failed; i++) {
      uint8_t op = UpdateU8(in);
      UpdatePackCopy copy;
      UpdatePackWrite write;
      if (op == kPackOpCopy) {
        UpdateReadRecord(in, &copy, kUpdatePackCopySize);
      } else if (op == kPackOpWrite && UpdateReadRecord(in, &write, kUpdatePackWriteSize)) {
        UpdateSkip(in, write.size);
      }
    }
    UpdatePackFinal f;
    if (UpdateReadRecord(in, &f, kUpdatePackFinalSize)) UpdateSkip(in, f.size);
  } else if (kind == kArchiveKindCache && g_updater.updateHeader.cacheFlag) {
    UpdateU32(in);
    while (UpdateU8(in) != 0 && !in.failed) {
      UpdateCacheItem item;
      if (UpdateReadRecord(in, &item, kUpdateCacheItemSize)) UpdateSkip(in, item.size);
    }
  }
  return !in.failed;
}

// Whether the update open in file, after its listed files, carries a
// voice section; the file is left where it was.
bool VoiceSectionFollows(FileHandle file) {
  int64_t at = FileSeek(file, 0, SeekCur);
  UpdateStream in;
  UpdateStreamStart(&in, file);
  bool follows =
      at >= 0 && SkipArchiveSection(in) && UpdateU8(in) == kVoiceSectionPresent && !in.failed;
  FileSeek(file, at, SeekSet);
  return follows;
}

bool ApplyArchiveSection(ApplyRun& run) {
  uint8_t present = UpdateU8(run.in);
  if (run.in.failed) return Damaged();
  if (present == kArchiveSectionAbsent) return true;
  uint8_t kind = UpdateU8(run.in);
  if (run.in.failed) return Damaged();
  if (kind == kArchiveKindPack) return RebuildPack(run);
  if (kind == kArchiveKindCache && g_updater.updateHeader.cacheFlag) return RebuildCache(run);
  return true;
}

// --- The installed-file list and the new files ---

bool LoadInstalledList(ApplyRun& run) {
  std::string path = ListPath(run);
  run.installed.clear();
  if (!InstallTaken(run.dir, path)) return true;
  // A list that stands but cannot be read would be rewritten without its
  // names.
  std::string bytes;
  if (!InstallReadWhole(run.dir, path, &bytes)) {
    UpdaterBox(ResolvePath(path.c_str()), kNotOpenedText);
    return false;
  }
  for (size_t at = 0; at < bytes.size();) {
    size_t nul = bytes.find('\0', at);
    if (nul == std::string::npos) nul = bytes.size();
    run.installed.push_back(bytes.substr(at, nul - at));
    at = nul + 1;
  }
  return true;
}

bool Listed(const ApplyRun& run, const std::string& name) {
  return std::find(run.installed.begin(), run.installed.end(), name) != run.installed.end();
}

// A new file's place: inside the install folder, with a name.
bool NewFileFits(const UpdateNewFileHead& head) {
  std::string joined = std::string(head.folder) + head.name;
  bool drive = joined.size() >= 2 && joined[1] == ':';
  return head.name[0] != 0 && !drive && IsSafeGameName(joined.c_str());
}

bool NewFile(ApplyRun& run) {
  UpdateNewFileHead head;
  if (!UpdateReadRecord(run.in, &head, kUpdateNewFileHeadSize) || !NewFileFits(head))
    return Damaged();
  if (head.folder[0] && !MakeRunFolder(run.dir + head.folder)) return false;
  std::string path = run.dir + head.folder + head.name;
  if (!InstallTaken(run.dir, path) && !Listed(run, head.name)) run.installed.push_back(head.name);
  FileHandle out = CreateInInstall(path, kErrorCaption);
  if (out < 0) return false;
  if (!WriteFromUpdate(run, out, 0, head.size)) {
    FileClose(out);
    return false;
  }
  return CloseWritten(out);
}

bool ApplyNewFiles(ApplyRun& run) {
  SetBar(run, kBarPhases, 1);
  int32_t k = static_cast<int32_t>(UpdateU32(run.in));
  if (run.in.failed) return Damaged();
  for (int32_t i = 0; i < k; i++) {
    if (!Running()) return false;
    if (!NewFile(run)) return false;
    SetBar(run, kBarItems, i + 1);
    PumpOneMessage();
  }
  return true;
}

bool WriteInstalledList(ApplyRun& run) {
  std::string path = LiveSpelling(ListPath(run));
  std::string bytes;
  for (const std::string& name : run.installed) {
    bytes += name;
    bytes += '\0';
  }
  FileHandle out = CreateInInstall(path, path);
  if (out < 0) return false;
  if (!WriteAt(out, 0, bytes.data(), bytes.size())) {
    FileClose(out);
    return false;
  }
  return CloseWritten(out);
}

}  // namespace

// --- What the sections share ---

bool Running() { return g_updater.updateRunning == 1; }

void SetBar(ApplyRun& run, int bar, int value) {
  if (run.dialog) DialogSetValue(run.dialog, bar, value);
}

void SetBarRange(ApplyRun& run, int bar, uint32_t count) {
  // The bars' range is 16 bits wide.
  if (run.dialog) DialogSetRange(run.dialog, bar, 0, static_cast<uint16_t>(count));
}

bool Damaged() {
  UpdaterBox(kErrorCaption, kDamagedText);
  return false;
}

bool WriteAt(FileHandle out, uint64_t target, const void* bytes, size_t n) {
  if (FileSeek(out, static_cast<int64_t>(target), SeekSet) != static_cast<int64_t>(target) ||
      FileWrite(out, bytes, n) != static_cast<long>(n)) {
    UpdaterBox(kErrorCaption, kDiskFullText);
    return false;
  }
  return true;
}

bool WriteFromUpdate(ApplyRun& run, FileHandle out, uint64_t target, uint64_t n) {
  for (uint64_t done = 0; done < n;) {
    size_t got;
    const uint8_t* p =
        UpdateReadSome(run.in, static_cast<size_t>(std::min<uint64_t>(n - done, kCopyChunk)), &got);
    if (!p) return Damaged();
    if (!WriteAt(out, target + done, p, got)) return false;
    done += got;
  }
  return true;
}

bool CopyBetween(ApplyRun& run, FileHandle from, uint64_t source, FileHandle out, uint64_t target,
                 uint64_t n, const std::string& sourceCaption) {
  std::vector<uint8_t>& chunk = Chunk(run);
  for (uint64_t done = 0; done < n;) {
    size_t k = static_cast<size_t>(std::min<uint64_t>(n - done, chunk.size()));
    int64_t at = static_cast<int64_t>(source + done);
    if (FileSeek(from, at, SeekSet) != at ||
        FileRead(from, chunk.data(), k) != static_cast<long>(k)) {
      UpdaterBox(sourceCaption, kNotReadText);
      return false;
    }
    if (!WriteAt(out, target + done, chunk.data(), k)) return false;
    done += k;
  }
  return true;
}

bool CloseWritten(FileHandle file) {
  bool ok = FileFlush(file);
  FileClose(file);
  if (!ok) UpdaterBox(kErrorCaption, kDiskFullText);
  return ok;
}

FileHandle CreateInInstall(const std::string& path, const std::string& caption) {
  std::string live = LiveSpelling(path);
  // A new file must not take the place of a backup of this run.
  if (IsRunBackup(live)) {
    UpdaterBox(caption, kNotCreatedText);
    return -1;
  }
  const std::string& install = g_updater.installDir;
  if (!CoveredByRun(live)) {
    PathKind kind = InstallKind(install, live);
    if (kind == PathKind::File || kind == PathKind::Other) {
      if (BackupFile(live, ReplacedFileBackupName(live)) != BackupResult::Made) return -1;
    } else if (kind != PathKind::Missing) {
      // A folder, or a name that passes a link.
      UpdaterBox(caption, kNotCreatedText);
      return -1;
    } else if (!JournalCreated(live)) {
      return -1;
    }
  }
  FileHandle f = InstallCreate(install, live);
  if (f < 0) UpdaterBox(caption, kNotCreatedText);
  return f;
}

// --- The routines apply.h declares ---

uint32_t SeekFile(FileHandle file, uint32_t position, int method) {
  int64_t at = FileSeek(file, position, method == SeekEnd ? SeekEnd : SeekSet);
  return at < 0 || at > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(at);
}

uint32_t ReadFileBytes(FileHandle file, void* buffer, uint32_t count) {
  long n = FileRead(file, buffer, count);
  return n > 0 ? static_cast<uint32_t>(n) : 0;
}

uint64_t GetFreeDiskKb(const char* path) { return FreeDiskSpaceTotal(path) >> 10; }

bool DiskSpaceSuffices(uint64_t needBytes, uint64_t freeKb) { return freeKb >= needBytes >> 10; }

int CheckDiskSpace() {
  const UpdateFileHeader& h = g_updater.updateHeader;
  // In 64 bits: a large voice index must not wrap the need to a small one.
  uint64_t need = h.requiredBytes;
  if (h.voiceSpaceFlag) {
    const std::string& dir = g_updater.installDir;
    FileHandle f = InstallOpenToRead(dir, dir + kVoiceIndexName);
    if (f >= 0) need += static_cast<uint64_t>(std::max<int64_t>(FileSize(f), 0));
    FileClose(f);
  }
  if (DiskSpaceSuffices(need, GetFreeDiskKb(g_updater.installDir.c_str()))) return 1;
  char text[160];
  snprintf(text, sizeof text, kDiskText,
           static_cast<unsigned long long>((need >> 20) + kDiskMarginMb));
  PlatformMessageBox(kDiskCaption, text, BoxOk);
  return 0;
}

std::string BackupName(const std::string& path) {
  std::string folder, name;
  SplitPath(path, &folder, &name);
  return folder + name.substr(0, name.find('.')) + kBackupExtension;
}

std::string ReplacedFileBackupName(const std::string& path) {
  return ResolvePath(path.c_str()) + kBackupExtension;
}

int ApplyUpdate(FileHandle file) {
  ApplyRun run;
  bool voice = g_updater.voice != 0 && VoiceSectionFollows(file);
  UpdateStreamStart(&run.in, file);
  run.dir = g_updater.installDir;
  run.dialog = g_updater.runDialog;
  ShowStart(run);
  if (!CheckBackupNames(run) || (voice && !VoiceSourceReady(run)) || !JournalBegin() ||
      !InstallUnchanged(run) || !BackupListedFiles())
    return 0;
  if (!ApplyArchiveSection(run) || !Running()) return 0;
  if (!LoadInstalledList(run) || !ApplyVoiceSection(run) || !Running()) return 0;
  if (!ApplyNewFiles(run)) return 0;
  if (!Running()) return 0;
  return WriteInstalledList(run) ? 1 : 0;
}
