// The settings dialog "SYSTEMCONFIG" of the menu: screen mode, graphic
// effects, scenario skip, the voice, effect and music switches, text
// display, the automatic-mode speed, mouse auto-follow, the message font
// and the save file's name. A plain model on the dialog toolkit; OK applies
// every change at once, Cancel none. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "platform/dialog/dialog.h"

enum : int {
  kConfigFullScreen = 1000,
  kConfigWindowed = 1001,
  kConfigVoice = 1003,
  kConfigSoundEffects = 1004,
  kConfigMusic = 1005,
  kConfigEffectsFull = 1006,
  kConfigEffectsHalf = 1007,
  kConfigEffectsOff = 1008,
  kConfigTextTyped = 1010,
  kConfigTextNoWait = 1011,
  kConfigSkipNone = 1012,
  kConfigSkipAsk = 1013,
  kConfigSkipAll = 1014,
  kConfigFontFace = 1100,
  kConfigMouseFollow = 1101,
  kConfigSaveName = 1103,
  kConfigAutoSpeed = 1104,
  kConfigAutoSpeedText = 1106,
  kConfigWaitOff = 1107,  // kept in the dialog, never shown
  kConfigVolume = 40030,  // opens the volume dialog over this one
};

extern const DialogTemplate kSystemConfigDialog;

// Run the dialog over the main window; returns when it has ended.
void ShowSystemConfigDialog();
void SystemConfigDialogProc(DialogHandle dialog, const DialogEvent& event, void* user);

// The combo boxes' choices: the message fonts a player may pick, and the
// save files in the game folder ("*.sav" in any case) whose names the combo
// shows as the player is shown them elsewhere, each without its extension,
// in the order the folder lists them.
void FillFontList(DialogHandle dialog);
void FillSaveFileList(DialogHandle dialog);
std::vector<std::string> ListSaveFileStems();
