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

// Whether bytes are valid UTF-8 (no overlong forms, no surrogates).
bool IsUtf8(std::string_view bytes);
// Exact conversions, for names: false, with out untouched, when a byte or a
// character does not convert (nothing is replaced by '?'). From UTF-8, only
// Shift-JIS bytes that convert back to exactly the same UTF-8 count: a
// character the code page holds only approximately is not taken.
bool Cp932ToUtf8Exact(std::string_view sjis, std::string* utf8);
bool Utf8ToCp932Exact(std::string_view utf8, std::string* sjis);

// Names compared as the game compares them: single-byte ASCII letters in
// any case, everything else exactly. A name is walked by character: in
// Shift-JIS a lead byte takes its second byte, which is never taken for a
// letter ("ア" is 0x83 0x41 and "ヂ" 0x83 0x61: two names); in UTF-8 every
// byte of a longer character is above 0x7F, so only ASCII bytes fold.
enum class NameCode { ShiftJis, Utf8 };
bool SameName(std::string_view a, std::string_view b, NameCode code = NameCode::ShiftJis);
// The Shift-JIS name with its single-byte letters lower-cased.
std::string LowerCaseName(std::string_view name);
// Where word first stands in the Shift-JIS name as SameName matches it,
// starting at a character of the name; npos when nowhere.
size_t FindInName(std::string_view name, std::string_view word);
// Whether the Shift-JIS name ends in suffix so.
bool NameEndsWith(std::string_view name, std::string_view suffix);
