// The two volume dialogs of the menu: "VOLUME_DLG" moves the system mixer's
// line volumes (main output, wave output, the music sources), and
// "VOLUMEDX_DLG" the engine's own four levels (master, music, voice,
// effects). Each holds the mixer device open while it is shown. Plain
// models on the dialog toolkit; main thread only.
#pragma once

#include "platform/dialog/dialog.h"

enum : int {
  kVolumeMain = 1090,
  kVolumeWave = 1091,   // "VOLUME_DLG": wave output
  kVolumeMusic = 1092,  // "VOLUME_DLG": MIDI and CD
  kVolumeDxMaster = 1090,
  kVolumeDxMusic = 1091,
  kVolumeDxVoice = 1092,
  kVolumeDxEffects = 1093,
};

// Mixer levels are 0..64; the mixer dialog's trackbars show 64 - level.
enum : int { kMixerLevelMax = 64 };
// The level dialog's positions are levels / -50 (0 at the top, 100 the
// bottom at -5000).
enum : int { kLevelPerPosition = -50, kVolumeDxPositions = 100 };

extern const DialogTemplate kVolumeDialog;
extern const DialogTemplate kVolumeDxDialog;

// Open the mixer and run the dialog, then close the mixer; nothing while
// the mixer is open already. Without a mixer, or when it cannot be opened,
// a box says so and no dialog runs. owner: the dialog it opens over, 0 for
// the main window.
void ShowVolumeDialog(DialogHandle owner = 0);
void ShowVolumeDxDialog(DialogHandle owner = 0);

// A line's volume as a mixer level (0..64), -1 when it has no control.
int GetMixerVolume(int line);
void SetMixerVolume(int line, int level);

void VolumeDialogProc(DialogHandle dialog, const DialogEvent& event, void* user);
void VolumeDxDialogProc(DialogHandle dialog, const DialogEvent& event, void* user);

void ResetVolumeDialogs();
