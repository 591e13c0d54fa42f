// A test whose subject is a loop that ends on an event (a posted close, a
// window, a key, the end of a program it started) keeps a watchdog while it
// waits: when the event has not come in time, the watchdog names what did
// not come and ends the wait, so a fault shows as one failed test and not
// as a test run held until ctest's time limit.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

// Far beyond what the loops under watch take in a sanitizer build on a
// loaded machine, and far within ctest's limit.
constexpr std::chrono::milliseconds kWatchdogTime = std::chrono::seconds(10);
// A wait that takes in the start of a program of the project's: a
// sanitizer build on a loaded machine may be slow to start.
constexpr std::chrono::milliseconds kProgramWatchdogTime = std::chrono::seconds(30);

class Watchdog {
 public:
  // what names the event awaited ("the end of the main loop after a
  // close"). giveUp, when given, ends the wait from the watchdog's thread
  // (it posts a quit, kills the program awaited), and the test goes on to
  // its end, failed. Without it, or when the wait still goes on as long
  // again after it, the watchdog ends the test program and every program
  // it started.
  explicit Watchdog(std::string what, std::chrono::milliseconds time = kWatchdogTime,
                    std::function<void()> giveUp = {});
  ~Watchdog();
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;
  // A new wait: the time starts again, for what is awaited now.
  void Restart(std::string what);
  // Whether the time ran out.
  bool Fired();

 private:
  using Clock = std::chrono::steady_clock;
  void Watch();
  std::mutex mutex_;
  std::condition_variable wake_;
  std::string what_;
  std::chrono::milliseconds time_;
  std::function<void()> giveUp_;
  Clock::time_point deadline_;
  bool done_ = false, fired_ = false;
  std::thread thread_;  // last: it starts once the rest is set
};

// Gives up a wait for a loop that ends on a quit (the main loop, a modal
// dialog's loop): posts one to the window, as the window system does.
void PostQuit();
