// The current picture: the one picture the show-picture opcodes unpack
// into plain buffers (rows in stream order, bottom-up as the screen reads
// them) before the screen draws it. Indexed pictures hand their palette to
// the screen as they unpack.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/packed.h"

struct CurrentPicture {
  UnpackState pictureUnpackState = {};  // the show-picture side's stream state
  uint8_t* picturePixels = nullptr;     // indices, BGR or BGRA rows in stream order
  uint8_t* picturePalette = nullptr;    // the alpha plane of CT and CC pictures
  int32_t pictureWidth = 0, pictureHeight = 0;
  int32_t pictureX = 0, pictureY = 0;
};
extern CurrentPicture g_picture;

// Free the current picture's buffers and clear its globals.
void ResetPicture();
// Free the current picture's pixels and second buffer, keeping its place
// and size (decoders leave this to their callers).
void FreePictureBuffers();

// Unpack a packed picture into the current picture; the type 1-5, or 0
// after a message box (size 0 returns 0 silently). The caller frees the
// previous picture's buffers first.
int UnpackImage(int startIndex, const uint8_t* data, size_t size);

void UnpackRle8();
void UnpackRle24();
void UnpackRle32();

// Make the current picture from a BMP file image (show-picture side; lives
// with the current picture): 8-bit files in 8-bit
// screen mode (their colours go to the screen palette), 24-bit files in
// 24-bit mode. Rows are kept bottom-up as the file stores them, without
// their padding. 1, or 0 with no current picture when the file does not fit
// the mode or is damaged.
int LoadPictureFromBmp(const uint8_t* data, size_t size);
