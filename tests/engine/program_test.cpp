/*
 * Checks the program from outside: the command-line split is called directly, and every other test
 * starts the built executable as a child in a temporary folder, then reads its exit status, its
 * printed output and the transcript, screenshot and lock files it leaves. The status tells the
 * kinds of end apart: 0 for a normal end or the help, 1 for a run that could not start its game, 2
 * for a refused option or input file. Game folders come from WriteGame with a first script that
 * waits forever, so a run lasts until its --run-ms time ends.
 */
#include "engine/program.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/window.h"
#include "platform/file.h"
#include "tests/support/run.h"
#include "tests/support/tempdir.h"
#include "tests/support/watchdog.h"
#include "tools/gamewriter.h"

namespace {
// The executable's path comes from the build through VANTOR_EXE and is shell-quoted at each use.
const std::string kVantor = VANTOR_EXE;
}

TEST(CommandLine, SplitsStemAndQuotedCaption) {
  struct Case {
    const char* line;
    const char* stem;
    const char* caption;
  } cases[] = {
      {"abc \"My Game\"", "abc", "My Game"},
      {"abc Title", "abc", "Title"},
      {"abc", "abc", ""},
      {"", "", ""},
      {"abc \"unterminated caption", "abc", "unterminated caption"},
      {"a\"b \"My Game\"", "a\"b", "My Game"},
  };
  // The first word is the stem and the rest is the caption: quotes around the caption are dropped,
  // an unclosed quote runs to the end, and a quote inside the stem stays part of it.
  for (const Case& c : cases) {
    ParseCommandLine(c.line);
    EXPECT_STREQ(g_window.installStem, c.stem) << c.line;
    EXPECT_STREQ(g_window.windowCaption, c.caption) << c.line;
  }
  // A 100-character stem is cut to its first 31 characters.
  std::string longStem(100, 'x');
  ParseCommandLine(longStem.c_str());
  EXPECT_EQ(std::string(g_window.installStem), std::string(31, 'x'));
}

TEST(Program, HelpListsTheHeadlessOptions) {
  std::string out;
  ASSERT_EQ(RunIn("/tmp", ShellQuote(kVantor) + " --help", &out), 0);
  for (const char* opt : {"--headless", "--run-ms", "--input", "--screenshot", "--transcript"})
    EXPECT_NE(out.find(opt), std::string::npos) << opt;
  // An unknown option gives status 2.
  EXPECT_EQ(RunIn("/tmp", ShellQuote(kVantor) + " --bogus"), 2);
}

// A bad value is refused before anything runs: status 2 and the usage
// text. Values that pass start a run, which ends with 1 here for want of a
// game.
TEST(Program, BadOptionValuesExitTwoWithTheUsage) {
  // --run-ms takes only plain decimal digits from 1 to 4294967295: a missing value, a sign, zero,
  // 4294967296 and beyond, trailing letters, an empty string or a leading space all fail. So does
  // an option word taken as another option's value, or --audio together with --no-audio.
  struct Case {
    const char* args;
    int status;
  } cases[] = {
      {"--headless --run-ms", 2},
      {"--headless --run-ms -5", 2},
      {"--headless --run-ms +5", 2},
      {"--headless --run-ms 0", 2},
      {"--headless --run-ms 4294967296", 2},
      {"--headless --run-ms 99999999999999999999999", 2},
      {"--headless --run-ms 12x", 2},
      {"--headless --run-ms ''", 2},
      {"--headless --run-ms ' 5'", 2},
      {"--run-ms --headless", 2},
      {"--headless --transcript", 2},
      {"--headless --input --run-ms 5", 2},
      {"--headless --screenshot", 2},
      {"--headless --audio --no-audio", 2},
      {"--headless --run-ms 4294967295", 1},
      {"--headless --run-ms 1", 1},
  };
  TempDir empty;
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(RunIn(empty.path(), ShellQuote(kVantor) + " " + c.args, &out), c.status) << c.args;
    if (c.status == 2) {
      EXPECT_NE(out.find("usage: vantor"), std::string::npos) << c.args << out;
    }
  }
}

TEST(Program, HeadlessRunsAreDeterministic) {
  TempDir game;
  // Makes sure the temporary folder is a folder of its own and not /tmp itself.
  ASSERT_TRUE(game.path() != "/tmp");
  GameSpec spec;
  spec.firstScript = ScriptBytes::WaitForever(10).bytes;
  ASSERT_TRUE(WriteGame(game.path(), spec));
  // Times are milliseconds from the start: a click, F1, an answer queued for the next box, then a
  // close that asks the quit question.
  const char* input = "100 click 10 10\n300 key f1\n400 answer no\n400 close\n";
  FILE* f = fopen(game.file("input.txt").c_str(), "w");
  ASSERT_TRUE(f);
  fputs(input, f);
  fclose(f);
  std::string cmd = ShellQuote(kVantor) +
                    " --headless --run-ms 700 --input input.txt --screenshot s.png --transcript ";
  // The two runs differ only in the transcript's name, so equal transcripts mean the same input
  // gave the same behaviour.
  ASSERT_EQ(RunIn(game.path(), cmd + "t1.txt demo Title"), 0);
  ASSERT_EQ(RunIn(game.path(), cmd + "t2.txt demo Title"), 0);
  std::string t1 = ReadFileText(game.file("t1.txt"));
  EXPECT_FALSE(t1.empty());
  EXPECT_EQ(t1, ReadFileText(game.file("t2.txt")));
  // The quit box carries the caption given on the command line, Title.
  EXPECT_NE(t1.find("box \"Title\" \"ゲームを終了しますか？\""), std::string::npos) << t1;
  EXPECT_NE(t1.find(" end\n"), std::string::npos) << t1;
  std::string png = ReadFileText(game.file("s.png"));
  ASSERT_GT(png.size(), 8u);
  // A PNG file starts with one byte followed by the letters PNG, so bytes 1 to 3 are checked.
  EXPECT_EQ(png.substr(1, 3), "PNG");
}

// An answer line without a time answers the next box, as "pump 0" does.
TEST(Program, AnAnswerLineAloneAnswersTheNextBox) {
  TempDir game;
  GameSpec spec;
  spec.firstScript = ScriptBytes::WaitForever(10).bytes;
  ASSERT_TRUE(WriteGame(game.path(), spec));
  const char input[] = "answer no\n200 close\n";
  // sizeof input - 1 leaves out the array's terminating NUL.
  ASSERT_TRUE(WriteWholeFile(game.file("input.txt").c_str(), input, sizeof input - 1));
  std::string out;
  ASSERT_EQ(0, RunIn(game.path(),
                     ShellQuote(kVantor) +
                         " --headless --run-ms 500 --input input.txt --transcript t.txt demo Title",
                     &out))
      << out;
  std::string t = ReadFileText(game.file("t.txt"));
  // The box is logged first, then the queued answer at the time it was used, 200.
  EXPECT_NE(t.find("box \"Title\" \"ゲームを終了しますか？\"\n200 answer no\n"), std::string::npos)
      << t;
  EXPECT_NE(t.find("\n500 end\n"), std::string::npos) << "No leaves the game running: " << t;
}

TEST(Program, BadInputFileStopsWithAMessage) {
  TempDir game;
  FILE* f = fopen(game.file("input.txt").c_str(), "w");
  ASSERT_TRUE(f);
  fputs("100 fly 1 2\n", f);
  fclose(f);
  std::string out;
  // An unknown verb in the input file is refused before the run starts, with status 2 and a
  // message that names the verb.
  EXPECT_EQ(RunIn(game.path(), ShellQuote(kVantor) + " --headless --input input.txt", &out), 2);
  EXPECT_NE(out.find("fly"), std::string::npos) << out;
}

TEST(Program, MissingScenarioPackEndsAfterItsMessage) {
  TempDir game;
  // With no game files the start fails on the scenario pack: the message box is logged and the
  // status is 1.
  ASSERT_EQ(
      RunIn(game.path(), ShellQuote(kVantor) + " --headless --run-ms 5000 --transcript t.txt"), 1)
      << "a run that cannot start is no normal end";
  std::string t = ReadFileText(game.file("t.txt"));
  EXPECT_NE(t.find("box \"Vantor.exe\" \"File Not Found. [ScnPac.Dat]\""), std::string::npos) << t;
  // No script mode was pushed, so the failure came before the main loop ran.
  EXPECT_EQ(t.find("push 0"), std::string::npos) << "no script ran: " << t;
}

TEST(Program, StartUpRunsInOrder) {
  TempDir game;
  GameSpec spec;
  spec.width = 800;
  spec.height = 600;
  spec.firstScript = ScriptBytes::WaitForever(10).bytes;
  ASSERT_TRUE(WriteGame(game.path(), spec));
  ASSERT_EQ(RunIn(game.path(), ShellQuote(kVantor) + " --headless --run-ms 100 --transcript t.txt"),
            0);
  std::string t = ReadFileText(game.file("t.txt"));
  const char* steps[] = {
      "start tone tables", "start game size 800 600", "start sound", "start screen", "start engine",
      "start show",        "present 0 0 800 600",     "push 5"};
  // Each step is searched from where the previous one was found, so a step logged before its
  // predecessor reads as missing.
  size_t at = 0;
  for (const char* step : steps) {
    size_t found = t.find(step, at);
    ASSERT_NE(found, std::string::npos) << step << " missing or out of order in:\n" << t;
    at = found;
  }
}

// A second copy in the same folder asks the first to come to the front and
// ends at once, with status 0 and no message. It asks the process that holds
// the lock, whatever the lock file's bytes say: here they name a bystander,
// which must live on.
TEST(Program, SecondInstanceRaisesTheFirstAndEnds) {
  TempDir game;
  GameSpec spec;
  spec.firstScript = ScriptBytes::WaitForever(10).bytes;
  ASSERT_TRUE(WriteGame(game.path(), spec));
  std::string v = ShellQuote(kVantor);
  // The shell script starts the first copy in the background and waits up to 200 × 0.05 s = 10 s
  // for its lock file to be non-empty. It then starts a sleeping bystander, writes the bystander's
  // process id into the lock file, runs the second copy and prints its status. Last, it checks
  // that the bystander is alive and ends it, then sends the first copy TERM and prints that copy's
  // status.
  std::string script =
      v + " --headless --run-ms 2000000000 --transcript t1.txt & first=$!; " +
      "for i in $(seq 200); do [ -s .vantor.lock ] && break; sleep 0.05; done; " +
      "sleep 600 & bystander=$!; echo $bystander > .vantor.lock; " + v +
      " --headless --run-ms 1000 --transcript t2.txt; echo second=$?; sleep 0.3; " +
      "kill -0 $bystander && echo bystander=alive; kill $bystander; " +
      "kill -TERM $first; wait $first; echo first=$?";
  std::string out;
  {
    // The watchdog is scoped to the shell run and names the step being waited on: the first copy
    // ending on TERM.
    Watchdog watchdog("the end of the first copy on the end signal", kProgramWatchdogTime);
    ASSERT_EQ(RunIn(game.path(), "bash -c " + ShellQuote(script), &out), 0) << out;
  }
  EXPECT_NE(out.find("second=0"), std::string::npos) << out;
  EXPECT_NE(out.find("bystander=alive"), std::string::npos) << out;
  // first=0 means the first copy ended normally on TERM.
  EXPECT_NE(out.find("first=0"), std::string::npos) << out;
  std::string t2 = ReadFileText(game.file("t2.txt"));
  EXPECT_NE(t2.find("another instance runs"), std::string::npos) << t2;
  // The second copy logs that another instance runs and shows no box; the first copy logs a raise.
  EXPECT_EQ(t2.find("box"), std::string::npos) << t2;
  EXPECT_NE(ReadFileText(game.file("t1.txt")).find("raise"), std::string::npos);
}
