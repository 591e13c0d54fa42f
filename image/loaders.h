// PNG, JPEG and GIF file images in memory through libpng, libjpeg and giflib.
// Every library failure, damaged data included, is caught: the loader
// refuses the data with g_imageError 2 and the process goes on.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/surface.h"

// A 32-bit Surface (blue, green, red, alpha).
Surface* LoadPng(const uint8_t* data, size_t size);
// A 24-bit Surface (blue, green, red). Grey files come out as grey in all
// three colours; CMYK files are refused.
Surface* LoadJpeg(const uint8_t* data, size_t size);
// One image: an 8-bit Surface of the logical screen's size. Several: a
// LayeredImage whose root has one child per image.
Surface* LoadGif(const uint8_t* data, size_t size);

// A GIF image placed on its logical screen.
struct GifFrame {
  int32_t width, height;  // the logical screen's
  int32_t colourCount;
  uint8_t* pixels;       // width x height indices
  uint8_t palette[768];  // blue, green, red per entry
};

// Decode every image of a GIF into frames (freed with FreeGifFrames); 1, or
// 0 after writing the library's error to the debug trace.
int GifDecodeFrames(const uint8_t* data, size_t size, GifFrame** frames, int* count);
Surface* GifFrameToSurface(const GifFrame* frame);
void FreeGifFrames(GifFrame* frames, int count);
