// TEMPORARY: stands in for the settings header and its engine routines
// (script/env_settings.h) until the branch that builds the settings file is
// merged; then this file and its .cpp go and the dialog includes the real
// header. Same names and fields as the real ones.
#pragma once

#include <cstdint>

enum : int { kEnvTextBytes = 64 };

struct EnvHeader {
  char fontFace[kEnvTextBytes];
  char saveFileName[kEnvTextBytes];
  int32_t masterVolume;
  int32_t musicVolume;
  int32_t voiceVolume;
  int32_t effectVolume;
  int32_t envWritten;
  int32_t fullScreen;
  int32_t voiceOn;
  int32_t musicOn;
  int32_t soundEffectsOn;
  int32_t graphicEffects;
  int32_t scenarioSkip;
  int32_t musicSource;
  int32_t textDisplay;
  int32_t mouseFollow;
  int32_t autoModeSpeed;
};

EnvHeader CurrentEnvHeader();
void ApplyEnvHeader(const EnvHeader& settings);
