// Services the screen asks of its own parts that are not built yet (the
// voice channel, the message display). Each does nothing a player
// could see and says so in its name; the change that builds the real routine
// replaces its callers and removes it from here.
#pragma once

// The two conditions of the cel animations' check command: whether the
// voice channel plays, and whether a message block runs.
int VoicePlayingNotBuilt();
int MessageBlockRunningNotBuilt();
