// Text encodings at the platform boundary. Game strings are Shift-JIS (code
// page 932) bytes; message text inside the engine is UTF-16; the machine
// speaks UTF-8. Conversion uses iconv's "CP932" (not "SHIFT_JIS", which maps
// the backslash to the yen sign). Bytes that do not convert become '?'.
#pragma once

#include <string>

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
