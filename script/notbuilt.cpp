#include "script/notbuilt.h"

#include "platform/platform.h"

void RestoreTextSettingNotBuilt() {}
void InitMessageWindowsNotBuilt() {}
void ReleaseMessageWindowsNotBuilt() {}
void InitEnvFileNotBuilt() {}
void WriteEnvFileNotBuilt() {}
void AllowPictureRefreshNotBuilt() {}
void ClearAutoWaitNotBuilt() {}
int32_t CurrentMessageVoiceNotBuilt() { return -1; }
