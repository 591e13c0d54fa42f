// TEMPORARY: see settings_stand_in.h.
#include "engine/settings_stand_in.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/text.h"
#include "screen/text_window.h"
#include "script/message.h"
#include "script/system_words.h"
#include "script/vars.h"
#include "sound/channels.h"

namespace {

// The save name the header reports and takes; ApplyEnvHeader keeps it zero-terminated within
// kEnvTextBytes.
char g_standInSaveName[kEnvTextBytes] = "save.sav";

// Reads 0 while no local variable store exists; SetWord then drops the write.
int32_t Word(int word) { return g_vars.localVars ? g_vars.localVars[word] : 0; }
void SetWord(int word, int32_t value) {
  if (g_vars.localVars) g_vars.localVars[word] = value;
}
// A stored switch becomes 1 or 0 while its device is present; without the device it is
// kWordNoSoundDevice whatever was stored.
int32_t DeviceWord(int32_t stored, int available) {
  return available ? (stored ? 1 : 0) : kWordNoSoundDevice;
}

}  // namespace

// The zero-initialized header ends the font face, cut at a character boundary to 63 bytes, with
// its zero.
EnvHeader CurrentEnvHeader() {
  EnvHeader h{};
  std::string face = Cp932Cut(g_message.fontFace, kEnvTextBytes - 1);
  memcpy(h.fontFace, face.data(), face.size());
  memcpy(h.saveFileName, g_standInSaveName, sizeof h.saveFileName);
  h.masterVolume = g_channels.volumes.master;
  h.musicVolume = g_channels.volumes.stream;
  h.voiceVolume = g_channels.volumes.voice;
  h.effectVolume = g_channels.volumes.effect;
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

// The font is copied out and its last byte forced to zero, so a field without a terminator still
// gives a bounded name.
void ApplyEnvHeader(const EnvHeader& s) {
  char face[kEnvTextBytes];
  memcpy(face, s.fontFace, sizeof face);
  face[kEnvTextBytes - 1] = 0;
  SetMessageFontFace(face);
  memcpy(g_standInSaveName, s.saveFileName, sizeof g_standInSaveName);
  g_standInSaveName[kEnvTextBytes - 1] = 0;
  SetWord(kWordEnvWritten, s.envWritten);
  SetWord(kWordFullScreen, s.fullScreen);
  SetWord(kWordVoice, DeviceWord(s.voiceOn, g_channels.voiceAvailable));
  SetWord(kWordMusic, DeviceWord(s.musicOn, g_channels.soundAvailable));
  SetWord(kWordSoundEffects, s.soundEffectsOn);
  SetWord(kWordGraphicEffects, s.graphicEffects);
  SetWord(kWordScenarioSkip, s.scenarioSkip);
  SetWord(kWordMusicSource, s.musicSource);
  SetWord(kWordTextDisplay, s.textDisplay);
  SetWord(kWordMouseFollow, s.mouseFollow);
  // An out-of-range speed is pulled to the nearer bound: one above kAutoModeSpeedMax is stored as
  // kAutoModeSpeedMax.
  g_messageDisplay.autoModeSpeed =
      std::clamp<int32_t>(s.autoModeSpeed, kAutoModeSpeedMin, kAutoModeSpeedMax);
}
