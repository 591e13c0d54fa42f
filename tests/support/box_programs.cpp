/*
 * Writes zenity and kdialog scripts that exit 1 into a temporary folder and puts it ahead of PATH,
 * or of /usr/bin:/bin when PATH is unset.
 */
#include "tests/support/box_programs.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>

FailingBoxPrograms::FailingBoxPrograms() {
  for (const char* name : {"zenity", "kdialog"}) {
    std::string program = dir_.file(name);
    WriteFileNamedAsIs(program, "#!/bin/sh\nexit 1\n");
    chmod(program.c_str(), 0755);
  }
  const char* path = getenv("PATH");
  path_ = std::make_unique<EnvOverride>(std::vector<std::pair<std::string, std::string>>{
      {"PATH", dir_.path() + ":" + (path ? path : "/usr/bin:/bin")}});
}
