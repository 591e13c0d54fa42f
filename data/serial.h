// One routine per stored record. A file record is described once, by a
// function Sync(SerialStream&, Record&) that names its fields in file order;
// the same function reads the record when the stream wraps a ByteReader and
// writes it when the stream wraps a ByteWriter, so the reader and the writer
// of a format cannot drift apart.
//
//   struct Thing { uint32_t offset; uint8_t state; char name[16]; };
//   void Sync(SerialStream& s, Thing& t) {
//     s.U32(t.offset);
//     s.U8(t.state);
//     s.Reserved(3);
//     s.FixedString(t.name, sizeof t.name);
//   }
//
// Errors are those of the wrapped reader or writer: sticky, so a caller syncs
// a whole record (or a table of them) and checks Ok() once. A read past the
// end yields zeros.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "data/bytes.h"

class SerialStream {
 public:
  explicit SerialStream(ByteReader& in) : in_(&in) {}
  explicit SerialStream(ByteWriter& out) : out_(&out) {}

  bool Reading() const { return in_ != nullptr; }
  bool Writing() const { return out_ != nullptr; }
  bool Ok() const { return in_ ? in_->Ok() : out_->Ok(); }
  size_t Position() const { return in_ ? in_->Position() : out_->Position(); }

  // Little-endian integers of the field's own width.
  void U8(uint8_t& v) {
    if (in_)
      v = in_->U8();
    else
      out_->U8(v);
  }
  void U16(uint16_t& v) {
    if (in_)
      v = in_->U16();
    else
      out_->U16(v);
  }
  void U32(uint32_t& v) {
    if (in_)
      v = in_->U32();
    else
      out_->U32(v);
  }
  void I16(int16_t& v) {
    if (in_)
      v = in_->I16();
    else
      out_->I16(v);
  }
  void I32(int32_t& v) {
    if (in_)
      v = in_->I32();
    else
      out_->I32(v);
  }
  // An IEEE single-precision float, bit for bit (NaNs included).
  void F32(float& v) {
    uint32_t bits = 0;
    if (out_) memcpy(&bits, &v, 4);
    U32(bits);
    memcpy(&v, &bits, 4);
  }

  // n bytes stored as they are.
  void Bytes(void* data, size_t n) {
    if (in_)
      in_->Bytes(data, n);
    else
      out_->Bytes(data, n);
  }

  // A zero-terminated string in a field of exactly width bytes (text holds
  // width bytes). Written as the text up to its terminator, then zeros; a
  // text that fills the field is cut by one byte so the field always holds
  // its terminator. Read as the field's bytes, the last one forced to 0: a
  // field without a terminator in the file must not run past text.
  void FixedString(char* text, size_t width) {
    if (width == 0) return;
    if (in_) {
      in_->Bytes(text, width);
      text[width - 1] = 0;
      return;
    }
    size_t n = strnlen(text, width - 1);
    out_->Bytes(text, n);
    out_->Zeros(width - n);
  }

  // A text field of exactly width bytes that holds its terminator only when
  // the text is shorter (text holds width + 1 bytes). Read as the field's
  // bytes with a terminator after them, so a full field keeps every byte and
  // never runs into the next field. Written as the text, cut at width, and
  // zeros.
  void TextField(char* text, size_t width) {
    if (in_) {
      in_->Bytes(text, width);
      text[width] = 0;
      return;
    }
    size_t n = strnlen(text, width);
    out_->Bytes(text, n);
    out_->Zeros(width - n);
  }

  // Any bytes as a u32 length and the bytes. Read as "" with the error set
  // when the length is above maxBytes or runs past the data.
  void LengthString(std::string& text, uint32_t maxBytes) {
    if (out_) {
      out_->U32(static_cast<uint32_t>(text.size()));
      out_->Bytes(text.data(), text.size());
      return;
    }
    uint32_t n = in_->U32();
    const uint8_t* p = n <= maxBytes ? in_->Take(n) : nullptr;
    if (!p) {
      in_->Fail();
      text.clear();
      return;
    }
    text.assign(reinterpret_cast<const char*>(p), n);
  }

  // Bytes the format reserves: skipped when reading, written as zeros.
  void Reserved(size_t n) {
    if (in_)
      in_->Skip(n);
    else
      out_->Zeros(n);
  }

 private:
  ByteReader* in_ = nullptr;
  ByteWriter* out_ = nullptr;
};

// Plain integers as fields of their own, so that arrays of them sync like
// arrays of records.
inline void Sync(SerialStream& s, uint8_t& v) { s.U8(v); }
inline void Sync(SerialStream& s, uint16_t& v) { s.U16(v); }
inline void Sync(SerialStream& s, uint32_t& v) { s.U32(v); }
inline void Sync(SerialStream& s, int16_t& v) { s.I16(v); }
inline void Sync(SerialStream& s, int32_t& v) { s.I32(v); }
inline void Sync(SerialStream& s, float& v) { s.F32(v); }
// UTF-16 code units, as the string variables of the save file hold them.
inline void Sync(SerialStream& s, char16_t& v) {
  uint16_t u = static_cast<uint16_t>(v);
  s.U16(u);
  v = static_cast<char16_t>(u);
}

// A fixed array of records, integers or arrays.
template <typename Item, size_t N>
void Sync(SerialStream& s, Item (&items)[N]);

// count items one after another.
template <typename Item>
void SyncArray(SerialStream& s, Item* items, size_t count) {
  for (size_t i = 0; i < count; i++) Sync(s, items[i]);
}
template <typename Item, size_t N>
void Sync(SerialStream& s, Item (&items)[N]) {
  SyncArray(s, items, N);
}

// One record from a reader; false (the record then holds zeros where the
// data ran out) when the reader had too little.
template <typename Record>
bool ReadRecord(ByteReader& in, Record* record) {
  SerialStream s(in);
  Sync(s, *record);
  return s.Ok();
}
// One record to a writer; false when it did not fit.
template <typename Record>
bool WriteRecord(ByteWriter& out, Record record) {
  SerialStream s(out);
  Sync(s, record);
  return s.Ok();
}
