/*
 * Serializes several containers from caller-supplied pixel data, all through ByteWriter. It writes
 * a CP tile sheet, a CP3X part set (which also carries icon image sets), a face sheet in three
 * layouts, an MC motion clip of length-prefixed frames, and a layered PSD image. Each writer
 * builds its output in one pass and returns the bytes. The PSD path uses local big-endian helpers,
 * PackBitsRow for optional run-length rows, and LayerInfo to place layer records ahead of their
 * channel data.
 */
#include "tools/picwriters.h"

#include <algorithm>
#include <cstring>

#include "data/bytes.h"

std::vector<uint8_t> WriteTileSheet(int bytesPerPixel, int32_t across, int32_t down, int32_t tileW,
                                    int32_t tileH, const uint8_t* picture, const uint8_t* palette) {
  std::vector<uint8_t> out;
  ByteWriter w(&out);
  w.Bytes("CP", 2);
  w.U16(uint16_t(bytesPerPixel));
  w.I32(across);
  w.I32(down);
  w.I32(tileW);
  w.I32(tileH);
  w.U32(0);
  const size_t bpp = size_t(bytesPerPixel);
  const size_t pitch = size_t(across) * size_t(tileW) * bpp;
  const size_t line = size_t(tileW) * bpp;
  for (int32_t r = 0; r < down; r++)
    for (int32_t c = 0; c < across; c++)
      for (int32_t k = 0; k < tileH; k++) {
        int64_t y = bytesPerPixel == 1 ? int64_t(down - 1 - r) * tileH + (tileH - 1 - k)
                                       : int64_t(r) * tileH + k;
        w.Bytes(picture + size_t(y) * pitch + size_t(c) * line, line);
      }
  // 1-byte sheets end with a 1024-byte palette, written as zeros when none is given.
  if (bytesPerPixel == 1) {
    if (palette)
      w.Bytes(palette, 1024);
    else
      w.Zeros(1024);
  }
  return out;
}

// After the tag, the constant 6 and the entry count, each entry's 32-byte header is followed by
// its parts, each part giving its position and size and then width * height four-byte pixels.
std::vector<uint8_t> WritePartSet(const std::vector<PartSetEntrySource>& entries) {
  std::vector<uint8_t> out;
  ByteWriter w(&out);
  w.Bytes("CP3X", 4);
  w.U32(6);
  w.U32(uint32_t(entries.size()));
  for (const PartSetEntrySource& e : entries) {
    w.Bytes(e.header, 32);
    for (const PartSource& p : e.parts) {
      w.I32(p.x);
      w.I32(p.y);
      w.I32(p.width);
      w.I32(p.height);
      w.Bytes(p.bgra, size_t(p.width) * size_t(p.height) * 4);
    }
  }
  return out;
}

std::vector<uint8_t> WriteFaceSheet(FaceLayout layout, int32_t width, int32_t height, int32_t rows,
                                    const uint8_t* pixels, const uint8_t* palette) {
  std::vector<uint8_t> out;
  ByteWriter w(&out);
  // Plain8 writes only 16-bit width and height before the pixels. The sheet layouts write a CP
  // header of one column by rows, and Sheet8 adds a palette. The pixel data is width * height *
  // rows pixels.
  const size_t bpp = layout == FaceLayout::Sheet32 ? 4 : 1;
  if (layout == FaceLayout::Plain8) {
    w.U16(uint16_t(width));
    w.U16(uint16_t(height));
  } else {
    w.Bytes("CP", 2);
    w.U16(uint16_t(bpp));
    w.I32(1);
    w.I32(rows);
    w.I32(width);
    w.I32(height);
    w.U32(0);
    if (layout == FaceLayout::Sheet8) {
      if (palette)
        w.Bytes(palette, 1024);
      else
        w.Zeros(1024);
    }
  }
  w.Bytes(pixels, size_t(width) * size_t(height) * size_t(rows) * bpp);
  return out;
}

bool ParseFaceLayout(const std::string& word, FaceLayout* layout) {
  // Exact lower-case words only; *layout is left untouched on failure.
  if (word == "plain8")
    *layout = FaceLayout::Plain8;
  else if (word == "sheet8")
    *layout = FaceLayout::Sheet8;
  else if (word == "sheet32")
    *layout = FaceLayout::Sheet32;
  else
    return false;
  return true;
}

std::vector<uint8_t> WriteIconImageSet(const std::vector<IconImageSource>& images) {
  std::vector<PartSetEntrySource> entries(images.size());
  for (size_t i = 0; i < images.size(); i++) {
    // Names longer than 32 bytes are cut to fit the header; exactly three parts are copied per
    // image.
    memcpy(entries[i].header, images[i].name.data(), std::min<size_t>(images[i].name.size(), 32));
    for (int k = 0; k < 3; k++) entries[i].parts[k] = images[i].parts[k];
  }
  return WritePartSet(entries);
}

std::vector<uint8_t> WriteMotionClip(uint32_t clip,
                                     const std::vector<std::vector<uint8_t>>& frames) {
  std::vector<uint8_t> data;
  ByteWriter d(&data);
  // Frames are gathered first so the data size is known before the header, which is MC, a zero
  // 16-bit field, the clip number, 16 (the header's own byte count) and the data size.
  for (const std::vector<uint8_t>& f : frames) {
    d.U32(uint32_t(f.size()));
    d.Bytes(f.data(), f.size());
  }
  std::vector<uint8_t> out;
  ByteWriter w(&out);
  w.Bytes("MC", 2);
  w.U16(0);
  w.U32(clip);
  w.U32(16);
  w.U32(uint32_t(data.size()));
  w.Bytes(data.data(), data.size());
  return out;
}

// A run of 2-128 equal bytes becomes 1 - run as a signed byte, followed by the byte; otherwise up
// to 128 literal bytes follow a count - 1 byte. For example, AAAB gives 0xFE A, then 0x00 B.
std::vector<uint8_t> PackBitsRow(const uint8_t* row, size_t n) {
  std::vector<uint8_t> out;
  size_t i = 0;
  while (i < n) {
    size_t run = 1;
    while (i + run < n && run < 128 && row[i + run] == row[i]) run++;
    if (run >= 2) {
      out.push_back(uint8_t(int8_t(1 - int(run))));
      out.push_back(row[i]);
      i += run;
      continue;
    }
    size_t lit = 1;
    // A literal stops before a pair of equal bytes so that the pair can start a run.
    while (i + lit < n && lit < 128 && !(i + lit + 1 < n && row[i + lit] == row[i + lit + 1]))
      lit++;
    out.push_back(uint8_t(lit - 1));
    out.insert(out.end(), row + i, row + i + lit);
    i += lit;
  }
  return out;
}

namespace {

// Big-endian writes through a little-endian writer.
void Be16(ByteWriter& w, uint32_t v) {
  uint8_t b[2] = {uint8_t(v >> 8), uint8_t(v)};
  w.Bytes(b, 2);
}
void Be32(ByteWriter& w, uint32_t v) {
  uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
  w.Bytes(b, 4);
}

// A layer channel: u16 compression, then raw rows or counts and PackBits rows.
std::vector<uint8_t> LayerChannel(const std::vector<uint8_t>& plane, int32_t width, int32_t height,
                                  bool packBits) {
  std::vector<uint8_t> out;
  ByteWriter w(&out);
  Be16(w, packBits ? 1 : 0);
  if (!packBits) {
    w.Bytes(plane.data(), plane.size());
    return out;
  }
  // Rows are packed first because all per-row byte counts come before any row data.
  std::vector<std::vector<uint8_t>> rows;
  for (int32_t y = 0; y < height; y++)
    rows.push_back(PackBitsRow(plane.data() + size_t(y) * size_t(width), size_t(width)));
  for (const auto& r : rows) Be16(w, uint32_t(r.size()));
  for (const auto& r : rows) w.Bytes(r.data(), r.size());
  return out;
}

std::vector<uint8_t> LayerInfo(const PsdSource& src) {
  std::vector<uint8_t> records, channelData;
  ByteWriter r(&records);
  for (const PsdLayerSource& l : src.layers) {
    const int32_t w = l.right - l.left, h = l.bottom - l.top;
    Be32(r, uint32_t(l.top));
    Be32(r, uint32_t(l.left));
    Be32(r, uint32_t(l.bottom));
    Be32(r, uint32_t(l.right));
    Be16(r, uint32_t(l.ids.size()));
    // Channels are encoded before the record because the record carries each channel's encoded
    // length.
    std::vector<std::vector<uint8_t>> channels;
    for (size_t c = 0; c < l.ids.size(); c++)
      channels.push_back(LayerChannel(l.planes[c], w, h, src.packBits));
    for (size_t c = 0; c < l.ids.size(); c++) {
      Be16(r, uint16_t(l.ids[c]));
      Be32(r, uint32_t(channels[c].size()));
    }
    r.Bytes("8BIMnorm", 8);
    r.Bytes("\xff\x00\x00\x00", 4);  // opacity, clipping, flags, filler
    std::vector<uint8_t> extra;
    ByteWriter e(&extra);
    Be32(e, 0);  // no mask
    Be32(e, 0);  // no blending ranges
    const size_t nameLength = std::min<size_t>(l.name.size(), 255);
    e.U8(uint8_t(nameLength));
    e.Bytes(l.name.data(), nameLength);
    // Pads the length byte plus the name to a multiple of 4; a 5-byte name gives 6 bytes, padded
    // by 2.
    e.Zeros((4 - (nameLength + 1) % 4) % 4);
    // A negative section writes no lsct block.
    if (l.section >= 0) {
      e.Bytes("8BIMlsct", 8);
      Be32(e, 4);
      Be32(e, uint32_t(l.section));
    }
    Be32(r, uint32_t(extra.size()));
    r.Bytes(extra.data(), extra.size());
    for (const auto& c : channels) channelData.insert(channelData.end(), c.begin(), c.end());
  }
  std::vector<uint8_t> info;
  ByteWriter i(&info);
  // The length covers the 2-byte layer count, all records and all channel data.
  Be32(i, uint32_t(2 + records.size() + channelData.size()));
  Be16(i, uint32_t(src.layers.size()));
  i.Bytes(records.data(), records.size());
  i.Bytes(channelData.data(), channelData.size());
  return info;
}

}  // namespace

std::vector<uint8_t> WritePsd(const PsdSource& src) {
  std::vector<uint8_t> out;
  ByteWriter w(&out);
  // Version 1, six reserved zero bytes, the plane count, height, width, depth 8 and mode; the
  // colour mode data and resources are left empty.
  w.Bytes("8BPS", 4);
  Be16(w, 1);
  w.Zeros(6);
  Be16(w, uint32_t(src.planes.size()));
  Be32(w, uint32_t(src.height));
  Be32(w, uint32_t(src.width));
  Be16(w, 8);
  Be16(w, uint32_t(src.mode));
  Be32(w, 0);  // colour mode data
  Be32(w, 0);  // image resources
  if (src.layers.empty()) {
    // With no layers, the layer section is just a zero length.
    Be32(w, 0);
  } else {
    std::vector<uint8_t> info = LayerInfo(src);
    Be32(w, uint32_t(info.size()));
    w.Bytes(info.data(), info.size());
  }
  Be16(w, src.packBits ? 1 : 0);
  if (!src.packBits) {
    for (const auto& p : src.planes) w.Bytes(p.data(), p.size());
    return out;
  }
  // One compression flag covers every plane; with PackBits, every row's byte count for all planes
  // comes first, then all row data.
  std::vector<std::vector<uint8_t>> rows;
  for (const auto& p : src.planes)
    for (int32_t y = 0; y < src.height; y++)
      rows.push_back(PackBitsRow(p.data() + size_t(y) * size_t(src.width), size_t(src.width)));
  for (const auto& r : rows) Be16(w, uint32_t(r.size()));
  for (const auto& r : rows) w.Bytes(r.data(), r.size());
  return out;
}
