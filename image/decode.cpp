/*
 * Holds the ordered loader table and runs it. DecodeImage calls each loader in turn until one
 * returns a Surface. DecodePackEntry wraps that for pack entries, with one retry from a refetched
 * copy and a damage report when both fail. All loaders share g_imageError; EndOfLoaders, the last
 * entry, sets 5, the value that ends the search.
 */
#include "image/decode.h"

#include <cstdlib>

#include "data/pack.h"
#include "image/bmp.h"
#include "image/loaders.h"
#include "image/motion.h"
#include "image/packed.h"
#include "image/partset.h"
#include "image/psd.h"
#include "image/tiles.h"

// "CP3X" comes before "CP" so that the four-letter signature wins over its
// two-letter prefix.
const ImageLoaderEntry g_imageLoaderTable[kImageLoaderCount] = {
    {"packed", LoadPackedImage},
    {"bmp", LoadBmp},
    {"partset", LoadPartSet},
    {"tiles", LoadTileSheet},
    {"psd", LoadPsd},
    {"motion", LoadMotionClip},
    {"png", LoadPng},
    {"jpeg", LoadJpeg},
    {"gif", LoadGif},
    {"end", EndOfLoaders},
};

Surface* EndOfLoaders(const uint8_t*, size_t) {
  g_imageError = 5;
  return nullptr;
}

Surface* DecodeImage(const uint8_t* data, size_t size) {
  g_imageError = 0;
  Surface* result = nullptr;
  // A loader that refuses leaves its own error word, usually 2, so only a 5 stops the loop before
  // the table ends. The word is reset to 0 above so a 5 left from an earlier call cannot stop it.
  for (int i = 0; i < kImageLoaderCount && g_imageError != 5; i++) {
    result = g_imageLoaderTable[i].load(data, size);
    if (result) break;
  }
  if (result && result->type == Indexed8)
    for (int i = 0; i < 255; i++) result->block[i * 4 + 3] = 255;
  return result;
}

Surface* DecodePackEntry(int scn, int grp) {
  uint32_t length = 0;
  // length is filled in by the load. The buffer belongs to this function and is freed below.
  uint8_t* data = LoadPackEntryOrReport(scn, grp, &length);
  if (!data) return nullptr;
  Surface* image = DecodeImage(data, length);
  if (!image) {
    // A disk-cache copy that does not decode gives way to the main pack's.
    uint8_t* fresh = RefetchPackEntry(scn, grp, data, &length);
    // The data is decoded again only when a different buffer came back. data takes fresh either
    // way, so the single free below releases the buffer currently held.
    if (fresh != data) image = DecodeImage(fresh, length);
    data = fresh;
  }
  free(data);
  if (!image) {
    // g_imageError still holds the word left by the last DecodeImage run.
    NotePackDamage("no picture loader takes it (image error %d)", g_imageError);
    ReportPackFault();
  }
  return image;
}
