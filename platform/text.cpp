#include "platform/text.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

namespace {

// Convert with iconv; an unconvertible unit becomes '?' in the target
// encoding's width and conversion goes on after it.
std::string Convert(const char* to, const char* from, const char* data, size_t size, size_t unit,
                    const char* question, size_t questionSize) {
  std::string out;
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return out;
  char* in = const_cast<char*>(data);
  size_t inLeft = size;
  char buf[1024];
  while (inLeft > 0) {
    char* o = buf;
    size_t oLeft = sizeof buf;
    size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
    out.append(buf, static_cast<size_t>(o - buf));
    if (r == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL: skip one unit and mark it.
      size_t skip = inLeft < unit ? inLeft : unit;
      in += skip;
      inLeft -= skip;
      out.append(question, questionSize);
    }
  }
  char* o = buf;
  size_t oLeft = sizeof buf;
  iconv(cd, nullptr, nullptr, &o, &oLeft);
  out.append(buf, static_cast<size_t>(o - buf));
  iconv_close(cd);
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
