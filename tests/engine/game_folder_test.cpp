// The real binary in hostile and unusual game folders: links planted under
// the names of the files it writes, folders with long paths, read-only
// folders.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/text.h"
#include "tests/support/run.h"
#include "tests/support/tempdir.h"
#include "tools/game/vasm.h"
#include "tools/gamewriter.h"
#include "tools/packwriter.h"

namespace {

const std::string kVantor = VANTOR_EXE;

// A game with a main pack whose first script reads one main-pack entry with
// the disk cache on (switched on before or after the index is loaded), then
// sets L[20] = marker and ends; more runs just before that.
void WriteCachedGame(const std::string& dir, int marker, bool cacheBeforeIndex,
                     const std::string& more = "") {
  ArchivePackWriter arch;
  int g = arch.AddGroup();
  arch.Add(g, std::string("an entry of the main pack"));
  ArchivePackImage image;
  ASSERT_TRUE(arch.Write(dir + "/ArchPac.Dat", &image));
  std::string index = "  load_pack_index " + std::to_string(image.indexOffset) + "\n";
  std::string script =
      std::string(cacheBeforeIndex ? "  disk_cache 1\n" + index : index + "  disk_cache 1\n") +
      "  load_data_buffer 1:0, 0, 0\n" + more + "  L[20] = " + std::to_string(marker) + "\n  end\n";
  std::string error;
  ASSERT_TRUE(BuildGameFromText(".script 2\nend\n.script 3\n" + script, dir, &error)) << error;
}

std::string Transcript(const std::string& dir) { return ReadFileText(dir + "/t.txt"); }

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::string Headless(int runMs) {
  return ShellQuote(kVantor) + " --headless --run-ms " + std::to_string(runMs);
}

// A run that a hang must not keep from ending: the engine takes SIGTERM as a
// request to end, which an open blocked for ever never sees, so the bound
// kills it.
std::string Bounded(int runMs) { return "timeout -s KILL 30 " + Headless(runMs); }

// Root writes anywhere, so a run that must find a folder it may not write
// runs as an ordinary user then: *prefix is what the command starts with.
// False when that cannot be done here.
bool AsOrdinaryUser(std::string* prefix) {
  prefix->clear();
  if (geteuid() != 0) return true;
  if (RunIn("/tmp", "command -v setpriv >/dev/null") != 0) return false;
  *prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  return true;
}

// A run of the game in game, made a folder its player may not write, as
// asUser (AsOrdinaryUser) for runMs; its transcript goes to out's t.txt.
// The run's exit status.
int RunInReadOnlyFolder(const TempDir& game, const TempDir& out, const std::string& asUser,
                        int runMs, std::string* output) {
  EXPECT_EQ(chmod(out.path().c_str(), 0777), 0);
  EXPECT_EQ(chmod(game.path().c_str(), 0555), 0);
  int status =
      RunIn(game.path(),
            asUser + Headless(runMs) + " --transcript " + ShellQuote(out.file("t.txt")), output);
  chmod(game.path().c_str(), 0755);
  return status;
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

// A cache name planted as a link (into the user's files, or dangling) is
// never written through, whenever the script turns the cache on.
TEST(GameFolder, CacheThatIsALinkLeavesItsTargetAlone) {
  for (bool cacheBeforeIndex : {true, false}) {
    for (bool dangling : {false, true}) {
      SCOPED_TRACE(std::string(cacheBeforeIndex ? "cache, then index" : "index, then cache") +
                   (dangling ? ", dangling link" : ", link to a file"));
      TempDir game, elsewhere;
      ASSERT_NO_FATAL_FAILURE(WriteCachedGame(game.path(), 7, cacheBeforeIndex));
      const std::string target = elsewhere.file("target.dat");
      if (!dangling) {
        ASSERT_TRUE(WriteWholeFile(target.c_str(), "foreign bytes", 13));
      }
      ASSERT_EQ(symlink(target.c_str(), game.file("ArchCash.Dat").c_str()), 0);
      std::string out;
      EXPECT_EQ(RunIn(game.path(), Headless(5000) + " --transcript t.txt", &out), 0) << out;
      EXPECT_TRUE(Has(Transcript(game.path()), "local[20]=7")) << Transcript(game.path());
      std::string content;
      if (dangling) {
        EXPECT_FALSE(FileExists(target.c_str())) << "nothing is created through the link";
      } else {
        ASSERT_TRUE(ReadWholeFile(target.c_str(), &content));
        EXPECT_EQ(content, "foreign bytes");
      }
    }
  }
}

// A FIFO under the name of a file the engine opens would block the open
// for ever. Each is refused with a box, and the run ends by itself or at its
// time limit; the shell's timeout catches a run that hangs all the same.
TEST(GameFolder, FifoUnderADataFilesNameIsRefusedWithABox) {
  const std::string kScript = ".game width=320 height=240\n.script 2\n  end\n.script 3\n";
  struct Case {
    const char* fifo;
    std::string script;  // the first scenario script; empty: no game files at all
    int status;
  } cases[] = {
      {"ScnPac.Dat", "", 1},
      {"ArchPac.Dat", "  load_pack_index 0\n  end\n", 1},
      {"env.dat", "  write_settings\n  end\n", 0},
      {"save.sav", "  query_save 0\n  end\n", 0},
      {"voice0.dat", "  play_voice 0, 0, 0\n  end\n", 0},
      {"BGM.wav",
       "  fill_music_names 0, \"BGM.wav\", 0, 0, 1, \"Song\", 1, 255\n  load_music 0\n"
       "  play_music 1\n  end\n",
       0},
      {"SongS.Mid",
       "  fill_music_names 0, \"Song\", 0, 0, 1, \"Song\", 1, 255\n  load_music 0\n"
       "  play_music 0\n  end\n",
       0},
      {"clip.avi", "  play_movie \"clip\"\n  end\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fifo);
    TempDir game;
    std::string error;
    if (!c.script.empty()) {
      ASSERT_TRUE(BuildGameFromText(kScript + c.script, game.path(), &error)) << error;
    }
    ASSERT_EQ(mkfifo(game.file(c.fifo).c_str(), 0644), 0);
    std::string out;
    int status = RunIn(game.path(), Bounded(3000) + " --transcript t.txt", &out);
    EXPECT_EQ(status, c.status) << out;
    std::string t = Transcript(game.path());
    EXPECT_TRUE(Has(t, std::string("box \"Vantor.exe\" \"Not A Regular File. [") + c.fifo + "]\""))
        << t;
    EXPECT_TRUE(Has(t, " end")) << t;
  }
  // The disk cache's place: the game runs on from the main pack.
  TempDir game;
  ASSERT_NO_FATAL_FAILURE(WriteCachedGame(game.path(), 5, true));
  ASSERT_EQ(mkfifo(game.file("ArchCash.Dat").c_str(), 0644), 0);
  std::string out;
  EXPECT_EQ(RunIn(game.path(), Bounded(3000) + " --transcript t.txt", &out), 0) << out;
  std::string t = Transcript(game.path());
  EXPECT_TRUE(Has(t, "box \"Vantor.exe\" \"Not A Regular File. [ArchCash.Dat]\"")) << t;
  EXPECT_TRUE(Has(t, "local[20]=5")) << t;
}

// A screenshot's name comes from the script and may name a subfolder: one
// of the game's own takes it, one linked out of the folder takes nothing.
TEST(GameFolder, ScreenshotsNeverLeaveTheFolderThroughALinkedSubfolder) {
  TempDir game, elsewhere;
  std::string error;
  ASSERT_TRUE(
      BuildGameFromText(".game width=32 height=24\n.script 2\n  end\n.script 3\n"
                        "  screenshot \"sub/photo\", 1\n  screenshot \"sub\\\\photo\", 2\n"
                        "  screenshot \"Shots/photo\", 3\n  end\n",
                        game.path(), &error))
      << error;
  ASSERT_EQ(symlink(elsewhere.path().c_str(), game.file("sub").c_str()), 0);
  ASSERT_TRUE(MakeDirectory(game.file("shots").c_str()));
  const std::string kept = elsewhere.file("photo0002.bmp");
  ASSERT_TRUE(WriteWholeFile(kept.c_str(), "keep", 4));
  std::string out;
  EXPECT_EQ(RunIn(game.path(), Headless(1000) + " --transcript t.txt", &out), 0) << out;
  EXPECT_FALSE(FileExists(elsewhere.file("photo0001.bmp").c_str()));
  std::string content;
  ASSERT_TRUE(ReadWholeFile(kept.c_str(), &content));
  EXPECT_EQ(content, "keep");
  std::string shot;
  ASSERT_TRUE(ReadWholeFile(game.file("shots/photo0003.bmp").c_str(), &shot));
  EXPECT_EQ(shot.substr(0, 2), "BM");
}

// The old fixed-size folder prefix cut this path right after its parent's
// separator and ran the parent's game (and wrote its cache there).
TEST(GameFolder, LongFolderPathRunsItsOwnGame) {
  TempDir root;
  const std::string parent = root.path() + "/" + std::string(254 - root.path().size() - 1, 'p');
  const std::string child = parent + "/" + std::string(300 - parent.size() - 1, 'c');
  ASSERT_EQ(child.size(), 300u);
  ASSERT_TRUE(MakeDirectory(parent.c_str()));
  ASSERT_TRUE(MakeDirectory(child.c_str()));
  ASSERT_NO_FATAL_FAILURE(WriteCachedGame(parent, 1, true));
  ASSERT_NO_FATAL_FAILURE(WriteCachedGame(child, 2, true));
  std::string out;
  ASSERT_EQ(RunIn(child, Headless(5000) + " --transcript t.txt", &out), 0) << out;
  std::string t = Transcript(child);
  EXPECT_TRUE(Has(t, "local[20]=2")) << t;
  EXPECT_FALSE(Has(t, "box ")) << t;
  EXPECT_TRUE(FileExists((child + "/ArchCash.Dat").c_str()));
  EXPECT_FALSE(FileExists((parent + "/ArchCash.Dat").c_str()));
}

// A game folder with a Japanese name, in UTF-8 as Linux keeps it or in the
// Shift-JIS bytes of an archive unpacked without conversion, runs its game
// and writes its files into it.
TEST(GameFolder, AJapaneseFolderNameRunsItsOwnGame) {
  for (const std::string& name : {std::string("ゲーム"), std::string("\x83\x51\x81\x5b\x83\x80")}) {
    SCOPED_TRACE(name);
    TempDir root;
    const std::string game = root.file(name);
    ASSERT_EQ(mkdir(game.c_str(), 0755), 0);
    ASSERT_NO_FATAL_FAILURE(WriteCachedGame(game, 3, true));
    std::string out;
    ASSERT_EQ(RunIn(game, Headless(5000) + " --transcript t.txt", &out), 0) << out;
    std::string t = Transcript(game);
    EXPECT_TRUE(Has(t, "local[20]=3")) << t;
    EXPECT_FALSE(Has(t, "box ")) << t;
    struct stat st;
    EXPECT_EQ(lstat((game + "/ArchCash.Dat").c_str(), &st), 0);
    std::vector<FolderEntry> names;
    ASSERT_TRUE(ListFolder(root.path().c_str(), &names));
    EXPECT_EQ(names.size(), 1u) << "nothing is made beside the folder";
  }
}

// A folder unpacked without conversion ("表示" as 95 5C 8E A6) beside its
// UTF-8 twin: the engine takes the folder it runs in by the bytes the system
// gives, so each runs its own game and writes its files into itself.
TEST(GameFolder, AFolderInShiftJisBytesBesideItsUtf8TwinRunsItsOwnGame) {
  TempDir root;
  const std::string names[] = {"\x95\x5C\x8E\xA6", "表示"};
  // Each game is written under a plain name, then given its own.
  for (int i = 0; i < 2; i++) {
    const std::string made = root.file(std::to_string(i));
    ASSERT_EQ(mkdir(made.c_str(), 0755), 0);
    ASSERT_NO_FATAL_FAILURE(WriteCachedGame(made, 10 + i, true));
    ASSERT_EQ(rename(made.c_str(), root.file(names[i]).c_str()), 0);
  }
  auto entries = [](const std::string& dir) {
    std::set<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir))
      out.insert(e.path().filename().string());
    return out;
  };
  for (int i = 0; i < 2; i++) {
    SCOPED_TRACE(i == 0 ? "Shift-JIS bytes" : "UTF-8");
    const std::string game = root.file(names[i]), twin = root.file(names[1 - i]);
    const std::set<std::string> twinBefore = entries(twin);
    std::string out;
    ASSERT_EQ(RunIn(game, Headless(5000) + " --transcript t.txt", &out), 0) << out;
    std::string t = Transcript(game);
    EXPECT_TRUE(Has(t, "local[20]=" + std::to_string(10 + i))) << t;
    for (const char* made : {"ArchCash.Dat", "env.dat"})
      EXPECT_EQ(entries(game).count(made), 1u) << made;
    EXPECT_EQ(twinBefore, entries(twin));
  }
}

// A folder whose path the system cannot give whole is refused with a box,
// and nothing is made anywhere else in its place.
TEST(GameFolder, FolderPathBeyondTheSystemLimitIsRefused) {
  TempDir root;
  const std::string step(200, 'd');
  std::string climb;
  // One relative step at a time: no single path given names the folder.
  for (int i = 0; i < 22; i++) climb += "mkdir " + step + " && cd -P " + step + " && ";
  std::string out;
  int status = RunIn(root.path(),
                     "bash -c " + ShellQuote(climb + Headless(1000) + " --transcript " +
                                             ShellQuote(root.file("t.txt"))),
                     &out);
  RunIn(root.path(), "rm -rf " + step);
  EXPECT_EQ(status, 1) << out;
  std::string t = ReadFileText(root.file("t.txt"));
  EXPECT_TRUE(Has(t, "box \"Vantor.exe\" \"Path Too Long. [Game Folder]")) << t;
  EXPECT_FALSE(Has(t, "push ")) << "no game ran: " << t;
}

// A game on a read-only medium: caching is an aid, so it runs without the
// cache (with a trace) and without the damaged-cache box.
TEST(GameFolder, ReadOnlyFolderRunsWithoutTheCache) {
  std::string asUser;
  if (!AsOrdinaryUser(&asUser)) GTEST_SKIP() << "no setpriv";
  for (bool cacheBeforeIndex : {true, false}) {
    SCOPED_TRACE(cacheBeforeIndex ? "cache, then index" : "index, then cache");
    TempDir game, out;
    ASSERT_NO_FATAL_FAILURE(WriteCachedGame(game.path(), 3, cacheBeforeIndex));
    std::string output;
    int status = RunInReadOnlyFolder(game, out, asUser, 5000, &output);
    EXPECT_EQ(status, 0) << output;
    std::string t = ReadFileText(out.file("t.txt"));
    EXPECT_TRUE(Has(t, "local[20]=3")) << t;
    EXPECT_FALSE(Has(t, "box ")) << t;
    EXPECT_TRUE(Has(t, "running without it")) << t;
    EXPECT_FALSE(FileExists(game.file("ArchCash.Dat").c_str()));
  }
}

// The traces of a run in a Japanese folder the player may not write (the
// cache, then the save, cannot be made there) show the folder's path as it
// reads, in the transcript and on the standard error, never a byte the
// program marks names with.
TEST(GameFolder, TracesShowAJapaneseFolderAsItReads) {
  std::string asUser;
  if (!AsOrdinaryUser(&asUser)) GTEST_SKIP() << "no setpriv";
  TempDir root, out;
  const std::string game = root.file("ゲーム");
  ASSERT_EQ(mkdir(game.c_str(), 0755), 0);
  ASSERT_NO_FATAL_FAILURE(WriteCachedGame(game, 3, true, "  write_save 0\n"));
  ASSERT_EQ(chmod(root.path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(out.path().c_str(), 0777), 0);
  ASSERT_EQ(chmod(game.c_str(), 0555), 0);
  std::string output;
  RunIn(game,
        "VANTOR_TRACE=1 " + asUser + Headless(3000) + " --transcript " +
            ShellQuote(out.file("t.txt")),
        &output);
  chmod(game.c_str(), 0755);
  const std::string t = ReadFileText(out.file("t.txt"));
  for (const std::string& line : {"cannot create the disk cache " + game + "/ArchCash.Dat",
                                  "the save file " + game + "/save.sav cannot be made"}) {
    EXPECT_TRUE(Has(t, "trace " + line)) << t;
    EXPECT_TRUE(Has(output, "trace: " + line)) << output;
  }
  EXPECT_FALSE(Has(t, std::string(1, kSystemNameMark))) << t;
  EXPECT_FALSE(Has(output, std::string(1, kSystemNameMark))) << output;
}

// A shared install after an update: a game folder the player may not write
// whose cache holds an update's copy of an entry, which the main pack holds
// only in a form that no longer reads. Once a copy cannot go into the cache,
// no more copies go in, and the update's copy is still read.
TEST(GameFolder, AReadOnlyCacheStillServesAnUpdatesCopy) {
  std::string asUser;
  if (!AsOrdinaryUser(&asUser)) GTEST_SKIP() << "no setpriv";
  TempDir game, out;
  ArchivePackWriter arch;
  int g = arch.AddGroup();
  arch.AddRawEntry(g, {1, 0, 0, 0, 'n', 'o', ' ', 'z', 'l', 'i', 'b'});
  arch.Add(g, std::string("an entry of the main pack"));
  ArchivePackImage image;
  ASSERT_TRUE(arch.Write(game.file("ArchPac.Dat"), &image));
  ArchiveCacheWriter cache = ArchiveCacheWriter::Fresh(image);
  std::string updated = "the update's entry 0";
  cache.Append(0, MakePackEntry(updated.data(), updated.size(), PackStore::Stored), kCachePresent);
  ASSERT_TRUE(cache.Write(game.file("ArchCash.Dat")));
  std::string error;
  ASSERT_TRUE(BuildGameFromText(".script 2\nend\n.script 3\n  disk_cache 1\n  load_pack_index " +
                                    std::to_string(image.indexOffset) +
                                    "\n  load_data_buffer 1:1, 0, 0\n"
                                    "  load_data_buffer 1:0, 0, 0\n  L[20] = 1\n  end\n",
                                game.path(), &error))
      << error;
  std::string output;
  int status = RunInReadOnlyFolder(game, out, asUser, 3000, &output);
  EXPECT_EQ(status, 0) << output;
  std::string t = ReadFileText(out.file("t.txt"));
  EXPECT_TRUE(Has(t, "local[20]=1")) << t;
  EXPECT_FALSE(Has(t, "box ")) << t;
  std::string now;
  ASSERT_TRUE(ReadWholeFile(game.file("ArchCash.Dat").c_str(), &now));
  EXPECT_EQ(std::vector<uint8_t>(now.begin(), now.end()), cache.Bytes());
}

// A save in a folder the player may not write: a new save file cannot be
// made, so the player is told, by the box of a save that failed, and the
// game ends as that box says. A save file there that the player may write
// (a shared install) takes the save in place, without a journal and
// without a word.
TEST(GameFolder, SaveInAReadOnlyFolder) {
  std::string asUser;
  if (!AsOrdinaryUser(&asUser)) GTEST_SKIP() << "no setpriv";
  for (bool writableSave : {false, true}) {
    SCOPED_TRACE(writableSave ? "a save file the player may write" : "no save file");
    TempDir game, out;
    std::string error;
    ASSERT_TRUE(
        BuildGameFromText(".game width=32 height=24 query=40\n.script 2\n  end\n"
                          ".script 3\n  query_save 0\n  write_save 0\n  query_save 0\n"
                          "  L[20] = L[40]\n  wait 10\n  L[21] = 1\n  end\n",
                          game.path(), &error))
        << error;
    // Empty slots: a file of zeros is one the engine uses as it is.
    const std::string save = game.file("save.sav");
    if (writableSave) {
      std::string zeros(20000, '\0');
      ASSERT_TRUE(WriteWholeFile(save.c_str(), zeros.data(), zeros.size()));
      ASSERT_EQ(chmod(save.c_str(), 0666), 0);
    }
    std::string output;
    RunInReadOnlyFolder(game, out, asUser, 3000, &output);
    std::string t = ReadFileText(out.file("t.txt"));
    if (writableSave) {
      EXPECT_FALSE(Has(t, "box ")) << t;
      EXPECT_TRUE(Has(t, "local[20]=1")) << "slot 0 is used: " << t;
      EXPECT_TRUE(Has(t, "local[21]=1")) << "the game goes on: " << t;
      EXPECT_FALSE(PathTaken(game.file("save.sav.journal").c_str()));
    } else {
      EXPECT_TRUE(Has(t, "box \"Cash Error\" \"ＨＤＤの容量が足りなくなりました。")) << t;
      EXPECT_FALSE(Has(t, "local[21]=1")) << "the game ended: " << t;
      EXPECT_FALSE(FileExists(save.c_str()));
    }
  }
}

// A save file with a damaged slot is taken as it is: the player is told
// once a run, a copy of the file as found is kept (once: the next run finds
// it), and the game saves into the file itself.
TEST(GameFolder, DamagedSaveFileIsReportedOnceARunAndCopied) {
  TempDir game;
  std::string error;
  ASSERT_TRUE(
      BuildGameFromText(".game width=32 height=24 query=40\n.script 2\n  end\n"
                        ".script 3\n  query_save 0\n  query_save 1\n  write_save 2\n"
                        "  query_save 2\n  L[20] = L[40]\n  end\n",
                        game.path(), &error))
      << error;
  std::string damaged(5000, '\0');
  for (size_t i = 0; i < damaged.size(); i++) damaged[i] = char(i * 31 + 7);
  ASSERT_TRUE(WriteWholeFile(game.file("save.sav").c_str(), damaged.data(), damaged.size()));
  for (int run = 0; run < 2; run++) {
    SCOPED_TRACE(run);
    std::string out;
    EXPECT_EQ(RunIn(game.path(), Headless(2000) + " --transcript t.txt", &out), 0) << out;
    std::string t = Transcript(game.path());
    int reports = 0;
    for (size_t at = t.find("box \"Error\""); at != std::string::npos;
         at = t.find("box \"Error\"", at + 1))
      reports++;
    EXPECT_EQ(reports, 1) << t;
    EXPECT_TRUE(Has(t, "save.sav.damaged")) << t;
    EXPECT_TRUE(Has(t, "local[20]=1")) << "slot 2 is saved: " << t;
    std::string kept, now;
    ASSERT_TRUE(ReadWholeFile(game.file("save.sav.damaged").c_str(), &kept));
    EXPECT_EQ(kept, damaged);
    ASSERT_TRUE(ReadWholeFile(game.file("save.sav").c_str(), &now));
    EXPECT_EQ(now.substr(0, 1000), damaged.substr(0, 1000)) << "slot 0 stays as it was";
  }
  EXPECT_FALSE(PathTaken(game.file("save.sav.damaged2").c_str()));
}
