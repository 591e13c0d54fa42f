// The CD audio device's disc: a player keeps a game's CD music as files,
// track N as TrackNN.ogg or TrackNN.wav (NN 01 to 99, any case) in the game
// folder or in its "cd" subfolder. The disc has as many tracks as the
// highest N found. Tracks play one after another as streams of the sound
// layer on the output's compact disc line, at full level: the engine's
// levels do not reach them, the system mixer's compact disc line does.
//
// Main thread only, but for the end routine, which runs on the mixing
// thread.
#pragma once

#include "sound/mixer.h"

enum : int { kCdMaxTracks = 99 };

// Look for the track files: the highest track number found, 0 for none.
int FindCdTracks();

// Play the tracks from first up to last (not included; 0 for the disc's
// end), one after another, from the start of first. ended(context) is
// called when a track has been heard to its end; the caller goes on with
// PlayNextCdTrack. False (nothing plays) when first cannot be played: no
// file for it, or a file the sound layer does not play.
bool PlayCdTracks(int first, int last, BufferEndHook ended, void* context);
// After the end of a track: the next one of the range from its start (one
// that cannot be played is passed over). Returns the track, or 0 when the
// range is done.
int PlayNextCdTrack();
// Stop and let go of the track playing.
void StopCdTracks();

void ResetCdTracks();
