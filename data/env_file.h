// The settings file "env.dat" in the game folder: the player's settings in a
// fixed 196-byte header, then the variables that outlive a play (the flag
// bits from 256 up and the global ranges scenario entry 1 lists) in a
// masked block with a check byte.
//
// This layer knows the file and nothing of where the settings live in the
// engine: callers hand it an EnvHeader of the current values and a view of
// the variable store, and take back what the file says.
#pragma once

#include <cstddef>
#include <cstdint>

#include "data/packformat.h"
#include "data/serial.h"

inline constexpr const char kEnvFileName[] = "env.dat";
inline constexpr const char kDefaultSaveFileName[] = "save.sav";

enum : int {
  kEnvHeaderSize = 196,
  kEnvTextBytes = 64,  // the font face and the save file name, terminator included
  kEnvReservedBytes = 8,
  // The block begins with the flag bytes from this one on (flag 256 up).
  kEnvFirstFlagByte = 32,
};
// The check byte is the sum of the unmasked block bytes XORed with this.
constexpr uint8_t kEnvCheckSeed = 0x69;
// Even block bytes are XORed with (i x kEnvEvenMaskFactor) mod 256, odd ones
// with i mod 256.
constexpr uint32_t kEnvEvenMaskFactor = 106;

// The settings header, as the settings dialog and the volume dialogs edit
// it and the file keeps it. Words named after a system word hold that word
// (script/system_words.h); the volumes are hundredths of a decibel.
struct EnvHeader {
  char fontFace[kEnvTextBytes];      // message font, Shift-JIS, zero-terminated
  char saveFileName[kEnvTextBytes];  // the save file in the game folder, e.g. "save.sav"
  int32_t masterVolume;              // as kept in memory; the script sees it negated
  int32_t musicVolume;
  int32_t voiceVolume;
  int32_t effectVolume;
  int32_t envWritten;      // system word 5: 1 once the variable block was written
  int32_t fullScreen;      // system word 14: screen mode, 1 full screen, 0 a window
  int32_t voiceOn;         // system word 6
  int32_t musicOn;         // system word 8
  int32_t soundEffectsOn;  // system word 7
  int32_t graphicEffects;  // system word 9: 2 full, 1 half, 0 off
  int32_t scenarioSkip;    // system word 10: 0 none, 1 skip all, 2 ask each time
  int32_t musicSource;     // system word 11
  int32_t textDisplay;     // system word 12: 0 typed, 1 no wait
  int32_t mouseFollow;     // system word 13
  int32_t autoModeSpeed;   // 1 (slow) to 10 (fast)
};
void Sync(SerialStream& s, EnvHeader& h);

// The header a new file gets: the default face and save name, full volumes,
// word 5 clear and full screen on; the other words as current holds them.
EnvHeader DefaultEnvHeader(const EnvHeader& current);
inline constexpr const char kSaveFileSuffix[] = ".sav";
// Whether name is a plain "*.sav" name, as the settings dialog writes: no
// path separator (Shift-JIS walked by character) and ".sav" at its end in
// any case.
bool PlainSaveFileName(const char* name);
// A save file name from the file or a dialog that is no plain "*.sav" name
// becomes "save.sav".
void MendSaveFileName(char* name);

// The variable store as the block needs it. ranges lists rangeCount ranges
// of global integers; the block holds persistentTotal of them.
struct EnvVariables {
  uint8_t* flags;
  int32_t flagBytes;
  int32_t* globals;
  int32_t globalCount;
  const PersistentRange* ranges;
  int32_t rangeCount;
  int32_t persistentTotal;
};
// Bytes of the flag part (0 for 256 flags or fewer) and of the block, check
// byte not included.
size_t EnvFlagPartBytes(const EnvVariables& vars);
size_t EnvBlockBytes(const EnvVariables& vars);
// The mask byte of block position i, and the check byte of an unmasked block.
uint8_t EnvMaskByte(size_t i);
uint8_t EnvCheckByte(const uint8_t* block, size_t length);

// What scenario entry 1 lists, kept for the block's reads and writes.
struct EnvFileState {
  PersistentRange* ranges = nullptr;  // heap, rangeCount records
  int32_t rangeCount = 0;
  int32_t persistentTotal = 0;
  // The save file's name as the settings give it (never empty).
  char saveFileName[kEnvTextBytes] = "save.sav";
};
extern EnvFileState g_envFile;

// Read scenario entry 1. False (nothing kept) when it is missing, short or
// holds a negative count or total, or a total above globalCount (every
// persistent integer is a global, and the total sizes the file's block);
// ranges the entry is too short for are not kept.
bool LoadPersistentRanges(int32_t globalCount);
// Set the save file's name (mended as MendSaveFileName says).
void SetSaveFileName(const char* name);

enum : int {
  kEnvFailed = -1,        // no file, and none could be made
  kEnvCreated = 0,        // a new file with the default header
  kEnvLoaded = 1,         // the header was read into *settings
  kEnvHeaderIgnored = 2,  // the file is shorter than a header: settings kept
};
// Start-up. settings holds the current values; when the file cannot be
// opened a new one is made from DefaultEnvHeader(*settings) and a zero
// block, and settings->fullScreen becomes 1. Else the header is read into
// *settings (its strings terminated, the save name mended).
int InitEnvFile(EnvHeader* settings, const EnvVariables& vars);
// Write settings and the block of the current variables, the file's flag
// part ORed in. The file is replaced through a temporary file, so a crash
// leaves the old file or the new one. Nothing is written when env.dat
// cannot be opened for reading and writing. True when written.
bool WriteEnvFile(const EnvHeader& settings, const EnvVariables& vars);
// Bring the block in: its flag part ORed into the flags and its ranges
// copied into the globals, when the block has the expected length and
// check byte. -1 when the file cannot be opened, 0 when the block was
// ignored, 1 when it was taken.
int ReadEnvFile(const EnvVariables& vars);

void ResetEnvFile();
