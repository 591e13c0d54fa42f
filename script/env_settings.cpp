#include "script/env_settings.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/menu.h"
#include "platform/text.h"
#include "screen/text_window.h"
#include "script/message.h"
#include "script/system_words.h"
#include "script/vars.h"
#include "sound/channels.h"
#include "sound/mixer.h"

namespace {

int32_t Word(int word) { return g_vars.localVars ? g_vars.localVars[word] : 0; }
void SetWord(int word, int32_t value) {
  if (g_vars.localVars) g_vars.localVars[word] = value;
}

// On or off when the device can play it, else "no device".
int32_t DeviceWord(int32_t stored, int available) {
  return available ? (stored ? 1 : 0) : kWordNoSoundDevice;
}

int Level(int32_t stored) { return std::clamp<int32_t>(stored, kLevelSilent, kLevelFull); }

}  // namespace

EnvHeader CurrentEnvHeader() {
  EnvHeader h{};
  // The face field holds 63 bytes: cut at a character boundary.
  std::string face = Cp932Cut(g_message.fontFace, kEnvTextBytes - 1);
  memcpy(h.fontFace, face.data(), face.size());
  memcpy(h.saveFileName, g_envFile.saveFileName, sizeof h.saveFileName);
  h.saveFileName[kEnvTextBytes - 1] = 0;
  const SoundLevels& v = g_channels.volumes;
  h.masterVolume = v.master;
  h.musicVolume = v.stream;
  h.voiceVolume = v.voice;
  h.effectVolume = v.effect;
  h.envWritten = Word(kWordEnvWritten);
  h.fullScreen = Word(kWordFullScreen);
  h.voiceOn = Word(kWordVoice);
  h.musicOn = Word(kWordMusic);
  h.soundEffectsOn = Word(kWordSoundEffects);
  h.graphicEffects = Word(kWordGraphicEffects);
  h.scenarioSkip = Word(kWordScenarioSkip);
  h.musicSource = Word(kWordMusicSource);
  h.textDisplay = Word(kWordTextDisplay);
  h.mouseFollow = Word(kWordMouseFollow);
  h.autoModeSpeed = g_messageDisplay.autoModeSpeed;
  return h;
}

void ApplyEnvHeader(const EnvHeader& settings) {
  char face[kEnvTextBytes];
  memcpy(face, settings.fontFace, sizeof face);
  face[kEnvTextBytes - 1] = 0;
  SetMessageFontFace(face);
  SetSaveFileName(settings.saveFileName);
  SoundLevels& v = g_channels.volumes;
  v.master = Level(settings.masterVolume);
  v.stream = Level(settings.musicVolume);
  v.voice = Level(settings.voiceVolume);
  v.effect = Level(settings.effectVolume);
  SetWord(kWordEnvWritten, settings.envWritten);
  SetWord(kWordFullScreen, settings.fullScreen);
  SetWord(kWordVoice, DeviceWord(settings.voiceOn, g_channels.voiceAvailable));
  SetWord(kWordMusic, DeviceWord(settings.musicOn, g_channels.soundAvailable));
  SetWord(kWordSoundEffects, settings.soundEffectsOn);
  SetWord(kWordGraphicEffects, settings.graphicEffects);
  SetWord(kWordScenarioSkip, settings.scenarioSkip);
  SetWord(kWordMusicSource, settings.musicSource);
  SetWord(kWordTextDisplay, settings.textDisplay);
  SetWord(kWordMouseFollow, settings.mouseFollow);
  g_messageDisplay.autoModeSpeed =
      std::clamp<int32_t>(settings.autoModeSpeed, kAutoModeSpeedMin, kAutoModeSpeedMax);
  ReapplyChannelVolumes();
}

EnvVariables CurrentEnvVariables() {
  EnvVariables vars{};
  if (g_vars.variableBlock) {
    vars.flags = g_vars.flagBits;
    vars.flagBytes = g_vars.flagCount / 8;
    vars.globals = g_vars.globalVars;
    vars.globalCount = g_vars.globalCount;
  }
  vars.ranges = g_envFile.ranges;
  vars.rangeCount = g_envFile.rangeCount;
  vars.persistentTotal = g_envFile.persistentTotal;
  return vars;
}

void LoadEnvSettings() {
  EnvHeader settings = CurrentEnvHeader();
  int result = InitEnvFile(&settings, CurrentEnvVariables());
  if (result == kEnvLoaded)
    ApplyEnvHeader(settings);
  else if (result == kEnvCreated)
    SetWord(kWordFullScreen, settings.fullScreen);
  EnableMenuItems(1);
}

void SaveEnvSettings() {
  // Without a variable store there is no block to write (the engine never
  // started).
  if (!g_vars.variableBlock) return;
  SetWord(kWordEnvWritten, 1);
  WriteEnvFile(CurrentEnvHeader(), CurrentEnvVariables());
}

int OpWriteSettings() {
  SaveEnvSettings();
  return 1;
}

int OpReadSettings() {
  if (g_vars.variableBlock) ReadEnvFile(CurrentEnvVariables());
  return 1;
}
