// The movie opcodes: an AVI movie played full-window (183), and the
// frame-sequence movies (226-236).
#pragma once

#include <cstddef>

// The movie's name, terminator and an added ".avi" included.
enum : size_t { kMovieNameBytes = 256 };

int OpPlayMovie();

int OpFrameMovieLayer();
int OpOpenFrameMovie();
int OpFrameMovieOverlay();
int OpPlayFrameMovie();
int OpSeekFrameMovie();
int OpFrameMovieComposeSwitch();
int OpFrameMovieFade();
int OpFrameMovieLoopSwitch();
int OpWaitFrameMovie();
int OpFreeFrameMovies();
int OpClearFrameMovieOverlay();
