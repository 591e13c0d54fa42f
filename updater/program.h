// The updater program's entry: options, the hidden window and its loop.
#pragma once

// Run the updater with the process's arguments; returns the exit status.
int RunUpdater(int argc, char** argv);
