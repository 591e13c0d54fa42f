// Shortcut keys: key numbers the script maps to event values.
#pragma once

#include <vector>

class ShortcutKey {
 public:
  virtual ~ShortcutKey() = default;
  struct Pair {
    int key;
    int value;  // never 0
  };
  std::vector<Pair> pairs;
};

extern ShortcutKey* g_shortcutKeys;

void CreateShortcutKeys();
void DestroyShortcutKeys();
void RegisterShortcut(int key, int value);
// The value of the first registered pair whose key is down, or 0.
int FindPressedShortcut();
void ClearShortcuts();
// Key polling is on and the key of the key table is down.
int IsShortcutKeyDown(int key);
