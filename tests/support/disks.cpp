#include "tests/support/disks.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/loop.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "platform/file.h"

namespace {

// Seconds a daemon may take to serve its mount or its port.
constexpr int kStartSeconds = 10;

// The test's process gets a mount namespace of its own, once: what it
// mounts shows nowhere else and goes with it, whatever ends the test.
bool PrivateMounts(std::string* why) {
  static int state = 0;  // 1 done, -1 refused
  static std::string refused;
  if (state == 0) {
    state = -1;
    if (geteuid() != 0)
      refused = "not root: no mounts";
    else if (unshare(CLONE_NEWNS) != 0)
      refused = std::string("no mount namespace of its own: ") + strerror(errno);
    else if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      refused = std::string("mounts cannot be made private: ") + strerror(errno);
    else
      state = 1;
  }
  if (state < 0) *why = refused;
  return state > 0;
}

// Runs args in a child that dies with this process, its output dropped.
pid_t Spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t parent = getpid();
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    int null = open("/dev/null", O_RDWR);
    for (int fd = 0; fd < 3; fd++) dup2(null, fd);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

// Runs args to its end: true when it exits 0.
bool Run(const std::vector<std::string>& args) {
  pid_t pid = Spawn(args);
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

bool Ended(pid_t pid) {
  int status = 0;
  return waitpid(pid, &status, WNOHANG) == pid;
}

// Ends a daemon this object started, at once if it does not go by itself.
void Stop(pid_t pid, int signal) {
  if (pid <= 0) return;
  if (signal) kill(pid, signal);
  for (int i = 0; i < 50; i++) {
    if (Ended(pid)) return;
    usleep(20000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

bool Installed(const char* program) {
  return Run({"sh", "-c", std::string("command -v ") + program});
}

bool WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return bool(out.flush());
}

// A port on the loopback address that nothing listens on now.
int FreePort() {
  int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof a;
  int port = -1;
  if (s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &size) == 0)
    port = ntohs(a.sin_port);
  if (s >= 0) close(s);
  return port;
}

bool Listening(int port) {
  int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(uint16_t(port));
  bool up = s >= 0 && connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  if (s >= 0) close(s);
  return up;
}

// A free loop device bound to the image, detached by the kernel once its
// last user closes it; -1 when none can be had. *name is its path.
int LoopDevice(const std::string& image, std::string* name) {
  int control = open("/dev/loop-control", O_RDWR | O_CLOEXEC);
  int file = open(image.c_str(), O_RDWR | O_CLOEXEC);
  int loop = -1;
  // Other tests take loop devices at the same time: a device taken between
  // the question and the binding is asked for again.
  for (int attempt = 0; attempt < 10 && control >= 0 && file >= 0 && loop < 0; attempt++) {
    int n = ioctl(control, LOOP_CTL_GET_FREE);
    if (n < 0) break;
    *name = "/dev/loop" + std::to_string(n);
    loop = open(name->c_str(), O_RDWR | O_CLOEXEC);
    if (loop < 0) break;
    loop_info64 info{};
    info.lo_flags = LO_FLAGS_AUTOCLEAR;
    if (ioctl(loop, LOOP_SET_FD, file) != 0 || ioctl(loop, LOOP_SET_STATUS64, &info) != 0) {
      close(loop);
      loop = -1;
    }
  }
  if (control >= 0) close(control);
  if (file >= 0) close(file);
  return loop;
}

std::string UserName() {
  passwd* pw = getpwuid(geteuid());
  return pw ? pw->pw_name : "root";
}

}  // namespace

MountedDisk::MountedDisk(DiskKind kind, const std::string& at, uint64_t bytes) : at_(at) {
  if (!PrivateMounts(&why_)) return;
  if (kind == DiskKind::Tmpfs)
    ok_ = MountTmpfs(bytes);
  else if (kind == DiskKind::DataDrive)
    ok_ = MakeDataDrive(bytes);
  else if (kind == DiskKind::ExfatFuse)
    ok_ = MountExfat(bytes);
  else
    ok_ = MountSshfs();
}

MountedDisk::~MountedDisk() {
  if (mounted_ && umount2(at_.c_str(), 0) != 0) umount2(at_.c_str(), MNT_DETACH);
  // A FUSE daemon ends once its mount goes.
  Stop(fuse_, 0);
  Stop(sshd_, SIGTERM);
}

bool MountedDisk::Fail(const std::string& why) {
  why_ = why;
  return false;
}

bool MountedDisk::AwaitMount(pid_t pid) {
  std::string parent = at_ + "/..";
  for (int i = 0; i < kStartSeconds * 50; i++) {
    struct stat here, above;
    if (stat(at_.c_str(), &here) == 0 && stat(parent.c_str(), &above) == 0 &&
        here.st_dev != above.st_dev)
      return mounted_ = true;
    if (Ended(pid)) return false;
    usleep(20000);
  }
  return false;
}

bool MountedDisk::MountTmpfs(uint64_t bytes) {
  std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
  if (mount("tmpfs", at_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
    return Fail(std::string("tmpfs cannot be mounted: ") + strerror(errno));
  return mounted_ = true;
}

bool MountedDisk::MakeDataDrive(uint64_t bytes) {
  work_ = std::make_unique<TempDir>();
  image_ = work_->file("drive.img");
  // No blocks kept for the superuser: the tests run as root, and a drive
  // filled to a few free blocks is to be as full for them as for a player.
  if (!WriteText(image_, "") || truncate(image_.c_str(), off_t(bytes)) != 0 ||
      !Run({"mkfs.ext4", "-q", "-F", "-O", "^has_journal", "-m", "0", image_}))
    return Fail("no ext4 image can be made here (e2fsprogs)");
  if (!Mount()) return false;
  // The drive holds nothing of its own: the tests compare what it holds.
  rmdir((at_ + "/lost+found").c_str());
  return true;
}

bool MountedDisk::Mount() {
  if (image_.empty()) return Fail("only a data drive is mounted again");
  std::string device;
  int loop = LoopDevice(image_, &device);
  if (loop < 0) return Fail("no loop device can be had");
  mounted_ = mount(device.c_str(), at_.c_str(), "ext4", 0, nullptr) == 0;
  if (!mounted_) why_ = std::string("the drive cannot be mounted: ") + strerror(errno);
  // The mount holds the device now: it goes with the mount.
  close(loop);
  return mounted_;
}

bool MountedDisk::Unmount() {
  if (image_.empty() || !mounted_ || umount2(at_.c_str(), 0) != 0) return false;
  mounted_ = false;
  return true;
}

bool MountedDisk::Remount(bool readOnly) {
  unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
  return mounted_ && mount(nullptr, at_.c_str(), nullptr, flags, nullptr) == 0;
}

bool MountedDisk::MountExfat(uint64_t bytes) {
  if (access("/dev/fuse", R_OK | W_OK) != 0) return Fail("no /dev/fuse");
  if (!Installed("mkfs.exfat") || !Installed("mount.exfat-fuse"))
    return Fail("exfatprogs or exfat-fuse is not installed");
  work_ = std::make_unique<TempDir>();
  std::string image = work_->file("exfat.img");
  if (!WriteText(image, "") || truncate(image.c_str(), off_t(bytes)) != 0)
    return Fail("no image file");
  if (!Run({"mkfs.exfat", image})) return Fail("mkfs.exfat failed");
  std::string device;
  int loop = LoopDevice(image, &device);
  if (loop < 0) return Fail("no loop device can be had");
  fuse_ = Spawn({"mount.exfat-fuse", "-d", device, at_});
  bool up = fuse_ > 0 && AwaitMount(fuse_);
  // The daemon holds the device now: it goes with the daemon.
  close(loop);
  return up || Fail("mount.exfat-fuse did not mount the image");
}

bool MountedDisk::MountSshfs() {
  if (access("/dev/fuse", R_OK | W_OK) != 0) return Fail("no /dev/fuse");
  const char* sshd = "/usr/sbin/sshd";
  if (access(sshd, X_OK) != 0 || !Installed("sshfs") || !Installed("ssh-keygen"))
    return Fail("openssh-server or sshfs is not installed");
  work_ = std::make_unique<TempDir>();
  const std::string hostKey = work_->file("host"), userKey = work_->file("user");
  if (!Run({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", hostKey}) ||
      !Run({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", userKey}))
    return Fail("ssh-keygen failed");
  std::string userPublic;
  {
    std::ifstream in(userKey + ".pub");
    std::getline(in, userPublic);
  }
  const std::string share = work_->file("share");
  int port = FreePort();
  // sshd checks for its privilege separation folder, which its service
  // makes at boot.
  mkdir("/run/sshd", 0755);
  const std::string config = work_->file("sshd_config");
  if (port < 0 || mkdir(share.c_str(), 0755) != 0 ||
      !WriteText(work_->file("authorized"), userPublic + "\n") ||
      !WriteText(config, "Port " + std::to_string(port) + "\nListenAddress 127.0.0.1\nHostKey " +
                             hostKey + "\nAuthorizedKeysFile " + work_->file("authorized") +
                             "\nPermitRootLogin prohibit-password\nStrictModes no\nUsePAM no\n"
                             "PidFile none\nSubsystem sftp internal-sftp\n"))
    return Fail("the SSH server's files cannot be written");
  sshd_ = Spawn({sshd, "-D", "-e", "-f", config});
  bool listening = false;
  for (int i = 0; i < kStartSeconds * 50 && !listening && !Ended(sshd_); i++) {
    listening = Listening(port);
    if (!listening) usleep(20000);
  }
  if (!listening) return Fail("sshd did not start");
  fuse_ = Spawn({"sshfs", "-f", "-o",
                 "port=" + std::to_string(port) + ",IdentityFile=" + userKey +
                     ",StrictHostKeyChecking=no,UserKnownHostsFile=/dev/null,BatchMode=yes",
                 UserName() + "@127.0.0.1:" + share, at_});
  return AwaitMount(fuse_) || Fail("sshfs did not mount the shared folder");
}

void ActAsExfatThroughFuse() {
  FileRefuseNoReplaceRename(true);
  FileRefuseLinks(true);
}

void ActAsFolderOverSsh() {
  FileRefuseNoReplaceRename(true);
  FileLinksLookApart(true);
}

uint64_t DiskPageBytes(const std::string& folder) {
  struct statvfs vs;
  return statvfs(folder.c_str(), &vs) == 0 ? vs.f_frsize : 0;
}

bool LeaveFreePages(const std::string& folder, uint64_t pages) {
  const std::string filler = folder + "/filler";
  int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  uint64_t page = DiskPageBytes(folder);
  std::vector<char> block(page, 'f');
  struct statvfs vs;
  bool ok = page > 0;
  // Page by page: what a file of the file system costs beside its bytes is
  // the file system's business.
  while (ok && statvfs(folder.c_str(), &vs) == 0 && vs.f_bavail > pages)
    ok = write(fd, block.data(), block.size()) == ssize_t(block.size());
  close(fd);
  return ok && statvfs(folder.c_str(), &vs) == 0 && vs.f_bavail == pages;
}
