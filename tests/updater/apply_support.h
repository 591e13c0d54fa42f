// Applying updates in this process as RUN does (the head read, the
// application, the commit or rollback) over a temporary install, and the
// engine's own readers over what the updater wrote.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "data/data_layer.h"
#include "data/pack.h"
#include "sound/channels.h"
#include "sound/sound.h"
#include "sound/state.h"
#include "tests/support/killed_after.h"
#include "tests/support/run.h"
#include "tests/updater/updater_fixture.h"
#include "tools/packwriter.h"
#include "tools/soundwriters.h"
#include "tools/updatewriter.h"
#include "tools/voicewriter.h"
#include "updater/apply.h"
#include "updater/journal.h"
#include "updater/search.h"

inline std::vector<uint8_t> Bytes(const std::string& s) {
  return std::vector<uint8_t>(s.begin(), s.end());
}
inline std::string Text(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

// Every entry under dir by the exact bytes of its path below it (a folder
// with a '/' after it), as another program reads the folder: two spellings
// of one name stay two keys.
inline std::map<std::string, std::string> OnDisk(const std::string& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    std::string name = e.path().lexically_relative(dir).string();
    out[e.is_directory() ? name + "/" : name] = e.is_directory() ? "" : ReadFileText(e.path());
  }
  return out;
}

// A mono 8,000 Hz WAVE clip of whole seconds: the engine plays it for
// seconds + 1 whole seconds.
inline std::vector<uint8_t> VoiceClip(int seconds) {
  return WritePcmWave(1, 8000, 16, Pcm16Bytes(ToneSamples16(1, 8000, 8000 * seconds, 440, 0.2)));
}

// "voice0.dat" with every clip in it, as the updater writes a voice index.
inline std::vector<uint8_t> VoiceIndexImage(const std::vector<std::vector<uint8_t>>& clips) {
  VoiceArchiveWriter w;
  for (const auto& c : clips) w.Add(0, c);
  return w.Files()["voice0.dat"];
}

class ApplyTest : public UpdaterTest {
 protected:
  void SetUp() override {
    UpdaterTest::SetUp();
    ResetFaults();
    Installed("100");
    g_updater.installDir = InstallDir();
    header_ = MakeUpdateHeader("ゲーム", "GAME", 100, 101);
  }
  void TearDown() override {
    FileResetFaults();
    ResetSoundLayer();
    ResetDataLayer();
    UpdaterTest::TearDown();
  }

  // The file layer's hooks afresh, on the disk the test acts on (disk_,
  // the hooks that make it).
  void ResetFaults() {
    FileResetFaults();
    // Nothing here kills the machine: what a process wrote survives it.
    FileSkipSync(true);
    if (disk_) disk_();
  }

  std::vector<uint8_t> UpdateBytes(const UpdateBody& body,
                                   const std::vector<UpdateFileEntry>& entries = {}) {
    return UpdateFileBytes(header_, entries, UpdateBodyBytes(body));
  }
  // Runs the update as RUN does; what FinishUpdate returned.
  int Run(const UpdateBody& body, const std::vector<UpdateFileEntry>& entries = {}) {
    return RunBytes(UpdateBytes(body, entries));
  }
  int RunBytes(const std::vector<uint8_t>& bytes) {
    PutUpdate(bytes);
    return RunFile();
  }
  void PutUpdate(const std::vector<uint8_t>& bytes) {
    Put(folder_.file("update.dat"), Text(bytes));
  }
  // Runs the update file PutUpdate wrote, or the one at path.
  int RunFile(std::string path = "") {
    if (path.empty()) path = folder_.file("update.dat");
    g_updater.updateFileName = path;
    FileHandle f = FileOpen(path.c_str(), OpenRead);
    int ok = 0;
    if (ReadUpdateHeader(f, &g_updater.updateHeader) &&
        ReadUpdateEntries(f, &g_updater.updateEntries)) {
      g_updater.updateRunning = 1;
      ok = FinishUpdate(ApplyUpdate(f));
    }
    FileClose(f);
    return ok;
  }
  // The update PutUpdate wrote, from the install prepare makes, killed
  // after each of its changes in turn and recovered at the next start:
  // every recovery ends with the install exactly as before or after it.
  void KilledAtEachChangeEndsBeforeOrAfter(const std::function<void()>& prepare,
                                           const std::map<std::string, std::string>& before,
                                           const std::map<std::string, std::string>& after) {
    bool killed = true;
    for (int64_t n = 1; killed; n++) {
      SCOPED_TRACE(n);
      ASSERT_NO_FATAL_FAILURE(prepare());
      killed = KilledAfter(n, [&] { RunFile(); });
      ResetUpdaterState();
      g_updater.installDir = InstallDir();
      EXPECT_EQ(kRecoveryDone, RecoverUpdate());
      auto now = OnDisk(install_.path());
      EXPECT_TRUE(now == before || now == after) << testing::PrintToString(now);
      if (HasFailure()) break;
    }
  }

  std::map<std::string, std::string> Install() { return Snapshot(install_.path()); }
  std::string Settings() { return ReadFileText(windows_.file("VantorInstall.ini")); }
  // What the settings folder holds besides the settings file.
  std::vector<std::string> SettingsLeftovers() {
    std::vector<std::string> out;
    for (const auto& [name, bytes] : Snapshot(windows_.path()))
      if (name != "VantorInstall.ini") out.push_back(name);
    return out;
  }
  std::string Game(const std::string& name) { return ReadFileText(install_.file(name)); }
  void GameBytes(const std::string& name, const std::vector<uint8_t>& bytes) {
    GameFile(name, Text(bytes));
  }

  // The engine's reading of the install: entry n of the main pack (with
  // the disk cache on when cache), as LoadPackEntry gives it.
  std::vector<uint8_t> EngineEntry(uint32_t indexOffset, int n, bool cache) {
    ResetDataLayer();
    SetBasePath((install_.path() + "/").c_str());
    g_packs.cacheEnabled = cache ? 1 : 0;
    std::vector<uint8_t> out;
    if (LoadArchiveIndex(static_cast<int32_t>(indexOffset)) != 1) return out;
    uint32_t length = 0;
    uint8_t* data = LoadPackEntry(1, n, &length);
    if (data) out.assign(data, data + length);
    free(data);
    ResetDataLayer();
    return out;
  }
  // The engine plays voices 0 to count - 1: each one's length as the sound
  // object gives it (-1 for a voice that does not play).
  std::vector<int> EngineVoices(int count) {
    ResetSoundLayer();
    ResetDataLayer();
    SetBasePath((install_.path() + "/").c_str());
    CopySoundFolders();
    StartSoundSystem();
    std::vector<int> out;
    for (int n = 0; n < count; n++) {
      PlayVoice(n, 0);
      SoundObject* s = g_channels.channelSounds[kVoiceChannel];
      out.push_back(s ? s->lengthSeconds : -1);
    }
    ResetSoundLayer();
    ResetDataLayer();
    return out;
  }

  UpdateFileHeader header_;
  void (*disk_)() = nullptr;
};

// An install that every section of RichUpdate touches: a pack it rebuilds,
// a voice index, the installed-file list, a listed file in a folder that a
// new file rewrites, and a file a new file replaces.
class RichApplyTest : public ApplyTest {
 protected:
  void SetUp() override {
    ApplyTest::SetUp();
    MakeInstall();
  }
  // The install and its settings afresh, as before any run.
  void MakeInstall() {
    for (const TempDir* d : {&install_, &windows_}) {
      std::vector<FolderEntry> names;
      ListFolder(d->path().c_str(), &names);
      for (const FolderEntry& e : names) RemoveTree(d->file(e.name));
    }
    ResetUpdaterState();
    g_updater.updaterDir = folder_.path() + "/";
    g_updater.installDir = InstallDir();
    g_updater.voice = 1;
    Installed("100");
    GameBytes("ArchPac.Dat", Bytes("0123456789abcdefghij"));
    GameBytes("Voice0.dat", VoiceIndexImage({Bytes("clip A"), Bytes("clip B!"), Bytes("clip C")}));
    GameFile("GAME.idf", std::string("ArchPac.Dat\0c.txt\0", 18));
    ASSERT_TRUE(MakeDirectory(install_.file("data").c_str()));
    GameFile("data/script.dat", "old script");
    GameFile("c.txt", "old c");
  }
  static void RemoveTree(const std::string& path) {
    std::vector<FolderEntry> names;
    if (DirectoryExists(path.c_str()) && ListFolder(path.c_str(), &names)) {
      for (const FolderEntry& e : names) RemoveTree(path + "/" + e.name);
      RemoveEmptyDirectory(path.c_str());
    } else {
      FileDelete(path.c_str());
    }
  }
  UpdateBody RichBody() {
    UpdateBody body;
    body.archive = UpdateArchive::Pack;
    body.packOps = {PackCopy(10, 10, 0), PackWrite(10, Bytes("NEW")), PackCopy(0, 4, 13)};
    body.finalTarget = 17;
    body.finalData = Bytes("end");
    body.voice = true;
    body.voiceOps = {{kVoiceOpKeep, {}}, {kVoiceOpInsert, Bytes("clip X")}, {1, Bytes("clip Y")}};
    body.newFiles = {{"data\\", "script.dat", Bytes("new script")},
                     {"", "c.txt", Bytes("new c")},
                     {"sub\\", "s.txt", Bytes("made")}};
    return body;
  }
  std::vector<UpdateFileEntry> RichEntries() {
    return {MakeUpdateEntry("data\\", "script.dat", 0, 0)};
  }
  std::vector<uint8_t> RichUpdate() { return UpdateBytes(RichBody(), RichEntries()); }
  // What the rich update leaves.
  std::map<std::string, std::string> RichAfter() {
    return {
        {"ArchPac.Dat", "abcdefghijNEW0123end"},
        {"Voice0.dat", Text(VoiceIndexImage({Bytes("clip A"), Bytes("clip X"), Bytes("clip Y")}))},
        {"GAME.idf", std::string("ArchPac.Dat\0c.txt\0script.dat\0s.txt\0", 35)},
        {"data/", ""},
        {"data/script.dat", "new script"},
        {"c.txt", "new c"},
        {"sub/", ""},
        {"sub/s.txt", "made"},
    };
  }
};
