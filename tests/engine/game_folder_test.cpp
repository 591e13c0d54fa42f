// The real binary in hostile and unusual game folders: links planted under
// the names of the files it writes, folders with long paths, read-only
// folders.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/file.h"
#include "tests/support/run.h"
#include "tests/support/tempdir.h"
#include "tools/gamewriter.h"

namespace {

const std::string kVantor = VANTOR_EXE;

std::string Transcript(const std::string& dir) { return ReadFileText(dir + "/t.txt"); }

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::string Headless(int runMs) {
  return ShellQuote(kVantor) + " --headless --run-ms " + std::to_string(runMs);
}

}  // namespace

// A lock name planted as a link (into the user's files, or dangling) is
// neither written nor followed: the run goes on without the check.
TEST(GameFolder, LockThatIsALinkLeavesItsTargetAlone) {
  TempDir game, elsewhere;
  GameSpec spec;
  spec.firstScript = ScriptBytes::WaitForever(10).bytes;
  ASSERT_TRUE(WriteGame(game.path(), spec));
  const std::string victim = elsewhere.file("victim.txt");
  ASSERT_TRUE(WriteWholeFile(victim.c_str(), "keep me\n", 8));
  for (const std::string& target : {victim, elsewhere.file("new.txt")}) {
    SCOPED_TRACE(target);
    unlink(game.file(".vantor.lock").c_str());
    ASSERT_EQ(symlink(target.c_str(), game.file(".vantor.lock").c_str()), 0);
    std::string out;
    EXPECT_EQ(RunIn(game.path(), Headless(200) + " --transcript t.txt", &out), 0) << out;
    std::string t = Transcript(game.path());
    EXPECT_TRUE(Has(t, "box \"Vantor.exe\" \"Not A Regular File. [.vantor.lock]")) << t;
    EXPECT_TRUE(Has(t, " end")) << "the game ran: " << t;
    std::string content;
    ASSERT_TRUE(ReadWholeFile(victim.c_str(), &content));
    EXPECT_EQ(content, "keep me\n");
    EXPECT_FALSE(FileExists(elsewhere.file("new.txt").c_str()));
    struct stat st;
    EXPECT_EQ(lstat(game.file(".vantor.lock").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link is not ours to remove";
  }
}

TEST(GameFolder, LockFileIsRemovedAtANormalEnd) {
  TempDir game;
  GameSpec spec;
  spec.firstScript = ScriptBytes::WaitForever(10).bytes;
  ASSERT_TRUE(WriteGame(game.path(), spec));
  ASSERT_EQ(RunIn(game.path(), Headless(200)), 0);
  EXPECT_FALSE(FileExists(game.file(".vantor.lock").c_str()));
}
