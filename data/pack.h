// ENGINEERS WORKING IN PARALLEL: read /work/main/ENGINEERS.md first (rules, git, build dirs, hard stop time).
// The data packs: the scenario pack, the main data pack with its disk cache,
// entry loading by resource reference, and the unpackers.
#pragma once

#include <cstddef>
#include <cstdint>

// Read entry grp of the scenario pack (scn 0) or of the main data pack (any
// other scn). Returns a heap buffer of the payload (inflated when the entry's
// flag says so) and its length in *length; null and length 0 when the entry
// cannot be read. The caller frees the buffer with free().
uint8_t* LoadPackEntry(int scn, int grp, uint32_t* length);

// Unpack the program's LZ format (a 4-byte unpacked size, then tokens) into
// destination, writing nothing at or past capacity. Returns the number of
// bytes produced, or -1 when the data is damaged (it runs past the end of the
// source, or a copy reaches before the start of the output).
int64_t DecompressLz(const uint8_t* source, size_t sourceLength, uint8_t* destination,
                     size_t capacity);

// Inflate a zlib stream. Returns a heap buffer (free()) and its length in
// *outLength, or null (length 0) on error or empty output.
uint8_t* InflateBuffer(const uint8_t* data, size_t length, uint32_t* outLength);

// The out-of-memory stop: a message box, then the game ends through mode 27.
void ShowMemoryError();
