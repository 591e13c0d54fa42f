#include "updater/search.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "data/bytes.h"
#include "data/serial.h"
#include "platform/platform.h"
#include "platform/text.h"
#include "updater/dialogs.h"
#include "updater/install_files.h"
#include "updater/install_settings.h"
#include "updater/journal.h"
#include "updater/messages.h"
#include "updater/state.h"

namespace {

const char kInstallFirstText[] = "インストールしてから起動して下さい。";
const char kCheckCaption[] = "ファイルチェック中";
const char kUpdateExtension[] = ".dat";
const char kUpdateWord[] = "update";
const size_t kChecksumChunk = 4096;
// Longer joined paths are refused; the file layer takes no longer ones.
const size_t kMaxListedPath = PATH_MAX - 1;

// The file's name as the transcript shows it.
std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return ShownPath(slash == std::string::npos ? path : path.substr(slash + 1));
}

void SumWords(const uint8_t* data, size_t n, uint32_t* sum) {
  uint32_t s = *sum;
  for (size_t i = 0; i + 4 <= n; i += 4) s += LoadLe32(data + i);
  *sum = s;
}

bool SameKey(const char* a, const char* b) { return strcmp(a, b) == 0; }

}  // namespace

bool ReadUpdateHeader(FileHandle file, UpdateFileHeader* header) {
  uint8_t bytes[kUpdateHeaderSize];
  long n = FileRead(file, bytes, sizeof bytes);
  ByteReader in(bytes, n < 0 ? 0 : static_cast<size_t>(n));
  if (n == static_cast<long>(sizeof bytes) && ReadRecord(in, header)) return true;
  *header = UpdateFileHeader{};
  return false;
}

bool ReadUpdateEntries(FileHandle file, std::vector<UpdateFileEntry>* entries) {
  entries->clear();
  uint8_t countBytes[kUpdateCountSize];
  if (FileRead(file, countBytes, sizeof countBytes) != static_cast<long>(sizeof countBytes))
    return false;
  uint32_t count = LoadLe32(countBytes);
  // The count comes from the file: its records must lie in it before any
  // memory is taken for them.
  int64_t at = FileSeek(file, 0, SeekCur), size = FileSize(file);
  if (at < 0 || size < at ||
      static_cast<uint64_t>(count) * kUpdateEntrySize > static_cast<uint64_t>(size - at))
    return false;
  std::vector<uint8_t> bytes(static_cast<size_t>(count) * kUpdateEntrySize);
  if (FileRead(file, bytes.data(), bytes.size()) != static_cast<long>(bytes.size())) return false;
  ByteReader in(bytes.data(), bytes.size());
  entries->resize(count);
  SerialStream s(in);
  SyncArray(s, entries->data(), count);
  if (s.Ok()) return true;
  entries->clear();
  return false;
}

bool ReadUpdateHead(const std::string& path, UpdateFileHeader* header,
                    std::vector<UpdateFileEntry>* entries) {
  FileHandle f = FileOpen(path.c_str(), OpenRead);
  bool ok = f >= 0 && ReadUpdateHeader(f, header) && ReadUpdateEntries(f, entries);
  FileClose(f);
  if (!ok) {
    *header = UpdateFileHeader{};
    entries->clear();
  }
  return ok;
}

std::vector<std::string> UpdateCandidates(const std::string& folder) {
  std::vector<FolderEntry> names;
  ListFolder(folder.c_str(), &names);
  std::vector<std::pair<std::string, std::string>> found;  // lower-cased, as listed
  for (const FolderEntry& e : names) {
    // Letters are matched by character, in the name's own encoding: the
    // second byte of a Shift-JIS character is never a letter of "update",
    // nor is a byte of a UTF-8 one.
    if (e.isFolder || !NameEndsWith(e.name, kUpdateExtension) ||
        FindInName(e.name, kUpdateWord) == std::string::npos)
      continue;
    found.push_back({LowerCaseName(e.name), e.name});
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> out;
  for (const auto& f : found) out.push_back(folder + f.second);
  return out;
}

std::string InstallFolderPath(const std::string& instDir) {
  // UTF-8 is the player's path (or a Linux installer's): no byte of a
  // character there is 0x5C, so every backslash separates. Any other is
  // Shift-JIS from a Windows installer, walked by character.
  std::string out;
  if (IsUtf8(instDir)) {
    std::string slashed = instDir;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    out = PlayerPath(slashed);
  } else {
    out = SlashSeparators(instDir.c_str());
  }
  if (!out.empty() && out.back() != '/') out += '/';
  return out;
}

std::string NamedInstallFolder(const std::string& settings, const char* appKey) {
  std::string dir = InstallFolderPath(ProfileGetString(settings, appKey, "InstDIR", ""));
  // A relative folder is the working folder's, now: a journal that names it
  // must name the same folder to a start from anywhere else.
  if (!dir.empty() && dir[0] != '/') dir = CurrentDirectory() + "/" + dir;
  return dir;
}

std::string InstalledFolder(const std::string& settings, const char* appKey) {
  std::string dir = NamedInstallFolder(settings, appKey);
  if (dir.empty()) return dir;
  dir = ResolvePath(dir.c_str());
  char* real = realpath(DiskPath(dir.c_str()).c_str(), nullptr);
  if (real) {
    dir = PlayerPath(real);
    free(real);
  }
  return dir.back() == '/' ? dir : dir + "/";
}

std::string ListedFilePath(const UpdateFileEntry& entry) {
  return g_updater.installDir + entry.subDir + entry.fileName;
}

bool ListedPathFits(const UpdateFileEntry& entry, const std::string& installDir) {
  std::string joined = std::string(entry.subDir) + entry.fileName;
  bool drive = joined.size() >= 2 && joined[1] == ':' &&
               ((joined[0] >= 'A' && joined[0] <= 'Z') || (joined[0] >= 'a' && joined[0] <= 'z'));
  if (entry.fileName[0] == 0 || drive) {
    DebugTrace("listed file \"%s\" names no file inside the install folder",
               ShownPath(joined).c_str());
    return false;
  }
  if (!IsSafeGameName(joined.c_str())) return false;
  if (installDir.size() + joined.size() > kMaxListedPath) {
    DebugTrace("listed file \"%s\" makes too long a path", ShownPath(joined).c_str());
    return false;
  }
  return true;
}

uint32_t ChecksumFile(DialogHandle dialog, const char* path) {
  if (dialog) {
    DialogSetRange(dialog, kBarItems, 0, 100);
    DialogSetValue(dialog, kBarItems, 0);
  }
  FileHandle f = InstallOpenToRead(g_updater.installDir, path);
  if (f < 0) return 0;
  int64_t size = FileSize(f);
  uint8_t chunk[kChecksumChunk];
  uint32_t sum = 0;
  int shown = 0;
  for (int64_t done = 0; done < size;) {
    long n = FileRead(f, chunk, sizeof chunk);
    if (n <= 0) break;
    SumWords(chunk, static_cast<size_t>(n), &sum);
    done += n;
    // The bar moves a hundred times a file; the model is told only then.
    int percent = static_cast<int>(std::min(done, size) * 100 / size);
    if (dialog && percent != shown) DialogSetValue(dialog, kBarItems, percent);
    shown = percent;
    PumpOneMessage();
  }
  FileClose(f);
  return sum;
}

namespace {

// A candidate of the install folder is held back, with a box that names the
// folder once a search.
void HoldInstall(const std::string& folder, const char* text) {
  g_updater.candidatesHeld++;
  for (const std::string& told : g_updater.heldInstalls)
    if (SamePath(told, folder)) return;
  g_updater.heldInstalls.push_back(folder);
  UpdaterBox(folder, text);
}

// The install folder holds none of the files an update lists: the folder
// is missing, or it is a drive's empty mount point, or a folder that stands
// in its place. A missing file sums as a match, so the update would fit and
// write its files there, and the install, once back, would keep its old
// files under the new version. An update that lists nothing fits as it did.
bool HoldsNoneOf(const std::vector<UpdateFileEntry>& entries) {
  const std::string& dir = g_updater.installDir;
  if (entries.empty()) return false;
  if (!DirectoryExists(dir.c_str())) return true;
  for (const UpdateFileEntry& e : entries)
    if (InstallTaken(dir, ListedFilePath(e))) return false;
  return true;
}

// The listed files' sums against the update's: 1 for each side that every
// file matches.
void CompareListedFiles(const std::vector<UpdateFileEntry>& entries, int* before, int* after) {
  DialogHandle check = DialogOpenModeless(kCheckDialog, nullptr, nullptr, 0);
  if (check) DialogSetCaptionUtf8(check, kCheckCaption);
  // The bar's range is 16 bits wide.
  if (check) {
    DialogSetRange(check, kBarPhases, 0, static_cast<uint16_t>(entries.size()));
    DialogSetValue(check, kBarPhases, 0);
  }
  *before = *after = 1;
  for (size_t i = 0; i < entries.size(); i++) {
    uint32_t sum = ChecksumFile(check, ListedFilePath(entries[i]).c_str());
    // A missing or empty file sums to 0 and never blocks an update.
    if (sum != 0) {
      if (sum != entries[i].checksumBefore) *before = 0;
      if (sum != entries[i].checksumAfter) *after = 0;
    }
    if (check) DialogSetValue(check, kBarPhases, static_cast<int>(std::min<size_t>(i, INT_MAX)));
    PumpOneMessage();
  }
  if (check) DialogDestroy(check);
}

}  // namespace

int CheckUpdateApplies(const std::string& path) {
  g_updater.updateFileName = path;
  std::string name = BaseName(path);
  std::vector<UpdateFileEntry> entries;
  // A candidate too short for the head it declares does not fit, and no
  // header of an earlier candidate stands in for its own.
  if (!ReadUpdateHead(path, &g_updater.updateHeader, &entries)) {
    TranscriptLine("update %s does not fit: damaged or unreadable", name.c_str());
    return 0;
  }
  const UpdateFileHeader& h = g_updater.updateHeader;
  std::string settings = WindowsFolderFile(kInstallSettingsName);
  g_updater.installDir = InstalledFolder(settings, h.appKey);
  g_updater.installNamed = NamedInstallFolder(settings, h.appKey);
  if (g_updater.installDir.empty()) {
    TranscriptLine("update %s: the game is not installed", name.c_str());
    PlatformMessageBox(Cp932ToUtf8(h.title).c_str(), kInstallFirstText, BoxOk | BoxIconError);
    DestroyUpdaterWindow();
    return 0;
  }
  // An update of this install cut short waits for its folder: nothing is
  // checked against a folder that is away, and the update that waits comes
  // first.
  WaitingInstall waiting;
  if (JournalWaitsFor(g_updater.installDir, g_updater.installNamed, &waiting)) {
    TranscriptLine("update %s waits: an update of its install was cut short", name.c_str());
    HoldInstall(waiting.folder, waiting.text);
    return 0;
  }
  int installed = ProfileGetInt(settings, h.appKey, "Verson", 0);
  if (installed != h.fromVersion) {
    g_updater.alreadyUpdated = installed == h.toVersion ? 1 : 0;
    TranscriptLine("update %s does not fit: version %d installed, it updates %d", name.c_str(),
                   installed, h.fromVersion);
    return 0;
  }
  for (const UpdateFileEntry& e : entries)
    if (!ListedPathFits(e, g_updater.installDir)) {
      TranscriptLine("update %s does not fit: a listed file lies outside the install folder",
                     name.c_str());
      return 0;
    }
  if (HoldsNoneOf(entries)) {
    TranscriptLine("update %s waits: its install folder holds none of its files", name.c_str());
    HoldInstall(g_updater.installDir, kInstallEmptyText);
    return 0;
  }
  int before, after;
  CompareListedFiles(entries, &before, &after);
  if (before) {
    g_updater.alreadyUpdated = 0;
    TranscriptLine("update %s fits", name.c_str());
    return 1;
  }
  if (after) g_updater.alreadyUpdated = 1;
  TranscriptLine("update %s does not fit: %s", name.c_str(),
                 after ? "the listed files are updated already" : "the listed files differ");
  return 0;
}

int FindApplicableUpdate() {
  g_updater.updateFileName.clear();
  for (const std::string& path : UpdateCandidates(g_updater.updaterDir)) {
    g_updater.candidatesSeen++;
    if (CheckUpdateApplies(path)) {
      g_updater.updateFileName = path;
      return 1;
    }
    // Not installed: the window is gone and the search ends with it.
    if (g_updater.windowDestroyed) break;
  }
  g_updater.updateFileName.clear();
  return 0;
}

int FindNextUpdate(const char* appKey, int version) {
  for (const std::string& path : UpdateCandidates(g_updater.updaterDir)) {
    UpdateFileHeader h;
    std::vector<UpdateFileEntry> entries;
    if (!ReadUpdateHead(path, &h, &entries)) continue;
    // Another game's update in the same folder is not this install's.
    if (h.fromVersion != version || !SameKey(h.appKey, appKey)) continue;
    g_updater.updateFileName = path;
    g_updater.updateHeader = h;
    TranscriptLine("update %s follows", BaseName(path).c_str());
    return 1;
  }
  return 0;
}

int ReadInstallSettings(const char* settingsName) {
  std::string settings = WindowsFolderFile(settingsName);
  const char* section = g_updater.updateHeader.appKey;
  std::string dir = ProfileGetString(settings, section, "InstDIR", "");
  if (!dir.empty()) {
    g_updater.voice = ProfileGetInt(settings, section, "Voice", 0);
    g_updater.voiceCD = ProfileGetInt(settings, section, "VoiceCD", 0);
  }
  return static_cast<int>(std::min<size_t>(dir.size(), INT_MAX));
}
