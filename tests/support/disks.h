// The disks games live on, mounted for a test where the machine allows it:
// a small tmpfs (a nearly full disk), a data drive (ext4 on a loop device,
// which can be unmounted and mounted again), exFAT through FUSE on a loop
// device, and a folder shared over SSH from this machine. Each is mounted over a
// folder of the test's in a mount namespace of the test's own, so nothing
// of it shows outside the test and it goes with the test's process, and is
// unmounted when the object goes. Where it cannot be set up (not root, no
// mount, no /dev/fuse or loop device, a program missing), ok() is false and
// why() says why: the test skips with it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>

#include "tests/support/tempdir.h"

enum class DiskKind { Tmpfs, DataDrive, ExfatFuse, Sshfs };

class MountedDisk {
 public:
  // bytes: the tmpfs's size, or the image's.
  MountedDisk(DiskKind kind, const std::string& at, uint64_t bytes = 8 << 20);
  ~MountedDisk();
  MountedDisk(const MountedDisk&) = delete;
  MountedDisk& operator=(const MountedDisk&) = delete;
  bool ok() const { return ok_; }
  const std::string& why() const { return why_; }
  // A data drive taken away, leaving its folder an empty mount point, and
  // brought back with what it held.
  bool Unmount();
  bool Mount();
  // The disk mounted again in place, read-only or writable, as a drive the
  // system found damaged comes back read-only.
  bool Remount(bool readOnly);

 private:
  bool MountTmpfs(uint64_t bytes);
  bool MakeDataDrive(uint64_t bytes);
  bool MountExfat(uint64_t bytes);
  bool MountSshfs();
  bool Fail(const std::string& why);
  // Waits until at_ is a mount point served by pid (false when it ends).
  bool AwaitMount(pid_t pid);

  std::string at_;
  bool ok_ = false, mounted_ = false;
  std::string why_;
  pid_t fuse_ = -1, sshd_ = -1;
  std::unique_ptr<TempDir> work_;
  std::string image_;  // a data drive's
};

// What the file layer's hooks make of the disk the test runs on, after
// FileResetFaults: one with neither a no-replace rename nor hard links, as
// exFAT through FUSE is; one without the rename whose hard links each look
// like a file of their own, as a folder over SSH is.
void ActAsExfatThroughFuse();
void ActAsFolderOverSsh();

// Fills the file system that holds folder until pages blocks of its size
// stay free, with a file "filler" there; false when it cannot be done
// exactly.
bool LeaveFreePages(const std::string& folder, uint64_t pages);

// The file system's block (page) size at folder.
uint64_t DiskPageBytes(const std::string& folder);
