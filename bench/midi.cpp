// MIDI music: 60 s of a dense song (all 16 channels playing triads in
// eighth notes) rendered through the mixer as the game plays it (the MIDI
// device's synthesizer as the mixer's generator, in the mixer's blocks),
// beside the MIDI layer's bare render of the same song. The counter
// "realtime" is seconds of music per second of work. And the start of that
// song: the file as the synthesizer's player takes it, beside the file read
// and written clean first, as the MIDI device opens and plays it.
// Run a Release build:
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTOR_SANITIZE=OFF
//   ninja -C build-rel bench_midi && build-rel/bench/bench_midi
#include "platform/midi/midi.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "data/pack.h"
#include "platform/file.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "sound/channels.h"
#include "sound/mci.h"
#include "sound/midi_file.h"
#include "sound/mixer.h"
#include "sound/sound.h"
#include "tools/smfwriter.h"

namespace {

const int kSeconds = 60;
// The headless backend pulls 10 ms at a time.
const int kBlockFrames = kAudioRate / 100;

const std::vector<uint8_t>& Song() {
  static const std::vector<uint8_t> song = SmfDenseSong(kSeconds);
  return song;
}

void ReportRate(benchmark::State& state) {
  state.counters["realtime"] =
      benchmark::Counter(static_cast<double>(kSeconds) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}

void BM_MidiThroughTheMixer(benchmark::State& state) {
  if (!MidiSoundFontPath()) {
    state.SkipWithError("no General MIDI SoundFont installed");
    return;
  }
  HeadlessReset();
  PlatformStart(PlatformHeadlessBackend());
  ResetSoundLayer();
  std::string dir = "/tmp/vantor-bench-midi-" + std::to_string(getpid());
  MakeDirectory(dir.c_str());
  WriteWholeFile((dir + "/denseM.Mid").c_str(), Song().data(), Song().size());
  SetBasePath((dir + "/").c_str());
  StartSoundSystem();
  snprintf(g_mci.midiName, sizeof g_mci.midiName, "dense");
  OpenMidi();
  std::vector<int16_t> out(2 * kBlockFrames);
  for (auto _ : state) {
    PlayMidi();
    for (int i = 0; i < kSeconds * 100; i++) MixSound(out.data(), kBlockFrames);
    benchmark::DoNotOptimize(out.data());
  }
  ReportRate(state);
  ResetSoundLayer();
  FileDelete((dir + "/denseM.Mid").c_str());
  PlatformStop();
}
BENCHMARK(BM_MidiThroughTheMixer)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MidiBareRender(benchmark::State& state) {
  MidiSynth* synth = MidiSynthCreate(kAudioRate);
  if (!synth) {
    state.SkipWithError("no synthesizer");
    return;
  }
  std::vector<int16_t> out(2 * kBlockFrames);
  for (auto _ : state) {
    MidiSynthPlay(synth, Song().data(), Song().size());
    for (int i = 0; i < kSeconds * 100; i++) MidiSynthRender(synth, out.data(), kBlockFrames);
    benchmark::DoNotOptimize(out.data());
  }
  ReportRate(state);
  MidiSynthFree(synth);
}
BENCHMARK(BM_MidiBareRender)->Unit(benchmark::kMillisecond)->UseRealTime();

// The start and the first 10 ms block, in which the synthesizer's player
// reads the file. range(0): 0 the file as it is, 1 read clean first.
void BM_MidiSongStart(benchmark::State& state) {
  MidiSynth* synth = MidiSynthCreate(kAudioRate);
  if (!synth) {
    state.SkipWithError("no synthesizer");
    return;
  }
  const bool clean = state.range(0) != 0;
  std::vector<uint8_t> song;
  std::vector<int16_t> out(2 * kBlockFrames);
  for (auto _ : state) {
    int notes = 0;
    if (clean)
      CleanMidiSong(Song().data(), Song().size(), &song, &notes);
    else
      song = Song();
    MidiSynthPlay(synth, song.data(), song.size());
    MidiSynthRender(synth, out.data(), kBlockFrames);
    benchmark::DoNotOptimize(notes);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Song().size()));
  MidiSynthFree(synth);
}
BENCHMARK(BM_MidiSongStart)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
