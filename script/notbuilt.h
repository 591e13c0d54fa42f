// Calls of the script machine and its opcodes into parts of the engine that
// are not built yet. Each does nothing a player could see and says so in its
// name; the change that builds the real routine replaces its callers here.
#pragma once

#include <cstdint>

// The text setting a saved game brings back (message text display).
void RestoreTextSettingNotBuilt();

// The engine's start-up, scene teardown and game reset reach every
// subsystem's work areas; one routine per subsystem and step, called where
// that step belongs.
// Text and glyphs: whether the system draws glyph outlines.
void DetectGlyphOutlineSupportNotBuilt();
// Message windows: the text defaults and the window records; their
// records released at a reset.
void InitMessageWindowsNotBuilt();
void ReleaseMessageWindowsNotBuilt();
// Buttons and hot spots: the button list and the hot-spot records at
// start-up; hover regions, the button list and the hot-spot face at
// teardown; the hit map, faces and hot-spot face at a reset.
void AllocButtonListNotBuilt();
void ClearHotspotRecordsNotBuilt();
void FreeHoverRegionsNotBuilt();
void FreeButtonsNotBuilt();
void ResetButtonFacesNotBuilt();
// Icon sets: both made at start-up, deleted at teardown; the second set's
// items cleared at a reset.
void CreateIconSetsNotBuilt();
void DeleteIconSetsNotBuilt();
void ClearIcon2ItemsNotBuilt();
// Cel animation: the slots made at start-up, freed at teardown, every
// running slot finished at a reset.
void InitAnimSlotsNotBuilt();
void FreeAnimSlotsNotBuilt();
void FinishAnimSlotsNotBuilt();
// Particles.
void FreeParticlesNotBuilt();
// Digit sheets and tone maps.
void FreeToneMapNotBuilt();
void FreeDigitSheetsNotBuilt();
// Layers and frame movies (ending the layer mode).
void FreeLayersAndFrameMoviesNotBuilt();
// The AVI movie: closed at teardown, stopped and closed at a reset.
void CloseAviMovieNotBuilt();
// The settings file.
void InitEnvFileNotBuilt();
void WriteEnvFileNotBuilt();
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
// The voice number of the message being shown (-1 when it has none).
int32_t CurrentMessageVoiceNotBuilt();
