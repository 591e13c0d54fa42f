// Names of our key codes, for scripted input and traces.
#pragma once

// The key code for a name such as "space", "f1", "numpad3", "a"; -1 if none.
int PlatformKeyFromName(const char* name);
// A stable lower-case name for a key code ("key82" for unnamed codes).
const char* PlatformKeyName(int key);
