// Whole runs of the real updater, headless, that apply updates: a success,
// two chained updates, a cancel at every pump of a run, a refusal for disk
// space and an old pack that is missing. The install folder and the
// settings are compared byte for byte with what they must be.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "platform/file.h"
#include "tests/support/run.h"
#include "tests/updater/program_fixture.h"
#include "tests/updater/updater_fixture.h"
#include "tools/updatewriter.h"
#include "tools/voicewriter.h"

namespace {

// Lines act on the innermost dialog once it has been pumped K times: RUN
// pumps fewer than 30 times, so the second line reaches UPDATE after it.
const char kApplyAndEnd[] = "pump 1 dialog press 1\npump 30 dialog press 2\n";

std::vector<uint8_t> Bytes(const std::string& s) {
  return std::vector<uint8_t>(s.begin(), s.end());
}
std::string Text(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

std::string VoiceIndex(const std::vector<std::string>& clips) {
  VoiceArchiveWriter w;
  for (const std::string& c : clips) w.Add(0, Bytes(c));
  return Text(w.Files()["voice0.dat"]);
}

class UpdaterApplyRun : public UpdaterRun {
 protected:
  void SetUp() override {
    Put(install_.file("ArchPac.Dat"), kOldPack);
    Put(install_.file("Voice0.dat"), VoiceIndex({"clip A", "clip B", "clip C"}));
    Put(install_.file("GAME.idf"), std::string("ArchPac.Dat\0", 12));
    Ini("[GAME]\r\nInstDIR=" + install_.path() + "\r\nVerson=100\r\nVoice=1\r\n");
  }
  void Put(const std::string& path, const std::string& bytes) {
    ASSERT_TRUE(WriteWholeFile(path.c_str(), bytes.data(), bytes.size())) << path;
  }
  std::string SettingsText() { return ReadFileText(windows_.file("VantorInstall.ini")); }
  // An update from..to listing the pack: a pack rebuild of several
  // records from oldPack to newPack, a voice record per step, a new file in
  // a new folder and one beside the pack.
  void WriteUpdate(const char* name, int from, int to, const std::string& oldPack,
                   const std::string& newPack, const std::string& newFile) {
    UpdateFileHeader h =
        MakeUpdateHeader("月の庭", "GAME", static_cast<uint16_t>(from), static_cast<uint16_t>(to));
    UpdateBody body;
    body.archive = UpdateArchive::Pack;
    // The new pack from three copies of the old and a write of the rest.
    for (uint32_t i = 0; i < 3; i++) body.packOps.push_back(PackCopy(i * 4, 4, i * 4));
    body.packOps.push_back(PackWrite(12, Bytes(newPack.substr(12, newPack.size() - 14))));
    body.finalTarget = static_cast<uint32_t>(newPack.size() - 2);
    body.finalData = Bytes(newPack.substr(newPack.size() - 2));
    body.voice = true;
    body.voiceOps = {{kVoiceOpKeep, {}}, {kVoiceOpKeep, {}}, {1, Bytes("clip " + newFile)}};
    body.newFiles = {{"new\\", newFile + ".txt", Bytes(newFile)},
                     {"", newFile + ".log", Bytes(newFile)}};
    ASSERT_TRUE(WriteUpdateFile(
        folder_.file(name), h,
        {MakeUpdateEntry("", "ArchPac.Dat", ReferenceSum(oldPack), ReferenceSum(newPack))},
        UpdateBodyBytes(body)));
  }
  std::map<std::string, std::string> Install() { return Snapshot(install_.path()); }
  // Nothing but the settings in their folder, and the updater's folder as
  // the test made it.
  void ExpectNoLeftovers() {
    std::map<std::string, std::string> settings = Snapshot(windows_.path());
    EXPECT_EQ(1u, settings.size());
    EXPECT_EQ(1u, settings.count("VantorInstall.ini"));
    for (const auto& [name, bytes] : Snapshot(folder_.path()))
      EXPECT_TRUE(name == "in.txt" || name == "t.txt" || name.find("Update") != std::string::npos)
          << name;
  }
  static bool Has(const std::string& transcript, const std::string& line) {
    return transcript.find(line) != std::string::npos;
  }

  static constexpr const char* kOldPack = "0123456789abcdefghijklmn";
  static constexpr const char* kPack101 = "0123456789abCDEFGHIJKLMN";
  static constexpr const char* kPack102 = "0123456789ab-second-run!";
};

TEST_F(UpdaterApplyRun, ASuccessCommitsTheVersionAndLeavesNoBackup) {
  WriteUpdate("Game_Update1.DAT", 100, 101, kOldPack, kPack101, "one");
  std::string t = Run(kApplyAndEnd);
  EXPECT_EQ(0, status_) << output_;
  EXPECT_TRUE(Has(t, "dialog RUN caption \"Ver 1.00 -> Ver 1.01 アップデート中\"")) << t;
  EXPECT_TRUE(Has(t, "dialog UPDATE text 1000 \"アップデートが終了しました\"")) << t;
  EXPECT_FALSE(Has(t, " box ")) << t;
  EXPECT_EQ("[GAME]\r\nInstDIR=" + install_.path() + "\r\nVerson=101\r\nVoice=1\r\nVoiceCD=0\r\n",
            SettingsText());
  std::map<std::string, std::string> after = {
      {"ArchPac.Dat", kPack101},
      {"Voice0.dat", VoiceIndex({"clip A", "clip B", "clip one"})},
      {"GAME.idf", std::string("ArchPac.Dat\0one.txt\0one.log\0", 28)},
      {"new/", ""},
      {"new/one.txt", "one"},
      {"one.log", "one"},
  };
  EXPECT_EQ(after, Install());
  ExpectNoLeftovers();
}

TEST_F(UpdaterApplyRun, TwoChainedUpdatesEndAtTheSecondsVersion) {
  WriteUpdate("Game_Update1.DAT", 100, 101, kOldPack, kPack101, "one");
  WriteUpdate("Game_Update2.DAT", 101, 102, kPack101, kPack102, "two");
  std::string t = Run("pump 1 dialog press 1\npump 30 dialog press 1\npump 60 dialog press 2\n");
  EXPECT_EQ(0, status_) << output_;
  EXPECT_TRUE(
      Has(t,
          "dialog UPDATE text 1000 \"続けて「月の庭」をVer "
          "1.02へアップデートします。\\nよろしければ、アップデートボタンを押して下さい。\""))
      << t;
  EXPECT_TRUE(Has(t, "dialog UPDATE text 1000 \"アップデートが終了しました\"")) << t;
  EXPECT_NE(std::string::npos, SettingsText().find("Verson=102\r\n")) << SettingsText();
  std::map<std::string, std::string> after = {
      {"ArchPac.Dat", kPack102},
      {"Voice0.dat", VoiceIndex({"clip A", "clip B", "clip two"})},
      {"GAME.idf", std::string("ArchPac.Dat\0one.txt\0one.log\0two.txt\0two.log\0", 44)},
      {"new/", ""},
      {"new/one.txt", "one"},
      {"new/two.txt", "two"},
      {"one.log", "one"},
      {"two.log", "two"},
  };
  EXPECT_EQ(after, Install());
  ExpectNoLeftovers();
}

TEST_F(UpdaterApplyRun, ACancelAtAnyPumpRestoresTheInstallAndOffersTheUpdateAgain) {
  WriteUpdate("Game_Update1.DAT", 100, 101, kOldPack, kPack101, "one");
  std::map<std::string, std::string> before = Install();
  std::string settings = SettingsText();
  int cancelled = 0;
  bool finished = false;
  // RUN's first pump dispatches its start command: every later one is a
  // step of the run.
  for (int k = 2; k <= 40 && !finished; k++) {
    SCOPED_TRACE(k);
    std::string t = Run("pump 1 dialog press 1\npump " + std::to_string(k) +
                        " dialog press 2\npump 30 dialog press 2\n");
    EXPECT_EQ(0, status_) << output_;
    finished = Has(t, "アップデートが終了しました");
    if (finished) break;
    cancelled++;
    EXPECT_TRUE(Has(t, "box \"Error\" \"キャンセルされました\"")) << t;
    EXPECT_FALSE(Has(t, "アップデートに失敗しました\"")) << t;
    EXPECT_EQ(before, Install());
    EXPECT_EQ(settings, SettingsText());
    ExpectNoLeftovers();
    // The next run offers the same update.
    EXPECT_TRUE(Has(Run("pump 2 dialog press 2\n"), "update Game_Update1.DAT fits"));
  }
  // The run pumps after each of its 4 pack records, 3 voice entries and
  // 2 new files; a cancel after the last one does not undo it. A cancel
  // after the first new file takes its new folder away with it.
  EXPECT_GE(cancelled, 9);
  EXPECT_TRUE(finished);
  EXPECT_NE(std::string::npos, SettingsText().find("Verson=101\r\n"));
  ExpectNoLeftovers();
}

TEST_F(UpdaterApplyRun, ARefusalForDiskSpaceChangesNothing) {
  UpdateFileHeader h = MakeUpdateHeader("月の庭", "GAME", 100, 101);
  h.requiredBytes = 1 << 20;
  h.voiceSpaceFlag = 1;
  ASSERT_TRUE(
      WriteUpdateFile(folder_.file("Game_Update1.DAT"), h, {}, UpdateBodyBytes(UpdateBody())));
  std::map<std::string, std::string> before = Install();
  std::string settings = SettingsText();
  // A voice index far larger than the free space (sparse: it takes no
  // room), counted in the need when the update asks for it.
  std::string voice = install_.file("Voice0.dat");
  int64_t voiceSize = static_cast<int64_t>(before["Voice0.dat"].size());
  ASSERT_EQ(0, truncate(voice.c_str(), int64_t{1} << 40));
  std::string t = Run(kApplyAndEnd);
  ASSERT_EQ(0, truncate(voice.c_str(), voiceSize));
  EXPECT_EQ(0, status_) << output_;
  // (2^40 + 2^20) >> 20, and 50 more.
  EXPECT_TRUE(Has(t,
                  "box \"ディスク容量が足りません\" \"[1048627 "
                  "MByte]程度の空き容量を作ってから使用して下さい\""))
      << t;
  // The first run's refusal reads as a cancel.
  EXPECT_TRUE(Has(t, "box \"Error\" \"キャンセルされました\"")) << t;
  EXPECT_TRUE(Has(t, "アップデートは失敗しました。")) << t;
  EXPECT_EQ(before, Install());
  EXPECT_EQ(settings, SettingsText());
  ExpectNoLeftovers();
}

TEST_F(UpdaterApplyRun, AMissingOldPackFailsAndChangesNothing) {
  FileDelete(install_.file("ArchPac.Dat").c_str());
  UpdateFileHeader h = MakeUpdateHeader("月の庭", "GAME", 100, 101);
  UpdateBody body;
  body.archive = UpdateArchive::Pack;
  body.packOps = {PackCopy(0, 4, 0)};
  body.voice = true;
  body.voiceOps = {{1, Bytes("clip X")}};
  ASSERT_TRUE(WriteUpdateFile(folder_.file("Game_Update1.DAT"), h, {}, UpdateBodyBytes(body)));
  std::map<std::string, std::string> before = Install();
  std::string settings = SettingsText();
  std::string t = Run(kApplyAndEnd);
  EXPECT_EQ(0, status_) << output_;
  EXPECT_TRUE(Has(t, "box \"ArchPac.Org\" \"ファイルが開けませんでした\"")) << t;
  EXPECT_TRUE(Has(t, "box \"Error\" \"アップデートに失敗しました\"")) << t;
  EXPECT_EQ(before, Install());
  EXPECT_EQ(settings, SettingsText());
  ExpectNoLeftovers();
}

}  // namespace
