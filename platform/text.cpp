#include "platform/text.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace {

// Convert with an open converter; an unconvertible unit becomes question
// (in the target encoding's width) and conversion goes on after it. Without
// a question, conversion stops there: false, with what was converted so far.
bool ConvertWith(iconv_t cd, const char* data, size_t size, size_t unit, const char* question,
                 size_t questionSize, std::string* out) {
  out->clear();
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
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
  return whole;
}

// The same with a converter of its own, set up and torn down.
bool ConvertInto(const char* to, const char* from, const char* data, size_t size, size_t unit,
                 const char* question, size_t questionSize, std::string* out) {
  out->clear();
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  bool whole = ConvertWith(cd, data, size, unit, question, questionSize, out);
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

namespace {

// The bytes of the UTF-8 character that starts at bytes[i]; 0 when none
// does. The second byte's range rules out overlong forms, surrogates and
// code points above U+10FFFF.
size_t Utf8CharBytes(std::string_view bytes, size_t i) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  unsigned char c = s[i];
  if (c < 0x80) return 1;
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
    return 0;
  }
  if (more >= n - i) return 0;
  for (size_t k = 1; k <= more; k++) {
    unsigned char t = s[i + k];
    if (t < (k == 1 ? low : 0x80) || t > (k == 1 ? high : 0xbf)) return 0;
  }
  return 1 + more;
}

}  // namespace

bool IsUtf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    size_t width = Utf8CharBytes(bytes, i);
    if (width == 0) return false;
    i += width;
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
    {0x203E, 0x007E},  // 0x7E ‾ ~ (glibc's SHIFT_JIS, as JIS X 0201 has it)
    {0x301C, 0xFF5E},  // 0x8160 〜 ～
    {0x2016, 0x2225},  // 0x8161 ‖ ∥
    {0x2212, 0xFF0D},  // 0x817C − －
    {0x2014, 0x2015},  // 0x815C — ―
    {0x00A2, 0xFFE0},  // 0x8191 ¢ ￠
    {0x00A3, 0xFFE1},  // 0x8192 £ ￡
    {0x00AC, 0xFFE2},  // 0x81CA ¬ ￢
};

const char32_t kVoicedMark = 0x3099, kSemiVoicedMark = 0x309A;
// The hiragana and katakana blocks, which hold every kana below.
const char32_t kKanaFirst = 0x3040, kKanaLast = 0x30FF;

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

// The code point of the UTF-8 character of width bytes at s[i].
char32_t CodePointAt(std::string_view s, size_t i, size_t width) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  char32_t cp = width == 1 ? c : c & (0x7f >> width);
  for (size_t k = 1; k < width; k++) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3f);
  return cp;
}

// A character as the loose form takes it: an ASCII letter lower-cased, a
// JIS table's character as code page 932's.
char32_t LooseChar(char32_t cp) {
  if (cp < 0x80) return cp >= 'A' && cp <= 'Z' ? cp + ('a' - 'A') : cp;
  for (const auto& s : kJisSpellings)
    if (cp == s.jis) return s.cp932;
  return cp;
}

// The kana base and the sound mark make, or 0.
char32_t Composed(char32_t base, char32_t mark) {
  if (base < kKanaFirst || base > kKanaLast) return 0;
  for (const auto& k : kMarkedKana)
    if (k.base == base && k.mark == mark) return k.composed;
  return 0;
}

// The loose form of a UTF-8 name, one character at a time, without making
// it: a scan of a folder stops at an entry's first character that differs.
struct LooseWalk {
  std::string_view s;
  size_t i = 0;
  bool noUtf8 = false;  // the walk stopped at bytes that are no UTF-8
  // The next character; false at the end or at bytes that are no UTF-8.
  bool Next(char32_t* out) {
    if (i >= s.size()) return false;
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      // No sound mark joins an ASCII character.
      *out = LooseChar(static_cast<unsigned char>(s[i++]));
      return true;
    }
    size_t width = Utf8CharBytes(s, i);
    if (width == 0) {
      noUtf8 = true;
      return false;
    }
    char32_t cp = LooseChar(CodePointAt(s, i, width));
    i += width;
    // A sound mark is U+3099 or U+309A: E3 82 99 or E3 82 9A.
    if (s.size() - i >= 3 && s[i] == '\xE3' && s[i + 1] == '\x82' &&
        (s[i + 2] == '\x99' || s[i + 2] == '\x9A')) {
      char32_t mark = s[i + 2] == '\x99' ? kVoicedMark : kSemiVoicedMark;
      if (char32_t joined = Composed(cp, mark)) {
        cp = joined;
        i += 3;
      }
    }
    *out = cp;
    return true;
  }
};

// How a name's loose form compares with loose, the name walked as UTF-8 up
// to its first character that differs: the rest may not be UTF-8.
enum class Loosely { Same, Differs, NoUtf8 };
Loosely CompareLoosely(std::string_view bytes, const std::u32string& loose) {
  LooseWalk w{bytes};
  char32_t cp;
  for (char32_t want : loose) {
    if (!w.Next(&cp)) return w.noUtf8 ? Loosely::NoUtf8 : Loosely::Differs;
    if (cp != want) return Loosely::Differs;
  }
  if (w.Next(&cp)) return Loosely::Differs;
  return w.noUtf8 ? Loosely::NoUtf8 : Loosely::Same;
}

// Whether a two-byte code of code page 932 may stand for a character that
// another code stands for too: NEC's row 13 and the IBM extensions, in NEC's
// rows and in IBM's own (e.g. ¬ at 81 CA, EE F9 and FA 54).
bool MayShareItsCharacter(unsigned char lead) { return lead == 0x87 || lead >= 0xED; }

// Whether Shift-JIS bytes may decode to the characters of the valid
// Shift-JIS name, its ASCII letters in any case. Code page 932 decodes
// each character to one of its own, a two-byte one never to what a
// one-byte one decodes to, and none to a character the loose form changes
// but an ASCII letter (a test holds every code to this). So the two walk in
// step: one-byte characters alike but for case, two-byte ones alike or two
// codes that may stand for one character.
bool MayDecodeAs(std::string_view bytes, std::string_view name) {
  size_t i = 0, j = 0;
  while (i < bytes.size() && j < name.size()) {
    size_t width = CharBytes(bytes, i, NameCode::ShiftJis);
    if (width != CharBytes(name, j, NameCode::ShiftJis)) return false;
    if (width == 1 ? LowerAscii(bytes[i]) != LowerAscii(name[j])
                   : (bytes[i] != name[j] || bytes[i + 1] != name[j + 1]) &&
                         !MayShareItsCharacter(static_cast<unsigned char>(bytes[i])) &&
                         !MayShareItsCharacter(static_cast<unsigned char>(name[j])))
      return false;
    i += width;
    j += width;
  }
  return i == bytes.size() && j == name.size();
}

// Whether the bytes hold what may spell a character otherwise: in UTF-8 a
// JIS table's character (¢ £ ¬ lead with C2, — ‖ ‾ − with E2, 〜 is
// E3 80 9C) or a sound mark (E3 82 99, E3 82 9A); in Shift-JIS a code that
// may stand for a character another code stands for too (lead 87, ED and
// above). Bytes that hold neither have the loose form of the name only
// where they are the name itself, in another case at most. A byte 87 or
// from ED on inside a UTF-8 character is taken too: this only passes over
// most entries of a folder at the cost of one look at each byte.
bool MaySpellOtherwise(std::string_view bytes) {
  // The bytes that start what may spell otherwise, or (E3) may.
  static constexpr auto kStarts = [] {
    std::array<bool, 256> starts{};
    for (int b : {0x87, 0xC2, 0xE2, 0xE3}) starts[b] = true;
    for (int b = 0xED; b < 0x100; b++) starts[b] = true;
    return starts;
  }();
  for (size_t i = 0; i < bytes.size(); i++) {
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (!kStarts[b]) continue;
    if (b != 0xE3) return true;
    if (bytes.size() - i >= 3 &&
        ((bytes[i + 1] == '\x80' && bytes[i + 2] == '\x9C') ||
         (bytes[i + 1] == '\x82' && (bytes[i + 2] == '\x99' || bytes[i + 2] == '\x9A'))))
      return true;
  }
  return false;
}

}  // namespace

std::u32string LooseName(std::string_view utf8) {
  std::u32string out;
  LooseWalk w{utf8};
  for (;;) {
    char32_t cp;
    if (w.Next(&cp)) {
      out.push_back(cp);
    } else if (w.noUtf8) {
      // Against the rule, a byte that is no UTF-8 stands for itself.
      out.push_back(static_cast<unsigned char>(utf8[w.i++]));
      w.noUtf8 = false;
    } else {
      return out;
    }
  }
}

namespace {

size_t Utf8Bytes(char32_t cp) { return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4; }

}  // namespace

LooseSpelling::LooseSpelling(std::string_view sjis, std::string_view utf8)
    : name(sjis), utf8(utf8) {
  for (size_t i = 0, width; i < name.size(); i += width) {
    width = CharBytes(name, i, NameCode::ShiftJis);
    if (width == 2 && MayShareItsCharacter(static_cast<unsigned char>(name[i])))
      nameMayShare = true;
  }
}

namespace {

// The loose form of the name, and the bytes of a UTF-8 spelling of each of
// its characters: itself, a JIS table's (¢ in two bytes for ￠ in three, ‾
// in three for ~), a kana and its mark.
void MakeLooseForm(LooseSpelling* m) {
  m->loose = LooseName(m->utf8);
  for (char32_t cp : m->loose) {
    size_t least = Utf8Bytes(cp), most = least;
    if (cp >= '~')
      for (const auto& j : kJisSpellings)
        if (j.cp932 == cp) {
          least = std::min(least, Utf8Bytes(j.jis));
          most = std::max(most, Utf8Bytes(j.jis));
        }
    if (cp >= kKanaFirst && cp <= kKanaLast)
      for (const auto& k : kMarkedKana)
        if (k.composed == cp) most = std::max(most, Utf8Bytes(k.base) + Utf8Bytes(k.mark));
    m->leastBytes += least;
    m->mostBytes += most;
  }
  m->looseMade = true;
}

}  // namespace

LooseSpelling::~LooseSpelling() {
  if (converter) iconv_close(static_cast<iconv_t>(converter));
}

bool LooseSpelling::Matches(std::string_view entry) {
  if (!nameMayShare && !MaySpellOtherwise(entry)) return false;
  if (!looseMade) MakeLooseForm(this);
  // A UTF-8 spelling has its length within these; a Shift-JIS one, the
  // name's.
  if ((entry.size() < leastBytes || entry.size() > mostBytes) && entry.size() != name.size())
    return false;
  Loosely compared = CompareLoosely(entry, loose);
  if (compared == Loosely::Same) return !IsAscii(entry);
  // Bytes that may be no UTF-8 are Shift-JIS; most cannot be the name's.
  if (!MayDecodeAs(entry, name)) return false;
  if (compared == Loosely::Differs && IsUtf8(entry)) return false;
  if (!converter) {
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    converter = cd;
  }
  std::string decoded;
  return ConvertWith(static_cast<iconv_t>(converter), entry.data(), entry.size(), 1, nullptr, 0,
                     &decoded) &&
         CompareLoosely(decoded, loose) == Loosely::Same;
}
