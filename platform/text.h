// Text encodings at the platform boundary. Game strings are Shift-JIS (code
// page 932) bytes; message text inside the engine is UTF-16; the machine
// speaks UTF-8. Conversion uses iconv's "CP932" (not "SHIFT_JIS", which maps
// the backslash to the yen sign). Bytes that do not convert become '?'.
#pragma once

#include <string>
#include <string_view>

std::string Cp932ToUtf8(const std::string& sjis);
std::string Utf8ToCp932(const std::string& utf8);
std::u16string Cp932ToUtf16(const std::string& sjis);
std::string Utf16ToCp932(const std::u16string& text);
std::string Utf16ToUtf8(const std::u16string& text);
std::u16string Utf8ToUtf16(const std::string& utf8);

// Whether a byte starts a two-byte character in code page 932.
bool IsCp932LeadByte(unsigned char byte);
// Whether a byte can be the second byte of a two-byte character: never '/'
// or another byte below 0x40, but a backslash (0x5C) can be.
bool IsCp932TrailByte(unsigned char byte);
// The longest prefix of sjis that fits in maxBytes without splitting a
// two-byte character; a lead byte with no second byte is dropped too.
std::string Cp932Cut(const std::string& sjis, size_t maxBytes);

// Whether every byte is below 0x80.
bool IsAscii(std::string_view bytes);
// Whether bytes are valid UTF-8 (no overlong forms, no surrogates).
bool IsUtf8(std::string_view bytes);
// Exact conversions, for names: false, with out untouched, when a byte or a
// character does not convert (nothing is replaced by '?'). From UTF-8, only
// Shift-JIS bytes that convert back to exactly the same UTF-8 count: a
// character the code page holds only approximately is not taken.
bool Cp932ToUtf8Exact(std::string_view sjis, std::string* utf8);
bool Utf8ToCp932Exact(std::string_view utf8, std::string* sjis);

// Which name is which: a name, or a component of a path, that the system
// gave (the working folder, a path the player typed or set, a name a folder
// listing holds) is marked by this byte before its first one, and stands for
// its bytes exactly; every other name is the game's, Shift-JIS whatever its
// bytes look like. A component that is plain ASCII reads the same in both
// encodings; marked, it is also found in no other case. A marked name is
// read as UTF-8, the system's encoding, and as Shift-JIS only where its
// bytes are no UTF-8 at all (a folder unpacked without conversion). The
// mark counts only at a component's start; '/' ends a component in both
// encodings.
inline constexpr char kSystemNameMark = '\x01';
// The system's bytes, marked.
std::string SystemName(std::string_view bytes);
bool IsSystemName(std::string_view name);
// The name's bytes without its mark.
std::string_view NameBytes(std::string_view name);
enum class NameCode { ShiftJis, Utf8 };
// How the name's bytes are walked: a game name in Shift-JIS, a marked one in
// UTF-8 where they are UTF-8.
NameCode CodeOfName(std::string_view name);

// Names compared as the game compares them: single-byte ASCII letters in
// any case, everything else exactly. A name is walked by character in its
// own encoding: in Shift-JIS a lead byte takes its second byte, which is
// never taken for a letter ("ア" is 0x83 0x41 and "ヂ" 0x83 0x61: two
// names); in UTF-8 every byte of a longer character is above 0x7F, so only
// ASCII bytes fold. Two names in different encodings are compared in UTF-8.
// Paths are compared component by component.
bool SameName(std::string_view a, std::string_view b);
// The same for two unmarked names both walked as code says (the file
// layer's scan of a folder, whose entries are plain bytes).
bool SameNameIn(std::string_view a, std::string_view b, NameCode code);
// The name with its single-byte letters lower-cased (each component walked
// in its own encoding; a mark stays).
std::string LowerCaseName(std::string_view name);
// Where the ASCII word first stands in the name as SameName matches it,
// starting at a character of the name; npos when nowhere.
size_t FindInName(std::string_view name, std::string_view word);
// Whether the name ends in the ASCII suffix so, at a character's start.
bool NameEndsWith(std::string_view name, std::string_view suffix);
// The path or name in UTF-8, as the player is shown it: the game's
// components from Shift-JIS, the system's as they are.
std::string ShownPath(std::string_view path);

// A name in the form the folder scan compares when no exact spelling of it
// stands: its characters with ASCII letters lower-cased, the characters one
// Shift-JIS code stands for in a JIS table (〜 U+301C, ‖, −, —, ¢, £, ¬,
// and ‾ U+203E for 0x7E) taken as code page 932's (～ U+FF5E, ∥, －, ―, ￠,
// ￡, ￢, ~), and kana with a separate voiced or semi-voiced sound mark (as a
// Mac writes names, カ + U+3099) taken as the one character (ガ). utf8 must
// be UTF-8.
std::u32string LooseName(std::string_view utf8);

// That scan for one game name over every name a folder holds: whether an
// entry the scan's earlier steps did not take (neither the name's UTF-8
// form nor its bytes, in any case of their ASCII letters) has the loose
// form of the name. The entry's bytes are UTF-8, or Shift-JIS where they
// are no UTF-8; plain ASCII never matches. The same answer as comparing
// LooseName of each, at about the cost of the plain scan: most entries are
// passed over at one look at each byte, the rest walked up to their first
// character that differs, and a Shift-JIS entry converted only where it
// may match, by one converter for the whole scan. name is the game's
// Shift-JIS, utf8 its exact UTF-8 form (the name itself when plain ASCII);
// both must outlive the scan.
struct LooseSpelling {
  LooseSpelling(std::string_view name, std::string_view utf8);
  ~LooseSpelling();
  LooseSpelling(const LooseSpelling&) = delete;
  LooseSpelling& operator=(const LooseSpelling&) = delete;
  bool Matches(std::string_view entry);

  std::string_view name, utf8;  // the caller's, which outlive this
  bool nameMayShare = false;    // a code of the name another code shares
  // Made at the first entry that may spell the name otherwise.
  bool looseMade = false;
  std::u32string loose;
  size_t leastBytes = 0, mostBytes = 0;  // of a UTF-8 spelling
  void* converter = nullptr;
};
