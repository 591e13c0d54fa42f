// Install files that are links to files kept elsewhere (a pack on another
// disk, say): the updater reads them there, as the engine does, but renames
// and deletes the link itself and writes a new file of the install in its
// place, so the file elsewhere keeps its bytes and a rollback or a recovery
// puts the link back. A link on the way to a name stays refused.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "tests/support/killed_after.h"
#include "tests/updater/apply_support.h"

namespace {

const char kNotOpened[] = "ファイルが開けませんでした";

std::string LinkTarget(const std::string& path) {
  char buf[4096];
  ssize_t n = readlink(path.c_str(), buf, sizeof buf);
  return n < 0 ? std::string() : std::string(buf, static_cast<size_t>(n));
}

// What a folder holds, links not followed: each regular file by its path
// below dir with its bytes, each folder by its path and a slash (as
// Snapshot gives them), each link with "-> " and where it leads.
void NoFollowInto(const std::string& dir, const std::string& prefix,
                  std::map<std::string, std::string>* out) {
  std::vector<FolderEntry> names;
  ListFolder(dir.c_str(), &names);
  for (const FolderEntry& e : names) {
    std::string full = dir + "/" + e.name;
    struct stat st;
    if (lstat(full.c_str(), &st) != 0) continue;
    if (S_ISLNK(st.st_mode)) {
      (*out)[prefix + e.name] = "-> " + LinkTarget(full);
    } else if (S_ISDIR(st.st_mode)) {
      (*out)[prefix + e.name + "/"] = "";
      NoFollowInto(full, prefix + e.name + "/", out);
    } else {
      std::string bytes;
      ReadWholeFile(full.c_str(), &bytes);
      (*out)[prefix + e.name] = bytes;
    }
  }
}
std::map<std::string, std::string> NoFollow(const std::string& dir) {
  std::map<std::string, std::string> out;
  NoFollowInto(dir, "", &out);
  return out;
}

class LinkedInstall : public RichApplyTest {
 protected:
  // The rich install afresh with each of names moved to the other folder
  // and linked from its place in the install.
  void MakeLinkedInstall(const std::vector<std::string>& names) {
    MakeInstall();
    std::vector<FolderEntry> old;
    ListFolder(elsewhere_.path().c_str(), &old);
    for (const FolderEntry& e : old) RemoveTree(elsewhere_.file(e.name));
    for (const std::string& name : names) LinkOut(name, elsewhere_.file(Flat(name)));
    HeadlessReset();
  }
  // Moves the install's file name to target and links it from there.
  void LinkOut(const std::string& name, const std::string& target) {
    ASSERT_EQ(0, rename(install_.file(name).c_str(), target.c_str())) << name;
    ASSERT_EQ(0, symlink(target.c_str(), install_.file(name).c_str())) << name;
  }
  static std::string Flat(std::string name) {
    for (char& c : name)
      if (c == '/') c = '_';
    return name;
  }
  std::map<std::string, std::string> State() { return NoFollow(install_.path()); }

  TempDir elsewhere_;
};

// The pack, the voice index, the list, a file a new file replaces and a
// listed file: every kind of file the rich update reads or replaces.
std::vector<std::string> EveryLinkedName() {
  return {"ArchPac.Dat", "Voice0.dat", "GAME.idf", "c.txt", "data/script.dat"};
}

TEST_F(LinkedInstall, LinkedFilesAreReadThereAndReplacedByFilesOfTheInstall) {
  struct Case {
    const char* what;
    std::vector<std::string> linked;
  } cases[] = {
      {"nothing linked", {}},
      {"the pack", {"ArchPac.Dat"}},
      {"the voice index", {"Voice0.dat"}},
      {"the installed-file list and a file a new file replaces", {"GAME.idf", "c.txt"}},
      {"a listed file", {"data/script.dat"}},
      {"all of them", EveryLinkedName()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeLinkedInstall(c.linked);
    auto elsewhere = Snapshot(elsewhere_.path());
    EXPECT_EQ(1, RunBytes(RichUpdate()));
    EXPECT_TRUE(HeadlessBoxes().empty()) << testing::PrintToString(BoxLines());
    // Every file written is a file of the install, with no link left.
    EXPECT_EQ(RichAfter(), State());
    EXPECT_EQ(elsewhere, Snapshot(elsewhere_.path()));
    EXPECT_NE(std::string::npos, Settings().find("Verson=101\r\n"));
    EXPECT_TRUE(SettingsLeftovers().empty());
  }
}

TEST_F(LinkedInstall, ARollbackOrARecoveryPutsTheLinksBack) {
  MakeLinkedInstall(EveryLinkedName());
  auto before = State();
  auto elsewhere = Snapshot(elsewhere_.path());
  std::string settings = Settings();
  // The last new file is damaged: every other section has changed the
  // install by then.
  UpdateBody body = RichBody();
  body.newFiles.push_back({"", "", {}});
  EXPECT_EQ(0, Run(body, RichEntries()));
  EXPECT_EQ(before, State());
  EXPECT_EQ(elsewhere, Snapshot(elsewhere_.path()));

  // Killed after each change of a whole run, the next start ends it one way
  // or the other; the files elsewhere never change.
  MakeLinkedInstall(EveryLinkedName());
  PutUpdate(RichUpdate());
  ResetFaults();
  ASSERT_EQ(1, RunFile());
  int64_t changes = 0;
  for (FileOp op :
       {FileOp::Create, FileOp::Write, FileOp::Rename, FileOp::Delete, FileOp::MakeFolder})
    changes += FileOpCount(op);
  ASSERT_GT(changes, 30);
  int ended[2] = {0, 0};  // before, after
  for (int64_t k = 1; k <= changes; k++) {
    SCOPED_TRACE(testing::Message() << "killed after " << k);
    MakeLinkedInstall(EveryLinkedName());
    PutUpdate(RichUpdate());
    ResetFaults();
    ASSERT_TRUE(KilledAfter(k, [&] { RunFile(); }));
    ASSERT_EQ(1, RecoverUpdate());
    auto state = State();
    bool wasBefore = state == before && Settings() == settings;
    bool isAfter = state == RichAfter() && Settings() != settings;
    EXPECT_TRUE(wasBefore || isAfter) << testing::PrintToString(state);
    EXPECT_EQ(elsewhere, Snapshot(elsewhere_.path()));
    EXPECT_TRUE(SettingsLeftovers().empty());
    ended[isAfter ? 1 : 0]++;
  }
  EXPECT_GT(ended[0], 0);
  EXPECT_GT(ended[1], 0);
}

// A link that leads to no regular file is read as no file: the pack and
// the voice index are then refused with their boxes ("@" stands for the
// install folder), the voice index before anything changes. Nothing blocks
// on a FIFO.
TEST_F(LinkedInstall, ALinkToNoRegularFileIsRefusedWithoutHanging) {
  enum Leads { Nowhere, Folder, Fifo };
  struct Case {
    const char* what;
    const char* name;
    Leads leads;
    int ok;
    std::vector<std::string> boxes;
  } cases[] = {
      {"a pack leading nowhere",
       "ArchPac.Dat",
       Nowhere,
       0,
       {"ArchPac.Org: ファイルが開けませんでした"}},
      {"a pack leading to a folder",
       "ArchPac.Dat",
       Folder,
       0,
       {"ArchPac.Org: ファイルが開けませんでした"}},
      {"a pack leading to a FIFO",
       "ArchPac.Dat",
       Fifo,
       0,
       {"Error: Not A Regular File. [ArchPac.Org]", "ArchPac.Org: ファイルが開けませんでした"}},
      {"a voice index leading nowhere",
       "Voice0.dat",
       Nowhere,
       0,
       {"@Voice0.dat: ファイルが開けませんでした"}},
      {"a voice index leading to a folder",
       "Voice0.dat",
       Folder,
       0,
       {"@Voice0.dat: ファイルが開けませんでした"}},
      {"a voice index leading to a FIFO",
       "Voice0.dat",
       Fifo,
       0,
       {"Error: Not A Regular File. [Voice0.dat]", "@Voice0.dat: ファイルが開けませんでした"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeLinkedInstall({});
    TempDir other;
    std::string target = other.file("target");
    if (c.leads == Folder) {
      ASSERT_TRUE(MakeDirectory(target.c_str()));
    } else if (c.leads == Fifo) {
      ASSERT_EQ(0, mkfifo(target.c_str(), 0644));
    }
    ASSERT_EQ(0, unlink(install_.file(c.name).c_str()));
    ASSERT_EQ(0, symlink(target.c_str(), install_.file(c.name).c_str()));
    auto before = State();
    EXPECT_EQ(c.ok, RunBytes(RichUpdate()));
    std::vector<std::string> boxes = c.boxes;
    for (std::string& b : boxes)
      if (b[0] == '@') b = install_.path() + "/" + b.substr(1);
    EXPECT_EQ(boxes, BoxLines());
    auto want = before;
    if (c.ok) {
      want = RichAfter();
      want[c.name] = "-> " + target;
    }
    EXPECT_EQ(want, State());
  }
}

TEST_F(LinkedInstall, AListedFileIsSummedAsTheFileItsLinkLeadsTo) {
  const std::string old = "old script", updated = "new script";
  enum Link { None, Absolute, Relative };
  struct Case {
    const char* what;
    Link link;
    const char* bytes;  // of the listed file, or of the file its link leads to
    int fits;
    int alreadyUpdated;
    std::vector<std::string> boxes;
  } cases[] = {
      {"a file as before", None, "old script", 1, 0, {}},
      {"a link to a file as before", Absolute, "old script", 1, 0, {}},
      {"a link to another version", Absolute, "another version", 0, 0, {}},
      // Taken from the link's own folder, "data".
      {"a relative link to another version", Relative, "another version", 0, 0, {}},
      {"a link to the updated file", Absolute, "new script", 0, 1, {}},
      // What a link leads to that is no file sums as a missing file.
      {"a link leading nowhere", Absolute, nullptr, 1, 0, {}},
      {"a link to a FIFO", Absolute, "fifo", 1, 0, {"Error: Not A Regular File. [script.dat]"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeLinkedInstall({});
    std::string listed = install_.file("data/script.dat");
    ASSERT_EQ(0, unlink(listed.c_str()));
    TempDir other;
    std::string target = c.link == Relative ? install_.file("kept.dat") : other.file("script");
    if (c.link == None) {
      target = listed;
    } else {
      ASSERT_EQ(0, symlink(c.link == Relative ? "../kept.dat" : target.c_str(), listed.c_str()));
    }
    if (c.bytes && std::string(c.bytes) == "fifo") {
      ASSERT_EQ(0, mkfifo(target.c_str(), 0644));
    } else if (c.bytes) {
      Put(target, c.bytes);
    }
    PutUpdate(UpdateBytes(RichBody(), {MakeUpdateEntry("data\\", "script.dat", ReferenceSum(old),
                                                       ReferenceSum(updated))}));
    g_updater.alreadyUpdated = 0;
    EXPECT_EQ(c.fits, CheckUpdateApplies(folder_.file("update.dat")));
    EXPECT_EQ(c.alreadyUpdated, g_updater.alreadyUpdated);
    EXPECT_EQ(c.boxes, BoxLines());
  }
}

TEST_F(LinkedInstall, TheInstallContainerIsReadThroughItsLinkButNotThroughALinkedFolder) {
  std::vector<uint8_t> c0 = VoiceClip(1), n = VoiceClip(2);
  std::string container = Text(InstallContainerBytes("ゲーム", VoiceIndexImage({c0})));
  UpdateBody body;
  body.voice = true;
  body.voiceOps = {{kVoiceOpKeep, {}}, {kVoiceOpInsert, n}};
  for (bool linkedFolder : {false, true}) {
    SCOPED_TRACE(linkedFolder ? "its folder linked" : "the container linked");
    MakeLinkedInstall({});
    GameFile("GAME.idf", "");
    g_updater.voiceCD = 1;
    std::string settings = Settings();
    if (linkedFolder) {
      ASSERT_TRUE(MakeDirectory(elsewhere_.file("AdInst").c_str()));
      Put(elsewhere_.file("AdInst/GAME01.idf"), container);
      ASSERT_EQ(0, symlink(elsewhere_.file("AdInst").c_str(), install_.file("AdInst").c_str()));
    } else {
      Put(elsewhere_.file("GAME01.idf"), container);
      ASSERT_TRUE(MakeDirectory(install_.file("AdInst").c_str()));
      ASSERT_EQ(0, symlink(elsewhere_.file("GAME01.idf").c_str(),
                           install_.file("AdInst/GAME01.idf").c_str()));
    }
    auto before = State();
    auto elsewhere = Snapshot(elsewhere_.path());
    if (linkedFolder) {
      // Going on would leave the old clips under the new version.
      EXPECT_EQ(0, Run(body));
      EXPECT_EQ(std::vector<std::string>{install_.file("AdInst/GAME01.idf") + ": " + kNotOpened},
                BoxLines());
      EXPECT_EQ(before, State());
      EXPECT_EQ(settings, Settings());
    } else {
      EXPECT_EQ(1, Run(body));
      EXPECT_TRUE(HeadlessBoxes().empty()) << testing::PrintToString(BoxLines());
      EXPECT_EQ(Text(VoiceIndexImage({c0, n})), Game("Voice0.dat"));
      EXPECT_EQ("-> " + elsewhere_.file("GAME01.idf"), State()["AdInst/GAME01.idf"]);
      EXPECT_NE(std::string::npos, Settings().find("VoiceCD=0\r\n")) << Settings();
    }
    EXPECT_EQ(elsewhere, Snapshot(elsewhere_.path()));
  }
}

// The old clips' source, the voice index or the install container, is a
// link to a drive not mounted, to a folder, a FIFO or a loop: it stands but
// leads nowhere, and the update is refused before anything changes, with a
// box that names it. With the drive back it applies as over a plain
// install. Beside them, a source that is not there at all is read through
// as before: the update goes on and the index stays as it was.
TEST_F(LinkedInstall, AVoiceSourceThatLeadsNowhereIsRefusedUntilItLeadsSomewhere) {
  enum Leads { Absent, Unmounted, Folder, Fifo, Loop };
  const struct {
    const char* what;
    Leads leads;
  } leads[] = {
      {"not there", Absent}, {"a drive not mounted", Unmounted},
      {"a folder", Folder},  {"a FIFO", Fifo},
      {"a loop", Loop},
  };
  std::vector<uint8_t> oldIndex =
      VoiceIndexImage({Bytes("clip A"), Bytes("clip B!"), Bytes("clip C")});
  for (bool container : {false, true}) {
    // The source's name in the install, and its bytes.
    const std::string name = container ? "AdInst/GAME01.idf" : "Voice0.dat";
    const std::string bytes =
        container ? Text(InstallContainerBytes("ゲーム", oldIndex)) : Text(oldIndex);
    auto fresh = [&] {
      MakeLinkedInstall({});
      g_updater.voiceCD = container ? 1 : 0;
      if (container) {
        ASSERT_EQ(0, unlink(install_.file("Voice0.dat").c_str()));
        ASSERT_TRUE(MakeDirectory(install_.file("AdInst").c_str()));
        Put(install_.file(name), bytes);
      }
    };
    // What the update leaves over a plain install.
    fresh();
    ASSERT_EQ(1, RunBytes(RichUpdate()));
    auto plain = State();
    std::string plainSettings = Settings();
    for (const auto& l : leads) {
      SCOPED_TRACE(testing::Message() << (container ? "the container, " : "the index, ") << l.what);
      fresh();
      const std::string drive = elsewhere_.file("drive"), target = drive + "/source";
      ASSERT_EQ(0, unlink(install_.file(name).c_str()));
      if (l.leads == Folder || l.leads == Fifo) {
        ASSERT_TRUE(MakeDirectory(drive.c_str()));
        if (l.leads == Folder) {
          ASSERT_TRUE(MakeDirectory(target.c_str()));
        }
        if (l.leads == Fifo) {
          ASSERT_EQ(0, mkfifo(target.c_str(), 0644));
        }
      }
      if (l.leads != Absent) {
        const std::string to = l.leads == Loop ? install_.file(name) : target;
        ASSERT_EQ(0, symlink(to.c_str(), install_.file(name).c_str()));
      }
      auto before = State();
      std::string settings = Settings();
      PutUpdate(RichUpdate());
      int64_t changes = 0;
      for (FileOp op : {FileOp::Create, FileOp::Rename, FileOp::Delete, FileOp::MakeFolder})
        changes -= FileOpCount(op);
      int ok = RunFile();
      for (FileOp op : {FileOp::Create, FileOp::Rename, FileOp::Delete, FileOp::MakeFolder})
        changes += FileOpCount(op);
      if (l.leads == Absent) {
        // Nothing to rebuild from: the index is not made, "VoiceCD" stays.
        EXPECT_EQ(1, ok);
        EXPECT_TRUE(HeadlessBoxes().empty()) << testing::PrintToString(BoxLines());
        EXPECT_EQ(0u, State().count("Voice0.dat"));
        EXPECT_NE(std::string::npos,
                  Settings().find(container ? "VoiceCD=1\r\n" : "VoiceCD=0\r\n"));
        continue;
      }
      EXPECT_EQ(0, ok);
      EXPECT_EQ(0, changes) << "the install and the settings folder are left alone";
      ASSERT_FALSE(BoxLines().empty());
      EXPECT_EQ(install_.file(name) + ": ファイルが開けませんでした", BoxLines().back());
      EXPECT_EQ(before, State());
      EXPECT_EQ(settings, Settings());
      EXPECT_TRUE(SettingsLeftovers().empty());
      // The drive is back: the link leads to the source.
      if (l.leads == Loop) {
        ASSERT_EQ(0, unlink(install_.file(name).c_str()));
      }
      if (l.leads == Folder) {
        ASSERT_TRUE(RemoveEmptyDirectory(target.c_str()));
      }
      if (l.leads == Fifo) {
        ASSERT_EQ(0, unlink(target.c_str()));
      }
      if (l.leads == Unmounted) {
        ASSERT_TRUE(MakeDirectory(drive.c_str()));
      }
      if (l.leads == Loop) {
        ASSERT_EQ(0, symlink(target.c_str(), install_.file(name).c_str()));
      }
      if (l.leads == Loop) {
        ASSERT_TRUE(MakeDirectory(drive.c_str()));
      }
      Put(target, bytes);
      HeadlessReset();
      EXPECT_EQ(1, RunFile());
      EXPECT_TRUE(HeadlessBoxes().empty()) << testing::PrintToString(BoxLines());
      auto want = plain;
      // The container's link stays, read; the index's goes with the commit.
      if (container) want[name] = "-> " + target;
      EXPECT_EQ(want, State());
      EXPECT_EQ(plainSettings, Settings());
      EXPECT_EQ(bytes, ReadFileText(target));
    }
  }
}

}  // namespace
