// The UPDATE and RUN dialogs as models, driven in this process: what UPDATE
// offers, RUN's start in its order, and what UPDATE shows after it.
#include "updater/dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text.h"
#include "tests/support/watchdog.h"
#include "tests/updater/updater_fixture.h"

namespace {

class UpdaterDialogs : public UpdaterTest {
 protected:
  void Script(const std::string& lines) {
    std::string error;
    ASSERT_TRUE(HeadlessLoadInput(lines, &error)) << error;
  }
  // A modal loop ends on its scripted input alone.
  Watchdog watchdog_{"the end of the dialogs' loops"};
  // The update the search found: 1.00 to 1.01 with two listed files.
  void Found() {
    Ini("[GAME]\nInstDIR=" + install_.path() + "\nVerson=100\nVoice=1\nVoiceCD=1\n");
    Update("update.dat", MakeUpdateHeader("ゲーム", "GAME", 100, 101),
           {MakeUpdateEntry("", "a.dat", 1, 2), MakeUpdateEntry("sub\\", "b.dat", 3, 4)});
    g_updater.updateFileName = folder_.file("update.dat");
    g_updater.installDir = install_.path() + "/";
  }
  static std::string Utf8(const std::string& sjis) { return Cp932ToUtf8(sjis); }
  // What UPDATE shows, once a procedure has run: kept by a wrapper.
  struct Seen {
    std::string caption, text;
    bool updateEnabled = false;
  };
  static Seen s_seen;
  static void Watch(DialogHandle d, const DialogEvent& e, void* user) {
    UpdateDialogProc(d, e, user);
    const DialogModel* m = DialogFind(d);
    if (!m) return;
    s_seen.caption = Utf8(m->caption);
    char text[kDialogTextMax];
    DialogGetText(d, kUpdateText, text, sizeof text);
    s_seen.text = Utf8(text);
    s_seen.updateEnabled = DialogIsEnabled(d, kButtonUpdate);
  }
};

UpdaterDialogs::Seen UpdaterDialogs::s_seen;

TEST_F(UpdaterDialogs, UpdateOffersTheUpdateAndEndsOnItsEndButton) {
  Found();
  s_seen = Seen();
  Script("pump 2 dialog press 2\n");
  EXPECT_EQ(0, DialogRunModal(kUpdateDialog, Watch, nullptr, 0));
  EXPECT_EQ("ゲーム アップデーター 1.01", s_seen.caption);
  EXPECT_EQ(
      "「ゲーム」をVer "
      "1.01へアップデートします。\nよろしければ、アップデートボタンを押して下さい。",
      s_seen.text);
  EXPECT_TRUE(s_seen.updateEnabled);
  // "Voice" and "VoiceCD" as the install settings give them.
  EXPECT_EQ(1, g_updater.voice);
  EXPECT_EQ(1, g_updater.voiceCD);
  EXPECT_TRUE(HeadlessBoxes().empty());
}

TEST_F(UpdaterDialogs, ARunThatFailsIsReportedAndNotOfferedAgain) {
  Found();
  s_seen = Seen();
  Script("pump 1 dialog press 1\npump 2 dialog press 1\npump 3 dialog press 2\n");
  EXPECT_EQ(0, DialogRunModal(kUpdateDialog, Watch, nullptr, 0));
  // RUN loaded the listed files and started the application; the file
  // ends after them, without its sections: it fails, and says so from
  // inside RUN.
  EXPECT_EQ((std::vector<std::string>{"Error: アップデートファイルが壊れています",
                                      "Error: アップデートに失敗しました"}),
            BoxLines());
  ASSERT_EQ(2u, g_updater.updateEntries.size());
  EXPECT_STREQ("sub\\", g_updater.updateEntries[1].subDir);
  EXPECT_EQ(1, g_updater.updateRunning);
  EXPECT_EQ(0, g_updater.runDialog);
  EXPECT_EQ("アップデートは失敗しました。\nインストールしなおして実行してみてください",
            s_seen.text);
  EXPECT_FALSE(s_seen.updateEnabled);
}

TEST_F(UpdaterDialogs, ACommandOneWithItsButtonDisabledStartsNoRun) {
  Found();
  DialogHandle d = DialogOpenModeless(kUpdateDialog, UpdateDialogProc, nullptr, 0);
  ASSERT_NE(0, d);
  DialogEnable(d, kButtonUpdate, false);
  // Return with no enabled default button gives command 1 without a control.
  DialogQueueInput({d, DialogInputKind::Command, kButtonUpdate, 0, ""});
  while (DialogPumpOne()) {
  }
  EXPECT_EQ(std::vector<DialogHandle>{d}, DialogOpenHandles());
  EXPECT_TRUE(HeadlessBoxes().empty());
  EXPECT_TRUE(g_updater.updateEntries.empty());
  DialogDestroy(d);
}

TEST_F(UpdaterDialogs, ARunOverAFileThatCannotBeReadFailsWithoutApplying) {
  Found();
  // The file lost its listed records since the search.
  std::vector<uint8_t> bytes = UpdateFileBytes(MakeUpdateHeader("ゲーム", "GAME", 100, 101),
                                               {MakeUpdateEntry("", "a.dat", 1, 2)});
  bytes.resize(bytes.size() - 1);
  Put(g_updater.updateFileName, std::string(bytes.begin(), bytes.end()));
  EXPECT_EQ(0, DialogRunModal(kRunDialog, RunDialogProc, nullptr, 0));
  EXPECT_EQ(std::vector<std::string>{"Error: アップデートに失敗しました"}, BoxLines());
  EXPECT_EQ(0, g_updater.updateRunning) << "nothing was started";
  EXPECT_TRUE(g_updater.updateEntries.empty());
}

}  // namespace
