#include "script/notbuilt.h"

#include "platform/platform.h"

void RestoreTextSettingNotBuilt() {}
void DetectGlyphOutlineSupportNotBuilt() {}
void InitMessageWindowsNotBuilt() {}
void ReleaseMessageWindowsNotBuilt() {}
void InitAnimSlotsNotBuilt() {}
void FreeAnimSlotsNotBuilt() {}
void FinishAnimSlotsNotBuilt() {}
void FreeParticlesNotBuilt() {}
void FreeToneMapNotBuilt() {}
void FreeDigitSheetsNotBuilt() {}
void FreeLayersAndFrameMoviesNotBuilt() {}
void FreeChannelsAndMciNotBuilt() {}
void CloseAviMovieNotBuilt() {}
void InitEnvFileNotBuilt() {}
void WriteEnvFileNotBuilt() {}
int SoundAvailableNotBuilt() { return 0; }
int VoiceAvailableNotBuilt() { return 0; }
void AllowPictureRefreshNotBuilt() {}
void RestoreUnderWindowsNotBuilt() {}
void FreeParticleEffectNotBuilt() {}
void ClearAutoWaitNotBuilt() {}
void SetLayerDisplayNotBuilt(int) {}
void PlayLayerTrackNotBuilt(int, int) {}
void DefineTextWindowNotBuilt(int, int, int, int, int, int, int) {}
void SetTextWindowMarginsNotBuilt(int, int, int) {}
void SelectTextWindowNotBuilt(int) {}
void TextPositionFromWindowNotBuilt() {}
