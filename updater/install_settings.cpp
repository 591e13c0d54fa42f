#include "updater/install_settings.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <vector>

#include "platform/file.h"
#include "platform/platform.h"
#include "platform/text.h"

const char kInstallSettingsName[] = "VantorInstall.ini";

std::string WindowsFolder() {
  const char* dir = getenv("VANTOR_WINDOWS_DIR");
  if (dir && dir[0]) return PlayerPath(dir);
  // An empty or relative XDG_CONFIG_HOME is to be ignored.
  const char* config = getenv("XDG_CONFIG_HOME");
  if (config && config[0] == '/') return PlayerPath(std::string(config) + "/vantor");
  const char* home = getenv("HOME");
  return PlayerPath(std::string(home ? home : "") + "/.config/vantor");
}

std::string WindowsFolderFile(const char* name) {
  return ResolvePath((WindowsFolder() + "/" + name).c_str());
}

namespace {

enum class LineKind { Other, Blank, Section, Key };

// One line of the file. Offsets into the text: the line's bytes run from
// begin to contentEnd, its terminator ("\n", "\r\n" or none at the end)
// from contentEnd to next.
struct ProfileLine {
  size_t begin, contentEnd, next;
  LineKind kind;
  size_t nameBegin, nameEnd;    // section or key name, trimmed
  size_t valueBegin, valueEnd;  // key: the value, trimmed
  size_t equals;                // key: the '='
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

void Trim(const std::string& t, size_t* b, size_t* e) {
  while (*b < *e && IsBlank(t[*b])) ++*b;
  while (*e > *b && IsBlank(t[*e - 1])) --*e;
}

// A section or key name of the line at b..e in t, compared as names are.
bool NameAt(const std::string& t, size_t b, size_t e, const std::string& name) {
  return SameName(std::string_view(t).substr(b, e - b), name);
}

// The last ']' of a section line, stepping over two-byte characters (whose
// second byte may be 0x5D); npos when there is none.
size_t SectionEnd(const std::string& t, size_t b, size_t e) {
  size_t found = std::string::npos;
  for (size_t i = b; i < e; i++) {
    unsigned char c = static_cast<unsigned char>(t[i]);
    if (IsCp932LeadByte(c) && i + 1 < e) {
      i++;
      continue;
    }
    if (c == ']') found = i;
  }
  return found;
}

void Classify(const std::string& t, ProfileLine* l) {
  size_t b = l->begin, e = l->contentEnd;
  Trim(t, &b, &e);
  l->kind = LineKind::Other;
  if (b == e) {
    l->kind = LineKind::Blank;
    return;
  }
  if (t[b] == '[') {
    size_t close = SectionEnd(t, b + 1, e);
    if (close == std::string::npos) return;
    l->nameBegin = b + 1;
    l->nameEnd = close;
    Trim(t, &l->nameBegin, &l->nameEnd);
    l->kind = LineKind::Section;
    return;
  }
  size_t eq = t.find('=', b);
  if (eq == std::string::npos || eq >= e) return;
  l->nameBegin = b;
  l->nameEnd = eq;
  Trim(t, &l->nameBegin, &l->nameEnd);
  if (l->nameBegin == l->nameEnd) return;
  l->equals = eq;
  l->valueBegin = eq + 1;
  l->valueEnd = e;
  Trim(t, &l->valueBegin, &l->valueEnd);
  l->kind = LineKind::Key;
}

std::vector<ProfileLine> SplitLines(const std::string& t) {
  std::vector<ProfileLine> lines;
  for (size_t at = 0; at < t.size();) {
    ProfileLine l = {};
    l.begin = at;
    size_t nl = t.find('\n', at);
    if (nl == std::string::npos) {
      l.contentEnd = l.next = t.size();
    } else {
      l.contentEnd = nl > at && t[nl - 1] == '\r' ? nl - 1 : nl;
      l.next = nl + 1;
    }
    Classify(t, &l);
    lines.push_back(l);
    at = l.next;
  }
  return lines;
}

// The lines of the first section of that name: [*first, *last) after its
// header, whose index is *header. False when there is no such section.
bool FindSection(const std::string& t, const std::vector<ProfileLine>& lines,
                 const std::string& section, size_t* header, size_t* last) {
  for (size_t i = 0; i < lines.size(); i++) {
    if (lines[i].kind != LineKind::Section ||
        !NameAt(t, lines[i].nameBegin, lines[i].nameEnd, section))
      continue;
    *header = i;
    size_t j = i + 1;
    while (j < lines.size() && lines[j].kind != LineKind::Section) j++;
    *last = j;
    return true;
  }
  return false;
}

// The index of the first line of key in the section's lines, or npos.
size_t FindKey(const std::string& t, const std::vector<ProfileLine>& lines, size_t from, size_t to,
               const std::string& key) {
  for (size_t i = from; i < to; i++)
    if (lines[i].kind == LineKind::Key && NameAt(t, lines[i].nameBegin, lines[i].nameEnd, key))
      return i;
  return std::string::npos;
}

bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

bool StorableName(const std::string& s) {
  return !s.empty() && !IsBlank(s.front()) && !IsBlank(s.back()) && !HasLineBreak(s);
}

// The file's own line ending: that of its first line, LF when it has none.
std::string LineEnding(const std::string& t) {
  size_t nl = t.find('\n');
  return nl != std::string::npos && nl > 0 && t[nl - 1] == '\r' ? "\r\n" : "\n";
}

}  // namespace

bool ProfileFind(const std::string& text, const std::string& section, const std::string& key,
                 std::string* value) {
  std::vector<ProfileLine> lines = SplitLines(text);
  size_t header, last;
  if (!FindSection(text, lines, section, &header, &last)) return false;
  size_t k = FindKey(text, lines, header + 1, last, key);
  if (k == std::string::npos) return false;
  size_t b = lines[k].valueBegin, e = lines[k].valueEnd;
  if (e - b >= 2 && (text[b] == '"' || text[b] == '\'') && text[e - 1] == text[b]) {
    b++;
    e--;
  }
  value->assign(text, b, e - b);
  return true;
}

bool ProfileSet(std::string* text, const std::string& section, const std::string& key,
                const std::string& value) {
  if (!StorableName(section) || !StorableName(key) || HasLineBreak(value) ||
      key.find('=') != std::string::npos || key[0] == '[')
    return false;
  std::string& t = *text;
  std::string eol = LineEnding(t);
  std::vector<ProfileLine> lines = SplitLines(t);
  size_t header, last;
  if (!FindSection(t, lines, section, &header, &last)) {
    // A file without a final line break keeps that shape.
    bool open = !t.empty() && t.back() != '\n';
    t += (open ? eol : "") + "[" + section + "]" + eol + key + "=" + value + (open ? "" : eol);
    return true;
  }
  size_t k = FindKey(t, lines, header + 1, last, key);
  if (k != std::string::npos) {
    // The key's own spelling and the blanks around its '=' stay.
    size_t from = lines[k].equals + 1;
    while (from < lines[k].contentEnd && (t[from] == ' ' || t[from] == '\t')) from++;
    t.replace(from, lines[k].contentEnd - from, value);
    return true;
  }
  // After the section's last line that is not blank, so blank lines that
  // part it from the next section stay where they are.
  size_t after = header;
  for (size_t i = header + 1; i < last; i++)
    if (lines[i].kind != LineKind::Blank) after = i;
  const ProfileLine& l = lines[after];
  if (l.next == l.contentEnd)
    t.insert(l.next, eol + key + "=" + value);
  else
    t.insert(l.next, key + "=" + value + eol);
  return true;
}

int ProfileParseInt(const std::string& value, int defaultValue) {
  if (value.empty()) return defaultValue;
  size_t i = 0;
  bool negative = value[0] == '-';
  if (value[0] == '-' || value[0] == '+') i = 1;
  // Saturates rather than wraps: a huge number is no version.
  long long n = 0;
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; i++) {
    n = n * 10 + (value[i] - '0');
    if (n > static_cast<long long>(INT_MAX) + 1) n = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) n = -n;
  if (n > INT_MAX) n = INT_MAX;
  return static_cast<int>(n);
}

std::string ProfileGetString(const std::string& path, const char* section, const char* key,
                             const char* defaultValue) {
  std::string text, value;
  if (ReadWholeFile(path.c_str(), &text) && ProfileFind(text, section, key, &value)) return value;
  return defaultValue ? defaultValue : "";
}

int ProfileGetInt(const std::string& path, const char* section, const char* key, int defaultValue) {
  std::string text, value;
  if (!ReadWholeFile(path.c_str(), &text) || !ProfileFind(text, section, key, &value))
    return defaultValue;
  return ProfileParseInt(value, defaultValue);
}

bool ProfileWriteString(const std::string& path, const char* section, const char* key,
                        const char* value) {
  std::string text;
  if (FileExists(path.c_str()) && !ReadWholeFile(path.c_str(), &text)) {
    DebugTrace("%s cannot be read; %s not written", ShownPath(path).c_str(), key);
    return false;
  }
  if (!ProfileSet(&text, section, key, value ? value : "")) {
    DebugTrace("[%s] %s cannot be stored in the install settings", section, key);
    return false;
  }
  // Written whole beside the file and renamed over it, so that a failed
  // write never leaves half a file.
  std::string target = ResolvePath(path.c_str());
  std::string temporary = target + "." + std::to_string(getpid()) + ".tmp";
  FileHandle f = FileCreateNoFollow(temporary.c_str());
  bool ok = f >= 0 && FileWrite(f, text.data(), text.size()) == static_cast<long>(text.size()) &&
            FileFlush(f);
  FileClose(f);
  ok = ok && FileRename(temporary.c_str(), target.c_str(), true);
  if (!ok) {
    FileDelete(temporary.c_str());
    DebugTrace("%s cannot be written", ShownPath(target).c_str());
  }
  return ok;
}
