#include "sound/system_mixer.h"

#include "sound/mixer.h"

SystemMixerState g_systemMixer;

namespace {

// Valid ids run from 0 to lineCount - 1; table entries past that are not lines.
bool LineOk(int line) { return line >= 0 && line < g_systemMixer.lineCount; }

// A control's value as a line gain: full is exactly 1.
int32_t Gain(int line) {
  uint32_t v = g_systemMixer.lines[line].value;
  // A value at the maximum maps to kLineGainFull rather than to 65535.
  return v >= kMixerVolumeMax ? kLineGainFull : static_cast<int32_t>(v);
}

// The output's lines follow the controls: the speakers scale them all.
void ApplyToOutput() {
  // The products are 64-bit so two 32-bit gains cannot overflow, and the shift by 16 scales each
  // source by the speakers gain, e.g. speakers 32768 and wave 40000 give (32768 * 40000) >> 16 =
  // 20000. Only the four fixed lines reach the output; sources added later do not.
  int64_t main = Gain(kMixerLineSpeakers);
  SetSoundLineGains(static_cast<int32_t>((main * Gain(kMixerLineWave)) >> 16),
                    static_cast<int32_t>((main * Gain(kMixerLineSynthesizer)) >> 16),
                    static_cast<int32_t>((main * Gain(kMixerLineCompactDisc)) >> 16));
}

}  // namespace

int MixerDeviceCount() { return g_systemMixer.noDevice ? 0 : 1; }

bool MixerOpen() {
  if (g_systemMixer.noDevice || g_systemMixer.openFails) return false;
  g_systemMixer.open = true;
  return true;
}

void MixerClose() { g_systemMixer.open = false; }
bool MixerIsOpen() { return g_systemMixer.open; }

int MixerFindDestination(int component) {
  return g_systemMixer.lines[kMixerLineSpeakers].component == component ? kMixerLineSpeakers : -1;
}

int MixerSourceCount(int destination) {
  return destination == kMixerLineSpeakers ? g_systemMixer.lineCount - 1 : 0;
}

int MixerSourceLine(int destination, int index) {
  if (index < 0 || index >= MixerSourceCount(destination)) return -1;
  // Source index i is line i + 1.
  return index + 1;
}

const MixerLine* MixerLineInfo(int line) {
  return LineOk(line) ? &g_systemMixer.lines[line] : nullptr;
}

bool MixerGetVolumeControl(int line, uint32_t* value, uint32_t* minimum, uint32_t* maximum) {
  if (!LineOk(line) || !g_systemMixer.lines[line].hasVolume) return false;
  *value = g_systemMixer.lines[line].value;
  *minimum = kMixerVolumeMin;
  *maximum = kMixerVolumeMax;
  return true;
}

bool MixerSetVolumeControl(int line, uint32_t value) {
  if (!LineOk(line) || !g_systemMixer.lines[line].hasVolume) return false;
  // Values above the maximum are stored as the maximum, and every accepted change sends the output
  // gains again.
  g_systemMixer.lines[line].value = value > kMixerVolumeMax ? kMixerVolumeMax : value;
  ApplyToOutput();
  return true;
}

int MixerAddSource(int component, bool hasVolume, uint32_t value) {
  // An appended line becomes a further speakers source, at source index lineCount - 1.
  if (g_systemMixer.lineCount >= kMixerMaxLines) return -1;
  int line = g_systemMixer.lineCount++;
  g_systemMixer.lines[line] = {component, hasVolume, value};
  return line;
}

void ResetSystemMixer() {
  // Value-initialising clears the switches, the open flag and every line before the four fixed
  // lines are written.
  g_systemMixer = SystemMixerState();
  g_systemMixer.lines[kMixerLineSpeakers] = {kComponentSpeakers, true, kMixerVolumeMax};
  g_systemMixer.lines[kMixerLineWave] = {kComponentWaveOut, true, kMixerVolumeMax};
  g_systemMixer.lines[kMixerLineSynthesizer] = {kComponentSynthesizer, true, kMixerVolumeMax};
  g_systemMixer.lines[kMixerLineCompactDisc] = {kComponentCompactDisc, true, kMixerVolumeMax};
  g_systemMixer.lineCount = kMixerLineCompactDisc + 1;
  ApplyToOutput();
}
