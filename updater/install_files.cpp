/*
 * Turns each path into a name inside the install folder and hands that name, with the folder, to
 * the file layer's *InFolder routines. NameIn is the single gate, and every routine here reaches
 * it first. A path it refuses gets the routine's failure value (false, -1 or Refused) and is never
 * passed to the file layer. InstallSpelling instead returns such a path unchanged. No state is
 * kept between calls.
 */
#include "updater/install_files.h"

#include "platform/platform.h"
#include "platform/text.h"

namespace {

// The name of path inside install; false, with a trace, for a path that
// does not lie there.
bool NameIn(const std::string& install, const std::string& path, std::string* name) {
  // The prefix test compares bytes, so case must match. The path must be longer than the folder,
  // so the folder itself has no name here. Example: install "/g/" with path "/g/data/a.pak" gives
  // the name "data/a.pak", while "/h/a.pak" is refused with a trace.
  bool inside = !install.empty() && install[0] == '/' && install.back() == '/' &&
                path.size() > install.size() && path.compare(0, install.size(), install) == 0;
  if (!inside) {
    DebugTrace("%s is not inside the install folder \"%s\"; not used", ShownPath(path).c_str(),
               ShownPath(install).c_str());
    return false;
  }
  *name = path.substr(install.size());
  return true;
}

}  // namespace

std::string InstallSpelling(const std::string& install, const std::string& path) {
  std::string name;
  // Only the name part is respelled as found on disk; the install prefix is kept exactly as given.
  return NameIn(install, path, &name) ? install + ExactNameInFolder(install.c_str(), name.c_str())
                                      : path;
}

PathKind InstallKind(const std::string& install, const std::string& path) {
  std::string name;
  if (!NameIn(install, path, &name)) return PathKind::Refused;
  return PathKindInFolder(install.c_str(), name.c_str());
}

bool InstallTaken(const std::string& install, const std::string& path) {
  // A refused path is not Missing, so it counts as taken.
  return InstallKind(install, path) != PathKind::Missing;
}

FileHandle InstallOpenToRead(const std::string& install, const std::string& path) {
  std::string name;
  return NameIn(install, path, &name) ? FileOpenToReadInFolder(install.c_str(), name.c_str()) : -1;
}

FileHandle InstallCreate(const std::string& install, const std::string& path) {
  std::string name;
  return NameIn(install, path, &name) ? FileCreateInFolder(install.c_str(), name.c_str()) : -1;
}

bool InstallReadWhole(const std::string& install, const std::string& path, std::string* out) {
  FileHandle f = InstallOpenToRead(install, path);
  bool ok = ReadWholeOpenFile(f, out);
  FileClose(f);
  return ok;
}

bool InstallRename(const std::string& install, const std::string& from, const std::string& to,
                   bool replace) {
  std::string a, b;
  // Both names are checked before anything is renamed; when from is refused, to is not checked, so
  // only one trace is written.
  return NameIn(install, from, &a) && NameIn(install, to, &b) &&
         FileRenameInFolder(install.c_str(), a.c_str(), b.c_str(), replace);
}

bool InstallDelete(const std::string& install, const std::string& path) {
  std::string name;
  return NameIn(install, path, &name) && FileDeleteInFolder(install.c_str(), name.c_str());
}

bool InstallMakeFolder(const std::string& install, const std::string& path) {
  std::string name;
  return NameIn(install, path, &name) && MakeDirectoryInFolder(install.c_str(), name.c_str());
}

bool InstallRemoveFolder(const std::string& install, const std::string& path) {
  std::string name;
  return NameIn(install, path, &name) &&
         RemoveEmptyDirectoryInFolder(install.c_str(), name.c_str());
}
