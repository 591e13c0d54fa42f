// Little-endian records in memory: the one place that reads and writes them.
//
// ByteReader walks a block with a position and the length that remains;
// a read that would run past the end reads nothing, returns 0 and sets a
// sticky error, so a parser can read a whole record and check Ok() once.
// ByteWriter is its twin: it writes into a fixed block (a write that does not
// fit writes nothing and sets the sticky error) or appends to a growing
// vector.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// Unchecked loads and stores for hot loops whose bounds are already known.
inline uint16_t LoadLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t LoadLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
// Big-endian fields (PSD pictures, MIDI songs).
inline uint16_t LoadBe16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline uint32_t LoadBe32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}
inline void StoreLe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void StoreLe32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

class ByteReader {
 public:
  ByteReader(const void* data, size_t size)
      : data_(static_cast<const uint8_t*>(data)), size_(data ? size : 0) {}

  size_t Position() const { return pos_; }
  size_t Size() const { return size_; }
  size_t Remaining() const { return size_ - pos_; }
  bool Ok() const { return !error_; }
  bool Failed() const { return error_; }

  uint8_t U8() {
    const uint8_t* p = Take(1);
    return p ? p[0] : 0;
  }
  uint16_t U16() {
    const uint8_t* p = Take(2);
    return p ? LoadLe16(p) : 0;
  }
  uint32_t U32() {
    const uint8_t* p = Take(4);
    return p ? LoadLe32(p) : 0;
  }
  int16_t I16() { return static_cast<int16_t>(U16()); }
  int32_t I32() { return static_cast<int32_t>(U32()); }

  // Copy n bytes out; on a shortage out is zero-filled and the error set.
  bool Bytes(void* out, size_t n) {
    if (n == 0) return !error_;
    const uint8_t* p = Take(n);
    if (!p) {
      memset(out, 0, n);
      return false;
    }
    memcpy(out, p, n);
    return true;
  }
  // A pointer to the next n bytes (and move past them), or null.
  const uint8_t* Take(size_t n) {
    if (error_ || n > size_ - pos_) {
      error_ = true;
      return nullptr;
    }
    const uint8_t* p = data_ + pos_;
    pos_ += n;
    return p;
  }
  bool Skip(size_t n) {
    if (n == 0) return !error_;
    return Take(n) != nullptr;
  }
  bool Seek(size_t pos) {
    if (error_ || pos > size_) {
      error_ = true;
      return false;
    }
    pos_ = pos;
    return true;
  }
  // Set the sticky error: what was read does not make sense.
  void Fail() { error_ = true; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  bool error_ = false;
};

class ByteWriter {
 public:
  // Into a fixed block of capacity bytes.
  ByteWriter(void* data, size_t capacity)
      : fixed_(static_cast<uint8_t*>(data)), capacity_(data ? capacity : 0) {}
  // Appending to out (writes start at its current end).
  explicit ByteWriter(std::vector<uint8_t>* out) : out_(out), pos_(out ? out->size() : 0) {}

  size_t Position() const { return pos_; }
  bool Ok() const { return !error_; }
  bool Failed() const { return error_; }

  void U8(uint8_t v) { Bytes(&v, 1); }
  void U16(uint16_t v) {
    uint8_t b[2];
    StoreLe16(b, v);
    Bytes(b, 2);
  }
  void U32(uint32_t v) {
    uint8_t b[4];
    StoreLe32(b, v);
    Bytes(b, 4);
  }
  void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }

  bool Bytes(const void* data, size_t n) {
    if (n == 0) return !error_;
    uint8_t* p = Reserve(n);
    if (!p) return false;
    memcpy(p, data, n);
    return true;
  }
  bool Zeros(size_t n) {
    if (n == 0) return !error_;
    uint8_t* p = Reserve(n);
    if (!p) return false;
    memset(p, 0, n);
    return true;
  }
  // Move the write position; a growing vector is zero-filled up to it.
  bool Seek(size_t pos) {
    if (error_) return false;
    if (out_) {
      if (pos > out_->size()) out_->resize(pos, 0);
    } else if (pos > capacity_) {
      error_ = true;
      return false;
    }
    pos_ = pos;
    return true;
  }

 private:
  uint8_t* Reserve(size_t n) {
    if (error_) return nullptr;
    if (out_) {
      if (pos_ + n > out_->size()) out_->resize(pos_ + n);
      uint8_t* p = out_->data() + pos_;
      pos_ += n;
      return p;
    }
    if (n > capacity_ - pos_) {
      error_ = true;
      return nullptr;
    }
    uint8_t* p = fixed_ + pos_;
    pos_ += n;
    return p;
  }

  uint8_t* fixed_ = nullptr;
  size_t capacity_ = 0;
  std::vector<uint8_t>* out_ = nullptr;
  size_t pos_ = 0;
  bool error_ = false;
};
