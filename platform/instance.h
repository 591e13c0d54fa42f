// One instance per game folder: a lock file in it, held with a record lock
// (fcntl). A second instance learns the holder's process id from the lock
// itself, asks it to come to the front (it sees a Raise event) and ends.
#pragma once

enum class InstanceResult { First, Second, Error };

// Take the lock in dir. On Second the running instance has been asked to
// raise its window. Error: the run goes on without the check (the folder
// cannot hold a lock, or the lock's name is not a regular file: that one is
// never followed or written, and a box says so).
InstanceResult AcquireSingleInstance(const char* dir);
// Remove the lock file and release the lock (the normal end of a run).
void ReleaseSingleInstance();
// Called by the backends' event polls: true once after another instance
// asked this one to come to the front.
bool TakeRaiseRequest();

// Catch the end signals (SIGTERM, SIGINT, SIGHUP) so a run they end can close
// like a window closed without asking; the headless backend's poll takes the
// request and posts Quit.
void CatchEndSignals();
bool TakeEndRequest();
