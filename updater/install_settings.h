// The install settings file: "[section]" lines and "key=value" lines, as
// the installer writes them. Our own reader and writer, with the lookup
// rules the game's installer and updater rely on:
// - section and key names compare ASCII case-insensitively (the second byte
//   of a Shift-JIS character compares exactly); the first matching section,
//   and in it the first matching key, wins;
// - names and values are trimmed of blanks, and one pair of matching quotes
//   around a value is stripped; there are no inline comments;
// - bytes are passed through (Shift-JIS), lines end in LF or CRLF;
// - an integer is an optional sign and the digits that follow; a missing
//   or empty value gives the default, one without digits 0;
// - a write replaces the value in place, or adds the key after the last
//   line of its section, or adds the section at the end; every other line,
//   and the file's line ending, stays as it was. The file is written whole
//   to a temporary file beside it and renamed over it.
// Values are kept whole, never cut at a buffer's size.
#pragma once

#include <string>

// The install settings file's name; it lies in the "Windows folder".
extern const char kInstallSettingsName[];

// The folder that stands for the system's Windows folder: $VANTOR_WINDOWS_DIR
// when set, else $XDG_CONFIG_HOME/vantor, else ~/.config/vantor, taken in
// as the player's path (PlayerPath). No trailing '/'.
std::string WindowsFolder();
// A file of the Windows folder named as the installer names it, found
// whatever the case of its name on disk.
std::string WindowsFolderFile(const char* name);

// --- on the file's bytes ---

// The value of key in section; false when there is none.
bool ProfileFind(const std::string& text, const std::string& section, const std::string& key,
                 std::string* value);
// Sets key in section to value, changing nothing else. False (text
// unchanged) when the names or the value cannot be stored: empty or
// blank-edged names, line breaks, a '=' in the key, a key that reads as a
// section line.
bool ProfileSet(std::string* text, const std::string& section, const std::string& key,
                const std::string& value);
// An integer value as the rules above read it.
int ProfileParseInt(const std::string& value, int defaultValue);

// --- on files (a missing file has no keys) ---

std::string ProfileGetString(const std::string& path, const char* section, const char* key,
                             const char* defaultValue);
int ProfileGetInt(const std::string& path, const char* section, const char* key, int defaultValue);
// False when the file cannot be read or written, or the value not stored;
// the file is then as it was.
bool ProfileWriteString(const std::string& path, const char* section, const char* key,
                        const char* value);
