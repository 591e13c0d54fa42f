// Routines of the updater that are not built yet. Each says so in its name;
// the change that builds the real routine replaces its callers and removes
// it from here.
#pragma once

#include "platform/file.h"

// The free-space check before an application. Makes no check yet and
// returns 1: the application that follows changes nothing.
int CheckDiskSpaceNotBuilt();
// Applying the update open in file (positioned after its listed files).
// Applies nothing and returns 0: the run fails.
int ApplyUpdateNotBuilt(FileHandle file);
// Commit (ok 1) or rollback (ok 0) of an application. Nothing was changed,
// so there is nothing to do.
void FinishUpdateNotBuilt(int ok);
