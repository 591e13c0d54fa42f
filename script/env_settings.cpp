#include "script/env_settings.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/menu.h"
#include "platform/platform.h"
#include "platform/text.h"
#include "screen/text_window.h"
#include "script/message.h"
#include "script/services.h"
#include "script/system_words.h"
#include "script/vars.h"
#include "sound/channels.h"
#include "sound/mixer.h"

namespace {

void SetWord(int word, int32_t value) {
  if (g_vars.localVars) g_vars.localVars[word] = value;
}

// On or off when the device can play it, else "no device".
int32_t DeviceWord(int32_t stored, int available) {
  return available ? (stored ? 1 : 0) : kWordNoSoundDevice;
}

int Level(int32_t stored) { return std::clamp<int32_t>(stored, kLevelSilent, kLevelFull); }

// The header's values that mean nothing outside a range: the level of the
// graphic effects (three radio buttons) and the automatic-mode speed (a
// slider). Any other value in the file is damage and takes its default.
// Every other word is read as the engine reads it wherever it is used (a
// flag: non-zero is on; the music source: 1, 2, 3 or else "M.Mid"; the
// volumes held to the mixer's range), so it is kept as the file holds it.
struct EnvFieldRange {
  const char* name;
  int32_t EnvHeader::*field;
  int32_t low, high;
};
const EnvFieldRange kEnvFieldRanges[] = {
    {"graphic effects", &EnvHeader::graphicEffects, kGraphicEffectsOff, kGraphicEffectsFull},
    {"automatic-mode speed", &EnvHeader::autoModeSpeed, kAutoModeSpeedMin, kAutoModeSpeedMax},
};

// Shift-JIS text as a face name holds it: printable single bytes and whole
// double-byte characters.
bool WellFormedSjis(const char* text) {
  for (size_t i = 0; text[i]; i++) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F || c == 0x80 || c == 0xA0 || c > 0xFC) return false;
    if (!IsCp932LeadByte(c)) continue;
    unsigned char trail = static_cast<unsigned char>(text[++i]);
    if (trail < 0x40 || trail == 0x7F || trail > 0xFC) return false;
  }
  return true;
}

// The header's system words from words (kSystemWordCount of them).
void PutSystemWords(EnvHeader* h, const int32_t* words) {
  h->envWritten = words[kWordEnvWritten];
  h->fullScreen = words[kWordFullScreen];
  h->voiceOn = words[kWordVoice];
  h->musicOn = words[kWordMusic];
  h->soundEffectsOn = words[kWordSoundEffects];
  h->graphicEffects = words[kWordGraphicEffects];
  h->scenarioSkip = words[kWordScenarioSkip];
  h->musicSource = words[kWordMusicSource];
  h->textDisplay = words[kWordTextDisplay];
  h->mouseFollow = words[kWordMouseFollow];
}

}  // namespace

void HoldEnvHeader(EnvHeader* settings, const EnvHeader& defaults) {
  for (const EnvFieldRange& r : kEnvFieldRanges) {
    int32_t& value = settings->*r.field;
    if (value >= r.low && value <= r.high) continue;
    DebugTrace("env.dat: the %s of %d is damaged; its default %d is taken", r.name, value,
               defaults.*r.field);
    value = defaults.*r.field;
  }
  settings->fontFace[kEnvTextBytes - 1] = 0;
  if (!WellFormedSjis(settings->fontFace)) {
    DebugTrace("env.dat: the font face is damaged; the default is taken");
    memcpy(settings->fontFace, defaults.fontFace, sizeof settings->fontFace);
  }
}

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
  if (g_vars.localVars) PutSystemWords(&h, g_vars.localVars);
  h.autoModeSpeed = g_messageDisplay.autoModeSpeed;
  return h;
}

EnvHeader NewGameEnvHeader() {
  int32_t words[kSystemWordCount];
  SetDefaultSystemWords(words, 1, 1);
  EnvHeader h{};
  PutSystemWords(&h, words);
  h.autoModeSpeed = kDefaultAutoModeSpeed;
  return DefaultEnvHeader(h);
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
  if (result == kEnvLoaded) {
    HoldEnvHeader(&settings, DefaultEnvHeader(CurrentEnvHeader()));
    ApplyEnvHeader(settings);
  } else if (result == kEnvCreated)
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
