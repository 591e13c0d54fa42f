// The file layer both programs use. Paths may use '\' or '/' and any case:
// each component is looked up case-insensitively, since names in game data
// and in the code differ in case ("ScnPac.Dat" is found as "scnpac.dat").
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

typedef int FileHandle;  // -1 is no file
enum : int { OpenRead = 0, OpenWrite = 1, OpenReadWrite = 2 };
enum : int { SeekSet = 0, SeekCur = 1, SeekEnd = 2 };

// The path as it exists on disk: separators turned to '/', each existing
// component replaced by its actual spelling. Components that do not exist
// are kept as written (so a new file is created with the name asked for).
std::string ResolvePath(const char* path);

// Open an existing file; -1 when it does not exist or cannot be opened.
FileHandle FileOpen(const char* path, int mode);
// Create or truncate a file for writing (and reading); -1 on failure.
FileHandle FileCreate(const char* path);

// Files the engine writes in the game folder (the disk cache, the settings
// and save files, screenshots) are opened through these two, which never
// follow a final symlink and take only a regular file: a game folder
// unpacked from an archive may hold links to files elsewhere. -1 when the
// path is a link, not a regular file, or cannot be opened.
// Create or truncate the file, for writing and reading.
FileHandle FileCreateNoFollow(const char* path);
// Open an existing file (OpenWrite or OpenReadWrite; OpenRead as FileOpen).
FileHandle FileOpenNoFollow(const char* path, int mode);

// A file name that comes from game data (a script, a pack, the settings or
// an update file) must name a place inside the game folder: false, with a
// trace, for an absolute name or one with a ".." component ('\' counts as
// a separator). The caller then treats the file as missing.
bool IsSafeGameName(const char* name);
void FileClose(FileHandle file);
// Read up to count bytes; the number read (0 at the end), or -1 on error.
long FileRead(FileHandle file, void* buffer, size_t count);
// Write count bytes; the number written (short when the disk is full or a
// test has limited writes), or -1 on error.
long FileWrite(FileHandle file, const void* buffer, size_t count);
// Move the position; the new position from the start, or -1 on error.
int64_t FileSeek(FileHandle file, int64_t offset, int whence);
int64_t FileSize(FileHandle file);
bool FileFlush(FileHandle file);

bool FileExists(const char* path);
bool DirectoryExists(const char* path);
// Whether this program may write path: an existing file, or a folder that is
// to take a new file. False on a read-only medium or without permission.
bool PathWritable(const char* path);
bool FileDelete(const char* path);
// Rename; when replace is false an existing target makes it fail.
bool FileRename(const char* from, const char* to, bool replace);
bool MakeDirectory(const char* path);
// The names in a folder (without "." and ".."), in the order the file
// system gives them, each marked when it is a folder (a link counts as what
// it points to). False when the folder cannot be read.
struct FolderEntry {
  std::string name;
  bool isFolder;
};
bool ListFolder(const char* path, std::vector<FolderEntry>* out);
// Free bytes on the file system holding path, saturating at UINT64_MAX.
uint64_t FreeDiskSpace(const char* path);
std::string CurrentDirectory();
bool SetCurrentDirectory(const char* path);

// Whole-file helpers for tools and tests.
bool ReadWholeFile(const char* path, std::string* out);
bool WriteWholeFile(const char* path, const void* data, size_t size);

// Write count bytes to an open file; the number written, 0 when nothing was.
// Used by the BMP writer and the save code.
int WriteFileBytes(FileHandle file, const void* buffer, uint32_t count);

// Fault injection for tests: after this many more bytes have been written
// through FileWrite, every write comes up short. Negative turns it off.
void FileLimitWrites(int64_t bytes);
