// Ogg Vorbis images in memory decoded piecewise into 16-bit PCM behind a
// canonical WAVE header, so that a stream can read an Ogg source as it
// reads a memory WAVE.
//
// Over memory (a stream that holds the whole sound) the PCM area holds the
// whole sound and is decoded about a second ahead of the stream's read
// position. For a stream "from a file" the area holds four seconds: the
// stream takes PCM from its front and the reader moves the rest up and
// decodes more.
#pragma once

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <cstddef>
#include <cstdint>

struct OggMemReader {
  uint8_t* pcm;  // the PCM area, behind the WAVE header
  int64_t imageSize, readCursor;
  uint8_t* decodeBuffer;  // one second of PCM (chunk bytes)
  uint8_t* waveRecord;    // the 44-byte WAVE header, then the PCM area
  uint8_t* image;         // the Ogg image, owned
  int64_t decodedBytes;   // PCM position (bytes from the sound's start) of the next decoded byte
  int64_t fill;           // bytes waiting in the PCM area
  int64_t chunk;          // decoding step: one second of PCM
  int64_t pcmCapacity;    // bytes of the PCM area
  int64_t dataLength;     // the sound's PCM bytes, from the last page's granule position
  int64_t taken;          // bytes of the area's front given out since it was last moved up
  int channels;
  bool fromFile;
  bool ended;  // no more pages: the stream's last page was read or the image ran out
  ogg_sync_state sync;
  ogg_page page;
  ogg_stream_state stream;
  ogg_packet packet;
  vorbis_info info;
  vorbis_comment comment;
  vorbis_dsp_state dsp;
  vorbis_block block;
  bool streamReady, dspReady;
};

// A reader over image (size bytes, a new[] block the reader takes over in
// every case): reads the headers and sets up the PCM area. Nothing when the
// image holds no Vorbis stream of one or two channels at 100..200,000 Hz
// with a known length.
OggMemReader* OpenOggMemory(uint8_t* image, size_t size, bool fromFile);
void CloseOggMemory(OggMemReader* reader);
// Back to the first page: nothing decoded, the first piece fed.
void RewindOgg(OggMemReader* reader);
// Position decoding so that the PCM at bytePosition comes next (at the
// area's front for a file stream; in place for a memory stream). 1 on
// success, 0 when the sound cannot be decoded there.
int SeekOgg(OggMemReader* reader, int64_t bytePosition, bool fromFile);
// Decode up to one chunk into out (capacity bytes at least chunk); the
// bytes written, 0 when nothing more can be decoded.
int64_t DecodeOggPcm(OggMemReader* reader, uint8_t* out);
// Keep PCM decoded ahead. With consume (file streams): the bytes given out
// from the front are dropped, the rest moved up, and decoding goes on until
// more than a chunk waits; returns the fill, 0 when nothing is left.
// Without (memory streams): decodes until more than a chunk lies past
// position; returns the fill, or -1 when the whole sound is decoded.
int64_t BufferOggPcm(OggMemReader* reader, bool consume, int64_t position);
// A synthesised sample as 16-bit PCM: x 32767, truncated toward zero,
// clamped to -32768..32767 (a NaN to -32768).
int16_t OggSampleToPcm(float sample);
// Give out up to n bytes from the front of a file stream's area; the bytes
// given (fewer when the area runs dry).
int64_t TakeOggPcm(OggMemReader* reader, uint8_t* out, int64_t n);
