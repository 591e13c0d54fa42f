// The real updater program, headless, in a temporary working folder with a
// temporary settings folder: its options, and whole runs with their
// transcripts and exit status.
#include <gtest/gtest.h>

#include <string>

#include "platform/file.h"
#include "tests/support/run.h"
#include "tests/support/tempdir.h"
#include "tests/updater/program_fixture.h"
#include "tools/updatewriter.h"

namespace {

// With VANTOR_WINDOWS_DIR set, the help text must name every run option, the settings file and
// each place searched for it, and must show the settings folder alone on a line indented by two
// spaces, so that a path merely contained in other text does not pass.
TEST(UpdaterProgram, TakesTheRunOptionsAndSaysWhereItsSettingsAre) {
  std::string out;
  TempDir windows;
  ASSERT_EQ(0, RunIn("/tmp",
                     "VANTOR_WINDOWS_DIR=" + ShellQuote(windows.path()) + " " +
                         ShellQuote(kUpdaterProgram) + " --help",
                     &out));
  for (const char* opt :
       {"--headless", "--run-ms", "--input", "--transcript", "--let-go", "VantorInstall.ini",
        "VANTOR_WINDOWS_DIR", "XDG_CONFIG_HOME", "~/.config/vantor"})
    EXPECT_NE(out.find(opt), std::string::npos) << opt;
  EXPECT_NE(out.find("  " + windows.path() + "\n"), std::string::npos) << out;
  // Exit status 2 marks a rejected command line: an unknown option, --input with no file after it,
  // and a negative --run-ms, which also prints the usage line.
  EXPECT_EQ(2, RunIn("/tmp", ShellQuote(kUpdaterProgram) + " --bogus"));
  EXPECT_EQ(2, RunIn("/tmp", ShellQuote(kUpdaterProgram) + " --headless --input"));
  EXPECT_EQ(2, RunIn("/tmp", ShellQuote(kUpdaterProgram) + " --headless --run-ms -1", &out));
  EXPECT_NE(out.find("usage: updater"), std::string::npos) << out;
  TempDir dir;
  // The 21 bytes are the whole line with its newline. The headless run must refuse this input
  // line, exiting with 2 and quoting the line in its output.
  ASSERT_TRUE(WriteWholeFile(dir.file("in.txt").c_str(), "pump 1 dialog poke 1\n", 21));
  EXPECT_EQ(2, RunIn(dir.path(), ShellQuote(kUpdaterProgram) + " --headless --input in.txt", &out));
  EXPECT_NE(out.find("pump 1 dialog poke 1"), std::string::npos) << out;
}

// No update file lies in the working folder. Empty input and an explicit "answer ok" must give the
// same transcript, and both runs end with status 0.
TEST_F(UpdaterRun, NoUpdateSaysItCannotUpdate) {
  Installed("100");
  // The box takes its first button, or the answer of a line that may
  // stand alone, as "pump 0".
  for (const char* input : {"", "answer ok\n"}) {
    EXPECT_EQ(
        "1 box \"Error\" \"このバージョンはアップデートできません\"\n"
        "1 answer ok\n"
        "1 exit 0\n"
        "1 end\n",
        Run(input))
        << input;
    EXPECT_EQ(0, status_) << output_;
  }
}

// With 101 installed, the update from 100 does not fit. The transcript logs that reason before the
// already-updated box.
TEST_F(UpdaterRun, AnUpdateAppliedAlreadySaysSo) {
  Installed("101");
  Update("Game_Update1.DAT", 100, 101);
  EXPECT_EQ(
      "1 update Game_Update1.DAT does not fit: version 101 installed, it updates 100\n"
      "1 box \"Error\" \"既にアップデートされています。\"\n"
      "1 answer ok\n"
      "1 exit 0\n"
      "1 end\n",
      Run(""));
  EXPECT_EQ(0, status_) << output_;
}

// The settings have no InstDIR. Only the first update file is reported, Game_Update2.DAT is never
// mentioned, and the box takes its title from the update header's game name.
TEST_F(UpdaterRun, NotInstalledSaysOnlyThat) {
  Ini("[GAME]\r\nVerson=100\r\n");
  Update("Game_Update1.DAT", 100, 101);
  Update("Game_Update2.DAT", 101, 102);
  EXPECT_EQ(
      "1 update Game_Update1.DAT: the game is not installed\n"
      "1 box \"月の庭\" \"インストールしてから起動して下さい。\"\n"
      "1 answer ok\n"
      "1 exit 0\n"
      "1 end\n",
      Run(""));
  EXPECT_EQ(0, status_) << output_;
}

// The search up to UPDATE's offer of 1.01, as every run below begins.
const char kOffered[] = R"(1 dialog CHECK open "チェック中" modeless 239x45 font "ＭＳ Ｐゴシック" 9
1 dialog CHECK control 1007 progress "" range 0 100 tick 0 value 0
1 dialog CHECK control 1002 progress "" range 0 100 tick 0 value 0
1 dialog CHECK init
1 dialog CHECK caption "ファイルチェック中"
1 dialog CHECK range 1002 0 1 value 0
2 dialog CHECK closed
2 update Game_Update1.DAT fits
2 dialog UPDATE open "" modal closebox 183x69 font "ＭＳ Ｐゴシック" 9
2 dialog UPDATE control 1 button "アップデート" default
2 dialog UPDATE control 2 button "終了"
2 dialog UPDATE control 1000 static "" sunken
2 dialog UPDATE init
2 dialog UPDATE caption "月の庭 アップデーター 1.01"
2 dialog UPDATE text 1000 "「月の庭」をVer 1.01へアップデートします。\nよろしければ、アップデートボタンを押して下さい。"
2 dialog UPDATE centred 800 488
)";

TEST_F(UpdaterRun, TheEndButtonEndsTheProgram) {
  Installed("100");
  Update("Game_Update1.DAT", 100, 101);
  // After the offer, button 2 (終了) ends the UPDATE dialog with 0 and the program with exit 0,
  // updating nothing.
  EXPECT_EQ(std::string(kOffered) + R"(13 dialog UPDATE press 2
13 dialog UPDATE end 0
13 exit 0
13 end
)",
            Run("pump 2 dialog press 2\n"));
  EXPECT_EQ(0, status_) << output_;
}

// The update file ends after its listed files: the run fails.
TEST_F(UpdaterRun, AnUpdateRunsAndItsFailureIsShown) {
  Installed("100");
  Update("Game_Update1.DAT", 100, 101);
  // Update() writes only the header and its entry list, so reading the body fails. A corrupt-file
  // box comes first, then a failure box. The UPDATE text then changes to the failure message, and
  // the second press of button 2 ends the run.
  EXPECT_EQ(std::string(kOffered) + R"(3 dialog UPDATE press 1
3 dialog UPDATE enabled 1 0
3 dialog RUN open "処理中です" modal 239x65 font "ＭＳ Ｐゴシック" 9
3 dialog RUN control 1007 progress "" range 0 100 tick 0 value 0
3 dialog RUN control 1002 progress "" range 0 100 tick 0 value 0
3 dialog RUN control 2 button "キャンセル"
3 dialog RUN init
3 dialog RUN centred 751 491
4 dialog RUN command 40001 posted
4 dialog RUN range 1002 0 1 value 0
4 dialog RUN caption "Ver 1.00 -> Ver 1.01 アップデート中"
4 box "Error" "アップデートファイルが壊れています"
4 answer ok
4 box "Error" "アップデートに失敗しました"
4 answer ok
4 dialog RUN end 0
4 dialog UPDATE text 1000 "アップデートは失敗しました。\nインストールしなおして実行してみてください"
15 dialog UPDATE press 2
15 dialog UPDATE end 0
15 exit 0
15 end
)",
            Run("pump 1 dialog press 1\npump 3 dialog press 2\n"));
  // A failed update still leaves the program's exit status at 0.
  EXPECT_EQ(0, status_) << output_;
}

}  // namespace
