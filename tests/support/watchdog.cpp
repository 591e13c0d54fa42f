#include "tests/support/watchdog.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "tests/support/run.h"

namespace {

// Every program this process started, and the programs they started,
// parents before their children.
std::vector<pid_t> Descendants() {
  std::multimap<pid_t, pid_t> children;
  if (DIR* proc = opendir("/proc")) {
    while (dirent* entry = readdir(proc)) {
      pid_t pid = atoi(entry->d_name);
      std::string stat = pid > 0 ? ReadFileText("/proc/" + std::to_string(pid) + "/stat") : "";
      // The name in brackets may hold anything; the parent follows the state.
      size_t end = stat.rfind(')');
      char state;
      int parent;
      if (end != std::string::npos &&
          sscanf(stat.c_str() + end + 1, " %c %d", &state, &parent) == 2)
        children.emplace(parent, pid);
    }
    closedir(proc);
  }
  std::vector<pid_t> found = {getpid()};
  for (size_t i = 0; i < found.size(); i++) {
    auto [from, to] = children.equal_range(found[i]);
    for (auto it = from; it != to; ++it) found.push_back(it->second);
  }
  found.erase(found.begin());
  return found;
}

// What the test left running would outlive it: an X server, a game that
// spins. Each is stopped first, so none starts another meanwhile.
void EndDescendants() {
  std::vector<pid_t> pids = Descendants();
  for (pid_t pid : pids) kill(pid, SIGSTOP);
  for (pid_t pid : pids) kill(pid, SIGKILL);
}

std::string TestName() {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  return test ? std::string(test->test_suite_name()) + "." + test->name() : "the test program";
}

}  // namespace

Watchdog::Watchdog(std::string what, std::chrono::milliseconds time, std::function<void()> giveUp)
    : what_(std::move(what)),
      time_(time),
      giveUp_(std::move(giveUp)),
      deadline_(Clock::now() + time),
      thread_([this] { Watch(); }) {}

Watchdog::~Watchdog() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    done_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void Watchdog::Restart(std::string what) {
  std::lock_guard<std::mutex> lock(mutex_);
  what_ = std::move(what);
  deadline_ = Clock::now() + time_;
}

bool Watchdog::Fired() {
  std::lock_guard<std::mutex> lock(mutex_);
  return fired_;
}

void Watchdog::Watch() {
  std::unique_lock<std::mutex> lock(mutex_);
  auto waitForDeadline = [&] {
    while (!done_ && Clock::now() < deadline_) wake_.wait_until(lock, deadline_);
    return done_;
  };
  if (waitForDeadline()) return;
  fired_ = true;
  char seconds[32];
  snprintf(seconds, sizeof seconds, "%g", std::chrono::duration<double>(time_).count());
  std::string message = what_ + " did not come within " + seconds + " s";
  if (giveUp_) {
    ADD_FAILURE() << message << "; the wait was given up";
    lock.unlock();
    giveUp_();
    lock.lock();
    deadline_ = Clock::now() + time_;
    if (waitForDeadline()) return;
    message += ", and the wait did not end when given up";
  }
  // The loop may hold a stream's lock (a read from a program that does not
  // end): the message goes past the streams, and what stdout holds only
  // when its lock is free.
  dprintf(STDERR_FILENO, "\n[  FAILED  ] %s: %s; the test program ends\n", TestName().c_str(),
          message.c_str());
  if (ftrylockfile(stdout) == 0) {
    fflush_unlocked(stdout);
    funlockfile(stdout);
  }
  EndDescendants();
  _exit(1);
}

void PostQuit() {
  EngineEvent quit = {};
  quit.kind = EventKind::Quit;
  g_platform->postEvent(quit);
}
