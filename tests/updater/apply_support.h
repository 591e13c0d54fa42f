// Applying updates in this process as RUN does (the head read, the
// application, the commit or rollback) over a temporary install, and the
// engine's own readers over what the updater wrote.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "data/pack.h"
#include "sound/channels.h"
#include "sound/sound.h"
#include "sound/state.h"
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
    FileResetFaults();
    Installed("100");
    g_updater.installDir = install_.path() + "/";
    header_ = MakeUpdateHeader("ゲーム", "GAME", 100, 101);
  }
  void TearDown() override {
    FileResetFaults();
    ResetSoundLayer();
    ResetDataLayer();
    UpdaterTest::TearDown();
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
    std::string path = folder_.file("update.dat");
    Put(path, Text(bytes));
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
};
