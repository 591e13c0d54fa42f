// The SDL backend's sound output: one device opened on first use and kept
// until the backend shuts down. SDL's audio thread asks for frames; the
// sound layer's pull routine mixes them.
#include "platform/sdl/sdl_audio.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "platform/sdl/sdl.h"

namespace {

struct SdlAudio {
  SDL_AudioDeviceID device;
  AudioPull pull;
};

SdlAudio g_audio;

void Callback(void*, Uint8* stream, int len) {
  const int frameBytes = kAudioChannels * 2;
  AudioPull pull = g_audio.pull;
  if (pull)
    pull(reinterpret_cast<int16_t*>(stream), len / frameBytes);
  else
    SDL_memset(stream, 0, static_cast<size_t>(len));
}

}  // namespace

bool SdlOpenAudio(AudioPull pull, AudioSettle) {
  if (!pull) return false;
  if (g_audio.device) {
    SDL_LockAudioDevice(g_audio.device);
    g_audio.pull = pull;
    SDL_UnlockAudioDevice(g_audio.device);
    return true;
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    fprintf(stderr, "vantor: no sound device: %s\n", SDL_GetError());
    return false;
  }
  SDL_AudioSpec want;
  SDL_zero(want);
  want.freq = kAudioRate;
  want.format = AUDIO_S16SYS;
  want.channels = kAudioChannels;
  want.samples = 1024;
  want.callback = Callback;
  g_audio.pull = pull;
  // SDL converts to whatever the card takes; the mix is always ours.
  SDL_AudioSpec have;
  g_audio.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!g_audio.device) {
    fprintf(stderr, "vantor: no sound device: %s\n", SDL_GetError());
    g_audio.pull = nullptr;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  SDL_PauseAudioDevice(g_audio.device, 0);
  return true;
}

void SdlCloseAudio() {
  if (!g_audio.device) return;
  SDL_CloseAudioDevice(g_audio.device);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  g_audio.device = 0;
  g_audio.pull = nullptr;
}

void SdlRenderAudioToFile(const char* path) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", path, 1);
}
