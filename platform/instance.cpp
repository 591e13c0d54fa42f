#include "platform/instance.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/file.h"
#include "platform/platform.h"

namespace {

int g_lockFd = -1;
// The lock file's path while this run holds it (malloc'd: the game folder's
// path has no fixed bound), so a normal end can remove it.
char* g_lockPath = nullptr;
volatile sig_atomic_t g_raiseRequested = 0;
volatile sig_atomic_t g_endRequested = 0;

void OnEnd(int) { g_endRequested = 1; }

void OnRaise(int) { g_raiseRequested = 1; }

const char kLockName[] = ".vantor.lock";
// A lock file that is removed or replaced between our open and our lock is
// opened again; a few rounds settle any race between two starts.
constexpr int kLockAttempts = 4;

// Whether path still names the file open in fd (it may have been removed
// or replaced by an instance that ended meanwhile).
bool StillNamesOpenFile(const char* path, int fd) {
  struct stat named, held;
  return lstat(path, &named) == 0 && fstat(fd, &held) == 0 && named.st_dev == held.st_dev &&
         named.st_ino == held.st_ino;
}

// A write lock over the whole file. These locks (not flock) report their
// holder's process id to another process that asks.
struct flock WholeFileLock() {
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  return lock;
}

// The lock is not a regular file (a symbolic link out of the folder, a
// directory, a device): it is neither written nor followed.
void RefuseLockFile(const char* path) {
  ShowNotRegularFile(path, "The game runs without the check for a second copy.");
}

enum class LockTry { Held, HeldByOther, Retry, Unusable };

// One round: open the lock file without following a final link, then take
// the lock or learn who holds it.
LockTry TryLock(const char* path, pid_t* holder) {
  // Something other than a regular file is not even opened (a device); the
  // open itself follows no final link and does not block on a FIFO, and what
  // it opened is checked again, since the name may change in between.
  struct stat st;
  if (lstat(path, &st) == 0 && !S_ISREG(st.st_mode)) {
    RefuseLockFile(path);
    return LockTry::Unusable;
  }
  int fd = open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    int error = errno;
    bool opened = fd >= 0;
    if (opened) close(fd);
    if (opened || error == ELOOP || error == EISDIR || error == ENXIO) {
      RefuseLockFile(path);
    } else {
      DebugTrace("cannot open %s (%s); running without the single-instance check", path,
                 strerror(error));
    }
    return LockTry::Unusable;
  }
  struct flock lock = WholeFileLock();
  if (fcntl(fd, F_SETLK, &lock) == 0) {
    if (!StillNamesOpenFile(path, fd)) {
      close(fd);
      return LockTry::Retry;
    }
    g_lockFd = fd;
    return LockTry::Held;
  }
  int error = errno;
  if (error != EACCES && error != EAGAIN) {
    close(fd);
    DebugTrace("cannot lock %s (%s); running without the single-instance check", path,
               strerror(error));
    return LockTry::Unusable;
  }
  lock = WholeFileLock();
  bool asked = fcntl(fd, F_GETLK, &lock) == 0;
  close(fd);
  // Released between the two calls: the holder has ended; try again.
  if (asked && lock.l_type == F_UNLCK) return LockTry::Retry;
  *holder = asked ? lock.l_pid : 0;
  return LockTry::HeldByOther;
}

}  // namespace

InstanceResult AcquireSingleInstance(const char* dir) {
  // Ready for a raise request before the lock shows this run to others: the
  // signal's default action would end the program.
  struct sigaction sa = {};
  sa.sa_handler = OnRaise;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGUSR1, &sa, nullptr);

  std::string path = DiskPath((std::string(dir) + "/" + kLockName).c_str());
  for (int attempt = 0; attempt < kLockAttempts; attempt++) {
    pid_t holder = 0;
    switch (TryLock(path.c_str(), &holder)) {
      case LockTry::Held: {
        g_lockPath = strdup(path.c_str());
        // Our own regular file, locked by this run: the pid in it is for
        // people; the instances learn the holder from the lock itself. A
        // file with other names (a hard link) is held but left as it is.
        struct stat st;
        char buf[32];
        int len = snprintf(buf, sizeof buf, "%ld\n", static_cast<long>(getpid()));
        if (fstat(g_lockFd, &st) == 0 && st.st_nlink == 1 && ftruncate(g_lockFd, 0) == 0 &&
            pwrite(g_lockFd, buf, static_cast<size_t>(len), 0) < 0) {
          // The pid only informs; the lock holds without it.
        }
        return InstanceResult::First;
      }
      case LockTry::HeldByOther:
        // Only the process the lock names is asked; a holder on another
        // machine (a network folder) reports no pid here.
        if (holder > 0) kill(holder, SIGUSR1);
        return InstanceResult::Second;
      case LockTry::Retry:
        continue;
      case LockTry::Unusable:
        return InstanceResult::Error;
    }
  }
  DebugTrace("the lock %s keeps changing; running without the single-instance check", path.c_str());
  return InstanceResult::Error;
}

void ReleaseSingleInstance() {
  if (g_lockFd >= 0) {
    // Removed while still locked, so no instance that starts meanwhile can
    // take a lock on a name about to vanish (it sees the name gone, and
    // opens afresh); and only when the name is still our file.
    if (g_lockPath && StillNamesOpenFile(g_lockPath, g_lockFd)) unlink(g_lockPath);
    close(g_lockFd);
    g_lockFd = -1;
  }
  free(g_lockPath);
  g_lockPath = nullptr;
}

void CatchEndSignals() {
  struct sigaction sa = {};
  sa.sa_handler = OnEnd;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
}

bool TakeEndRequest() {
  if (!g_endRequested) return false;
  g_endRequested = 0;
  return true;
}

bool TakeRaiseRequest() {
  if (!g_raiseRequested) return false;
  g_raiseRequested = 0;
  return true;
}
