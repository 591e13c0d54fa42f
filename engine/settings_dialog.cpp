#include "engine/settings_dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "data/pack.h"
#include "engine/menu.h"
#include "engine/window.h"
#include "platform/file.h"
#include "platform/font/font.h"
#include "platform/text.h"
#include "screen/text_canvas.h"
#include "screen/text_window.h"
#include "script/env_settings.h"
#include "script/message.h"
#include "script/services.h"
#include "script/sound_ops.h"
#include "script/system_words.h"
#include "script/vars.h"
#include "sound/channels.h"
#include "sound/mci.h"
#include "sound/volume_dialogs.h"

namespace {

const char kSaveExtension[] = ".sav";
// The header's text fields hold 63 bytes and a zero; the save name leaves
// room for its extension.
const size_t kFaceBytes = kEnvTextBytes - 1;
const size_t kSaveStemBytes = kEnvTextBytes - 1 - (sizeof kSaveExtension - 1);

enum : int {
  kGroupEffects = 1200,
  kGroupSkip,
  kGroupAutoSpeed,
  kGroupMouse,
  kGroupFont,
  kGroupSaveName,
  kTextSlow,
  kTextFast,
  // Radio groups: the buttons of one exclude each other.
  kRadiosScreen = 1,
  kRadiosEffects,
  kRadiosSkip,
  kRadiosText,
};

constexpr DialogControlTemplate Control(int id, DialogControlKind kind, const char* label,
                                        DialogRect r, int group = 0, int style = 0) {
  return {id, kind, label, r, group, style, 0, 0, 0};
}
constexpr DialogControlTemplate Radio(int id, const char* label, DialogRect r, int group) {
  return Control(id, DialogControlKind::RadioButton, label, r, group);
}
constexpr DialogControlTemplate Check(int id, const char* label, DialogRect r) {
  return Control(id, DialogControlKind::CheckBox, label, r);
}
constexpr DialogControlTemplate Group(int id, const char* label, DialogRect r) {
  return Control(id, DialogControlKind::GroupBox, label, r);
}
constexpr DialogControlTemplate Text(int id, const char* label, DialogRect r, int style = 0) {
  return Control(id, DialogControlKind::StaticText, label, r, 0, style);
}
constexpr DialogControlTemplate Combo(int id, DialogRect r) {
  return Control(id, DialogControlKind::ComboBox, "", r, 0, DialogStyleEditable);
}

// Two columns: the screen, effects, skip, sound and text settings on the
// left; the automatic mode, the mouse, the font and the save name on the
// right, OK and Cancel under them.
const DialogControlTemplate kControls[] = {
    Radio(kConfigFullScreen, "ﾌﾙｽｸﾘｰﾝﾓｰﾄﾞ", {10, 8, 66, 10}, kRadiosScreen),
    Radio(kConfigWindowed, "標準ｽｸﾘｰﾝﾓｰﾄﾞ", {80, 8, 70, 10}, kRadiosScreen),
    Group(kGroupEffects, "ｸﾞﾗﾌｨｯｸｴﾌｪｸﾄ", {6, 22, 148, 26}),
    Radio(kConfigEffectsFull, "Full Mode", {12, 33, 46, 10}, kRadiosEffects),
    Radio(kConfigEffectsHalf, "Half Mode", {60, 33, 48, 10}, kRadiosEffects),
    Radio(kConfigEffectsOff, "Off", {110, 33, 36, 10}, kRadiosEffects),
    Group(kGroupSkip, "ｼﾅﾘｵｽｷｯﾌﾟ", {6, 52, 148, 26}),
    Radio(kConfigSkipNone, "無し", {12, 63, 32, 10}, kRadiosSkip),
    Radio(kConfigSkipAsk, "逐次選択", {46, 63, 48, 10}, kRadiosSkip),
    Radio(kConfigSkipAll, "全てｽｷｯﾌﾟ", {96, 63, 54, 10}, kRadiosSkip),
    Check(kConfigVoice, "音声を鳴らす", {10, 84, 80, 10}),
    Check(kConfigSoundEffects, "効果音を鳴らす", {10, 96, 80, 10}),
    Check(kConfigMusic, "BGMを鳴らす", {10, 108, 80, 10}),
    Control(kConfigVolume, DialogControlKind::PushButton, "音量調整", {96, 95, 54, 14}),
    Radio(kConfigTextTyped, "標準", {10, 126, 40, 10}, kRadiosText),
    Radio(kConfigTextNoWait, "ノーウェイト", {56, 126, 64, 10}, kRadiosText),
    Check(kConfigWaitOff, "ｳｴｲﾄｵﾌ", {10, 140, 60, 10}),
    Group(kGroupAutoSpeed, "オートモード速度", {162, 4, 140, 42}),
    {kConfigAutoSpeed,
     DialogControlKind::Trackbar,
     "",
     {168, 15, 104, 14},
     0,
     0,
     kAutoModeSpeedMin,
     kAutoModeSpeedMax,
     1},
    Text(kConfigAutoSpeedText, "", {278, 17, 18, 10}, DialogStyleSunken),
    Text(kTextSlow, "遅い", {170, 32, 24, 8}),
    Text(kTextFast, "速い", {250, 32, 24, 8}),
    Group(kGroupMouse, "ﾏｳｽ", {162, 50, 140, 24}),
    Check(kConfigMouseFollow, "自動追尾", {168, 60, 64, 10}),
    Group(kGroupFont, "ﾌｫﾝﾄの設定", {162, 78, 140, 28}),
    Combo(kConfigFontFace, {168, 89, 128, 80}),
    Group(kGroupSaveName, "セーブファイル名", {162, 110, 140, 28}),
    Combo(kConfigSaveName, {168, 121, 128, 80}),
    Control(DialogCommandOk, DialogControlKind::PushButton, "OK", {192, 146, 52, 14}, 0,
            DialogStyleDefault),
    Control(DialogCommandCancel, DialogControlKind::PushButton, "ｷｬﾝｾﾙ", {250, 146, 52, 14}),
};

int32_t Word(int word) { return g_vars.localVars ? g_vars.localVars[word] : 0; }
void SetWord(int word, int32_t value) {
  if (g_vars.localVars) g_vars.localVars[word] = value;
}

bool Ticked(DialogHandle d, int id) { return DialogGetValue(d, id) == 1; }

// Whichever button of a group the value names is chosen; the others clear.
void Choose(DialogHandle d, int id) { DialogSetValue(d, id, 1); }

void ShowSpeed(DialogHandle d, int speed) {
  char text[16];
  snprintf(text, sizeof text, "%d", speed);
  DialogSetText(d, kConfigAutoSpeedText, text);
}

// The name up to its first ".", as the save name shows.
std::string Stem(const char* name) {
  const char* dot = strchr(name, '.');
  return dot ? std::string(name, dot) : std::string(name);
}

// A switch word is on when non-zero; -1 (no sound device) shows its box
// clear.
bool SwitchOn(int32_t word) { return word != 0 && word != kWordNoSoundDevice; }

void Init(DialogHandle d) {
  DialogSetValue(d, kConfigVoice, SwitchOn(Word(kWordVoice)));
  DialogSetValue(d, kConfigSoundEffects, SwitchOn(Word(kWordSoundEffects)));
  DialogSetValue(d, kConfigMusic, SwitchOn(Word(kWordMusic)));
  DialogSetValue(d, kConfigMouseFollow, SwitchOn(Word(kWordMouseFollow)));
  int32_t effects = Word(kWordGraphicEffects);
  Choose(d, effects == kGraphicEffectsOff    ? kConfigEffectsOff
            : effects == kGraphicEffectsHalf ? kConfigEffectsHalf
                                             : kConfigEffectsFull);
  Choose(d, Word(kWordFullScreen) ? kConfigFullScreen : kConfigWindowed);
  Choose(d, Word(kWordTextDisplay) ? kConfigTextNoWait : kConfigTextTyped);
  int32_t skip = Word(kWordScenarioSkip);
  Choose(d, skip == kScenarioSkipNone  ? kConfigSkipNone
            : skip == kScenarioSkipAll ? kConfigSkipAll
                                       : kConfigSkipAsk);

  int32_t& speed = g_messageDisplay.autoModeSpeed;
  if (speed < kAutoModeSpeedMin || speed > kAutoModeSpeedMax) speed = kDefaultAutoModeSpeed;
  DialogSetRange(d, kConfigAutoSpeed, kAutoModeSpeedMin, kAutoModeSpeedMax);
  DialogSetValue(d, kConfigAutoSpeed, speed);
  ShowSpeed(d, speed);

  DialogShow(d, kConfigWaitOff, false);
  DialogEnable(d, kConfigVolume, true);
  if (!g_channels.soundAvailable) DialogEnable(d, kConfigMusic, false);
  if (!g_channels.voiceAvailable) DialogEnable(d, kConfigVoice, false);

  FillFontList(d);
  DialogSetText(d, kConfigFontFace, g_message.fontFace);
  EnvHeader current = CurrentEnvHeader();
  DialogSetText(d, kConfigSaveName, Stem(current.saveFileName).c_str());
  FillSaveFileList(d);

  g_window.confirmOpen = 1;
  DialogSetFocus(d, DialogCommandOk);
}

// The combo's text, cut at a character boundary to what the header keeps.
void TextCut(DialogHandle d, int id, size_t bytes, char* out) {
  char text[kDialogTextMax];
  DialogGetText(d, id, text, sizeof text);
  std::string cut = Cp932Cut(text, bytes);
  memcpy(out, cut.data(), cut.size());
  out[cut.size()] = 0;
}

// Music that the switch or the source changed: whatever plays stops, and
// the recorded name plays again from the source now chosen.
void RestartMusic() {
  CloseMidi();
  StopCdAudio();
  CloseCdAudio();
  FreeChannel(kMusicChannel);
  if (Word(kWordMusic) != 1) return;
  // Loaded here: the next play of the script does not load it again.
  g_soundOps.musicAwaitsLoad = 0;
  const char* name = g_soundOps.musicName;
  bool fromCd = Word(kWordMusicSource) == kMusicSourceCd;
  if (fromCd) {
    OpenCdAudio();
    PlayCdTrack();
  } else if (strstr(name, ".wav")) {
    // Played as the script last asked: looped or once.
    LoadChannelSound(name, kMusicChannel, g_soundOps.musicLoop, 1);
    PlayChannel(kMusicChannel, g_soundOps.musicLoop);
  } else {
    snprintf(g_mci.midiName, sizeof g_mci.midiName, "%s", name);
    OpenMidi();
    PlayMidi();
  }
}

void Ok(DialogHandle d) {
  EnvHeader h = CurrentEnvHeader();
  const int32_t oldMusic = h.musicOn, oldSource = h.musicSource, oldFullScreen = h.fullScreen;

  TextCut(d, kConfigFontFace, kFaceBytes, h.fontFace);
  TextCut(d, kConfigSaveName, kSaveStemBytes, h.saveFileName);
  strcat(h.saveFileName, kSaveExtension);

  h.fullScreen = Ticked(d, kConfigFullScreen);
  int32_t effects = Ticked(d, kConfigEffectsHalf)   ? kGraphicEffectsHalf
                    : Ticked(d, kConfigEffectsFull) ? kGraphicEffectsFull
                                                    : kGraphicEffectsOff;
  h.voiceOn =
      g_channels.voiceAvailable ? int32_t{Ticked(d, kConfigVoice)} : int32_t{kWordNoSoundDevice};
  h.soundEffectsOn = Ticked(d, kConfigSoundEffects);
  h.musicOn =
      g_channels.soundAvailable ? int32_t{Ticked(d, kConfigMusic)} : int32_t{kWordNoSoundDevice};
  h.mouseFollow = Ticked(d, kConfigMouseFollow);
  h.scenarioSkip = Ticked(d, kConfigSkipAll)   ? kScenarioSkipAll
                   : Ticked(d, kConfigSkipAsk) ? kScenarioSkipAsk
                                               : kScenarioSkipNone;
  h.textDisplay = Ticked(d, kConfigTextNoWait);
  h.autoModeSpeed = DialogGetValue(d, kConfigAutoSpeed);
  ApplyEnvHeader(h);

  // A new effects level reaches the system script at the next frame tick.
  if (effects != Word(kWordGraphicEffects)) {
    SetWord(kWordGraphicEffects, effects);
    g_services.pendingCallArmed = 1;
  }
  if (Word(kWordFullScreen) != oldFullScreen) ApplyDisplayMode();
  g_window.skipMode =
      Word(kWordScenarioSkip) == kScenarioSkipAll && g_menu.messageAlreadyRead ? 1 : 0;
  SetCanvasFont(g_message.fontFace, -1, -1, -1, -1);

  if (g_channels.soundAvailable &&
      (Word(kWordMusic) != oldMusic || Word(kWordMusicSource) != oldSource) &&
      g_soundOps.musicName[0])
    RestartMusic();

  for (int channel = kFirstEffectChannel; channel < kReappliedChannels; channel++) {
    if (Word(kWordSoundEffects) != 1)
      StopChannel(channel);
    else if (g_channels.channelSounds[channel])
      PlayChannel(channel, g_channels.soundChannels[channel].loop);
  }
}

void End(DialogHandle d) {
  DialogEnd(d, DialogCommandOk);
  g_window.confirmOpen = 0;
}

}  // namespace

const DialogTemplate kSystemConfigDialog = {
    "SYSTEMCONFIG",
    "System Config",
    308,
    166,
    "ＭＳ Ｐゴシック",
    9,
    DialogCloseBox,
    kControls,
    static_cast<int>(sizeof kControls / sizeof kControls[0])};

void FillFontList(DialogHandle dialog) {
  for (const std::string& face : FontListFixedJapaneseFaces())
    DialogAddItem(dialog, kConfigFontFace, face.c_str());
}

namespace {

// Whether the combo, which shows its items as Shift-JIS, shows the name as
// the player is shown it everywhere else. A name the system keeps in UTF-8
// that Shift-JIS cannot hold ("café.sav", a JIS table's "〜波.sav", an
// emoji) would show as other characters.
bool ShowsAsItself(const std::string& name) {
  std::string shown;
  return Cp932ToUtf8Exact(NameBytes(name), &shown) && shown == ShownPath(name);
}

}  // namespace

std::vector<std::string> ListSaveFileStems() {
  std::vector<std::string> stems;
  std::vector<FolderEntry> entries;
  const char* folder = GameFolder();
  if (!ListFolder(folder, &entries)) return stems;
  const size_t ext = sizeof kSaveExtension - 1;
  for (const FolderEntry& e : entries) {
    if (e.isFolder || e.name.size() <= ext || !NameEndsWith(e.name, kSaveExtension)) continue;
    // A name the list cannot show is left out rather than shown garbled.
    if (!ShowsAsItself(e.name)) continue;
    // The name goes into the settings, which hold the game's Shift-JIS:
    // one the folder lists as the system's is kept as its bytes, which the
    // lookup finds as they stand.
    stems.push_back(Stem(std::string(NameBytes(e.name)).c_str()));
  }
  return stems;
}

void FillSaveFileList(DialogHandle dialog) {
  for (const std::string& stem : ListSaveFileStems())
    DialogAddItem(dialog, kConfigSaveName, stem.c_str());
}

void SystemConfigDialogProc(DialogHandle dialog, const DialogEvent& event, void*) {
  switch (event.message) {
    case DialogMessage::Init:
      Init(dialog);
      return;
    case DialogMessage::Scroll:
      // The speed itself changes at OK, so that Cancel keeps the old one.
      if (event.id == kConfigAutoSpeed) ShowSpeed(dialog, event.position);
      return;
    case DialogMessage::Command:
      if (event.id == DialogCommandOk) {
        Ok(dialog);
        End(dialog);
      } else if (event.id == DialogCommandCancel) {
        End(dialog);
      } else if (event.id == kConfigVolume) {
        if (g_menu.volumeDialogKind)
          ShowVolumeDxDialog(dialog);
        else
          ShowVolumeDialog(dialog);
      }
      return;
  }
}

void ShowSystemConfigDialog() {
  DialogRunModal(kSystemConfigDialog, SystemConfigDialogProc, nullptr, 0);
}
