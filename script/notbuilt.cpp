#include "script/notbuilt.h"

#include "platform/platform.h"

void FreeLayersAndFrameMoviesNotBuilt() {}
void FreeChannelsAndMciNotBuilt() {}
void StopMusicBySourceNotBuilt() { DebugTrace("music stop by its source not built"); }
void InitEnvFileNotBuilt() {}
void WriteEnvFileNotBuilt() {}
int SoundAvailableNotBuilt() { return 0; }
int VoiceAvailableNotBuilt() { return 0; }
void PlayLayerTrackNotBuilt(int, int) {}
int PlayVoiceNotBuilt(int, int) { return 0; }
void StopChannelNotBuilt(int) {}
void PlayChannelSoundNotBuilt(const char*, int, int) {}
void StopSystemSoundNotBuilt() {}
