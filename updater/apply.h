// Applying an update file to the installed game: the free-space check, the
// backups of the listed files, the rebuild of the main data pack by byte
// ranges or of its disk cache by entries, the rebuild of the voice index
// and its clips, the new files and the installed-file list. Every change is
// journaled first (updater/journal.h), so that FinishUpdate can commit or
// roll it back and a run cut short is finished at the next start.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file.h"

// The updater's own file routines. SeekFile moves to position from the
// start (SeekSet) or the end (SeekEnd) and returns the new position, which
// fits 32 bits in the files it handles (UINT32_MAX on failure);
// ReadFileBytes returns the number of bytes read, 0 on failure.
uint32_t SeekFile(FileHandle file, uint32_t position, int method);
uint32_t ReadFileBytes(FileHandle file, void* buffer, uint32_t count);

// Free KiB of the volume that holds path: every free block, also those the
// system keeps back from ordinary users. 0 when it cannot be asked.
uint64_t GetFreeDiskKb(const char* path);
// Whether freeKb covers a need of needBytes (rounded down to whole KiB).
bool DiskSpaceSuffices(uint64_t needBytes, uint64_t freeKb);
// 1 when the install folder's volume has room for the update in
// g_updater.updateHeader ("requiredBytes", and the voice index's size when
// "voiceSpaceFlag" is set); else 0 after a box.
int CheckDiskSpace();

// Applies the update open in file, positioned after its listed files, to
// g_updater.installDir. 1 on success; 0 on a failure (after its box) or a
// cancel (g_updater.updateRunning cleared). FinishUpdate then commits or
// rolls back what it did.
int ApplyUpdate(FileHandle file);

// The backup of a listed file, of the pack, the cache and the voice index:
// beside it, the name's extension (from its first '.') replaced by ".org",
// or ".org" added to a name without one; the name as found (ResolvePath),
// so one found as Shift-JIS bytes keeps them.
std::string BackupName(const std::string& path);
// The backup of another file the update replaces (the installed-file list,
// a file a new file overwrites): its whole name, so spelled, and ".org".
std::string ReplacedFileBackupName(const std::string& path);
