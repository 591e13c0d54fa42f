// The system's mixer as the volume dialogs see it, kept inside the engine:
// one mixer device with a speakers destination whose sources are the wave
// output, the synthesizer and the compact disc. Each line has one volume
// control from 0 to 65535, full at start and not kept across runs. The
// speakers line scales everything heard, the wave line the sound buffers
// (and the MCI wave device), the synthesizer line the MIDI music, the
// compact disc line the CD tracks.
//
// Two switches let tests stand for machines without a mixer or with one
// that cannot be opened.
#pragma once

#include <cstdint>

enum MixerComponent : int {
  kComponentSpeakers,
  kComponentWaveOut,
  kComponentSynthesizer,
  kComponentCompactDisc,
  kComponentLineIn,
  kComponentMicrophone,
  kComponentAuxiliary,
};

// Line ids; the speakers destination is line 0, its sources follow.
enum : int {
  kMixerLineSpeakers = 0,
  kMixerLineWave = 1,
  kMixerLineSynthesizer = 2,
  kMixerLineCompactDisc = 3,
  kMixerMaxLines = 12,
};
enum : uint32_t { kMixerVolumeMin = 0, kMixerVolumeMax = 65535 };

struct MixerLine {
  int component;   // MixerComponent
  bool hasVolume;  // a volume control
  uint32_t value;  // kMixerVolumeMin..kMixerVolumeMax
};

struct SystemMixerState {
  bool noDevice;   // the machine has no mixer device
  bool openFails;  // the device is there but cannot be opened
  bool open;
  int lineCount;  // line 0 is the destination, the rest its sources
  MixerLine lines[kMixerMaxLines];
};
extern SystemMixerState g_systemMixer;

// Mixer devices on the machine: 1, or 0 with the noDevice switch.
int MixerDeviceCount();
// Open device 0; false when there is none or it cannot be opened.
bool MixerOpen();
void MixerClose();
bool MixerIsOpen();

// The first destination line of a component; -1 when there is none.
int MixerFindDestination(int component);
// The sources of a destination line: how many, and the line id of each.
int MixerSourceCount(int destination);
int MixerSourceLine(int destination, int index);
const MixerLine* MixerLineInfo(int line);

// The volume control of a line; false when the line has none.
bool MixerGetVolumeControl(int line, uint32_t* value, uint32_t* minimum, uint32_t* maximum);
bool MixerSetVolumeControl(int line, uint32_t value);

// Tests: add a source line of a component to the speakers destination;
// its id, or -1 when the table is full.
int MixerAddSource(int component, bool hasVolume, uint32_t value);

// The start state: the three sources, every control full, the switches
// off, the device closed; the output's lines at full gain.
void ResetSystemMixer();
