// Work killed part-way, as a crash or a power cut would leave it: the work
// runs in a child process that the file layer kills after its n-th change
// to the disk (FileCrashAfter).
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
    FileResetFaults();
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
