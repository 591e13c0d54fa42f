// Writing the window image to a file (headless screenshots, tests).
#pragma once

#include <cstdint>

// Write top-down 3-byte blue-green-red pixels as PNG or BMP, chosen by the
// extension of path (".bmp" gives BMP, anything else PNG).
bool WriteImageFile(const char* path, const uint8_t* bgr, int width, int height);
// The backend's kept window image to a file; false when there is none.
bool SaveWindowImage(const char* path);
