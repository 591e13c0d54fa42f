// Calls of the script machine and its opcodes into parts of the engine that
// are not built yet. Each does nothing a player could see and says so in its
// name; the change that builds the real routine replaces its callers here.
#pragma once

#include <cstdint>

// Start-up, teardown and reset work of the screen, sound and input code:
// button list, choice state, glyph outlines, hot-spot records, icon sets,
// cel animations, particles, layers, frame movies, sound channels.
// The text setting a saved game brings back (message text display).
void RestoreTextSettingNotBuilt();
void InitSceneWorkNotBuilt();
void FreeSceneWorkNotBuilt();
void ResetSceneWorkNotBuilt();
// The settings file.
void InitEnvFileNotBuilt();
void WriteEnvFileNotBuilt();
// Sound device presence (the voice and music system words' defaults).
int SoundAvailableNotBuilt();
int VoiceAvailableNotBuilt();
void AllowPictureRefreshNotBuilt();
void StartIcon2NotBuilt();
int IsIconActive2NotBuilt();
int HotspotsShownNotBuilt();
int IsIconDone2NotBuilt();
int IconResult2NotBuilt();
int HotspotUnderPointerNotBuilt();
void DrawHotspotPressedNotBuilt(int key);
// The target and value of a hover region.
uint32_t HoverRegionTargetNotBuilt(int32_t key, int32_t* value);
void RestoreUnderWindowsNotBuilt();
// The script position the icon code recorded for a button's hook.
uint32_t IconHookPositionNotBuilt();
// The system opcodes' calls into the particles, the message code and the
// layers.
void FreeParticleEffectNotBuilt();
// The message code's automatic-mode wait word.
void ClearAutoWaitNotBuilt();
void SetLayerDisplayNotBuilt(int on);
int LayerModeOnNotBuilt();
void PlayLayerTrackNotBuilt(int id, int flags);
// The message windows' records (x, y, columns, rows, cell width, cell
// height; open, last choice and margins cleared), their margins, the copy
// of a record into record 0, and the text position taken from record 0.
void DefineTextWindowNotBuilt(int window, int x, int y, int columns, int rows, int cellWidth,
                              int cellHeight);
void SetTextWindowMarginsNotBuilt(int window, int marginX, int marginY);
void SelectTextWindowNotBuilt(int window);
void TextPositionFromWindowNotBuilt();
