/*
 * Makes a uniquely named test folder with mkdtemp under /dev/shm or /tmp, and removes it
 * recursively on destruction. When mkdtemp fails the path falls back to /tmp itself, which the
 * destructor never removes.
 */
#include "tests/support/tempdir.h"

#include <sys/stat.h>

#include <cstdio>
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

bool WriteFileNamedAsIs(const std::string& path, const std::string& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return fclose(f) == 0 && ok;
}

bool NamedAsIs(const std::string& path) {
  struct stat st;
  // lstat checks the name itself, not a symlink's target.
  return lstat(path.c_str(), &st) == 0;
}
