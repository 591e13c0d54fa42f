// A fresh temporary folder for a test, removed with everything in it when
// the object goes.
#pragma once

#include <string>

class TempDir {
 public:
  // In memory where the system has a memory file system: for tests that
  // write and read a folder thousands of times.
  enum Place { OnDisk, InMemory };
  explicit TempDir(Place place = OnDisk);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // path + "/" + name
  std::string file(const std::string& name) const;

 private:
  std::string path_;
};

// A file written under exactly the bytes of path, past the file layer's
// mapping of names: the tests make the names a folder unpacked without
// conversion (Shift-JIS bytes) or a Linux copy (UTF-8) holds.
bool WriteFileNamedAsIs(const std::string& path, const std::string& bytes);
// Whether an entry stands under exactly the bytes of path.
bool NamedAsIs(const std::string& path);
