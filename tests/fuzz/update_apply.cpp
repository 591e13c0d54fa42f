// Arbitrary bytes as an update file, applied to a small temporary install
// as RUN applies it (the header and listed files, the application, the
// commit or rollback). Nothing crashes; a failed run leaves the install and
// its settings byte for byte as they were; no run leaves its journal; and
// a truncated update never succeeds: when the input without its last byte
// succeeds as well, that byte was never read, and both runs leave the same
// install.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "tools/updatewriter.h"
#include "tools/voicewriter.h"
#include "updater/apply.h"
#include "updater/journal.h"
#include "updater/search.h"
#include "updater/state.h"

namespace {

namespace fs = std::filesystem;

struct Folders {
  std::string root, install, windows, update;
};

// Writes beyond this fail as on a full disk: sizes from the input are
// taken at their word, and the runs must stay small.
const int64_t kWriteBudget = int64_t{1} << 20;

const Folders& Setup() {
  static const Folders folders = [] {
    char tmpl[] = "/tmp/vantor-fuzz-apply-XXXXXX";
    const char* made = mkdtemp(tmpl);
    if (!made) abort();
    Folders f;
    f.root = made;
    f.install = f.root + "/install";
    f.windows = f.root + "/windows";
    f.update = f.root + "/update.dat";
    setenv("VANTOR_WINDOWS_DIR", f.windows.c_str(), 1);
    PlatformStart(PlatformHeadlessBackend());
    // Crash tests kill processes, never the machine: no fsync needed.
    FileSkipSync(true);
    return f;
  }();
  return folders;
}

void Put(const std::string& path, const std::string& bytes) {
  if (!WriteWholeFile(path.c_str(), bytes.data(), bytes.size())) abort();
}

std::string Text(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

// The install every run starts from: a pack, its cache, a voice index, the
// install container, the installed-file list and a file in a folder.
void MakeInstall(const Folders& f) {
  std::error_code ec;
  fs::remove_all(f.install, ec);
  fs::remove_all(f.windows, ec);
  fs::create_directories(f.install + "/AdInst");
  fs::create_directories(f.install + "/data");
  fs::create_directories(f.windows);
  Put(f.install + "/ArchPac.Dat",
      "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ!?");
  Put(f.install + "/ArchCash.Dat", std::string(27, '\0') + "cache");
  VoiceArchiveWriter voices;
  for (const char* clip : {"clip A", "clip BB", "clip CCC"})
    voices.Add(0, std::vector<uint8_t>(clip, clip + strlen(clip)));
  std::vector<uint8_t> index = voices.Files()["voice0.dat"];
  Put(f.install + "/Voice0.dat", Text(index));
  Put(f.install + "/AdInst/GAME01.idf", Text(InstallContainerBytes("game", index)));
  Put(f.install + "/GAME.idf", std::string("ArchPac.Dat\0data.txt\0", 21));
  Put(f.install + "/data/x.txt", "x");
}

// The settings of a game installed at the version the update is for, as
// the run checks them again, so that every key and version can succeed.
void Installed(const Folders& f, const UpdateFileHeader& h) {
  Put(f.windows + "/VantorInstall.ini", std::string("[") + h.appKey + "]\r\nInstDIR=" + f.install +
                                            "\r\nVerson=" + std::to_string(h.fromVersion) +
                                            "\r\nVoice=1\r\n");
}

// A file's length and a hash of its bytes, read in chunks: an update may
// place a pack entry gigabytes out, and the pack then holds a hole that
// size, which must not be read into memory whole.
std::string Fingerprint(const char* path) {
  FILE* file = fopen(path, "rb");
  if (!file) return "unreadable";
  static std::vector<uint64_t> chunk(1 << 17);
  uint64_t hash = 14695981039346656037ull, length = 0;
  size_t got;
  while ((got = fread(chunk.data(), 1, chunk.size() * sizeof(uint64_t), file)) > 0) {
    // A short last read leaves stale bytes past got: zero them.
    memset(reinterpret_cast<char*>(chunk.data()) + got, 0, chunk.size() * sizeof(uint64_t) - got);
    for (size_t i = 0; i < (got + 7) / 8; i++) hash = (hash ^ chunk[i]) * 1099511628211ull;
    length += got;
  }
  fclose(file);
  return std::to_string(length) + ":" + std::to_string(hash);
}

// Every file under the install and the settings folder, with its bytes'
// fingerprint, and every folder there.
std::map<std::string, std::string> Snapshot(const Folders& f) {
  std::map<std::string, std::string> out;
  for (const std::string& dir : {f.install, f.windows})
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir)) {
      if (e.is_directory()) out[e.path().string() + "/"] = "folder";
      if (!e.is_regular_file()) continue;
      out[e.path().string()] = Fingerprint(e.path().c_str());
    }
  return out;
}

// Applies the update file as RUN does; what FinishUpdate gave.
int Apply(const Folders& f, const uint8_t* data, size_t size) {
  MakeInstall(f);
  if (!WriteWholeFile(f.update.c_str(), data, size)) abort();
  HeadlessReset();
  ResetUpdaterState();
  g_updater.updaterDir = f.root + "/";
  g_updater.installDir = PlayerPath(f.install) + "/";
  g_updater.updateFileName = f.update;
  g_updater.voice = 1;
  FileHandle in = FileOpen(f.update.c_str(), OpenRead);
  bool head = ReadUpdateHeader(in, &g_updater.updateHeader);
  Installed(f, g_updater.updateHeader);
  std::map<std::string, std::string> before = Snapshot(f);
  int ok = 0;
  if (head && ReadUpdateEntries(in, &g_updater.updateEntries)) {
    // Both sources of old voices.
    g_updater.voiceCD = g_updater.updateHeader.fromVersion & 1;
    g_updater.updateRunning = 1;
    FileLimitWrites(kWriteBudget);
    ok = FinishUpdate(ApplyUpdate(in));
    FileLimitWrites(-1);
  }
  FileClose(in);
  if (PathTaken(JournalPath().c_str())) abort();
  if (!ok && Snapshot(f) != before) abort();
  return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Folders& f = Setup();
  if (!Apply(f, data, size) || size == 0) return 0;
  std::map<std::string, std::string> after = Snapshot(f);
  if (Apply(f, data, size - 1) && Snapshot(f) != after) abort();
  return 0;
}
