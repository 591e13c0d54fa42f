/*
 * Converts between key codes and their names: a name is looked up case-insensitively in the table
 * first, then parsed as a numbered family (numpad0-9, f1-f10) or a single letter or digit. The
 * reverse also takes the table's first name for a code, so each alias ("enter", "esc", "ctrl")
 * follows its main name.
 */
#include "platform/keys.h"

#include <strings.h>

#include <cstdio>

#include "platform/platform.h"

namespace {

struct KeyName {
  int key;
  const char* name;
};

const KeyName kNames[] = {
    {KeyHome, "home"},
    {KeyHelp, "help"},
    {KeySubtract, "subtract"},
    {KeyDivide, "divide"},
    {KeyMultiply, "multiply"},
    {KeyAdd, "add"},
    {KeyKanji, "kanji"},
    {KeyReturn, "return"},
    {KeyReturn, "enter"},
    {KeyInsert, "insert"},
    {KeyDecimal, "decimal"},
    {KeyUp, "up"},
    {KeyDown, "down"},
    {KeyLeft, "left"},
    {KeyRight, "right"},
    {KeyEscape, "escape"},
    {KeyEscape, "esc"},
    {KeySpace, "space"},
    {KeyShift, "shift"},
    {KeyControl, "control"},
    {KeyControl, "ctrl"},
    {KeyTab, "tab"},
    {KeyBackspace, "backspace"},
    {KeyDelete, "delete"},
    {KeyEnd, "end"},
    {KeyPageUp, "pageup"},
    {KeyPageDown, "pagedown"},
    {KeyF11, "f11"},
    {KeyF12, "f12"},
};

}  // namespace

int PlatformKeyFromName(const char* name) {
  for (const KeyName& k : kNames)
    if (strcasecmp(k.name, name) == 0) return k.key;
  int n = 0;
  char c = 0;
  // The trailing %c makes sscanf return 2 when anything follows the number, so "numpad3x" is
  // refused; "numpad7" gives 0 + 7.
  if (sscanf(name, "numpad%d%c", &n, &c) == 1 && n >= 0 && n <= 9) return KeyNumpad0 + n;
  // f11 and f12 come from the table above; "F3" gives 27 + 3 - 1 = 29.
  if ((name[0] == 'f' || name[0] == 'F') && sscanf(name + 1, "%d%c", &n, &c) == 1 && n >= 1 &&
      n <= 10)
    return KeyF1 + n - 1;
  // Only a one-character name; "Q" gives 46 + 16 = 62.
  if (name[0] && !name[1]) {
    char ch = name[0];
    if (ch >= 'a' && ch <= 'z') return KeyLetterA + (ch - 'a');
    if (ch >= 'A' && ch <= 'Z') return KeyLetterA + (ch - 'A');
    if (ch >= '0' && ch <= '9') return KeyDigit0 + (ch - '0');
  }
  return -1;
}

const char* PlatformKeyName(int key) {
  // Formatted names share this buffer, so each such call overwrites the text the previous one
  // returned.
  static char buf[16];
  for (const KeyName& k : kNames)
    if (k.key == key) return k.name;
  if (key >= KeyNumpad0 && key <= KeyNumpad0 + 9) {
    snprintf(buf, sizeof buf, "numpad%d", key - KeyNumpad0);
  } else if (key >= KeyF1 && key < KeyF1 + 10) {
    snprintf(buf, sizeof buf, "f%d", key - KeyF1 + 1);
  } else if (key >= KeyLetterA && key < KeyLetterA + 26) {
    snprintf(buf, sizeof buf, "%c", 'a' + (key - KeyLetterA));
  } else if (key >= KeyDigit0 && key < KeyDigit0 + 10) {
    snprintf(buf, sizeof buf, "%c", '0' + (key - KeyDigit0));
  } else {
    snprintf(buf, sizeof buf, "key%d", key);
  }
  return buf;
}
