// The real updater over installs on the disks games live on, mounted for
// the test (tests/support/disks.h): two chained updates that rebuild the
// main pack from its backup, on exFAT through FUSE and on ext4; an update
// while the install's drive is not mounted.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/disks.h"
#include "tests/support/run.h"
#include "tests/updater/program_fixture.h"
#include "tests/updater/updater_fixture.h"
#include "tools/updatewriter.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& s) {
  return std::vector<uint8_t>(s.begin(), s.end());
}

class UpdaterOnDisk : public UpdaterRun {
 protected:
  void Put(const std::string& path, const std::string& bytes) {
    ASSERT_TRUE(WriteWholeFile(path.c_str(), bytes.data(), bytes.size())) << path;
  }
  // An update from..to that lists the pack and rebuilds it, of the same
  // size, from two copies of the old pack's halves and a write.
  void PackUpdate(const char* name, int from, int to, const std::string& oldPack,
                  const std::string& newPack, const std::vector<UpdatePackOp>& ops) {
    UpdateBody body;
    body.archive = UpdateArchive::Pack;
    body.packOps = ops;
    body.finalTarget = static_cast<uint32_t>(newPack.size());
    ASSERT_TRUE(WriteUpdateFile(
        folder_.file(name),
        MakeUpdateHeader("月の庭", "GAME", static_cast<uint16_t>(from), static_cast<uint16_t>(to)),
        {MakeUpdateEntry("", "ArchPac.Dat", ReferenceSum(oldPack), ReferenceSum(newPack))},
        UpdateBodyBytes(body)));
  }

  // Two chained updates, each of which rebuilds the pack from its backup,
  // applied in one run on a disk of that kind mounted as the install
  // folder: the second reads the first's pack.
  void ChainedPackRebuilds(DiskKind kind) {
    const std::string pack100 = "0123456789abcdefghij";
    const std::string pack101 = "abcdefghij0123456789";
    const std::string pack102 = "ABCDEFGHIJ0123456789";
    MountedDisk disk(kind, install_.path());
    if (!disk.ok()) GTEST_SKIP() << disk.why();
    Installed("100");
    Put(install_.file("ArchPac.Dat"), pack100);
    PackUpdate("Game_Update1.DAT", 100, 101, pack100, pack101,
               {PackCopy(10, 10, 0), PackCopy(0, 10, 10)});
    PackUpdate("Game_Update2.DAT", 101, 102, pack101, pack102,
               {PackWrite(0, Bytes("ABCDEFGHIJ")), PackCopy(10, 10, 10)});
    std::string t = Run("pump 1 dialog press 1\npump 30 dialog press 1\npump 60 dialog press 2\n");
    EXPECT_EQ(0, status_) << output_;
    EXPECT_NE(std::string::npos, t.find("アップデートが終了しました")) << t;
    EXPECT_NE(std::string::npos,
              ReadFileText(windows_.file("VantorInstall.ini")).find("Verson=102\r\n"));
    std::map<std::string, std::string> want = {{"ArchPac.Dat", pack102}, {"GAME.idf", ""}};
    EXPECT_EQ(want, Snapshot(install_.path()));
  }
};

// A disk that keeps a file of its own for each spelling of a name gave the
// second rebuild the first backup's bytes under the name the first had
// been opened by.
TEST_F(UpdaterOnDisk, ChainedPackRebuildsOnExfatThroughFuseReadEachOthersPack) {
  ChainedPackRebuilds(DiskKind::ExfatFuse);
}

TEST_F(UpdaterOnDisk, ChainedPackRebuildsOnExt4ReadEachOthersPack) {
  ChainedPackRebuilds(DiskKind::DataDrive);
}

// The install folder is a data drive's mount point, and the drive is not
// mounted: the update finds none of its listed files there. It is held
// back with a box that names the folder, and nothing is written on the
// disk under the mount point, nor to the settings. With the drive back,
// the same update applies.
TEST_F(UpdaterOnDisk, AnUpdateWhileTheDriveIsNotMountedChangesNothing) {
  const std::string pack100 = "0123456789abcdefghij", pack101 = "abcdefghij0123456789";
  MountedDisk drive(DiskKind::DataDrive, install_.path());
  if (!drive.ok()) GTEST_SKIP() << drive.why();
  Installed("100");
  Put(install_.file("ArchPac.Dat"), pack100);
  Put(install_.file("GAME.idf"), std::string("ArchPac.Dat\0", 12));
  UpdateBody body;
  body.archive = UpdateArchive::Pack;
  body.packOps = {PackCopy(10, 10, 0), PackCopy(0, 10, 10)};
  body.finalTarget = 20;
  body.newFiles = {{"", "readme2.txt", Bytes("read me")}, {"data\\", "extra.dat", Bytes("x")}};
  ASSERT_TRUE(WriteUpdateFile(
      folder_.file("Game_Update1.DAT"), MakeUpdateHeader("月の庭", "GAME", 100, 101),
      {MakeUpdateEntry("", "ArchPac.Dat", ReferenceSum(pack100), ReferenceSum(pack101))},
      UpdateBodyBytes(body)));
  const std::string settings = ReadFileText(windows_.file("VantorInstall.ini"));
  ASSERT_TRUE(drive.Unmount());
  std::string t = Run("pump 1 dialog press 1\npump 30 dialog press 2\n");
  EXPECT_EQ(0, status_) << output_;
  EXPECT_NE(std::string::npos,
            t.find("box \"" + install_.path() +
                   "/\" \"インストールフォルダにアップデートするファイルが見つかりません。"
                   "ドライブやフォルダを元に戻してから、もう一度実行して下さい\""))
      << t;
  EXPECT_EQ(std::string::npos, t.find("dialog UPDATE open")) << t;
  // Its box says all there is: no other candidate was looked at.
  EXPECT_EQ(std::string::npos, t.find("box \"Error\"")) << t;
  EXPECT_TRUE(Snapshot(install_.path()).empty());
  EXPECT_EQ(settings, ReadFileText(windows_.file("VantorInstall.ini")));
  ASSERT_TRUE(drive.Mount());
  t = Run("pump 1 dialog press 1\npump 30 dialog press 2\n");
  EXPECT_NE(std::string::npos, t.find("アップデートが終了しました")) << t;
  std::map<std::string, std::string> want = {
      {"ArchPac.Dat", pack101},
      {"GAME.idf", std::string("ArchPac.Dat\0readme2.txt\0extra.dat\0", 34)},
      {"readme2.txt", "read me"},
      {"data/", ""},
      {"data/extra.dat", "x"}};
  EXPECT_EQ(want, Snapshot(install_.path()));
}

}  // namespace
