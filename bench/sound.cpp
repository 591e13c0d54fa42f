// Sound throughput, each beside a reference measured in the same run:
// - MS ADPCM conversion of 10 s of stereo music (MB/s of PCM out) beside a
//   memcpy of that PCM;
// - the Ogg Vorbis reader decoding 10 s of stereo music over memory beside
//   libvorbisfile's ov_read of the same image (goal: at least 0.95 x);
// - mixing 60 s of 16 voices at mixed rates and formats beside a plain
//   saturating sum of 16 voices already at the output's rate.
// Run a Release build:
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTOR_SANITIZE=OFF
//   ninja -C build-rel bench_sound && build-rel/bench/bench_sound
#include "sound/sound.h"

#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "sound/mixer.h"
#include "sound/ogg.h"
#include "sound/wave.h"
#include "tools/soundwriters.h"

namespace {

const int kSeconds = 10;

// Adds a second tone scaled per sample by ((i × 7919) % 17) / 17, a factor from 0 to 16/17 (i = 1
// gives 14/17), so the signal is not a plain periodic pair of tones.
std::vector<float> Music(int channels, int rate, int frames) {
  std::vector<float> s = ToneSamples(channels, rate, frames, 220, 0.4);
  std::vector<float> t = ToneSamples(channels, rate, frames, 1760, 0.2);
  for (size_t i = 0; i < s.size(); i++) s[i] += t[i] * static_cast<float>((i * 7919) % 17) / 17;
  return s;
}

// Built once on first call and shared; the first call sits before the timing loop, so encoding is
// never timed.
const std::vector<uint8_t>& AdpcmImage() {
  static const std::vector<uint8_t> image = [] {
    std::vector<float> f = Music(2, 44100, 44100 * kSeconds);
    std::vector<int16_t> s(f.size());
    // Scales each float sample by 32767 and truncates it to 16 bits.
    for (size_t i = 0; i < f.size(); i++) s[i] = static_cast<int16_t>(f[i] * 32767);
    return EncodeMsAdpcmWave(s, 2, 44100, 2048);
  }();
  return image;
}

const std::vector<uint8_t>& OggImage() {
  static const std::vector<uint8_t> image =
      EncodeOggVorbis(Music(2, 44100, 44100 * kSeconds), 2, 44100, 0.4f);
  return image;
}

// Each iteration decodes the whole image into g_sound.convertedWave; the rate counts PCM bytes
// out, not ADPCM bytes in.
void BM_AdpcmDecode(benchmark::State& state) {
  const std::vector<uint8_t>& image = AdpcmImage();
  uint32_t out = 0;
  for (auto _ : state) {
    DecodeWave(image.data(), image.size());
    out = WaveImageDataLength(g_sound.convertedWave);
    benchmark::DoNotOptimize(g_sound.convertedWave);
  }
  FreeWaveBuffer();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * out);
}
BENCHMARK(BM_AdpcmDecode)->Unit(benchmark::kMillisecond);

// Decodes once outside the timing only to learn the output length and keep a copy of its bytes.
void BM_MemcpyAdpcmOutput(benchmark::State& state) {
  DecodeWave(AdpcmImage().data(), AdpcmImage().size());
  uint32_t n = WaveImageDataLength(g_sound.convertedWave);
  std::vector<uint8_t> from(WaveImageData(g_sound.convertedWave),
                            WaveImageData(g_sound.convertedWave) + n);
  FreeWaveBuffer();
  std::vector<uint8_t> to(n);
  for (auto _ : state) {
    memcpy(to.data(), from.data(), n);
    benchmark::DoNotOptimize(to.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * n);
}
BENCHMARK(BM_MemcpyAdpcmOutput)->Unit(benchmark::kMillisecond);

// The copy of the image is made inside the timed loop, and the vorbisfile benchmark does the same,
// so both carry that cost.
void BM_OggReader(benchmark::State& state) {
  const std::vector<uint8_t>& image = OggImage();
  int64_t bytes = 0;
  for (auto _ : state) {
    uint8_t* copy = new uint8_t[image.size()];
    memcpy(copy, image.data(), image.size());
    OggMemReader* r = OpenOggMemory(copy, image.size(), false);
    // Buffers until BufferOggPcm returns zero or less; r->fill then holds the decoded byte count.
    while (BufferOggPcm(r, false, r->fill) > 0) {
    }
    bytes = r->fill;
    CloseOggMemory(r);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
}
BENCHMARK(BM_OggReader)->Unit(benchmark::kMillisecond);

// A read position over a byte vector, handed to vorbisfile as its data source.
struct Memory {
  const std::vector<uint8_t>* data;
  size_t pos;
};
// Copies at most the bytes left and returns whole items; for size 1, count 4096 with 100 bytes
// left it returns 100, and a zero size returns 0 instead of dividing by zero.
size_t Read(void* out, size_t size, size_t count, void* source) {
  Memory* m = static_cast<Memory*>(source);
  size_t n = std::min(size * count, m->data->size() - m->pos);
  memcpy(out, m->data->data() + m->pos, n);
  m->pos += n;
  return size ? n / size : 0;
}
// Clamps the target to [0, size], so a seek past either end lands on that end and still reports
// success.
int Seek(void* source, ogg_int64_t offset, int whence) {
  Memory* m = static_cast<Memory*>(source);
  int64_t base = whence == SEEK_SET   ? 0
                 : whence == SEEK_CUR ? int64_t(m->pos)
                                      : int64_t(m->data->size());
  m->pos = static_cast<size_t>(std::clamp<int64_t>(base + offset, 0, int64_t(m->data->size())));
  return 0;
}
long Tell(void* source) { return static_cast<long>(static_cast<Memory*>(source)->pos); }

void BM_VorbisfileRead(benchmark::State& state) {
  const std::vector<uint8_t>& image = OggImage();
  int64_t bytes = 0;
  for (auto _ : state) {
    // The same work as the reader: a copy of the image, then all of it
    // decoded to 16-bit PCM into a new block of the sound's length.
    std::vector<uint8_t> copy(image);
    Memory m = {&copy, 0};
    OggVorbis_File vf;
    // A null close callback means vorbisfile never closes the source; the vector is freed when it
    // leaves scope.
    ov_open_callbacks(&m, &vf, nullptr, 0, ov_callbacks{Read, Seek, nullptr, Tell});
    // Frames × 4 bytes (two channels of 16 bits) plus 4,096 bytes of headroom; the loop below
    // doubles the block whenever less than 4,096 bytes remain.
    std::vector<char> pcm(static_cast<size_t>(ov_pcm_total(&vf, -1)) * 4 + 4096);
    size_t at = 0;
    for (;;) {
      if (pcm.size() - at < 4096) pcm.resize(pcm.size() * 2);
      // Little-endian, 2-byte, signed samples; zero marks the end of the stream and a negative
      // value an error, and both stop the loop.
      long n = ov_read(&vf, pcm.data() + at, 4096, 0, 2, 1, nullptr);
      if (n <= 0) break;
      at += static_cast<size_t>(n);
    }
    bytes = static_cast<int64_t>(at);
    ov_clear(&vf);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
}
BENCHMARK(BM_VorbisfileRead)->Unit(benchmark::kMillisecond);

const int kVoices = 16;
const int kMixSeconds = 60;
const int kBlock = 1024;

// Voices vary by index: v = 5 is stereo, 16-bit (5 % 4 = 1), 16,000 Hz, 64,000 bytes per second,
// with a two-second looping buffer.
void BM_Mix16Voices(benchmark::State& state) {
  HeadlessReset();
  PlatformStart(PlatformHeadlessBackend());
  CreateSoundDevice();
  const uint32_t rates[] = {11025, 22050, 32000, 44100, 48000, 16000, 24000, 8000};
  std::vector<SoundBuffer*> voices;
  for (int v = 0; v < kVoices; v++) {
    int channels = 1 + v % 2, bits = v % 4 < 2 ? 16 : 8;
    uint32_t rate = rates[v % 8];
    PcmFormat f = {kWaveFormatPcm,
                   uint16_t(channels),
                   rate,
                   rate * channels * bits / 8,
                   uint16_t(channels * bits / 8),
                   uint16_t(bits)};
    SoundBuffer* b;
    CreateSoundBuffer(f, f.avgBytesPerSec * 2, &b);
    void *p1, *p2;
    uint32_t n1, n2;
    LockSoundBuffer(b, 0, 0, &p1, &n1, &p2, &n2, true);
    for (uint32_t i = 0; i < n1; i++) static_cast<uint8_t*>(p1)[i] = uint8_t(i * 31 + v);
    UnlockSoundBuffer(b, p1, n1, p2, n2);
    // Volume steps from 0 down to -1200 and pan cycles -1000, 0, 1000, so the voices do not all
    // share the same gain.
    SetSoundBufferVolume(b, -300 * (v % 5));
    SetSoundBufferPan(b, (v % 3 - 1) * 1000);
    PlaySoundBuffer(b, true);
    voices.push_back(b);
  }
  std::vector<int16_t> out(kBlock * 2);
  // Each iteration mixes kAudioRate × 60 frames in blocks of 1,024 stereo frames.
  for (auto _ : state)
    for (int done = 0; done < kAudioRate * kMixSeconds; done += kBlock) {
      MixSound(out.data(), kBlock);
      benchmark::DoNotOptimize(out.data());
    }
  ResetMixer();
  PlatformStop();
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kAudioRate * kMixSeconds);
}
BENCHMARK(BM_Mix16Voices)->Unit(benchmark::kMillisecond);

// The reference: sixteen ready stereo blocks summed in 32 bits then clamped; 16 × 32,767 stays far
// below the int32 limit, so the sum cannot overflow.
void BM_SaturatingSum16ReadyVoices(benchmark::State& state) {
  std::vector<std::vector<int16_t>> voices(kVoices, std::vector<int16_t>(kBlock * 2));
  for (int v = 0; v < kVoices; v++)
    for (int i = 0; i < kBlock * 2; i++) voices[v][i] = int16_t(i * 131 + v * 977);
  std::vector<int32_t> acc(kBlock * 2);
  std::vector<int16_t> out(kBlock * 2);
  for (auto _ : state)
    for (int done = 0; done < kAudioRate * kMixSeconds; done += kBlock) {
      std::fill(acc.begin(), acc.end(), 0);
      for (const std::vector<int16_t>& v : voices)
        for (int i = 0; i < kBlock * 2; i++) acc[i] += v[i];
      for (int i = 0; i < kBlock * 2; i++) out[i] = int16_t(std::clamp(acc[i], -32768, 32767));
      benchmark::DoNotOptimize(out.data());
    }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kAudioRate * kMixSeconds);
}
BENCHMARK(BM_SaturatingSum16ReadyVoices)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
