// The SDL backend's sound output, and what its tests need of it.
#pragma once

// For tests: from the next start of the SDL backend on, use SDL's video
// driver that needs no display and its audio driver that writes the output
// (raw 16-bit stereo frames at 44,100 Hz) to path instead of a sound card.
void SdlRenderAudioToFile(const char* path);
