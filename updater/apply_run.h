// What the sections of an application share while it runs (updater/apply.cpp
// and updater/apply_voice.cpp): the update file's stream, the install
// folder, the installed-file list, the copy buffer and the checked copies.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dialog/dialog.h"
#include "platform/file.h"
#include "updater/update_stream.h"

struct ApplyRun {
  UpdateStream in;
  std::string dir;                     // the install folder, ending in '/'
  std::vector<std::string> installed;  // the installed-file list, in order
  DialogHandle dialog = 0;             // RUN, when it is open
  std::vector<uint8_t> chunk;          // every copy goes through it
};

// Whether the run goes on: RUN's Cancel clears the flag.
bool Running();
// A progress bar of RUN.
void SetBar(ApplyRun& run, int bar, int value);
void SetBarRange(ApplyRun& run, int bar, uint32_t count);
// The update file is shorter than it says, or names what it must not:
// a box; false.
bool Damaged();

// Copies n bytes of the update file to out at target. False after a box.
bool WriteFromUpdate(ApplyRun& run, FileHandle out, uint64_t target, uint64_t n);
// Copies n bytes of from at source to out at target; a short read shows
// kNotReadText with sourceCaption. False after a box.
bool CopyBetween(ApplyRun& run, FileHandle from, uint64_t source, FileHandle out, uint64_t target,
                 uint64_t n, const std::string& sourceCaption);
// Writes bytes at target; a short write shows the disk-full box.
bool WriteAt(FileHandle out, uint64_t target, const void* bytes, size_t n);
// Makes a written file durable and closes it; false after the disk-full
// box.
bool CloseWritten(FileHandle file);

// Creates (or truncates) a file of the install that this run writes whole,
// journaled: a file that stands there is moved to its backup first, a new
// one is recorded as made. -1, after a box (with caption when the file
// itself cannot be made), when it cannot be.
FileHandle CreateInInstall(const std::string& path, const std::string& caption);

// The voice section (updater/apply_voice.cpp).
bool ApplyVoiceSection(ApplyRun& run);
// Before anything changes, for an update whose voice section rebuilds the
// index: false, after a box that names it, when the old clips' source (the
// voice index, or the install container) stands but leads to no file that
// can be read (a link to a drive not mounted, to a folder, a FIFO or a
// loop). One that is not there at all is read through as before.
bool VoiceSourceReady(const ApplyRun& run);
