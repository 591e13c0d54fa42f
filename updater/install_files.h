// The install folder's files as the updater reaches them. Every path here
// is the install folder (absolute, ending in '/') and a name inside it; the
// name is looked up from the folder component by component without
// following a link (the file layer's *InFolder routines), so that nothing
// the updater makes, renames or deletes lies outside the install folder,
// whatever links the folder holds: an install unpacked from an archive or
// copied by hand may link a subfolder anywhere. A link at the name itself
// is renamed or deleted as the link, and a file made at its name is a new
// file in the install: nothing is ever written through it. Only a read
// follows it, as the engine does, since a pack or voice index kept on
// another disk and linked into the install is read there and the copy
// elsewhere keeps its bytes. The install folder itself is taken as it is.
// A path that does not begin with the install folder is refused as one
// that passes a link is.
#pragma once

#include <string>

#include "platform/file.h"

// The path with its name inside install as the folder holds it, exactly
// (ExactNameInFolder): what the journal records, so that a file is written,
// moved and put back under the bytes it was found under and never under
// another spelling of its name. A path outside install stays as it is.
std::string InstallSpelling(const std::string& install, const std::string& path);
// What stands at path; a link, whatever it leads to, is Other.
PathKind InstallKind(const std::string& install, const std::string& path);
// Whether anything stands at path, or it cannot be reached: nothing is
// taken as free that the updater cannot look at.
bool InstallTaken(const std::string& install, const std::string& path);
// An existing regular file, or a link at path to one, opened for reading;
// -1 when there is none.
FileHandle InstallOpenToRead(const std::string& install, const std::string& path);
// Created or truncated, for writing and reading.
FileHandle InstallCreate(const std::string& install, const std::string& path);
bool InstallReadWhole(const std::string& install, const std::string& path, std::string* out);
bool InstallRename(const std::string& install, const std::string& from, const std::string& to,
                   bool replace);
bool InstallDelete(const std::string& install, const std::string& path);
// Makes the folder path (one level); true when a folder stands there.
bool InstallMakeFolder(const std::string& install, const std::string& path);
// Removes the folder path when it is empty.
bool InstallRemoveFolder(const std::string& install, const std::string& path);
