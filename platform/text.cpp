#include "platform/text.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace {

// Convert with iconv; an unconvertible unit becomes question (in the target
// encoding's width) and conversion goes on after it. Without a question,
// conversion stops there: false, with what was converted so far.
bool ConvertInto(const char* to, const char* from, const char* data, size_t size, size_t unit,
                 const char* question, size_t questionSize, std::string* out) {
  out->clear();
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  char* in = const_cast<char*>(data);
  size_t inLeft = size;
  char buf[1024];
  bool whole = true;
  while (inLeft > 0 && whole) {
    char* o = buf;
    size_t oLeft = sizeof buf;
    size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
    out->append(buf, static_cast<size_t>(o - buf));
    if (r == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL: skip one unit and mark it.
      whole = question != nullptr;
      size_t skip = inLeft < unit ? inLeft : unit;
      in += skip;
      inLeft -= skip;
      if (question) out->append(question, questionSize);
    }
  }
  char* o = buf;
  size_t oLeft = sizeof buf;
  iconv(cd, nullptr, nullptr, &o, &oLeft);
  out->append(buf, static_cast<size_t>(o - buf));
  iconv_close(cd);
  return whole;
}

std::string Convert(const char* to, const char* from, const char* data, size_t size, size_t unit,
                    const char* question, size_t questionSize) {
  std::string out;
  ConvertInto(to, from, data, size, unit, question, questionSize, &out);
  return out;
}

const char kQuestion16[2] = {'?', 0};

}  // namespace

std::string Cp932ToUtf8(const std::string& sjis) {
  return Convert("UTF-8", "CP932", sjis.data(), sjis.size(), 1, "?", 1);
}

std::string Utf8ToCp932(const std::string& utf8) {
  return Convert("CP932", "UTF-8", utf8.data(), utf8.size(), 1, "?", 1);
}

std::u16string Cp932ToUtf16(const std::string& sjis) {
  std::string bytes = Convert("UTF-16LE", "CP932", sjis.data(), sjis.size(), 1, kQuestion16, 2);
  std::u16string out(bytes.size() / 2, u'\0');
  memcpy(out.data(), bytes.data(), out.size() * 2);
  return out;
}

std::string Utf16ToCp932(const std::u16string& text) {
  return Convert("CP932", "UTF-16LE", reinterpret_cast<const char*>(text.data()), text.size() * 2,
                 2, "?", 1);
}

std::string Utf16ToUtf8(const std::u16string& text) {
  return Convert("UTF-8", "UTF-16LE", reinterpret_cast<const char*>(text.data()), text.size() * 2,
                 2, "?", 1);
}

std::u16string Utf8ToUtf16(const std::string& utf8) {
  std::string bytes = Convert("UTF-16LE", "UTF-8", utf8.data(), utf8.size(), 1, kQuestion16, 2);
  std::u16string out(bytes.size() / 2, u'\0');
  memcpy(out.data(), bytes.data(), out.size() * 2);
  return out;
}

bool IsCp932LeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9f) || (byte >= 0xe0 && byte <= 0xfc);
}

bool IsCp932TrailByte(unsigned char byte) { return byte >= 0x40 && byte <= 0xfc && byte != 0x7f; }

std::string Cp932Cut(const std::string& sjis, size_t maxBytes) {
  size_t end = 0;
  while (end < sjis.size()) {
    size_t width = IsCp932LeadByte(static_cast<unsigned char>(sjis[end])) ? 2 : 1;
    if (end + width > sjis.size() || end + width > maxBytes) break;
    end += width;
  }
  return sjis.substr(0, end);
}

bool IsUtf8(std::string_view bytes) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  for (size_t i = 0; i < n;) {
    unsigned char c = s[i];
    if (c < 0x80) {
      i++;
      continue;
    }
    // The second byte's range rules out overlong forms, surrogates and code
    // points above U+10FFFF.
    size_t more;
    unsigned char low = 0x80, high = 0xbf;
    if (c >= 0xc2 && c <= 0xdf) {
      more = 1;
    } else if (c >= 0xe0 && c <= 0xef) {
      more = 2;
      if (c == 0xe0) low = 0xa0;
      if (c == 0xed) high = 0x9f;
    } else if (c >= 0xf0 && c <= 0xf4) {
      more = 3;
      if (c == 0xf0) low = 0x90;
      if (c == 0xf4) high = 0x8f;
    } else {
      return false;
    }
    if (more >= n - i) return false;
    for (size_t k = 1; k <= more; k++) {
      unsigned char t = s[i + k];
      if (t < (k == 1 ? low : 0x80) || t > (k == 1 ? high : 0xbf)) return false;
    }
    i += 1 + more;
  }
  return true;
}

bool Cp932ToUtf8Exact(std::string_view sjis, std::string* utf8) {
  std::string out;
  if (!ConvertInto("UTF-8", "CP932", sjis.data(), sjis.size(), 1, nullptr, 0, &out)) return false;
  *utf8 = out;
  return true;
}

bool Utf8ToCp932Exact(std::string_view utf8, std::string* sjis) {
  std::string out, back;
  if (!ConvertInto("CP932", "UTF-8", utf8.data(), utf8.size(), 1, nullptr, 0, &out) ||
      !ConvertInto("UTF-8", "CP932", out.data(), out.size(), 1, nullptr, 0, &back) || back != utf8)
    return false;
  *sjis = out;
  return true;
}

namespace {

// The bytes of the character at name[i].
size_t NameCharBytes(std::string_view name, size_t i, NameCode code) {
  return code == NameCode::ShiftJis && i + 1 < name.size() &&
                 IsCp932LeadByte(static_cast<unsigned char>(name[i])) &&
                 IsCp932TrailByte(static_cast<unsigned char>(name[i + 1]))
             ? 2
             : 1;
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool SameName(std::string_view a, std::string_view b, NameCode code) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size();) {
    size_t width = NameCharBytes(a, i, code);
    if (width == 1 ? LowerAscii(a[i]) != LowerAscii(b[i]) : a.compare(i, 2, b.substr(i, 2)) != 0)
      return false;
    i += width;
  }
  return true;
}

std::string LowerCaseName(std::string_view name) {
  std::string out(name);
  for (size_t i = 0; i < out.size();) {
    size_t width = NameCharBytes(out, i, NameCode::ShiftJis);
    if (width == 1) out[i] = LowerAscii(out[i]);
    i += width;
  }
  return out;
}

size_t FindInName(std::string_view name, std::string_view word) {
  for (size_t i = 0; i + word.size() <= name.size();
       i += NameCharBytes(name, i, NameCode::ShiftJis))
    if (SameName(name.substr(i, word.size()), word)) return i;
  return std::string_view::npos;
}

bool NameEndsWith(std::string_view name, std::string_view suffix) {
  if (suffix.size() > name.size()) return false;
  size_t at = name.size() - suffix.size();
  size_t i = 0;
  while (i < at) i += NameCharBytes(name, i, NameCode::ShiftJis);
  return i == at && SameName(name.substr(at), suffix);
}
