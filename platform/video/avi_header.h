// The header list of an AVI file read by our own bounded walk: the facts of
// each stream's header that the decoder library does not keep as the file
// gives them (the start, the length and the sample size of a stream).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/video/avi_records.h"

struct AviHeaderStream {
  AviStreamHeader header;
  bool hasBitmap, hasWave;
  AviBitmapHeader bitmap;
  AviWaveFormat wave;
};

// Reads bytes of the file at an offset; false when they are not all there.
typedef bool (*AviReadAt)(void* source, int64_t offset, void* buffer, size_t bytes);

// Find the "hdrl" list of the RIFF "AVI " file and read its streams in
// order. False when the file does not start as an AVI file or holds no
// header list; a damaged stream record ends the list there.
bool ReadAviHeader(AviReadAt read, void* source, int64_t fileSize,
                   std::vector<AviHeaderStream>* streams);
// The same over the bytes of a header list's body (after "hdrl").
void ParseAviHeaderList(const uint8_t* data, size_t size, std::vector<AviHeaderStream>* streams);
