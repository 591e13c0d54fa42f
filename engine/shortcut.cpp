/*
 * One global table maps keys to script values; registering a key again replaces its value, and
 * polling returns the first pair, in registration order, whose key is down.
 */
#include "engine/shortcut.h"

#include "engine/input.h"
#include "platform/platform.h"

ShortcutKey* g_shortcutKeys = nullptr;

void CreateShortcutKeys() {
  DestroyShortcutKeys();
  g_shortcutKeys = new ShortcutKey();
}

void DestroyShortcutKeys() {
  delete g_shortcutKeys;
  g_shortcutKeys = nullptr;
}

// Value 0 is refused because FindPressedShortcut returns 0 for no key down; before
// CreateShortcutKeys a registration is dropped.
void RegisterShortcut(int key, int value) {
  if (value == 0) {
    PlatformMessageBox("Vantor::Shortcut error", "ショートカット０番は割り当てられません", BoxOk);
    return;
  }
  if (!g_shortcutKeys) return;
  for (ShortcutKey::Pair& p : g_shortcutKeys->pairs) {
    if (p.key == key) {
      p.value = value;
      return;
    }
  }
  g_shortcutKeys->pairs.push_back({key, value});
}

int IsShortcutKeyDown(int key) { return IsKeyDown(key); }

int FindPressedShortcut() {
  if (!g_shortcutKeys) return 0;
  for (const ShortcutKey::Pair& p : g_shortcutKeys->pairs)
    if (IsShortcutKeyDown(p.key)) return p.value;
  return 0;
}

void ClearShortcuts() {
  if (g_shortcutKeys) g_shortcutKeys->pairs.clear();
}
