#include "script/notbuilt.h"

#include "platform/platform.h"

void RestoreTextSettingNotBuilt() {}
void InitMessageWindowsNotBuilt() {}
void ReleaseMessageWindowsNotBuilt() {}
void FreeLayersAndFrameMoviesNotBuilt() {}
void InitEnvFileNotBuilt() {}
void WriteEnvFileNotBuilt() {}
void AllowPictureRefreshNotBuilt() {}
void ClearAutoWaitNotBuilt() {}
void PlayLayerTrackNotBuilt(int, int) {}
int32_t CurrentMessageVoiceNotBuilt() { return -1; }
