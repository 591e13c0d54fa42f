// Stand-ins for the programs a desktop's packages bring that SDL runs to
// show its own message box (zenity, kdialog), failing as the real ones do
// where no display answers: first on the PATH for the object's span.
#pragma once

#include <memory>

#include "tests/support/env_override.h"
#include "tests/support/tempdir.h"

class FailingBoxPrograms {
 public:
  FailingBoxPrograms();

 private:
  TempDir dir_;
  std::unique_ptr<EnvOverride> path_;
};
