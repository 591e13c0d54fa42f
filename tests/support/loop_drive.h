// A data drive as a player has one: a small ext4 file system in an image
// file, mounted at a folder through a loop device and unmounted again,
// leaving the folder an empty mount point. Needs root and loop devices;
// where the machine does not allow it, Make says why and the test skips.
#pragma once

#include <string>
#include <utility>

#include "tests/support/run.h"
#include "tests/support/tempdir.h"

class LoopDrive {
 public:
  explicit LoopDrive(std::string mountPoint) : mountPoint_(std::move(mountPoint)) {}
  ~LoopDrive() {
    if (mounted_) Unmount();
  }
  LoopDrive(const LoopDrive&) = delete;
  LoopDrive& operator=(const LoopDrive&) = delete;

  // Makes the file system and mounts it; false with *why when it cannot.
  bool Make(std::string* why) {
    std::string out;
    if (RunIn(image_.path(),
              "truncate -s 16M drive.img && mkfs.ext4 -q -F -O ^has_journal drive.img 2>&1",
              &out) != 0) {
      *why = "no ext4 image can be made here: " + out;
      return false;
    }
    if (!Mount(&out)) {
      *why = "no loop-mounted drive here (root and a loop device are needed): " + out;
      return false;
    }
    // The drive holds nothing of its own: the tests compare what it holds.
    RunIn(mountPoint_, "rmdir lost+found");
    return true;
  }
  bool Mount(std::string* out = nullptr) {
    mounted_ = RunIn("/",
                     "mount -o loop " + ShellQuote(image_.file("drive.img")) + " " +
                         ShellQuote(mountPoint_) + " 2>&1",
                     out) == 0;
    return mounted_;
  }
  bool Unmount() {
    bool ok = RunIn("/", "umount " + ShellQuote(mountPoint_) + " 2>&1") == 0;
    if (ok) mounted_ = false;
    return ok;
  }

 private:
  std::string mountPoint_;
  TempDir image_;
  bool mounted_ = false;
};
