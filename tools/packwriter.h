// Writers of the pack files the engine reads (data/pack.h): the scenario
// pack "ScnPac.Dat", the main data pack "ArchPac.Dat" with its index, and the
// disk cache "ArchCash.Dat". Tests and packtool build their data with these.
//
// Typical use for a game:
//   ScenarioPackWriter scn = MakeScenarioPack(basics);   // entries 0-3
//   scn.Add(moreBytes, PackStore::Zlib);                 // entry 4, ...
//   scn.Write(dir + "/ScnPac.Dat");
//
//   ArchivePackWriter arch;
//   int g = arch.AddGroup();
//   arch.Add(g, pictureBytes);
//   ArchivePackImage image;
//   arch.Build(&image);            // image.indexOffset for the script's opcode
//   int n = arch.EntryNumber(g, 0);  // the number LoadPackEntry(1, n) reads
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "data/packformat.h"

enum class PackStore { Stored, Zlib };

// A whole entry: the 4-byte flag, then the payload as is (Stored) or as a
// zlib stream (Zlib, flag 1).
std::vector<uint8_t> MakePackEntry(const void* data, size_t size, PackStore store);
std::vector<uint8_t> ZlibCompress(const void* data, size_t size);

// Scenario entry 0 and entry 1.
std::vector<uint8_t> GameHeaderBytes(const GameHeader& header);
// The range count, the total of persistent integers, then the ranges.
std::vector<uint8_t> PersistentRangesBytes(const std::vector<PersistentRange>& ranges);

bool WriteBytesToFile(const std::string& path, const std::vector<uint8_t>& bytes);

// ---------------------------------------------------------------------------
// The scenario pack: a 4-byte entry count (not read by the engine), the
// table of count + 1 offsets from byte 4, then the entries.
struct ScenarioPackWriter {
  std::vector<std::vector<uint8_t>> entries;  // whole entries, flag included

  // Each returns the entry number.
  int Add(const void* data, size_t size, PackStore store = PackStore::Stored);
  int Add(const std::vector<uint8_t>& data, PackStore store = PackStore::Stored);
  int Add(const std::string& data, PackStore store = PackStore::Stored);
  // LZ-packed, then stored (flag 0): how scripts are kept.
  int AddLz(const void* data, size_t size);
  int AddLz(const std::vector<uint8_t>& data) { return AddLz(data.data(), data.size()); }
  // Flag and payload exactly as given (also for damaged entries in tests).
  int AddRawEntry(std::vector<uint8_t> entry);
  // Replace entry index (the table grows with empty stored entries).
  void SetRawEntry(int index, std::vector<uint8_t> entry);

  std::vector<uint8_t> Bytes() const;
  bool Write(const std::string& path) const;
};

// What a game's scenario pack starts with.
struct ScenarioBasics {
  GameHeader header;                    // entry 0 (stored)
  std::vector<PersistentRange> ranges;  // entry 1 (stored)
  std::vector<uint8_t> systemScript;    // entry 2, LZ-packed
  std::vector<uint8_t> firstScript;     // entry 3, LZ-packed
};
// A game header with the usual small values: 640 x 480, 2048 flag bits,
// 1024 globals, save query from local word 20.
GameHeader DefaultGameHeader();
ScenarioPackWriter MakeScenarioPack(const ScenarioBasics& basics);

// ---------------------------------------------------------------------------
// The main data pack.
struct ArchivePackImage {
  std::vector<uint8_t> bytes;
  uint32_t indexOffset = 0;
  // In the engine's numbering (the last group's entries first): the
  // absolute offset and length of each entry.
  std::vector<uint32_t> offsets, sizes;
};

struct ArchivePackWriter {
  struct Group {
    int64_t base;            // -1: placed after what comes before
    uint32_t firstRelative;  // relative offset of the group's first entry
    std::vector<std::vector<uint8_t>> entries;
  };
  std::vector<Group> groups;
  int64_t indexOffset = -1;  // -1: the index follows the data
  // Tests of damaged indexes: write these in place of the true values.
  int64_t groupCountOverride = -1;
  int64_t entryCountOverride = -1;

  // A new group; returns its number.
  int AddGroup(int64_t base = -1, uint32_t firstRelative = 0);
  // Add to group g; returns the entry's place within the group.
  int Add(int group, const void* data, size_t size, PackStore store = PackStore::Stored);
  int Add(int group, const std::vector<uint8_t>& data, PackStore store = PackStore::Stored);
  int Add(int group, const std::string& data, PackStore store = PackStore::Stored);
  int AddRawEntry(int group, std::vector<uint8_t> entry);

  // The entry number LoadPackEntry(scn != 0, n) reads for entry k of group g.
  int EntryNumber(int group, int k) const;
  int EntryCount() const;

  // Lay the file out; false (and *error) when placed groups overlap each
  // other or the index.
  bool Build(ArchivePackImage* image, std::string* error = nullptr) const;
  bool Write(const std::string& path, ArchivePackImage* image = nullptr,
             std::string* error = nullptr) const;
};

// ---------------------------------------------------------------------------
// The disk cache: one 9-byte record per index entry, then the copies.
struct ArchiveCacheWriter {
  std::vector<ArchiveCacheRecord> records;
  std::vector<uint8_t> copies;  // what follows the records

  // As the engine creates it: every record {main-pack offset, 0, offset}.
  static ArchiveCacheWriter Fresh(const ArchivePackImage& pack);
  explicit ArchiveCacheWriter(size_t entryCount = 0) : records(entryCount) {}

  // Append a copy of an entry (flag and payload) and point record i at it in
  // the given state (the record's size is the copy's length). Returns the
  // copy's offset in the file.
  uint32_t Append(int i, const std::vector<uint8_t>& entry, uint8_t state = kCacheByEngine);

  std::vector<uint8_t> Bytes() const;
  bool Write(const std::string& path) const;
};

// ---------------------------------------------------------------------------
// packtool's build: see PacktoolUsage() for the manifest. Reads the files the
// manifest names from inDir and writes ScnPac.Dat and/or ArchPac.Dat into
// outDir. *report lists what was written (entry numbers, index offset).
bool BuildPacksFromManifest(const std::string& manifest, const std::string& inDir,
                            const std::string& outDir, std::string* report, std::string* error);
const char* PacktoolUsage();
// The whole command line of packtool; returns the exit status.
int PacktoolMain(int argc, char** argv);
