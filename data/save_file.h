// The save file (its name from the settings, "save.sav" by default): 65
// slots of one size S, slot n at n x S. A slot is a 1268-byte header (the
// script position, the scene stack, a time stamp, local words 32-55), the
// variable block (flag bytes and global integers, scrambled), the string
// variables 0-23, and room for a thumbnail of T bytes and a greyscale
// picture of G bytes.
//
// This layer knows the file; the engine hands it the slot's parts and takes
// them back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "data/env_file.h"
#include "data/serial.h"

enum : int {
  kSaveSlotCount = 65,
  kSaveHeaderSize = 1268,
  kSaveSceneCapacity = 16,
  kSaveFirstLocal = 32,  // local words 32-55 travel with a slot
  kSaveLocalCount = 24,
  kSaveStringSlots = 24,  // string variables 0-23
  kSaveStringUnits = 17,
  kSaveStringBytes = kSaveStringSlots * kSaveStringUnits * 2,  // 816
  kSavePreviewSlots = 8,                                       // a query's preview: strings 0-7
  kSaveQueryWords = 14,  // the used flag, the time stamp, local words 32-39
  kGreyscalePaletteBytes = 1024,
  kSaveHeaderReserved = 928,
};

struct SaveTime {
  int32_t year, month, day, hour, minute;
};

struct SaveScene {
  int32_t scn, grp;
  uint32_t position;
};

struct SaveSlotHeader {
  uint32_t used;  // 1 once written
  int32_t scriptScn, scriptGrp;
  int32_t buttonEvent;  // set while a button event's system call ran
  uint32_t buttonResumePc;
  uint32_t messageResumePc;
  int32_t localBase;
  SaveScene scenes[kSaveSceneCapacity];
  int32_t sceneDepth;
  SaveTime time;
  int32_t locals[kSaveLocalCount];
};
void Sync(SerialStream& s, SaveScene& scene);
void Sync(SerialStream& s, SaveSlotHeader& header);

// The sizes a slot is laid out by (from the game header and the screen,
// computed at the engine's start-up).
struct SaveLayout {
  int32_t flagBitCount;  // the game header's count (the scrambling key starts from it)
  int32_t globalCount;
  uint32_t variableBytes;   // V = flag bytes + 4 x globals
  uint32_t thumbnailBytes;  // T
  uint32_t greyscaleBytes;  // G (0 without greyscale pictures)
  int32_t localWordCount;   // a slot's local base must lie within these
};
uint64_t SaveSlotBytes(const SaveLayout& layout);
uint64_t SaveStringsOffset(const SaveLayout& layout);
uint64_t SaveThumbnailOffset(const SaveLayout& layout);
uint64_t SaveGreyscaleOffset(const SaveLayout& layout);

// Scrambling of the variable block, its own inverse: 16-bit words, each
// XORed with a key that starts at (flag bits + globals) mod 65536 and grows
// by the global count. An odd block's last byte stays as it is.
void ScrambleVariables(uint8_t* block, size_t length, int32_t flagBitCount, int32_t globalCount);

enum : int {
  kSaveFileFailed = -1,      // a box has said why (and the game ends)
  kSaveFileUnavailable = 0,  // there is no file to use, and none can be made
  kSaveFileReady = 1,
};
// Make the save file ready to be opened with mode (OpenRead or
// OpenReadWrite), creating it with 65 time-stamped empty slots when it does
// not exist. The file is made under another name ("<name>.new") and then
// given its own, so a creation cut short leaves none; where nothing can be
// made under that name (a folder, a FIFO or a link stands there) it is made
// under its own. A disk that fills during creation shows
// the "Cash Error" box, ends the game (mode 27) and removes the part-made
// file: kSaveFileFailed. A file that exists is the player's and is used as
// it is, slot by slot: it is never moved or made anew. Something else
// standing at the name (a link, a folder) is never replaced either. To be
// written, a file that shares its bytes with other hard links first gets a
// copy of its own under its name.
int PrepareSaveFile(const SaveLayout& layout, const SaveTime& now, int mode);
// PrepareSaveFile for writing, as a yes or no.
bool CreateSaveFile(const SaveLayout& layout, const SaveTime& now);
// The box of a save that could not be written (the "Cash Error" box); the
// game ends.
void ReportSaveNotWritten();

// What a slot holds beside its header.
struct SaveSlotParts {
  uint8_t* variables;                     // V bytes, unscrambled
  char16_t (*strings)[kSaveStringUnits];  // kSaveStringSlots slots
  const uint8_t* thumbnail;               // null: the thumbnail area is left as it is
  size_t thumbnailBytes;                  // at most T
  const uint8_t* greyscale;               // null: the greyscale area is left as it is
};
// Write slot (0-64): the header with used flag 1 and the current time, the
// scrambled variables, the strings, the thumbnail and greyscale picture
// when given. The save lands whole or not at all: the bytes it changes are
// first kept in a journal beside the file ("<name>.journal"), on the disk
// before the first of them changes, and the journal goes once the new
// bytes are on the disk. A save cut short (a kill, a power cut) is undone
// from the journal the next time the file is used; one that fails (a full
// disk, a file that cannot be opened) puts the old bytes back at once and
// gives ReportSaveNotWritten. Where no journal can be made (the folder takes
// no new file, the disk has no room for one, a folder, a FIFO or a link
// stands at its name, left alone) the slot is written in place without a
// word, as if no journal were kept; so is one whose own write finds no room
// once its journal is made (the old bytes back and the journal gone first:
// the journal's room may be what the slot lacked). A write in place that
// fails puts the old bytes back as far as it can, with the same box.
// Putting old bytes back takes no room: the parts of a slot never written
// lie in holes of the file (no blocks on the disk), and are left holes
// again. True when written.
bool WriteSaveSlot(int slot, const SaveLayout& layout, SaveSlotHeader header,
                   const SaveSlotParts& parts, const SaveTime& now);
// Read slot into *header and parts (variables unscrambled): false, with a
// box, and nothing changed when the slot is cut short or left out by the
// file's end or its header cannot be the engine's (a used flag above 1, a
// scene depth over 16, a local base outside the local words, a time stamp
// no clock gives). The other slots read as before. Only the strings of the
// last slot, unused, may lie past the end (a new file ends after that
// slot's variables): they read as zeros, as the query reads them. The
// first damaged slot found in a run (by a read or a query) tells the player
// once, after a copy of the file as it is has been kept as "<name>.damaged"
// (the next free "<name>.damagedN" unless a copy there holds that slot's
// bytes already). The copy is written under another name and renamed into
// place, so a copy cut short is never taken for one; the next run makes it
// again.
bool ReadSaveSlot(int slot, const SaveLayout& layout, SaveSlotHeader* header,
                  const SaveSlotParts& parts);
// A slot's header and its first 8 strings; strings past the file's end
// read as empty, and a slot past it as an unused one of zeros.
bool QuerySaveSlot(int slot, const SaveLayout& layout, SaveSlotHeader* header,
                   char16_t (*preview)[kSaveStringUnits]);
// count bytes of a slot's thumbnail or greyscale area (count at most the
// area's size); bytes past the file's end read as 0. False when the file
// cannot be read at all.
bool ReadSaveThumbnail(int slot, const SaveLayout& layout, uint8_t* out, size_t count);
bool ReadSaveGreyscale(int slot, const SaveLayout& layout, uint8_t* out);

// The greyscale picture: the palette index of a pixel (blue, green, red),
// the 1024-byte palette it indexes, and the grey a captured thumbnail's
// pixel becomes.
uint8_t GreyscaleIndex(uint8_t blue, uint8_t green, uint8_t red);
void GreyscalePalette(uint8_t* palette);
uint8_t GreyscaleThumbnailValue(uint8_t blue, uint8_t green, uint8_t red);

// The save file's path in the game folder (from the settings' name).
bool SaveFilePath(std::string* path);

// What this run knows of the save file the settings name (it starts anew
// when the name changes).
struct SaveFileState {
  char name[kEnvTextBytes] = "";
  bool settled = false;     // no journal of a save cut short is left to undo
  bool damageTold = false;  // the player was told of a damaged slot
};
extern SaveFileState g_saveFile;
void ResetSaveFile();
