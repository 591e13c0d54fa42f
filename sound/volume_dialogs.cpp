/*
 * Builds the two volume dialogs from control templates laid out in columns, and handles their
 * events. "VOLUME_DLG" sorts the speakers' sources into a wave set and a music set and shows each
 * set as one inverted 0..64 trackbar. On a scroll it writes the chosen level to every line of the
 * moved set through the GetMixerVolume/SetMixerVolume scaling. "VOLUMEDX_DLG" maps its trackbars
 * straight onto the engine's four levels in g_channels and reapplies them. Both dialogs share
 * g_volumeDialog, which is reset at each Init, and are run through ShowWithMixer, which opens the
 * mixer first and closes it afterwards.
 */
#include "sound/volume_dialogs.h"

#include "platform/platform.h"
#include "sound/channels.h"
#include "sound/system_mixer.h"

// Both dialogs end on OK, and on Escape or the close box too: a dialog that
// ignored those would hold the game (and the end of a run) for good.

namespace {

enum : int {
  kMaxSetLines = 8,
  // Microphones and auxiliary inputs join the music lines only while fewer
  // than this many are collected.
  kFewMusicLines = 3,
  kGroupMain = 1100,
  kGroupWave,
  kGroupMusic,
  kGroupVoice,
  kGroupEffects,
};

// A box without a caption of its own gets the system's default one.
const char kDefaultCaption[] = "Error";

const char kFace[] = "ＭＳ Ｐゴシック";

// Vertical trackbars in group boxes, one column each, wide enough for the
// longest label ("メインボリューム"); the OK button under the last column.
enum : int { kColumn = 58, kMargin = 6, kGroupTop = 4, kGroupHeight = 80, kBarSize = 16 };
// A 6-unit margin, then 58 units per column: three columns give 6 + 174 = 180.
constexpr int DialogWidth(int columns) { return kMargin + kColumn * columns; }

constexpr DialogControlTemplate Group(int id, const char* label, int column) {
  DialogRect r = {kMargin + kColumn * column, kGroupTop, kColumn - kMargin, kGroupHeight};
  return {id, DialogControlKind::GroupBox, label, r, 0, 0, 0, 0, 0};
}
constexpr DialogControlTemplate Bar(int id, int column, int rangeMax, int ticks) {
  // Centres the 16-unit bar in its 52-unit box, (58 - 6 - 16) / 2 = 18 units in, starting 12 below
  // the box top.
  DialogRect r = {kMargin + kColumn * column + (kColumn - kMargin - kBarSize) / 2, kGroupTop + 12,
                  kBarSize, kGroupHeight - 18};
  return {id, DialogControlKind::Trackbar, "", r, 0, DialogStyleVertical, 0, rangeMax, ticks};
}
constexpr DialogControlTemplate OkButton(int columns) {
  // Sits under the last column: for three columns x = 180 - 58 + 6 = 128, the last box's x, and y
  // = 90, so it ends at y = 104.
  DialogRect r = {DialogWidth(columns) - kColumn + kMargin, kGroupTop + kGroupHeight + 6,
                  kColumn - kMargin, 14};
  return {DialogCommandOk, DialogControlKind::PushButton, "OK", r, 0, DialogStyleDefault, 0, 0, 0};
}

// Columns run main, music, then wave.
const DialogControlTemplate kVolumeControls[] = {
    Group(kGroupMain, "メイン", 0),
    Bar(kVolumeMain, 0, kMixerLevelMax, 8),
    Group(kGroupMusic, "MIDI/CD", 1),
    Bar(kVolumeMusic, 1, kMixerLevelMax, 8),
    Group(kGroupWave, "WAVE", 2),
    Bar(kVolumeWave, 2, kMixerLevelMax, 8),
    OkButton(3),
};

const DialogControlTemplate kVolumeDxControls[] = {
    Group(kGroupMain, "メインボリューム", 0),
    Bar(kVolumeDxMaster, 0, kVolumeDxPositions, 10),
    Group(kGroupMusic, "音楽", 1),
    Bar(kVolumeDxMusic, 1, kVolumeDxPositions, 10),
    Group(kGroupVoice, "音声", 2),
    Bar(kVolumeDxVoice, 2, kVolumeDxPositions, 10),
    Group(kGroupEffects, "効果音", 3),
    Bar(kVolumeDxEffects, 3, kVolumeDxPositions, 10),
    OkButton(4),
};

// The lines "VOLUME_DLG" moves while it is open, and the guard that keeps
// a change made by a scroll from being taken as another scroll.
struct VolumeDialogState {
  int mainLine;
  int waveLines[kMaxSetLines], waveCount;
  int musicLines[kMaxSetLines], musicCount;
  // Set while a scroll is being applied; scroll events that arrive meanwhile are dropped.
  bool scrolling;
};
// Both dialogs share it; ShowWithMixer refuses while the mixer is open, so one run never overlaps
// another.
VolumeDialogState g_volumeDialog;

void AddLine(int* lines, int* count, int line) {
  // Lines past kMaxSetLines are dropped.
  if (*count < kMaxSetLines) lines[(*count)++] = line;
}

// Sort the destination's sources with controls into the two sets.
void CollectLines(int destination) {
  VolumeDialogState& s = g_volumeDialog;
  for (int i = 0; i < MixerSourceCount(destination); i++) {
    int line = MixerSourceLine(destination, i);
    const MixerLine* info = MixerLineInfo(line);
    // Lines that MixerLineInfo rejects, or that have no volume control, join neither set.
    if (!info || !info->hasVolume) continue;
    switch (info->component) {
      case kComponentWaveOut:
        AddLine(s.waveLines, &s.waveCount, line);
        break;
      case kComponentLineIn:
      case kComponentSynthesizer:
      case kComponentCompactDisc:
        AddLine(s.musicLines, &s.musicCount, line);
        break;
      case kComponentMicrophone:
      case kComponentAuxiliary:
        // The test uses the count so far, so source order matters: a microphone listed before two
        // music lines joins them, and one listed after three does not.
        if (s.musicCount < kFewMusicLines) AddLine(s.musicLines, &s.musicCount, line);
        break;
      default:
        break;
    }
  }
}

// One level for a set: the first line's, then the running halfway point
// with each further line.
int SetLevel(const int* lines, int count) {
  // An empty set gives 0, and later lines weigh more: 64, 32, 0 give (64 + 32) / 2 = 48, then (48
  // + 0) / 2 = 24.
  int level = count > 0 ? GetMixerVolume(lines[0]) : 0;
  for (int i = 1; i < count; i++) level = (level + GetMixerVolume(lines[i])) / 2;
  return level;
}

// The music bar drives the stream level; any other id gives null.
int* LevelOf(int id) {
  SoundLevels& v = g_channels.volumes;
  switch (id) {
    case kVolumeDxMaster:
      return &v.master;
    case kVolumeDxMusic:
      return &v.stream;
    case kVolumeDxVoice:
      return &v.voice;
    case kVolumeDxEffects:
      return &v.effect;
    default:
      return nullptr;
  }
}

}  // namespace

const DialogTemplate kVolumeDialog = {
    "VOLUME_DLG",
    "",
    DialogWidth(3),
    110,
    kFace,
    9,
    0,
    kVolumeControls,
    static_cast<int>(sizeof kVolumeControls / sizeof kVolumeControls[0])};

const DialogTemplate kVolumeDxDialog = {
    "VOLUMEDX_DLG",
    "ボリュームの調整",
    DialogWidth(4),
    110,
    kFace,
    9,
    0,
    kVolumeDxControls,
    static_cast<int>(sizeof kVolumeDxControls / sizeof kVolumeDxControls[0])};

int GetMixerVolume(int line) {
  uint32_t value, minimum, maximum;
  if (!MixerGetVolumeControl(line, &value, &minimum, &maximum) || maximum <= minimum) return -1;
  // Gives -1 for a line without a control. The 64-bit arithmetic fits any 32-bit range, and the
  // result rounds down, e.g. 32768 of 0..65535 gives 32768 * 64 / 65535 = 32.
  return static_cast<int>((uint64_t{value} - minimum) * kMixerLevelMax / (maximum - minimum));
}

void SetMixerVolume(int line, int level) {
  uint32_t value, minimum, maximum;
  if (!MixerGetVolumeControl(line, &value, &minimum, &maximum) || maximum < minimum) return;
  // The shift by 6 divides by 64 and so is tied to kMixerLevelMax: level 64 gives the maximum, and
  // level 32 of 0..65535 gives 32767.
  MixerSetVolumeControl(
      line, minimum + static_cast<uint32_t>((uint64_t{maximum - minimum} * level) >> 6));
}

void VolumeDialogProc(DialogHandle dialog, const DialogEvent& event, void*) {
  VolumeDialogState& s = g_volumeDialog;
  switch (event.message) {
    case DialogMessage::Init: {
      s = VolumeDialogState();
      s.mainLine = MixerFindDestination(kComponentSpeakers);
      if (s.mainLine < 0) {
        // Without a speakers destination, a box says so and the dialog ends as if cancelled.
        PlatformMessageBox(kDefaultCaption, "このＰＣでは、ボリュームコントロールは使えません",
                           BoxOk);
        DialogEnd(dialog, DialogCommandCancel);
        return;
      }
      CollectLines(s.mainLine);
      // Bars are inverted: a full line, level 64, puts its bar at position 0.
      DialogSetValue(dialog, kVolumeMain, kMixerLevelMax - GetMixerVolume(s.mainLine));
      DialogSetValue(dialog, kVolumeWave, kMixerLevelMax - SetLevel(s.waveLines, s.waveCount));
      DialogSetValue(dialog, kVolumeMusic, kMixerLevelMax - SetLevel(s.musicLines, s.musicCount));
      return;
    }
    case DialogMessage::Scroll: {
      if (s.scrolling) return;
      s.scrolling = true;
      // Undoes the inversion, e.g. position 16 sets level 48; each line of the moved set gets the
      // same level.
      int level = kMixerLevelMax - event.position;
      if (event.id == kVolumeMain) SetMixerVolume(s.mainLine, level);
      if (event.id == kVolumeWave)
        for (int i = 0; i < s.waveCount; i++) SetMixerVolume(s.waveLines[i], level);
      if (event.id == kVolumeMusic)
        for (int i = 0; i < s.musicCount; i++) SetMixerVolume(s.musicLines[i], level);
      s.scrolling = false;
      return;
    }
    case DialogMessage::Command:
      // Any other command leaves the dialog open.
      if (event.id == DialogCommandOk || event.id == DialogCommandCancel)
        DialogEnd(dialog, event.id);
      return;
  }
}

void VolumeDxDialogProc(DialogHandle dialog, const DialogEvent& event, void*) {
  VolumeDialogState& s = g_volumeDialog;
  switch (event.message) {
    case DialogMessage::Init:
      s = VolumeDialogState();
      // The position is level / -50, e.g. -2500 shows as 50; each id in this range has a level, so
      // the dereference is never null.
      for (int id = kVolumeDxMaster; id <= kVolumeDxEffects; id++)
        DialogSetValue(dialog, id, *LevelOf(id) / kLevelPerPosition);
      return;
    case DialogMessage::Scroll: {
      int* level = LevelOf(event.id);
      // Ids with no level, such as the OK button's, are ignored.
      if (s.scrolling || !level) return;
      s.scrolling = true;
      *level = event.position * kLevelPerPosition;
      ReapplyChannelVolumes();
      s.scrolling = false;
      return;
    }
    case DialogMessage::Command:
      if (event.id == DialogCommandOk || event.id == DialogCommandCancel)
        DialogEnd(dialog, event.id);
      return;
  }
}

namespace {

void ShowWithMixer(const DialogTemplate& t, DialogProc proc, DialogHandle owner) {
  // Does nothing, and shows no box, while the mixer is already open.
  if (MixerIsOpen()) return;
  if (MixerDeviceCount() == 0) {
    PlatformMessageBox(kDefaultCaption, "ミキサーデバイスが見つかりません。", BoxOk);
    return;
  }
  // The level dialog never reads the mixer, but it still needs the mixer to open.
  if (!MixerOpen()) {
    PlatformMessageBox(kDefaultCaption, "ミキサーデバイスのオープンに失敗しました。", BoxOk);
    return;
  }
  DialogRunModal(t, proc, nullptr, owner);
  // The mixer is closed after the modal loop returns, so a later request can open it again.
  MixerClose();
}

}  // namespace

void ShowVolumeDialog(DialogHandle owner) { ShowWithMixer(kVolumeDialog, VolumeDialogProc, owner); }
void ShowVolumeDxDialog(DialogHandle owner) {
  ShowWithMixer(kVolumeDxDialog, VolumeDxDialogProc, owner);
}

void ResetVolumeDialogs() { g_volumeDialog = VolumeDialogState(); }
