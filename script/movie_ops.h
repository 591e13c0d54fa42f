// The movie opcode: an AVI movie played full-window.
#pragma once

#include <cstddef>

// The movie's name, terminator and an added ".avi" included.
enum : size_t { kMovieNameBytes = 256 };

int OpPlayMovie();
