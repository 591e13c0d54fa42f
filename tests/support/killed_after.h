// Work killed part-way, as a crash or a power cut would leave it: the work
// runs in a child process that the file layer kills after its n-th change
// to the disk (FileCrashAfter). Or work stopped part-way while another
// process acts (FileStopAfter). The child keeps the file layer's hooks as
// this process set them: it runs on the same disk.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include "platform/file.h"

// True when the child was killed, false when the work finished first.
template <typename Work>
bool KilledAfter(int64_t n, Work work) {
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    FileCrashAfter(n);
    work();
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFSIGNALED(status)) {
    EXPECT_EQ(SIGKILL, WTERMSIG(status));
    return true;
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return false;
}

// The work runs in a child that stops right after its n-th change to the
// disk; meanwhile runs in this process while it is stopped, then the child
// goes on, to be killed after its killAfter-th change from the start when
// that is more than n. True when the child stopped, false when the work
// finished first.
template <typename Work, typename Meanwhile>
bool StoppedAfter(int64_t n, Work work, Meanwhile meanwhile, int64_t killAfter = 0) {
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    FileStopAfter(n);
    if (killAfter > n) FileCrashAfter(killAfter);
    work();
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, WUNTRACED);
  bool stopped = WIFSTOPPED(status);
  if (stopped) {
    meanwhile();
    kill(pid, SIGCONT);
    waitpid(pid, &status, 0);
  }
  EXPECT_TRUE(WIFSIGNALED(status) ? WTERMSIG(status) == SIGKILL
                                  : WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return stopped;
}
