#include "script/notbuilt.h"

#include "platform/platform.h"

void RestoreTextSettingNotBuilt() {}
void DetectGlyphOutlineSupportNotBuilt() {}
void InitMessageWindowsNotBuilt() {}
void ReleaseMessageWindowsNotBuilt() {}
void AllocButtonListNotBuilt() {}
void ClearHotspotRecordsNotBuilt() {}
void FreeHoverRegionsNotBuilt() {}
void FreeButtonsNotBuilt() {}
void ResetButtonFacesNotBuilt() {}
void CreateIconSetsNotBuilt() {}
void DeleteIconSetsNotBuilt() {}
void ClearIcon2ItemsNotBuilt() {}
void InitAnimSlotsNotBuilt() {}
void FreeAnimSlotsNotBuilt() {}
void FinishAnimSlotsNotBuilt() {}
void FreeParticlesNotBuilt() {}
void FreeToneMapNotBuilt() {}
void FreeDigitSheetsNotBuilt() {}
void FreeLayersAndFrameMoviesNotBuilt() {}
void CloseAviMovieNotBuilt() {}
void InitEnvFileNotBuilt() {}
void WriteEnvFileNotBuilt() {}
void AllowPictureRefreshNotBuilt() {}
void StartIcon2NotBuilt() {}
int IsIconActive2NotBuilt() { return 0; }
int HotspotsShownNotBuilt() { return 0; }
int IsIconDone2NotBuilt() { return 0; }
int IconResult2NotBuilt() { return -1; }
int HotspotUnderPointerNotBuilt() { return 0; }
void DrawHotspotPressedNotBuilt(int) {}
uint32_t HoverRegionTargetNotBuilt(int32_t, int32_t* value) {
  *value = 0;
  return 0;
}
void RestoreUnderWindowsNotBuilt() {}
uint32_t IconHookPositionNotBuilt() { return 0; }
void FreeParticleEffectNotBuilt() {}
void ClearAutoWaitNotBuilt() {}
void SetLayerDisplayNotBuilt(int) {}
int LayerModeOnNotBuilt() { return 0; }
void PlayLayerTrackNotBuilt(int, int) {}
void DefineTextWindowNotBuilt(int, int, int, int, int, int, int) {}
void SetTextWindowMarginsNotBuilt(int, int, int) {}
void SelectTextWindowNotBuilt(int) {}
void TextPositionFromWindowNotBuilt() {}
int32_t CurrentMessageVoiceNotBuilt() { return -1; }
