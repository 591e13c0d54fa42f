/*
 * Builds RIFF WAVE images in memory from a format record, optional extra chunks and sample bytes,
 * and builds Ogg Vorbis images through libvorbisenc. The PCM and Microsoft ADPCM helpers fill a
 * WaveSource and pass it to WriteWave. The ADPCM encoder first packs samples into fixed-size
 * blocks, while the Vorbis encoder streams pages straight into the output. The tone generators
 * supply test signals for both writers.
 */
#include "tools/soundwriters.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "data/bytes.h"

namespace {

void Tag(std::vector<uint8_t>* out, const std::string& id) {
  // Ids shorter than four characters are padded with spaces, and longer ones are cut to four.
  for (size_t i = 0; i < 4; i++) out->push_back(i < id.size() ? static_cast<uint8_t>(id[i]) : ' ');
}

void Chunk(std::vector<uint8_t>* out, const std::string& id, const std::vector<uint8_t>& bytes,
           bool pad) {
  Tag(out, id);
  ByteWriter w(out);
  w.U32(static_cast<uint32_t>(bytes.size()));
  out->insert(out->end(), bytes.begin(), bytes.end());
  // The pad byte is not counted in the chunk's size field.
  if (pad && (bytes.size() & 1)) out->push_back(0);
}

void AppendPage(std::vector<uint8_t>* out, const ogg_page& page) {
  out->insert(out->end(), page.header, page.header + page.header_len);
  out->insert(out->end(), page.body, page.body + page.body_len);
}

}  // namespace

std::vector<uint8_t> WriteWave(const WaveSource& s) {
  std::vector<uint8_t> format;
  ByteWriter f(&format);
  f.U16(s.format.formatTag);
  f.U16(s.format.channels);
  f.U32(s.format.samplesPerSec);
  f.U32(s.format.avgBytesPerSec);
  f.U16(s.format.blockAlign);
  f.U16(s.format.bitsPerSample);
  format.insert(format.end(), s.formatExtra.begin(), s.formatExtra.end());
  std::vector<uint8_t> body;
  Tag(&body, "WAVE");
  Chunk(&body, "fmt ", format, s.padOddChunks);
  for (const WaveChunkSource& c : s.before) Chunk(&body, c.id, c.bytes, s.padOddChunks);
  Chunk(&body, "data", s.data, s.padOddChunks);
  for (const WaveChunkSource& c : s.after) Chunk(&body, c.id, c.bytes, s.padOddChunks);
  std::vector<uint8_t> out;
  // The outer "RIFF" chunk is never padded. Its size covers "WAVE" and every inner chunk, pad
  // bytes included.
  Chunk(&out, "RIFF", body, false);
  return out;
}

std::vector<uint8_t> WritePcmWave(int channels, uint32_t rate, int bits,
                                  const std::vector<uint8_t>& data) {
  WaveSource s;
  s.format.formatTag = kWaveFormatPcm;
  s.format.channels = static_cast<uint16_t>(channels);
  s.format.samplesPerSec = rate;
  // For example, 2 channels at 16 bits give 4 bytes a frame, which makes 88200 bytes a second at
  // 22050 Hz.
  s.format.blockAlign = static_cast<uint16_t>(channels * bits / 8);
  s.format.avgBytesPerSec = rate * s.format.blockAlign;
  s.format.bitsPerSample = static_cast<uint16_t>(bits);
  s.data = data;
  return WriteWave(s);
}

std::vector<uint8_t> Pcm16Bytes(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> out(samples.size() * 2);
  for (size_t i = 0; i < samples.size(); i++)
    StoreLe16(&out[i * 2], static_cast<uint16_t>(samples[i]));
  return out;
}

std::vector<uint8_t> EncodeMsAdpcmWave(const std::vector<int16_t>& samples, int channels,
                                       uint32_t rate, uint16_t blockAlign) {
  const int kCoef1 = 512, kCoef2 = -256;
  const int kAdaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614,
                               768, 614, 512, 409, 307, 230, 230, 230};
  // Each block starts with 7 header bytes per channel, which hold two raw frames, and every
  // further byte holds two nibbles. With blockAlign 256 and mono, that gives 2 + 249 * 2 = 500
  // frames; stereo with blockAlign 512 also gives 500.
  const int framesPerBlock = 2 + (blockAlign - 7 * channels) * 2 / channels;
  const size_t frames = samples.size() / static_cast<size_t>(channels);
  std::vector<uint8_t> data;
  auto sample = [&](size_t frame, int c) {
    // Frames past the end read as silence, so the last block is filled out with zeros.
    return frame < frames ? samples[frame * channels + static_cast<size_t>(c)] : int16_t{0};
  };
  for (size_t start = 0; start < frames; start += static_cast<size_t>(framesPerBlock)) {
    std::vector<uint8_t> block;
    ByteWriter w(&block);
    // The per-channel state holds two entries, so channels can only be 1 or 2.
    int delta[2], s1[2], s2[2];
    // The header is written group by group for all channels: predictor index 1, then the starting
    // delta 16, then sample 1 (the block's second frame), then sample 2 (its first frame).
    for (int c = 0; c < channels; c++) w.U8(1);
    for (int c = 0; c < channels; c++) w.U16(static_cast<uint16_t>(delta[c] = 16));
    for (int c = 0; c < channels; c++) w.U16(static_cast<uint16_t>(s1[c] = sample(start + 1, c)));
    for (int c = 0; c < channels; c++) w.U16(static_cast<uint16_t>(s2[c] = sample(start, c)));
    int nibble = 0;
    for (int i = 2; i < framesPerBlock; i++)
      for (int c = 0; c < channels; c++, nibble++) {
        // With coefficients 512 and -256, the prediction is 2 * s1 - s2.
        int prediction = (s1[c] * kCoef1 + s2[c] * kCoef2) >> 8;
        double want = static_cast<double>(sample(start + static_cast<size_t>(i), c) - prediction);
        // The nearest code is chosen and clamped to the 4-bit signed range -8..7.
        int code = std::clamp(static_cast<int>(lround(want / delta[c])), -8, 7);
        // The reconstructed value, not the input sample, becomes the new history. This keeps the
        // encoder's predictions matching what a decoder rebuilds from the codes.
        int value = std::clamp(prediction + code * delta[c], -32768, 32767);
        // code & 15 maps -8..7 to 0..15 for the table lookup. The step never drops below 16.
        delta[c] = std::max(16, (delta[c] * kAdaptation[code & 15]) >> 8);
        s2[c] = s1[c];
        s1[c] = value;
        // The first nibble of each byte goes in the high half and the second fills the low half.
        if (nibble % 2 == 0)
          block.push_back(static_cast<uint8_t>((code & 15) << 4));
        else
          block.back() |= static_cast<uint8_t>(code & 15);
      }
    // A short block is padded with zeros up to blockAlign bytes, so every block has the same size.
    block.resize(blockAlign, 0);
    data.insert(data.end(), block.begin(), block.end());
  }
  WaveSource s;
  s.format = {kWaveFormatMsAdpcm,
              static_cast<uint16_t>(channels),
              rate,
              rate * blockAlign / static_cast<uint32_t>(framesPerBlock),
              blockAlign,
              4};
  ByteWriter extra(&s.formatExtra);
  // The format chunk gets two extra words: 2, then the frames per block.
  extra.U16(2);
  extra.U16(static_cast<uint16_t>(framesPerBlock));
  s.data = data;
  return WriteWave(s);
}

std::vector<uint8_t> EncodeOggVorbis(const std::vector<float>& interleaved, int channels, int rate,
                                     float quality, int serial) {
  std::vector<uint8_t> out;
  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, channels, rate, quality) != 0) {
    vorbis_info_clear(&info);
    // If the encoder rejects the channels, rate or quality, the result is an empty image.
    return out;
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, serial);
  ogg_packet id, com, code;
  vorbis_analysis_headerout(&dsp, &comment, &id, &com, &code);
  ogg_stream_packetin(&stream, &id);
  ogg_stream_packetin(&stream, &com);
  ogg_stream_packetin(&stream, &code);
  ogg_page page;
  while (ogg_stream_flush(&stream, &page)) AppendPage(&out, page);

  const int kStep = 1024;
  const size_t frames = interleaved.size() / static_cast<size_t>(channels);
  for (size_t at = 0;; at += kStep) {
    // Input is fed in slices of at most 1024 frames. Once the input is used up, n is 0.
    int n = static_cast<int>(std::min<size_t>(kStep, frames > at ? frames - at : 0));
    if (n > 0) {
      float** buffer = vorbis_analysis_buffer(&dsp, n);
      for (int i = 0; i < n; i++)
        for (int c = 0; c < channels; c++)
          buffer[c][i] = interleaved[(at + static_cast<size_t>(i)) * channels + c];
    }
    // A call with n = 0 marks the end of input, so the pass that follows drains the blocks the
    // encoder still holds before the loop stops.
    vorbis_analysis_wrote(&dsp, n);
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page)) AppendPage(&out, page);
      }
    }
    if (n == 0) break;
  }
  while (ogg_stream_flush(&stream, &page)) AppendPage(&out, page);
  // The encoder state is released in the reverse order of its setup.
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

std::vector<float> ToneSamples(int channels, int rate, int frames, double hz, double amplitude) {
  std::vector<float> out(static_cast<size_t>(frames) * channels);
  for (int i = 0; i < frames; i++)
    for (int c = 0; c < channels; c++)
      out[static_cast<size_t>(i) * channels + c] =
          static_cast<float>(amplitude * std::sin(2 * M_PI * hz * i / rate + c * 0.5));
  return out;
}

std::vector<int16_t> ToneSamples16(int channels, int rate, int frames, double hz,
                                   double amplitude) {
  std::vector<float> f = ToneSamples(channels, rate, frames, hz, amplitude);
  std::vector<int16_t> out(f.size());
  // Samples are scaled by 32767 and rounded, so amplitude 1 peaks at ±32767.
  for (size_t i = 0; i < f.size(); i++) out[i] = static_cast<int16_t>(lround(f[i] * 32767.0));
  return out;
}
