#include "tests/support/tempdir.h"

#include <cstdlib>
#include <filesystem>

TempDir::TempDir() {
  char tmpl[] = "/tmp/vantor-test-XXXXXX";
  const char* made = mkdtemp(tmpl);
  path_ = made ? made : "/tmp";
}

TempDir::~TempDir() {
  std::error_code ec;
  if (path_ != "/tmp") std::filesystem::remove_all(path_, ec);
}

std::string TempDir::file(const std::string& name) const { return path_ + "/" + name; }
