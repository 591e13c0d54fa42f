#include "script/notbuilt.h"

#include "platform/platform.h"

void RestoreTextSettingNotBuilt() {}
void InitMessageWindowsNotBuilt() {}
void ReleaseMessageWindowsNotBuilt() {}
void FreeChannelsAndMciNotBuilt() {}
void StopMusicBySourceNotBuilt() { DebugTrace("music stop by its source not built"); }
void InitEnvFileNotBuilt() {}
void WriteEnvFileNotBuilt() {}
int SoundAvailableNotBuilt() { return 0; }
int VoiceAvailableNotBuilt() { return 0; }
void AllowPictureRefreshNotBuilt() {}
void ClearAutoWaitNotBuilt() {}
