#include "platform/instance.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/file.h"

namespace {

int g_lockFd = -1;
volatile sig_atomic_t g_raiseRequested = 0;
volatile sig_atomic_t g_endRequested = 0;

void OnEnd(int) { g_endRequested = 1; }

void OnRaise(int) { g_raiseRequested = 1; }

const char kLockName[] = ".vantor.lock";

}  // namespace

InstanceResult AcquireSingleInstance(const char* dir) {
  std::string path = ResolvePath((std::string(dir) + "/" + kLockName).c_str());
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return InstanceResult::Error;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Another instance holds the lock; its pid is in the file.
    char buf[32] = {0};
    ssize_t n = pread(fd, buf, sizeof buf - 1, 0);
    close(fd);
    long pid = n > 0 ? strtol(buf, nullptr, 10) : 0;
    if (pid > 0) kill(static_cast<pid_t>(pid), SIGUSR1);
    return InstanceResult::Second;
  }
  struct sigaction sa = {};
  sa.sa_handler = OnRaise;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGUSR1, &sa, nullptr);
  char buf[32];
  int len = snprintf(buf, sizeof buf, "%ld\n", static_cast<long>(getpid()));
  if (ftruncate(fd, 0) == 0 && pwrite(fd, buf, static_cast<size_t>(len), 0) < 0) {
    // The pid only serves the raise request; the lock itself holds.
  }
  g_lockFd = fd;
  return InstanceResult::First;
}

void ReleaseSingleInstance() {
  if (g_lockFd >= 0) {
    flock(g_lockFd, LOCK_UN);
    close(g_lockFd);
    g_lockFd = -1;
  }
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
