// The tests' watchdog (tests/support/watchdog.h): a wait whose event does
// not come ends as one failure that names it, and a wait that ends in time
// is left alone.
#include "tests/support/watchdog.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "tests/support/run.h"
#include "tests/support/tempdir.h"

namespace {

using std::chrono::milliseconds;

// Whether the process has gone (or is dead and waits for its parent).
bool Gone(pid_t pid) {
  std::string stat = ReadFileText("/proc/" + std::to_string(pid) + "/stat");
  size_t end = stat.rfind(')');
  return end == std::string::npos || stat.compare(end + 1, 3, " Z ") == 0;
}

}  // namespace

TEST(Watchdog, AWaitThatEndsInTimeIsLeftAlone) {
  Watchdog watchdog("the end of a short wait", milliseconds(2000));
  std::this_thread::sleep_for(milliseconds(50));
  watchdog.Restart("the end of another short wait");
  std::this_thread::sleep_for(milliseconds(50));
  EXPECT_FALSE(watchdog.Fired());
}

TEST(Watchdog, AWaitGivenUpFailsTheTestAndGoesOn) {
  std::atomic<bool> gaveUp{false};
  auto wait = [&] {
    Watchdog watchdog("the end of a loop", milliseconds(100), [&] { gaveUp = true; });
    while (!gaveUp) std::this_thread::sleep_for(milliseconds(5));
    EXPECT_TRUE(watchdog.Fired());
  };
  EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(wait(), "the end of a loop did not come within 0.1 s");
}

// A program that does not end holds the wait for it: the test program ends
// with a failure that names what did not come, and takes the program along.
TEST(Watchdog, AWaitThatCannotBeGivenUpEndsTheTestProgramAndWhatItStarted) {
  TempDir dir;
  int err[2];
  ASSERT_EQ(0, pipe(err));
  fflush(nullptr);
  pid_t test = fork();
  if (test == 0) {
    dup2(err[1], STDERR_FILENO);
    close(err[0]);
    close(err[1]);
    Watchdog watchdog("the end of the sleeper", milliseconds(300));
    RunIn(dir.path(), "echo $$ > sleeper; exec sleep 60");
    _exit(0);
  }
  close(err[1]);
  // The watchdog under test watches the child; this one, the test.
  Watchdog watchdog("the end of the watched test program", kWatchdogTime,
                    [test] { kill(test, SIGKILL); });
  std::string said;
  char buf[512];
  for (ssize_t n; (n = read(err[0], buf, sizeof buf)) > 0;) said.append(buf, size_t(n));
  close(err[0]);
  int status = 0;
  ASSERT_EQ(test, waitpid(test, &status, 0));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_NE(said.find("Watchdog.AWaitThatCannotBeGivenUpEndsTheTestProgramAndWhatItStarted: the "
                      "end of the sleeper did not come within 0.3 s"),
            std::string::npos)
      << said;
  pid_t sleeper = atoi(ReadFileText(dir.file("sleeper")).c_str());
  ASSERT_GT(sleeper, 0);
  bool gone = false;
  for (int i = 0; i < 100 && !(gone = Gone(sleeper)); i++)
    std::this_thread::sleep_for(milliseconds(20));
  EXPECT_TRUE(gone) << "the program the test started lives on";
  if (!gone) kill(sleeper, SIGKILL);
}
