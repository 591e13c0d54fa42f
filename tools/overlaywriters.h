// Face sheets and icon image sets from picture files, for packtool and the
// demo game (the byte layouts are in tools/picwriters.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/surface.h"
#include "tools/picwriters.h"

// The picture's pixels as blue, green, red, alpha (24-bit pictures opaque,
// 8-bit ones through their palette); false for other kinds.
bool SurfaceToBgra(const Surface* surface, std::vector<uint8_t>* bgra);

// A picture file cut into `rows` face rows of equal height, top to bottom.
// The 8-bit layouts need an 8-bit picture (Sheet8 keeps its palette).
bool FaceFileToSheet(const std::string& fileBytes, FaceLayout layout, int rows,
                     std::vector<uint8_t>* entry, std::string* error);

// An icon image set from a list, one image a line: NAME X Y NORMAL HOVER
// PRESSED, the three picture files read from dir. '#' starts a comment.
bool IconListToSet(const std::string& listText, const std::string& dir, std::vector<uint8_t>* entry,
                   std::string* error);
