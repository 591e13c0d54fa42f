#include "image/psd.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "data/bytes.h"

namespace {

uint16_t BeU16(ByteReader& in) {
  const uint8_t* p = in.Take(2);
  return p ? LoadBe16(p) : 0;
}

uint32_t BeU32(ByteReader& in) {
  const uint8_t* p = in.Take(4);
  return p ? LoadBe32(p) : 0;
}

const int kMaxGroupDepth = 64;  // deeper nesting is flattened, the stack stays bounded

// The fewest bytes that can hold a channel of width x height pixels: raw
// rows, or per row one PackBits run per 128 pixels. Sizes come from the
// file; a picture its data cannot cover is not allocated.
uint64_t MinChannelBytes(const PsdChannelData& c, int32_t width, int32_t height) {
  if (c.compression == 0) return uint64_t(width) * uint64_t(height);
  return uint64_t(height) * 2 * ((uint64_t(width) + 127) / 128);
}

bool UsedId(int16_t id, int colourChannels) { return id == -1 || (id >= 0 && id < colourChannels); }

}  // namespace

size_t UnpackPackBits(uint8_t* out, size_t outLength, const uint8_t* in, size_t inLength) {
  size_t o = 0, i = 0;
  while (o < outLength && i < inLength) {
    int n = int8_t(in[i++]);
    if (n == -128) continue;
    if (n < 0) {
      if (i >= inLength) break;
      size_t count = std::min<size_t>(size_t(1 - n), outLength - o);
      memset(out + o, in[i++], count);
      o += count;
    } else {
      size_t count = std::min({size_t(n) + 1, outLength - o, inLength - i});
      memcpy(out + o, in + i, count);
      o += count;
      i += size_t(n) + 1;
    }
  }
  return o;
}

void PsdPutChannelRow(uint8_t* row, const uint8_t* channelRow, int bytesPerPixel, int32_t width,
                      int channelId, bool grey) {
  // Pixels end as every Surface holds them: grey, or blue, green, red (and
  // alpha last).
  if (channelId == -1) {
    if (bytesPerPixel != 4) return;
    for (int32_t x = 0; x < width; x++) row[x * 4 + 3] = channelRow[x];
    return;
  }
  if (grey) {
    for (int32_t x = 0; x < width; x++)
      for (int b = 0; b < std::min(bytesPerPixel, 3); b++)
        row[x * bytesPerPixel + b] = channelRow[x];
    return;
  }
  const int at = 2 - channelId;  // red 0 -> byte 2, green 1 -> 1, blue 2 -> 0
  for (int32_t x = 0; x < width; x++) row[x * bytesPerPixel + at] = channelRow[x];
}

Surface* PsdBuildSurface(int32_t width, int32_t height, int colourChannels,
                         const std::vector<PsdChannelData>& channels) {
  const size_t k = std::min<size_t>(channels.size(), 4);
  const bool grey = colourChannels == 1;
  const bool alpha = channels.size() > size_t(colourChannels);
  // Grey with alpha becomes a 32-bit picture (grey in blue, green and red):
  // a 2-byte grey-alpha pixel would be read as RGB555 by every blitter.
  const int type = alpha ? Bgra32 : grey ? Indexed8 : Bgr24;
  // The picture is as wide as the file says. Widening it to the padded row
  // length over the channel count (a grey picture of width 5 would become 8
  // wide) would add columns no channel fills, drawn as stray pixels.
  bool anyUsed = false;
  for (size_t c = 0; c < k; c++) {
    if (!UsedId(channels[c].id, colourChannels)) continue;
    anyUsed = true;
    if (MinChannelBytes(channels[c], width, height) > channels[c].dataLength) return nullptr;
  }
  // Without a channel that carries pixels there is nothing to show, and the
  // size alone (from the file) is no reason to allocate.
  if (!anyUsed && width > 0 && height > 0) return nullptr;
  Surface* s = CreateSurface(type, width, height);
  if (!s) return nullptr;
  const size_t pitch = size_t(width) * size_t(type);
  memset(s->pixels, 0, pitch * size_t(height));
  if (type == Indexed8)
    for (int i = 0; i < 256; i++) {  // a grey ramp
      s->block[i * 4 + 0] = s->block[i * 4 + 1] = s->block[i * 4 + 2] = uint8_t(i);
      s->block[i * 4 + 3] = 255;
    }
  if (type == Bgra32)  // opaque unless an alpha channel says otherwise
    for (size_t i = 0; i < size_t(width) * size_t(height); i++) s->pixels[i * 4 + 3] = 255;
  uint8_t* line = static_cast<uint8_t*>(malloc(size_t(width) + 1));
  if (!line) {
    FreeSurface(s);
    return nullptr;
  }
  for (size_t c = 0; c < k && width > 0; c++) {
    const PsdChannelData& ch = channels[c];
    if (!UsedId(ch.id, colourChannels)) continue;
    size_t at = 0;
    for (int32_t y = 0; y < height; y++) {
      memset(line, 0, size_t(width));
      if (ch.compression == 1) {
        size_t n = LoadBe16(ch.counts + size_t(y) * 2);
        n = std::min(n, ch.dataLength - std::min(at, ch.dataLength));
        UnpackPackBits(line, size_t(width), ch.data + at, n);
        at += n;
      } else {
        memcpy(line, ch.data + size_t(y) * size_t(width), size_t(width));
      }
      // Rows lie at the Surface's own pitch, whatever the width.
      PsdPutChannelRow(s->pixels + size_t(y) * pitch, line, type, width, ch.id, grey);
    }
  }
  free(line);
  return s;
}

namespace {

// One layer record; false when the records end here (no "8BIM", or the data
// run out).
bool PsdReadLayerRecord(ByteReader& in, PsdLayerRecord* r) {
  int32_t top = int32_t(BeU32(in)), left = int32_t(BeU32(in));
  int32_t bottom = int32_t(BeU32(in)), right = int32_t(BeU32(in));
  uint16_t channelCount = BeU16(in);
  if (in.Failed() || size_t(channelCount) * 6 > in.Remaining()) return false;
  for (uint16_t i = 0; i < channelCount; i++) {
    r->channelIds.push_back(int16_t(BeU16(in)));
    r->channelLengths.push_back(BeU32(in));
  }
  const uint8_t* sig = in.Take(4);
  if (!sig || memcmp(sig, "8BIM", 4) != 0) return false;
  in.Bytes(r->blendKey, 4);
  in.Skip(4);  // opacity, clipping, flags, filler
  uint32_t extraLength = BeU32(in);
  const uint8_t* extra = in.Take(extraLength);
  if (!extra) return false;
  // The rectangle comes from the file: an inverted or oversized one gives
  // an empty layer rather than a negative or huge Surface.
  int64_t w = int64_t(right) - left, h = int64_t(bottom) - top;
  if (w < 0 || h < 0 || w > kPsdMaxSide || h > kPsdMaxSide) w = h = 0;
  r->x = left;
  r->y = top;
  r->width = int32_t(w);
  r->height = int32_t(h);
  r->name[0] = 0;
  r->section = 0;
  ByteReader ex(extra, extraLength);
  ex.Skip(BeU32(ex));  // layer mask data
  ex.Skip(BeU32(ex));  // blending ranges
  uint8_t nameLength = ex.U8();
  const uint8_t* name = ex.Take(nameLength);
  if (name) {
    memcpy(r->name, name, nameLength);
    r->name[nameLength] = 0;
  }
  size_t pad = (4 - (size_t(nameLength) + 1) % 4) % 4;
  ex.Skip(pad);
  while (ex.Ok() && ex.Remaining() >= 12) {
    const uint8_t* blockSig = ex.Take(4);
    if (memcmp(blockSig, "8BIM", 4) != 0 && memcmp(blockSig, "8B64", 4) != 0) break;
    const uint8_t* key = ex.Take(4);
    uint32_t length = BeU32(ex);
    const uint8_t* body = ex.Take(length);
    if (!body) break;
    if (memcmp(key, "lsct", 4) == 0 && length >= 4)
      r->section = int32_t((uint32_t(LoadBe16(body)) << 16) | LoadBe16(body + 2));
  }
  return true;
}

// Point a layer channel's rows into its block: u16 compression, the PackBits
// counts, the rows.
PsdChannelData LocateLayerChannel(int16_t id, const uint8_t* block, size_t length, int32_t height) {
  PsdChannelData c{id, 0, nullptr, nullptr, 0};
  if (length < 2) {
    c.id = -2;
    return c;
  }
  c.compression = LoadBe16(block);
  size_t counts = c.compression == 1 ? size_t(height) * 2 : 0;
  if (c.compression > 1 || length - 2 < counts) {
    c.id = -2;  // an unknown compression ends this layer's channels
    return c;
  }
  c.counts = block + 2;
  c.data = block + 2 + counts;
  c.dataLength = length - 2 - counts;
  return c;
}

}  // namespace

bool PsdReadLayerInfo(const uint8_t* data, size_t size, std::vector<PsdLayerRecord>* records) {
  ByteReader in(data, size);
  BeU32(in);  // the layer information's own length: the section's bounds are used instead
  int count = std::abs(int(int16_t(BeU16(in))));
  if (in.Failed()) return false;
  for (int i = 0; i < count; i++) {
    PsdLayerRecord r;
    if (!PsdReadLayerRecord(in, &r)) break;
    records->push_back(std::move(r));
  }
  for (PsdLayerRecord& r : *records) {
    bool stop = false;
    for (size_t c = 0; c < r.channelIds.size(); c++) {
      const uint8_t* block = in.Take(r.channelLengths[c]);
      PsdChannelData ch =
          LocateLayerChannel(r.channelIds[c], block, block ? r.channelLengths[c] : 0, r.height);
      if (!block || ch.id == -2) stop = true;
      if (stop) ch.id = -2;
      r.channels.push_back(ch);
    }
  }
  return true;
}

size_t PsdBuildLayerTree(LayerNode* node, size_t index, const std::vector<PsdLayerRecord>& records,
                         int colourChannels, int depth) {
  while (index < records.size()) {
    const PsdLayerRecord& r = records[index];
    if (r.section == 1 || r.section == 2) {
      memcpy(node->name, r.name, sizeof node->name);
      node->isGroup = 1;
      return index + 1;
    }
    LayerNode child;
    memset(&child, 0, sizeof child);
    if (r.section == 3 && depth < kMaxGroupDepth) {
      index = PsdBuildLayerTree(&child, index + 1, records, colourChannels, depth + 1);
    } else {
      memcpy(child.name, r.name, sizeof child.name);
      child.centreX = r.width / 2 + r.x;
      child.centreY = r.height / 2 + r.y;
      if (r.section != 3)
        child.surface = PsdBuildSurface(r.width, r.height, colourChannels, r.channels);
      index++;
    }
    LayerNode* grown = static_cast<LayerNode*>(
        realloc(node->children, sizeof(LayerNode) * (size_t(node->childCount) + 1)));
    if (!grown) {
      FreeLayerTree(&child);
      continue;
    }
    node->children = grown;
    node->children[node->childCount++] = child;
  }
  return index;
}

Surface* LoadPsd(const uint8_t* data, size_t size) {
  ByteReader in(data, size);
  const uint8_t* sig = in.Take(4);
  const uint16_t version = BeU16(in);
  in.Skip(6);
  const uint16_t channelCount = BeU16(in);
  const uint32_t height = BeU32(in), width = BeU32(in);
  const uint16_t depth = BeU16(in), mode = BeU16(in);
  // Indexed files are refused: without the colour table there are no
  // colours, and with it the loader has nothing to put them in.
  if (!sig || memcmp(sig, "8BPS", 4) != 0 || version != 1 || depth != 8 ||
      (mode != 1 && mode != 3) || channelCount == 0 || width > kPsdMaxSide ||
      height > kPsdMaxSide) {
    g_imageError = 2;
    return nullptr;
  }
  const int colourChannels = mode == 1 ? 1 : 3;
  in.Skip(BeU32(in));  // colour mode data
  uint32_t resources = BeU32(in);
  in.Skip(resources & 0x80000000u ? 0 : resources);
  const uint32_t layerLength = BeU32(in);
  const uint8_t* layerSection = in.Take(layerLength);
  const uint16_t compression = BeU16(in);
  if (in.Failed() || !layerSection || compression > 1) {
    g_imageError = 2;
    return nullptr;
  }
  std::vector<PsdLayerRecord> records;
  if (layerLength > 0) PsdReadLayerInfo(layerSection, layerLength, &records);

  // The composite's channels: colour ids, then alpha, then skipped ones.
  const size_t used = std::min<size_t>(channelCount, 4);
  std::vector<PsdChannelData> composite;
  const size_t rest = in.Remaining();
  const uint8_t* image = rest ? in.Take(rest) : nullptr;
  size_t countsBytes = compression == 1 ? size_t(channelCount) * height * 2 : 0;
  if (countsBytes > rest) {
    g_imageError = 2;
    return nullptr;
  }
  size_t dataAt = countsBytes;
  for (size_t c = 0; c < used; c++) {
    int16_t id = c < size_t(colourChannels) ? int16_t(c) : c == size_t(colourChannels) ? -1 : -2;
    PsdChannelData ch{id, compression, nullptr, nullptr, 0};
    if (compression == 1) ch.counts = image + c * height * 2;
    if (image) ch.data = image + std::min(dataAt, rest);
    ch.dataLength = rest - std::min(dataAt, rest);
    if (compression == 1) {
      for (uint32_t y = 0; y < height; y++) dataAt += LoadBe16(ch.counts + y * 2);
    } else {
      dataAt += size_t(width) * height;
    }
    // The composite keeps only as many channels as the header counts.
    composite.push_back(ch);
  }
  if (channelCount > used) {
    // Channels past the fourth are ignored, but they still decide whether
    // there is an alpha channel.
    for (size_t c = used; c < channelCount; c++) composite.push_back({-2, 0, nullptr, nullptr, 0});
  }
  for (size_t c = 0; c < used; c++)
    if (UsedId(composite[c].id, colourChannels) &&
        MinChannelBytes(composite[c], int32_t(width), int32_t(height)) > composite[c].dataLength) {
      g_imageError = 2;  // the image data cannot cover the picture
      return nullptr;
    }
  LayeredImage* li = static_cast<LayeredImage*>(calloc(1, sizeof(LayeredImage)));
  if (!li) {
    g_imageError = 1;
    return nullptr;
  }
  li->type = KindLayeredImage;
  li->composite = PsdBuildSurface(int32_t(width), int32_t(height), colourChannels, composite);
  if (!li->composite) {
    free(li);
    g_imageError = 1;
    return nullptr;
  }
  if (!records.empty()) {
    li->root = static_cast<LayerNode*>(calloc(1, sizeof(LayerNode)));
    if (li->root) {
      PsdBuildLayerTree(li->root, 0, records, colourChannels, 0);
      li->root->name[0] = 0;
      li->root->isGroup = 1;
      li->root->centreX = li->root->centreY = 0;
    }
  }
  g_imageError = 0;
  return reinterpret_cast<Surface*>(li);
}
