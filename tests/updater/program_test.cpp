// The updater program's harness: the options it shares with vantor, and a
// headless run that ends by itself with a transcript.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/run.h"
#include "tests/support/tempdir.h"

namespace {

const std::string kUpdater = std::string(VANTOR_BINARY_DIR) + "/updater";

TEST(UpdaterProgram, TakesTheRunOptions) {
  std::string out;
  ASSERT_EQ(0, RunIn("/tmp", ShellQuote(kUpdater) + " --help", &out));
  for (const char* opt : {"--headless", "--run-ms", "--input", "--transcript"})
    EXPECT_NE(out.find(opt), std::string::npos) << opt;
  EXPECT_EQ(2, RunIn("/tmp", ShellQuote(kUpdater) + " --bogus"));
  EXPECT_EQ(2, RunIn("/tmp", ShellQuote(kUpdater) + " --headless --input"));
  TempDir dir;
  FILE* f = fopen(dir.file("in.txt").c_str(), "w");
  ASSERT_TRUE(f);
  fputs("pump 1 dialog poke 1\n", f);
  fclose(f);
  EXPECT_EQ(2, RunIn(dir.path(), ShellQuote(kUpdater) + " --headless --input in.txt", &out));
  EXPECT_NE(out.find("pump 1 dialog poke 1"), std::string::npos) << out;
}

// Until the search and its dialogs are built, the start command says so and
// the program ends; the transcript records it.
TEST(UpdaterProgram, AHeadlessRunEndsAndKeepsItsTranscript) {
  TempDir dir;
  std::string out;
  EXPECT_EQ(1, RunIn(dir.path(),
                     ShellQuote(kUpdater) + " --headless --transcript t.txt --run-ms 5000", &out));
  EXPECT_NE(out.find("not built yet"), std::string::npos) << out;
  std::string transcript = ReadFileText(dir.file("t.txt"));
  EXPECT_NE(transcript.find("trace the search for an update and its dialogs are not built yet"),
            std::string::npos)
      << transcript;
  EXPECT_NE(transcript.find(" end\n"), std::string::npos) << transcript;
}

}  // namespace
