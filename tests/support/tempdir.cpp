#include "tests/support/tempdir.h"

#include <cstdlib>
#include <filesystem>

TempDir::TempDir(Place place) {
  std::error_code ec;
  std::string base =
      place == InMemory && std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : "/tmp";
  std::string tmpl = base + "/vantor-test-XXXXXX";
  const char* made = mkdtemp(tmpl.data());
  path_ = made ? made : "/tmp";
}

TempDir::~TempDir() {
  std::error_code ec;
  if (path_ != "/tmp") std::filesystem::remove_all(path_, ec);
}

std::string TempDir::file(const std::string& name) const { return path_ + "/" + name; }
