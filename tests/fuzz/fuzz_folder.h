// A game folder of its own for the fuzz targets that read and write the
// game's files (the settings file, the save file), with the headless
// platform started once.
#pragma once

#include <unistd.h>

#include <string>

#include "data/pack.h"
#include "platform/file.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"

// The folder, ending without '/'; each call drops the boxes the previous
// input recorded.
inline const std::string& FuzzGameFolder(const char* name) {
  static const std::string dir =
      std::string("/tmp/vantor-fuzz-") + name + "-" + std::to_string(getpid());
  static bool started = false;
  if (!started) {
    HeadlessReset();
    PlatformStart(PlatformHeadlessBackend());
    MakeDirectory(dir.c_str());
    SetBasePath((dir + "/").c_str());
    started = true;
  }
  HeadlessReset();
  return dir;
}
