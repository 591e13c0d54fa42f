// The game folder and the files the engine opens there by name (the packs,
// the settings and save files, the disk cache, screenshots), and the record
// of why data read from them could not be used, kept for the box that tells
// the player. The packs, the settings file and the save file all stand on
// this.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file.h"

// The caption of the boxes about the game's data files.
inline constexpr const char kGameFilesCaption[] = "Vantor.exe";

enum : int {
  kPackFaultNone = 0,
  kPackFaultMissing = 1,  // the file does not exist, and no box said so yet
  kPackFaultDamaged = 2,  // what tells what is wrong
  kPackFaultShown = 3,    // the failure has shown its own box (missing pack, no memory)
};

// Why data from a game file could not be used. Every load starts a new
// record (file and entry) and notes its own failure; a caller that finds
// loaded data unusable notes that in turn.
struct PackFault {
  int kind = kPackFaultNone;
  const char* file = "";  // the file's name as the boxes show it ("ScnPac.Dat")
  int32_t entry = -1;     // the entry concerned; -1 for the file as a whole
  char what[160] = "";
};

struct GameFilesState {
  // The data folder with a trailing separator; null is the current
  // directory. Every data file name is this prefix plus a fixed name. Held
  // whole on the heap (SetBasePath): a prefix cut short would name a parent
  // folder and run another game.
  char* basePath = nullptr;
  PackFault fault;  // why the last load failed
};
extern GameFilesState g_gameFiles;

// Make prefix (a folder with its trailing separator; null or "" for the
// current directory) the data folder's prefix, held whole; false when
// memory runs out (the prefix is then the current directory).
bool SetBasePath(const char* prefix);
// Make folder (the current directory, without a trailing separator) the
// data folder. A folder that could not be read, or whose path leaves no
// room for a file name within the system's path limit, is refused with a
// box: false, and the game must not start.
bool SetGameFolder(const std::string& folder);
// The data folder as a path to open files in ("." for the current
// directory).
const char* GameFolder();
// The data folder's prefix plus name, unchecked: for the engine's own fixed
// names.
std::string DataPath(const char* name);
// The path of a file in the data folder named by game data (a script's name
// table, a settings or update file): false, with a trace, when the name
// would leave the folder (an absolute name or a ".." component); the caller
// then treats the file as missing.
bool GameFilePath(const char* name, std::string* path);
// Every file the engine writes in the data folder is opened by its name
// there through these two (the settings and save files, the disk cache,
// screenshots): a name from game data may hold subfolders, and none of its
// components is followed as a link (FileOpenInFolder). -1, with a trace,
// when the name would leave the folder or cannot be opened. A file opened
// to be written in place (any mode but OpenRead) must have no other hard
// link: one that has is refused (-1), so the engine never writes through
// it into a file elsewhere.
FileHandle OpenGameFile(const char* name, int mode);
// Create or truncate; a name with other hard links gets a new file of its
// own (FileCreateInFolder).
FileHandle CreateGameFile(const char* name);
// What stands at name in the data folder, looked at without opening it (so
// without a box for a FIFO) and without following a link; Refused for a
// name that would leave the folder.
PathKind GameFileKind(const char* name);
// Whether name is a file that shares its bytes with other hard links.
bool GameFileShared(const char* name);
// Whether the engine may make a file of its own at name: nothing stands
// there, or a regular file (one the engine left, which it may replace). A
// folder, a FIFO or a link there is not the engine's: it is never followed,
// written through or removed, and the engine does without that name.
bool CanMakeGameFile(const char* name);
// A scratch file of the engine's at name (one written whole and then
// renamed into place): a file an older run left there is removed first and
// a new one made. It is never written through in place: a rename cut short
// can leave it as a second name of the very file it was to become, which a
// disk that shows each link as a file of its own (a folder over SSH) does
// not tell. -1 when it cannot be removed or made.
FileHandle CreateScratchGameFile(const char* name);
// Copy the game file from into to through made: the copy is written under
// made and flushed, and only then renamed to to (over what stands there
// when replace, else only where nothing does), so to never holds a copy cut
// short. made must be a name the engine may make; a copy cut short leaves
// its part there, and the next copy removes it and makes its own. False,
// with nothing new at to or made, when from cannot be read, made cannot be
// made or written whole, or the rename fails.
bool CopyGameFileWhole(const char* from, const char* to, const char* made, bool replace);

// The out-of-memory stop: a message box, then the game ends through mode 27.
void ShowMemoryError();

// A new record for file (and entry, or -1), nothing wrong yet.
void BeginPackFault(const char* file, int32_t entry);
// What is wrong with the data of the record's file and entry (printf-style).
void NotePackDamage(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Show the recorded fault in one box (caption kGameFilesCaption): "File Not
// Found. [FILE]" for a missing file, or "File Damaged. [FILE] entry N: what
// is wrong"; none when the failure has shown its own box. The record then
// counts as shown, so one failure gives one box. The game goes on: for a
// load it can do without.
void ReportPackFault();
// End the game over the recorded fault: its box (ReportPackFault), then the
// game ends as after any fatal condition, and the run's exit status tells
// it from a normal end.
void EndForPackFault();

// Restore the game folder and the fault record to their start state.
void ResetGameFiles();
