// One instance per game folder: a lock file held with flock. A second
// instance asks the first to come to the front (the first sees a Raise
// event) and then ends.
#pragma once

enum class InstanceResult { First, Second, Error };

// Take the lock in dir. On Second the running instance has been asked to
// raise its window.
InstanceResult AcquireSingleInstance(const char* dir);
void ReleaseSingleInstance();
// Called by the backends' event polls: true once after another instance
// asked this one to come to the front.
bool TakeRaiseRequest();

// Catch the end signals (SIGTERM, SIGINT, SIGHUP) so a run they end can close
// like a window closed without asking; the headless backend's poll takes the
// request and posts Quit.
void CatchEndSignals();
bool TakeEndRequest();
