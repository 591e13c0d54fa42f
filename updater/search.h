// The search for an update file that fits the installed game: the update
// files of the working folder, the install settings, the listed files'
// checksums; and the search for a chained update after a run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/updateformat.h"
#include "platform/dialog/dialog.h"
#include "platform/file.h"

// The head of an update file open at its start. Each false when the file
// is shorter than what it reads or declares (the record is then cleared).
// The header alone:
bool ReadUpdateHeader(FileHandle file, UpdateFileHeader* header);
// After the header: the count and the listed files, which must all lie in
// the file.
bool ReadUpdateEntries(FileHandle file, std::vector<UpdateFileEntry>* entries);
// Both, from a file by name.
bool ReadUpdateHead(const std::string& path, UpdateFileHeader* header,
                    std::vector<UpdateFileEntry>* entries);

// The update files of a folder: names that end in ".dat" and contain
// "update", in any case, and are not folders; sorted by their lower-cased
// names (then by their bytes), so that "the first" is the same on every
// file system. Full paths.
std::vector<std::string> UpdateCandidates(const std::string& folder);

// The install folder as "InstDIR" gives it, a '/' added at the end (empty
// stays empty): in UTF-8 the player's path (PlayerPath), each '\' read as
// '/'; in any other bytes the Shift-JIS of a Windows installer, '\' read as
// '/' where it stands as a character (SlashSeparators).
std::string InstallFolderPath(const std::string& instDir);
// The install folder as "InstDIR" in section appKey of the settings file
// names it: taken in as InstallFolderPath reads it, absolute (a relative
// one is taken from the working folder), its links not resolved. Empty when
// the game is not installed.
std::string NamedInstallFolder(const std::string& settings, const char* appKey);
// The install folder that "InstDIR" in section appKey of the settings file
// names, as a run uses it: taken in as InstallFolderPath reads it,
// absolute (a relative one is taken from the working folder), its links
// resolved, ending in '/'. Empty when the game is not installed.
std::string InstalledFolder(const std::string& settings, const char* appKey);
// A listed file's path: the install folder, then subDir and fileName.
std::string ListedFilePath(const UpdateFileEntry& entry);
// Whether a listed file stays inside the install folder: false, with a
// trace, when its sub-folder and name are empty, absolute, hold a ".."
// component or make too long a path.
bool ListedPathFits(const UpdateFileEntry& entry, const std::string& installDir);

// The sum of the file's little-endian 32-bit words, read in 4,096-byte
// chunks (the last 1 to 3 bytes of the file are left out), wrapping at
// 2^32; 0 when the file cannot be opened. path lies in g_updater.installDir
// and is read as the install's files are (updater/install_files.h): a link
// at its name is summed as the file it leads to, which is what the engine
// reads. Shows the share read on bar 1007 of dialog (when not 0) and pumps
// one message after each chunk.
uint32_t ChecksumFile(DialogHandle dialog, const char* path);

// 1 when the update file at path fits the installed game: its "fromVersion"
// is the installed one and no listed file has changed since (a file that
// sums to 0 counts as unchanged). Sets g_updater.alreadyUpdated for the
// message shown when none fits. When the game is not installed, says so,
// destroys the window and returns 0. An update of an install that an
// update cut short waits for, or whose folder holds none of the files it
// lists, is held back: 0, after a box that names the folder (once a
// search).
int CheckUpdateApplies(const std::string& path);
// The first candidate of the working folder that fits, in
// g_updater.updateFileName: 1, else 0 with the name empty.
int FindApplicableUpdate();
// An update file of the working folder for the same game (appKey) whose
// "fromVersion" is version: 1, with its path and header in g_updater; 0
// and g_updater unchanged when there is none.
int FindNextUpdate(const char* appKey, int version);
// Reads g_updater.voice and voiceCD when "InstDIR" of the current header's
// section is set in the install settings file of that name; returns the
// length of "InstDIR".
int ReadInstallSettings(const char* settingsName);
