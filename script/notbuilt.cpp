#include "script/notbuilt.h"

#include "platform/platform.h"

void RestoreTextSettingNotBuilt() {}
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
void FreeParticleEffectNotBuilt() {}
void ClearAutoWaitNotBuilt() {}
void PlayLayerTrackNotBuilt(int, int) {}
