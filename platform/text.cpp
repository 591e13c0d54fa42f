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

bool IsAscii(std::string_view bytes) {
  for (char c : bytes)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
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

std::string SystemName(std::string_view bytes) {
  std::string out(1, kSystemNameMark);
  out.append(bytes);
  return out;
}

bool IsSystemName(std::string_view name) { return !name.empty() && name[0] == kSystemNameMark; }

std::string_view NameBytes(std::string_view name) {
  return IsSystemName(name) ? name.substr(1) : name;
}

NameCode CodeOfName(std::string_view name) {
  return IsSystemName(name) && IsUtf8(NameBytes(name)) ? NameCode::Utf8 : NameCode::ShiftJis;
}

namespace {

// The bytes of the character at name[i] walked as code.
size_t CharBytes(std::string_view name, size_t i, NameCode code) {
  return code == NameCode::ShiftJis && i + 1 < name.size() &&
                 IsCp932LeadByte(static_cast<unsigned char>(name[i])) &&
                 IsCp932TrailByte(static_cast<unsigned char>(name[i + 1]))
             ? 2
             : 1;
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Steps through a name or a path character by character, each component in
// its own encoding; a mark is a character of its own. '/' is never the
// second byte of a character, so every '/' starts a component.
struct NameWalk {
  std::string_view s;
  size_t i = 0;
  NameCode code = NameCode::ShiftJis;
  // The width of the character at i.
  size_t Width() {
    if (i == 0 || s[i - 1] == '/') {
      size_t end = s.find('/', i);
      code = CodeOfName(s.substr(i, end == std::string_view::npos ? end : end - i));
      if (s[i] == kSystemNameMark) return 1;
    }
    return CharBytes(s, i, code);
  }
};

// Bytes against an ASCII word, its letters in any case.
bool FoldsToWord(std::string_view bytes, std::string_view word) {
  if (bytes.size() != word.size()) return false;
  for (size_t k = 0; k < bytes.size(); k++)
    if (LowerAscii(bytes[k]) != LowerAscii(word[k])) return false;
  return true;
}

// A name walked as Shift-JIS in UTF-8, for a comparison with a UTF-8 one;
// false when it has no UTF-8 form.
bool InUtf8(std::string_view name, std::string* utf8) {
  std::string_view bytes = NameBytes(name);
  if (CodeOfName(name) == NameCode::Utf8 || IsAscii(bytes)) {
    utf8->assign(bytes);
    return true;
  }
  return Cp932ToUtf8Exact(bytes, utf8);
}

// One component of each: the rules SameName states.
bool SameComponent(std::string_view a, std::string_view b) {
  if (CodeOfName(a) == NameCode::ShiftJis && CodeOfName(b) == NameCode::ShiftJis)
    return SameNameIn(NameBytes(a), NameBytes(b), NameCode::ShiftJis);
  std::string ua, ub;
  return InUtf8(a, &ua) && InUtf8(b, &ub) && SameNameIn(ua, ub, NameCode::Utf8);
}

}  // namespace

bool SameNameIn(std::string_view a, std::string_view b, NameCode code) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size();) {
    size_t width = CharBytes(a, i, code);
    if (width == 1 ? LowerAscii(a[i]) != LowerAscii(b[i]) : a.compare(i, 2, b.substr(i, 2)) != 0)
      return false;
    i += width;
  }
  return true;
}

bool SameName(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  for (;;) {
    size_t ei = a.find('/', i), ej = b.find('/', j);
    if (!SameComponent(a.substr(i, ei == a.npos ? ei : ei - i),
                       b.substr(j, ej == b.npos ? ej : ej - j)))
      return false;
    if (ei == a.npos || ej == b.npos) return ei == ej;
    i = ei + 1;
    j = ej + 1;
  }
}

std::string LowerCaseName(std::string_view name) {
  std::string out(name);
  for (NameWalk w{out}; w.i < out.size();) {
    size_t width = w.Width();
    if (width == 1) out[w.i] = LowerAscii(out[w.i]);
    w.i += width;
  }
  return out;
}

size_t FindInName(std::string_view name, std::string_view word) {
  for (NameWalk w{name}; w.i + word.size() <= name.size(); w.i += w.Width())
    if (FoldsToWord(name.substr(w.i, word.size()), word)) return w.i;
  return std::string_view::npos;
}

bool NameEndsWith(std::string_view name, std::string_view suffix) {
  if (suffix.size() > name.size()) return false;
  size_t at = name.size() - suffix.size();
  NameWalk w{name};
  while (w.i < at) w.i += w.Width();
  return w.i == at && FoldsToWord(name.substr(at), suffix);
}

std::string ShownPath(std::string_view path) {
  std::string out;
  for (size_t i = 0; i <= path.size();) {
    size_t end = path.find('/', i);
    if (end == path.npos) end = path.size();
    std::string_view comp = path.substr(i, end - i);
    std::string bytes(NameBytes(comp));
    if (IsAscii(bytes) || CodeOfName(comp) == NameCode::Utf8)
      out += bytes;
    else
      out += Cp932ToUtf8(bytes);
    if (end < path.size()) out += '/';
    i = end + 1;
  }
  return out;
}

namespace {

// The characters a JIS table gives for a Shift-JIS code, and code page
// 932's for the same code.
const struct {
  char32_t jis, cp932;
} kJisSpellings[] = {
    {0x301C, 0xFF5E},  // 0x8160 〜 ～
    {0x2016, 0x2225},  // 0x8161 ‖ ∥
    {0x2212, 0xFF0D},  // 0x817C − －
    {0x2014, 0x2015},  // 0x815C — ―
    {0x00A2, 0xFFE0},  // 0x8191 ¢ ￠
    {0x00A3, 0xFFE1},  // 0x8192 £ ￡
    {0x00AC, 0xFFE2},  // 0x81CA ¬ ￢
};

const char32_t kVoicedMark = 0x3099, kSemiVoicedMark = 0x309A;

// Kana and the mark that follows them, and the one character they make.
const struct {
  char32_t base, mark, composed;
} kMarkedKana[] = {
    {0x304B, 0x3099, 0x304C}, {0x304D, 0x3099, 0x304E}, {0x304F, 0x3099, 0x3050},
    {0x3051, 0x3099, 0x3052}, {0x3053, 0x3099, 0x3054}, {0x3055, 0x3099, 0x3056},
    {0x3057, 0x3099, 0x3058}, {0x3059, 0x3099, 0x305A}, {0x305B, 0x3099, 0x305C},
    {0x305D, 0x3099, 0x305E}, {0x305F, 0x3099, 0x3060}, {0x3061, 0x3099, 0x3062},
    {0x3064, 0x3099, 0x3065}, {0x3066, 0x3099, 0x3067}, {0x3068, 0x3099, 0x3069},
    {0x306F, 0x3099, 0x3070}, {0x306F, 0x309A, 0x3071}, {0x3072, 0x3099, 0x3073},
    {0x3072, 0x309A, 0x3074}, {0x3075, 0x3099, 0x3076}, {0x3075, 0x309A, 0x3077},
    {0x3078, 0x3099, 0x3079}, {0x3078, 0x309A, 0x307A}, {0x307B, 0x3099, 0x307C},
    {0x307B, 0x309A, 0x307D}, {0x3046, 0x3099, 0x3094}, {0x309D, 0x3099, 0x309E},
    {0x30AB, 0x3099, 0x30AC}, {0x30AD, 0x3099, 0x30AE}, {0x30AF, 0x3099, 0x30B0},
    {0x30B1, 0x3099, 0x30B2}, {0x30B3, 0x3099, 0x30B4}, {0x30B5, 0x3099, 0x30B6},
    {0x30B7, 0x3099, 0x30B8}, {0x30B9, 0x3099, 0x30BA}, {0x30BB, 0x3099, 0x30BC},
    {0x30BD, 0x3099, 0x30BE}, {0x30BF, 0x3099, 0x30C0}, {0x30C1, 0x3099, 0x30C2},
    {0x30C4, 0x3099, 0x30C5}, {0x30C6, 0x3099, 0x30C7}, {0x30C8, 0x3099, 0x30C9},
    {0x30CF, 0x3099, 0x30D0}, {0x30CF, 0x309A, 0x30D1}, {0x30D2, 0x3099, 0x30D3},
    {0x30D2, 0x309A, 0x30D4}, {0x30D5, 0x3099, 0x30D6}, {0x30D5, 0x309A, 0x30D7},
    {0x30D8, 0x3099, 0x30D9}, {0x30D8, 0x309A, 0x30DA}, {0x30DB, 0x3099, 0x30DC},
    {0x30DB, 0x309A, 0x30DD}, {0x30A6, 0x3099, 0x30F4}, {0x30EF, 0x3099, 0x30F7},
    {0x30F0, 0x3099, 0x30F8}, {0x30F1, 0x3099, 0x30F9}, {0x30F2, 0x3099, 0x30FA},
    {0x30FD, 0x3099, 0x30FE},
};

// The code point at s[*i] of valid UTF-8, stepping past it.
char32_t NextCodePoint(std::string_view s, size_t* i) {
  unsigned char c = static_cast<unsigned char>(s[*i]);
  size_t more = c < 0x80 ? 0 : c < 0xe0 ? 1 : c < 0xf0 ? 2 : 3;
  char32_t cp = more == 0 ? c : c & (0x3f >> more);
  for (size_t k = 1; k <= more && *i + k < s.size(); k++)
    cp = (cp << 6) | (static_cast<unsigned char>(s[*i + k]) & 0x3f);
  *i += 1 + more;
  return cp;
}

}  // namespace

std::u32string LooseName(std::string_view utf8) {
  std::u32string out;
  for (size_t i = 0; i < utf8.size();) {
    char32_t cp = NextCodePoint(utf8, &i);
    if (cp >= 'A' && cp <= 'Z') cp += 'a' - 'A';
    for (const auto& s : kJisSpellings)
      if (cp == s.jis) cp = s.cp932;
    if ((cp == kVoicedMark || cp == kSemiVoicedMark) && !out.empty()) {
      bool joined = false;
      for (const auto& k : kMarkedKana)
        if (k.base == out.back() && k.mark == cp) {
          out.back() = k.composed;
          joined = true;
          break;
        }
      if (joined) continue;
    }
    out.push_back(cp);
  }
  return out;
}
