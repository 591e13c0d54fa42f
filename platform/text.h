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
