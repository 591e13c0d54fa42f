// The file layer both programs use. Paths may use '\' or '/' and any case:
// each component is looked up case-insensitively, since names in game data
// and in the code differ in case ("ScnPac.Dat" is found as "scnpac.dat").
// Only single-byte ASCII letters fold, the name walked by character (see
// SameName): "ア" (0x83 0x41) and "ヂ" (0x83 0x61) are two names.
//
// A path holds names of two kinds (platform/text.h): the game's, in
// Shift-JIS as its data names them, and the system's, marked, which are used
// as their bytes stand (the working folder, a path the player gives, what a
// folder holds). Paths the player or the system gives come in through
// PlayerPath. The system stores Japanese names in UTF-8: a game name is
// looked for under its UTF-8 form first, then under its bytes as given (a
// folder unpacked without conversion keeps Shift-JIS names), then in one
// scan of the folder that also takes another spelling of its characters (a
// JIS table's, a Mac's); a new file or folder is made under the UTF-8 form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

typedef int FileHandle;  // -1 is no file
enum : int { OpenRead = 0, OpenWrite = 1, OpenReadWrite = 2 };
enum : int { SeekSet = 0, SeekCur = 1, SeekEnd = 2 };

// The name with each separator turned to '/'. Names from game data are
// Shift-JIS, where the byte of '\' (0x5C) is also the second byte of
// characters such as "表", "ソ" and "能": the name is walked by character, a
// lead byte taking its second byte with it, and only a '\' that stands as a
// character of its own is a separator. '/' never is a second byte. Every
// routine here that looks for a separator or a ".." component looks in
// this.
std::string SlashSeparators(const char* name);

// The path as it exists: separators turned to '/', each existing component
// replaced by its actual spelling in the programs' form (the game's
// Shift-JIS where the entry is that name's UTF-8 form or plain ASCII, else
// the entry's bytes marked as the system's): the spelling that finds that
// entry again. Components that do not exist are kept as written.
std::string ResolvePath(const char* path);
// The same path as the system names it: each component as the folder holds
// it, and those that do not exist as a new entry is made (in UTF-8).
std::string DiskPath(const char* path);
// The name inside folder with every component as the folder holds it,
// marked as the system's, and those that do not exist as a new entry would
// be made, marked too: it finds that very entry and no other spelling of its
// name (not even one in another case), and a file made under it gets those
// bytes. A "." component is left out. For what the updater moves and puts
// back.
std::string ExactNameInFolder(const char* folder, const char* name);
// The programs' form of a path the system gives or the player typed (the
// working folder, an environment variable, an option): every component
// marked as the system's, plain ASCII too, and used as its bytes stand, in
// no other case of its letters; '\' is a byte of a name there, never a
// separator. "." and ".." stay unmarked.
std::string PlayerPath(const std::string& path);
// How a game name is looked up where no exact spelling of it stands: in
// another case of its ASCII letters, then (OtherSpellings, always but
// below) in another spelling of its characters, as LooseName takes them.
// CaseOnly reads names as the updater's journals written before names were
// marked hold them: no other spelling is taken, and a name that is UTF-8
// and holds a character Shift-JIS cannot (a folder's entry, as those
// journals kept it) is made as it stands. Set by the updater while it
// finishes such a journal, and back afterwards.
enum class NameLookup { OtherSpellings, CaseOnly };
void FileSetNameLookup(NameLookup how);

// Every open below takes only a regular file and never blocks: a FIFO, a
// device, a socket or a folder standing under a file's name is refused, and
// the player is told once a run for each path (ShowNotRegularFile); the
// caller then treats the file as one that cannot be opened.

// Open an existing file; -1 when it does not exist or cannot be opened.
FileHandle FileOpen(const char* path, int mode);
// Whether the last open of this thread that failed refused something that
// is not a regular file (and said so), rather than finding nothing.
bool FileOpenRefused();
// The box for a name that is not a regular file: "Not A Regular File.
// [name]" with the program's caption (see FileSetBoxCaption), then
// consequence on a second line when given. path is as the system names it;
// the name is shown in UTF-8, as ShownPath shows the system's names. Once a
// run for each path; only a trace while no platform runs.
void ShowNotRegularFile(const char* path, const char* consequence);
// Forget which paths were told of, and the caption (a new run starts).
void FileForgetRefusals();
// The caption of the boxes above: "Vantor.exe", the engine's, until the
// program that runs sets its own (a string that outlives the run).
void FileSetBoxCaption(const char* caption);
// Create or truncate a file for writing (and reading); -1 on failure.
FileHandle FileCreate(const char* path);
// Create a file that must not exist yet (nor be a link), for writing and
// reading; -1 when something stands at path or it cannot be made.
FileHandle FileCreateExclusive(const char* path);
// A file no other process can see yet: made without a name in the folder
// that is to hold path, for writing and reading. -1 on failure, and where
// the file system cannot make a file without a name.
FileHandle FileCreateUnnamed(const char* path);
// Give the file made by FileCreateUnnamed the name path, atomically and only
// if nothing stands there: whoever opens path finds it already written and
// locked as its maker left it. Counted as a create by the fault hooks.
bool FileGiveName(FileHandle file, const char* path);

// Files the engine writes in the game folder (the disk cache, the settings
// and save files, screenshots) are opened by a name inside the folder,
// through these two: each component of name is looked up as ResolvePath
// does and opened without following a link, so no name from game data can
// lead out of the folder through a linked file or subfolder (a game folder
// unpacked from an archive may hold links to anywhere). The folder itself
// is taken as it is. -1, with a trace, for a link at any component, an
// absolute name or one with a ".." component, a missing subfolder, or what
// is not a regular file.
// Create or truncate the file, for writing and reading. A file the name
// shares with other hard links is not written through: the name is
// unlinked and a new file made in its place.
FileHandle FileCreateInFolder(const char* folder, const char* name);
// Open an existing file with mode.
FileHandle FileOpenInFolder(const char* folder, const char* name, int mode);
// Open an existing file for reading only, reached the same way except that
// a link at the name itself is followed, wherever it leads (a file kept on
// another disk): reading changes nothing there. A link on the way to the
// name is still refused, and what the link leads to must be a regular file.
FileHandle FileOpenToReadInFolder(const char* folder, const char* name);
// The same for a path whose last component alone is guarded (the folder
// part is the path up to its last separator).
FileHandle FileCreateNoFollow(const char* path);
FileHandle FileOpenNoFollow(const char* path, int mode);

// What else a program does to the names inside a folder, reached the same
// way: the folder that holds the name is reached without following a link,
// and the name itself is never followed (a link there is looked at, renamed
// or deleted as it is). The updater reaches the install folder's files so.
// What stands at a name: Other for a link, a FIFO, a device or a socket;
// Refused when the name cannot be reached (a link or what is no folder on
// the way, an absolute name, a ".." component).
enum class PathKind { Missing, File, Folder, Other, Refused };
PathKind PathKindInFolder(const char* folder, const char* name);
// These change the disk and are counted as their kind by the fault hooks
// below. False when a name cannot be reached or the change fails.
// Rename within the folder, as FileRename does.
bool FileRenameInFolder(const char* folder, const char* from, const char* to, bool replace);
bool FileDeleteInFolder(const char* folder, const char* name);
// Makes the folder name (one level); true when a folder stands there.
bool MakeDirectoryInFolder(const char* folder, const char* name);
bool RemoveEmptyDirectoryInFolder(const char* folder, const char* name);

// A file name that comes from game data (a script, a pack, the settings or
// an update file) must name a place inside the game folder: false, with a
// trace, for an absolute name, one with a ".." component ('\' counts as
// a separator) or one with a component marked as the system's. The caller
// then treats the file as missing.
bool IsSafeGameName(const char* name);
void FileClose(FileHandle file);
// Read up to count bytes; the number read (0 at the end), or -1 on error.
long FileRead(FileHandle file, void* buffer, size_t count);
// Write count bytes; the number written (short when the disk is full or a
// test has limited writes), or -1 on error.
long FileWrite(FileHandle file, const void* buffer, size_t count);
// Whether the last FileWrite of this thread came up short for want of room
// (a full disk or quota, or the limit FileLimitWrites sets), rather than
// failing otherwise.
bool FileWriteOutOfRoom();
// Move the position; the new position from the start, or -1 on error.
int64_t FileSeek(FileHandle file, int64_t offset, int whence);
int64_t FileSize(FileHandle file);
// How many names (hard links) the open file has, as the disk shows it; -1
// on error.
int64_t FileLinks(FileHandle file);
// Cut or extend the file to size bytes.
bool FileTruncate(FileHandle file, int64_t size);
// A run of bytes of a file.
struct FileRange {
  uint64_t offset, length;
};
// The holes of the open file within [offset, offset + length), in order:
// the runs the file system holds no blocks for (they read as zeros, and
// writing them takes room). None where the file system tells no holes;
// false, with none, when it cannot say. Moves the file's position.
bool FileHoles(FileHandle file, uint64_t offset, uint64_t length, std::vector<FileRange>* holes);
// Give back the blocks of [offset, offset + length) within the file: the
// bytes read as zeros again and take no room; the size stays. False where
// the file system cannot. Counted as a truncation by the fault hooks.
bool FilePunchHole(FileHandle file, uint64_t offset, uint64_t length);
// Make what was written durable (fsync).
bool FileFlush(FileHandle file);
// Make a folder's entries durable (files made, renamed or deleted in it).
bool FolderFlush(const char* path);
// An exclusive advisory lock on the open file, held until it is closed;
// false at once when another process holds one.
bool FileTryLock(FileHandle file);
// Whether path (not followed when it is a link) names the open file: the
// name may have been deleted, or given to another file, since it was opened.
bool FileNamedAt(FileHandle file, const char* path);
// An exclusive lock on the folder at path itself, held until *held is
// closed: for a program whose own file in the folder may be something it
// must never open (a folder, a FIFO, a link), so that the lock holds
// whatever stands there. Locked, with *held open; Taken when another
// process holds it; Unsupported where the folder cannot be opened or its
// file system offers no lock on a folder (a network file system may not).
// *held is -1 but when Locked.
enum class FolderLock { Locked, Taken, Unsupported };
FolderLock FolderTryLock(const char* path, FileHandle* held);

bool FileExists(const char* path);
bool DirectoryExists(const char* path);
// Whether anything stands at path: a file, a folder, or a link (even one
// that leads nowhere).
bool PathTaken(const char* path);
// Whether this program may write path: an existing file, or a folder that is
// to take a new file. False on a read-only medium or without permission.
bool PathWritable(const char* path);
bool FileDelete(const char* path);
// Rename. A target that does not exist yet keeps the form the source was found
// under: a file whose name is Shift-JIS bytes on disk moves to a name in bytes
// too, so it comes back under the name it had. When replace is false an
// existing target (whatever the case of its name) makes it fail, atomically
// where the file system has a no-replace rename or hard links: nothing can
// take the name between the check and the rename. Where it has neither
// (exFAT through FUSE) the name is found free and the file renamed plainly.
// When from and to already name one file (two links), from goes and to
// stays, told by the names the folder lists, never by an inode or a link
// count (a folder over SSH shows each link as a file of its own).
bool FileRename(const char* from, const char* to, bool replace);
bool MakeDirectory(const char* path);
// Removes the folder at path when it is empty; never a link or a folder
// that holds anything. Counted as a delete by the fault hooks below.
bool RemoveEmptyDirectory(const char* path);
// The names in a folder (without "." and ".."), in the order the file
// system gives them, each marked when it is a folder (a link counts as what
// it points to). A UTF-8 name comes in Shift-JIS where it converts both
// ways, any other marked as the system's: each finds its own entry again.
// False when the folder cannot be read.
struct FolderEntry {
  std::string name;
  bool isFolder;
};
bool ListFolder(const char* path, std::vector<FolderEntry>* out);
// Free bytes on the file system holding path, saturating at UINT64_MAX:
// what this program may use (the blocks kept for the superuser left out).
uint64_t FreeDiskSpace(const char* path);
// The same counting every free block of the volume, reserved or not.
uint64_t FreeDiskSpaceTotal(const char* path);
// The working folder as the system gives it, in the programs' form
// (PlayerPath).
std::string CurrentDirectory();
bool SetCurrentDirectory(const char* path);

// Whole-file helpers for tools and tests.
bool ReadWholeFile(const char* path, std::string* out);
// The same for a file just opened (false for -1).
bool ReadWholeOpenFile(FileHandle file, std::string* out);
bool WriteWholeFile(const char* path, const void* data, size_t size);

// Write count bytes to an open file; the number written, 0 when nothing was.
// Used by the BMP writer and the save code.
int WriteFileBytes(FileHandle file, const void* buffer, uint32_t count);

// ---------------------------------------------------------------------------
// Fault injection for tests.

// After this many more bytes have been written through FileWrite, every
// write comes up short. Negative turns it off.
void FileLimitWrites(int64_t bytes);

// The operations of the layer that the hooks below count. Every one but a
// flush changes what is on disk.
enum class FileOp : int { Create, Write, Rename, Delete, MakeFolder, Flush, Truncate, Count };
// How many operations of that kind have run (successful or not) since the
// last FileResetFaults.
int64_t FileOpCount(FileOp op);
// The n-th operation of that kind from now (1 the next) fails: a create or
// rename returns failure, a write writes half its bytes, a delete or a
// truncation changes nothing. 0 turns it off. One fault per kind at a time.
void FileFailNth(FileOp op, int64_t n);
// Call watch for every operation of those kinds as it is asked for, with
// the bytes asked of a write (0 for the others): tests see the order of
// writes and flushes. Null turns it off, as FileResetFaults does.
void FileWatchOps(void (*watch)(FileOp op, size_t bytes));
// Right after the n-th changing operation from now (any kind but a flush),
// the process kills itself with SIGKILL, as a crash or a power cut would
// leave it. 0 turns it off.
void FileCrashAfter(int64_t n);
// Right after the n-th changing operation from now, the process stops
// itself with SIGSTOP, as a process the system stops running at that moment
// would: a test lets another process act meanwhile, then continues it
// (SIGCONT). 0 turns it off.
void FileStopAfter(int64_t n);
// What the disk acts as, for tests of the disks games live on:
// Without the kernel's no-replace rename (FUSE file systems: exFAT, a
// folder over SSH): a rename that must not replace goes by a link and an
// unlink, or, where links fail too, by a check that the name is free and a
// plain rename. (A rename by a link and an unlink counts as two changes for
// FileCrashAfter and FileStopAfter, so a kill can fall between them.)
void FileRefuseNoReplaceRename(bool on);
// Without hard links (vfat and exFAT, where games on removable drives live,
// some network file systems), which cannot make a file without a name
// either, since it could not give it one: FileCreateUnnamed and
// FileGiveName fail, and so does a link (as EPERM).
void FileRefuseLinks(bool on);
// Showing each hard link of a file as a file of its own (a folder over
// SSH): every link count reads 1.
void FileLinksLookApart(bool on);
// Flushes return at once without reaching the disk (they still count):
// for tests that kill processes but never the machine, where what a
// process wrote survives it anyway.
void FileSkipSync(bool on);
// Every hook above back to its start in one: counts, faults, the crash and
// stop points, the watch, the write limit and what the disk acts as.
void FileResetFaults();
