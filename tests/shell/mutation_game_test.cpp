// The mutation run's game and its mutants: the game itself plays to its end
// (a mutant that ends early must be the mutation's doing), and mutant i of
// a seed is always the same, so a finding is remade from its number.
#include <gtest/gtest.h>

#include <string>

#include "platform/file.h"
#include "tests/support/run.h"
#include "tests/support/scenario.h"
#include "tests/support/tempdir.h"
#include "tools/game/mutants.h"

TEST(MutationGame, PlaysToItsEnd) {
  TempDir dir;
  std::string error;
  ASSERT_TRUE(WriteMutationGame(dir.path(), &error)) << error;
  ScenarioOptions options;
  options.runMs = 6000;
  options.extraArgs = {"--input", "input.txt"};
  ScenarioResult run = RunVantorIn(VANTOR_EXE, dir.path(), options);
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_EQ(run.transcript.find(" box "), std::string::npos) << run.transcript;
  // The second scenario ran (global 5) and the first went on after it to
  // its end word (global 6), through the loop of calls (globals 3 and 4).
  for (const char* line :
       {"global[3]=45", "global[4]=7", "global[5]=7", "global[6]=8", " set 27 0"})
    EXPECT_NE(run.transcript.find(line), std::string::npos) << line;
}

TEST(MutationGame, MutantsAreRemadeFromTheirNumber) {
  TempDir game, a, b;
  std::string error;
  ASSERT_TRUE(WriteMutationGame(game.path(), &error)) << error;
  int scripts = 0, packs = 0;
  for (uint64_t i = 0; i < 40; i++) {
    MutantInfo first, second;
    ASSERT_TRUE(WriteMutant(game.path(), a.path(), 7, i, &first, &error)) << error;
    ASSERT_TRUE(WriteMutant(game.path(), b.path(), 7, i, &second, &error)) << error;
    EXPECT_EQ(first.file, second.file);
    EXPECT_GT(first.changes, 0);
    for (const char* name : {"ScnPac.Dat", "ArchPac.Dat", "input.txt"})
      EXPECT_EQ(ReadFileText(a.file(name)), ReadFileText(b.file(name))) << i << " " << name;
    EXPECT_NE(ReadFileText(a.file(first.file)), ReadFileText(game.file(first.file))) << i;
    (first.kind == MutationKind::ScriptBytes ? scripts : packs)++;
  }
  EXPECT_GT(scripts, 5) << "unpacked scripts are changed";
  EXPECT_GT(packs, 5) << "packs are changed as they lie";
}
