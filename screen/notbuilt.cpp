#include "screen/notbuilt.h"

int VoicePlayingNotBuilt() { return 0; }
int MessageBlockRunningNotBuilt() { return 0; }
