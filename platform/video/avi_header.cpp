#include "platform/video/avi_header.h"

#include <algorithm>
#include <cstring>

namespace {

const uint32_t kRiff = AviFourCc("RIFF"), kAvi = AviFourCc("AVI "), kList = AviFourCc("LIST");
const uint32_t kHdrl = AviFourCc("hdrl"), kStrl = AviFourCc("strl");
const uint32_t kStrh = AviFourCc("strh"), kStrf = AviFourCc("strf");
const uint32_t kVids = AviFourCc("vids"), kAuds = AviFourCc("auds");
// A header list larger than this is no movie header we can use.
const uint32_t kMaxHeaderList = 16u << 20;
// Chunks looked at before the header list, at the top of the file.
const int kMaxTopChunks = 256;

uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The reader's side of a record's Sync: little-endian fields from a span,
// zeros past its end, with a sticky error.
class FieldReader {
 public:
  FieldReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Ok() const { return ok_; }
  void U16(uint16_t& v) { v = static_cast<uint16_t>(Take(2)); }
  void U32(uint32_t& v) { v = static_cast<uint32_t>(Take(4)); }
  void I16(int16_t& v) { v = static_cast<int16_t>(static_cast<uint16_t>(Take(2))); }
  void I32(int32_t& v) { v = static_cast<int32_t>(static_cast<uint32_t>(Take(4))); }

 private:
  uint64_t Take(size_t n) {
    if (!ok_ || size_ - pos_ < n) {
      ok_ = false;
      return 0;
    }
    uint64_t v = 0;
    for (size_t i = 0; i < n; i++) v |= static_cast<uint64_t>(data_[pos_ + i]) << (8 * i);
    pos_ += n;
    return v;
  }
  const uint8_t* data_;
  size_t size_, pos_ = 0;
  bool ok_ = true;
};

// Each chunk of a list body: id, its body and the body's length, clipped to
// the list (a chunk's own size is never trusted beyond it).
template <typename F>
void ForEachChunk(const uint8_t* data, size_t size, F f) {
  size_t pos = 0;
  while (size - pos >= 8) {
    uint32_t id = Le32(data + pos), length = Le32(data + pos + 4);
    size_t body = pos + 8;
    size_t room = size - body;
    f(id, data + body, std::min<size_t>(length, room));
    if (length >= room) break;
    pos = body + length + (length & 1);
  }
}

bool ParseStreamList(const uint8_t* data, size_t size, AviHeaderStream* out) {
  memset(out, 0, sizeof *out);
  bool haveHeader = false;
  ForEachChunk(data, size, [&](uint32_t id, const uint8_t* body, size_t n) {
    if (id == kStrh && !haveHeader) {
      FieldReader r(body, n);
      SyncAviStreamHeader(r, out->header);
      haveHeader = r.Ok();
    } else if (id == kStrf && haveHeader) {
      FieldReader r(body, n);
      if (out->header.fccType == kVids) {
        SyncAviBitmapHeader(r, out->bitmap);
        out->hasBitmap = r.Ok();
      } else if (out->header.fccType == kAuds) {
        SyncAviWaveFormat(r, out->wave);
        // The extra-bytes count is optional for plain PCM.
        out->hasWave = r.Ok() || n >= kAviWaveFormatBytes - 2;
      }
    }
  });
  return haveHeader;
}

}  // namespace

void ParseAviHeaderList(const uint8_t* data, size_t size, std::vector<AviHeaderStream>* streams) {
  bool damaged = false;
  ForEachChunk(data, size, [&](uint32_t id, const uint8_t* body, size_t n) {
    if (damaged || id != kList || n < 4 || Le32(body) != kStrl) return;
    AviHeaderStream s;
    if (ParseStreamList(body + 4, n - 4, &s))
      streams->push_back(s);
    else
      damaged = true;
  });
}

bool ReadAviHeader(AviReadAt read, void* source, int64_t fileSize,
                   std::vector<AviHeaderStream>* streams) {
  streams->clear();
  uint8_t head[12];
  if (!read(source, 0, head, sizeof head) || Le32(head) != kRiff || Le32(head + 8) != kAvi)
    return false;
  int64_t pos = 12;
  for (int i = 0; i < kMaxTopChunks && fileSize - pos >= 12; i++) {
    uint8_t chunk[12];
    if (!read(source, pos, chunk, sizeof chunk)) return false;
    uint32_t length = Le32(chunk + 4);
    if (Le32(chunk) == kList && Le32(chunk + 8) == kHdrl) {
      if (length < 4 || length > kMaxHeaderList) return false;
      size_t body = std::min<int64_t>(length - 4, fileSize - pos - 12);
      std::vector<uint8_t> list(body);
      if (body && !read(source, pos + 12, list.data(), body)) return false;
      ParseAviHeaderList(list.data(), list.size(), streams);
      return true;
    }
    pos += 8 + static_cast<int64_t>(length) + (length & 1);
  }
  return false;
}
