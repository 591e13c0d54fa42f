// Tone operations of the 24-bit screen: every colour byte c of a pixel
// becomes table[m * 256 + c], with m the byte of a screen-sized tone map
// under that pixel.
#pragma once

#include <cstdint>

enum : int { kToneTableSize = 65536 };
// ApplyToneRect's targets: 0 the back buffer, this value nothing, any other
// the saved buffer.
enum : int { kToneTargetBack = 0, kToneTargetNone = 4 };

struct ToneState {
  uint8_t* table;  // a pack entry of at least kToneTableSize bytes, owned
  uint8_t* map;    // one byte per frame pixel, rows bottom-up
  int32_t mapWidth, mapHeight;
};
extern ToneState g_tone;

// Keep a pack entry (taken over) as the table; one under 65,536 bytes is
// freed and refused (0), and the table stays as it was.
int SetToneTable(uint8_t* data, uint32_t length);
void FreeToneTable();
// Unpack a packed picture (data taken over and freed) into the current
// picture; an 8-bit one of exactly the frame size becomes the tone map. The
// current picture is gone afterwards.
void LoadToneMap(uint8_t* data, uint32_t length);
void FreeToneMap();
// Tone the clipped rectangle of the back buffer (target 0) or the saved
// buffer (other targets but kToneTargetNone).
void ApplyToneRect(int target, int x, int y, int w, int h);
// Tone the 24-bit frames of a cel-animation slot (-1: of every slot in the
// active list) by the map under where each is drawn; magenta stays.
void ApplyToneToAnimSlots(int slot);
// Present the whole screen to the window.
void PresentWholeScreen();
void ResetToneState();
