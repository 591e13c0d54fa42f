// The game folder, the files opened there by name, and the reports of data
// that could not be used.
#include "data/game_files.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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
  constexpr size_t kLongestFolder = PATH_MAX - 1 - NAME_MAX - 1;
  if (folder.empty() || folder.size() > kLongestFolder) {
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
  return IsSafeGameName(name) ? FileOpenInFolder(GameFolder(), name, mode) : -1;
}

FileHandle CreateGameFile(const char* name) {
  return IsSafeGameName(name) ? FileCreateInFolder(GameFolder(), name) : -1;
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
