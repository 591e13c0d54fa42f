// The game folder, the files opened there by name, and the reports of data
// that could not be used.
#include "data/game_files.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/modes.h"
#include "platform/platform.h"

GameFilesState g_gameFiles;

bool SetBasePath(const char* prefix) {
  free(g_gameFiles.basePath);
  g_gameFiles.basePath = prefix && *prefix ? strdup(prefix) : nullptr;
  return g_gameFiles.basePath || !prefix || !*prefix;
}

bool SetGameFolder(const std::string& folder) {
  // Every file the engine opens is this folder plus a name: the folder must
  // leave room for the longest name a file system takes. An empty folder is
  // one whose path could not be read at all (longer than the system's limit).
  // The system counts the folder's name as it stores it (Japanese in
  // UTF-8, longer than the Shift-JIS the engine holds).
  constexpr size_t kLongestFolder = PATH_MAX - 1 - NAME_MAX - 1;
  if (folder.empty() || DiskPath(folder.c_str()).size() > kLongestFolder) {
    char text[160];
    snprintf(text, sizeof text,
             "Path Too Long. [Game Folder]\nThe game folder's path must stay within %zu bytes.",
             kLongestFolder);
    PlatformMessageBox(kGameFilesCaption, text, BoxOk);
    return false;
  }
  if (!SetBasePath((folder + "/").c_str())) {
    ShowMemoryError();
    return false;
  }
  return true;
}

const char* GameFolder() { return g_gameFiles.basePath ? g_gameFiles.basePath : "."; }

std::string DataPath(const char* name) {
  return std::string(g_gameFiles.basePath ? g_gameFiles.basePath : "") + name;
}

bool GameFilePath(const char* name, std::string* path) {
  path->clear();
  if (!IsSafeGameName(name)) return false;
  *path = DataPath(name);
  return true;
}

FileHandle OpenGameFile(const char* name, int mode) {
  if (!IsSafeGameName(name)) return -1;
  FileHandle f = FileOpenInFolder(GameFolder(), name, mode);
  // A file with other hard links is never written in place: the bytes would
  // land in the file under its other names too, wherever they are.
  if (f >= 0 && mode != OpenRead && FileLinks(f) != 1) {
    DebugTrace("%s has other links; it is not written in place", name);
    FileClose(f);
    return -1;
  }
  return f;
}

FileHandle CreateGameFile(const char* name) {
  return IsSafeGameName(name) ? FileCreateInFolder(GameFolder(), name) : -1;
}

PathKind GameFileKind(const char* name) {
  return IsSafeGameName(name) ? PathKindInFolder(GameFolder(), name) : PathKind::Refused;
}

bool GameFileShared(const char* name) {
  FileHandle f = OpenGameFile(name, OpenRead);
  bool shared = f >= 0 && FileLinks(f) > 1;
  FileClose(f);
  return shared;
}

bool CanMakeGameFile(const char* name) {
  PathKind kind = GameFileKind(name);
  return kind == PathKind::Missing || kind == PathKind::File;
}

FileHandle CreateScratchGameFile(const char* name) {
  if (GameFileKind(name) == PathKind::File && !FileDeleteInFolder(GameFolder(), name)) return -1;
  return CreateGameFile(name);
}

bool CopyGameFileWhole(const char* from, const char* to, const char* made, bool replace) {
  if (!CanMakeGameFile(made) || !IsSafeGameName(to)) return false;
  FileHandle in = OpenGameFile(from, OpenRead);
  if (in < 0) return false;
  FileHandle out = CreateScratchGameFile(made);
  if (out < 0) {
    FileClose(in);
    return false;
  }
  constexpr size_t kCopyChunk = 1 << 16;
  std::vector<uint8_t> chunk(kCopyChunk);
  bool ok = true;
  for (long n; ok && (n = FileRead(in, chunk.data(), chunk.size())) != 0;)
    ok = n > 0 && FileWrite(out, chunk.data(), size_t(n)) == n;
  ok = ok && FileFlush(out);
  FileClose(in);
  FileClose(out);
  std::string madePath = DataPath(made);
  ok = ok && FileRename(madePath.c_str(), DataPath(to).c_str(), replace);
  if (!ok) {
    FileDelete(madePath.c_str());
    return false;
  }
  if (!FolderFlush(GameFolder())) DebugTrace("the game folder could not be flushed");
  return true;
}

void ShowMemoryError() {
  // The message has no caption of its own; "Error" is what the system shows
  // for a box without one.
  PlatformMessageBox("Error", "メモリ取得エラー", BoxOk);
  g_gameFiles.fault.kind = kPackFaultShown;
  EndGameAfterFatal();
}

void BeginPackFault(const char* file, int32_t entry) {
  g_gameFiles.fault = PackFault{};
  g_gameFiles.fault.file = file;
  g_gameFiles.fault.entry = entry;
}

void NotePackDamage(const char* format, ...) {
  PackFault& f = g_gameFiles.fault;
  f.kind = kPackFaultDamaged;
  va_list args;
  va_start(args, format);
  vsnprintf(f.what, sizeof f.what, format, args);
  va_end(args);
  DebugTrace("%s entry %d: %s", f.file, f.entry, f.what);
}

void ReportPackFault() {
  PackFault& f = g_gameFiles.fault;
  char text[320];
  if (f.kind == kPackFaultMissing) {
    snprintf(text, sizeof text, "File Not Found. [%s]", f.file);
    PlatformMessageBox(kGameFilesCaption, text, BoxOk);
  } else if (f.kind != kPackFaultShown) {
    const char* what = f.kind == kPackFaultDamaged ? f.what : "it cannot be read";
    if (f.entry >= 0)
      snprintf(text, sizeof text, "File Damaged. [%s] entry %d: %s", f.file, f.entry, what);
    else
      snprintf(text, sizeof text, "File Damaged. [%s] %s", f.file, what);
    PlatformMessageBox(kGameFilesCaption, text, BoxOk);
  }
  f.kind = kPackFaultShown;
}

void EndForPackFault() {
  ReportPackFault();
  EndGameAfterFatal();
}

void ResetGameFiles() {
  free(g_gameFiles.basePath);
  g_gameFiles = GameFilesState{};
}
