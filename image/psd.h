// Photoshop files ("8BPS", version 1, 8 bits per channel, grayscale or RGB)
// as a LayeredImage: the composite picture and the tree of layer groups.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/surface.h"

enum : uint32_t { kPsdMaxSide = 30000 };  // the largest side a version-1 file may have

// One channel's pixel rows: compression 0 (raw rows of width bytes) or 1
// (PackBits rows whose big-endian u16 byte counts are at counts).
struct PsdChannelData {
  int16_t id;  // 0.. colour, -1 alpha, anything else skipped
  int compression;
  const uint8_t* counts;  // height u16 counts (PackBits only)
  const uint8_t* data;    // the first row's bytes
  size_t dataLength;      // bytes of rows available from data
};

struct PsdLayerRecord {
  int32_t x, y, width, height;
  std::vector<int16_t> channelIds;
  std::vector<uint32_t> channelLengths;
  std::vector<PsdChannelData> channels;  // located after all records are read
  char blendKey[4];
  char name[256];
  int32_t section;  // 0 layer, 1 open group, 2 closed group, 3 group divider
};

// A LayeredImage, or null with g_imageError 2 (not a file this loader takes)
// or 1 (memory).
Surface* LoadPsd(const uint8_t* data, size_t size);

// PackBits into out; the number of bytes written.
size_t UnpackPackBits(uint8_t* out, size_t outLength, const uint8_t* in, size_t inLength);

// The Surface of width x height pixels from channels (grayscale when
// colourChannels is 1, RGB when 3): 8-bit grey, 24-bit RGB, or 32-bit when
// there are more channels than colours (the extra one is alpha). Null when
// memory runs out or the channel data cannot cover the picture.
Surface* PsdBuildSurface(int32_t width, int32_t height, int colourChannels,
                         const std::vector<PsdChannelData>& channels);

// Store one decoded channel row into a row of Surface pixels.
void PsdPutChannelRow(uint8_t* row, const uint8_t* channelRow, int bytesPerPixel, int32_t width,
                      int channelId, bool grey);

// Parse the layer information at the start of data (the layer and mask
// section's body) into records; false when it is damaged beyond use.
bool PsdReadLayerInfo(const uint8_t* data, size_t size, std::vector<PsdLayerRecord>* records);

// Fill node's children from records[index...]; the index after the last
// record used.
size_t PsdBuildLayerTree(LayerNode* node, size_t index, const std::vector<PsdLayerRecord>& records,
                         int colourChannels, int depth);
