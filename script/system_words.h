// The system words: the first local words of the variable store, which hold
// settings and engine state that scripts read and write like any other
// local word. Words 5-14 persist in the settings file.
#pragma once

#include <cstdint>

enum : int {
  // A wait's click state, a clicked button's id; -2 when a timer calls the
  // system script.
  kWordResult = 0,
  kWordCursorX = 1,  // the cursor as an opcode samples it
  kWordCursorY = 2,
  kWordFrameCounter = 3,    // +1 at each 10 ms frame step; 0 at window creation
  kWordMessageWindow = 4,   // number of the current message-window record
  kWordEnvWritten = 5,      // kept in the settings file only; 1 once the variable block is written
  kWordVoice = 6,           // voice on (1) or off (0); kWordNoSoundDevice without one
  kWordSoundEffects = 7,    // sound effects on (1) or off (0)
  kWordMusic = 8,           // background music on (1) or off (0); kWordNoSoundDevice without one
  kWordGraphicEffects = 9,  // kGraphicEffectsOff, ...Half, ...Full
  kWordScenarioSkip = 10,   // kScenarioSkipNone, ...All, ...Ask
  kWordMusicSource = 11,    // kMusicSourceCd, else the MIDI file variant
  kWordTextDisplay = 12,    // kTextDisplayTyped or kTextDisplayNoWait
  kWordMouseFollow = 13,    // set: the cursor is moved onto choices and icons
  kWordFullScreen = 14,
  // Not a system word: the local word that receives the region's value when
  // a hover hook starts.
  kWordHoverRegion = 15,
};

// Values of the system words.
enum : int32_t {
  kWordNoSoundDevice = -1,  // kWordVoice and kWordMusic when no sound device is there

  kGraphicEffectsOff = 0,  // transitions and layer tracks complete at once
  kGraphicEffectsHalf = 1,
  kGraphicEffectsFull = 2,

  kScenarioSkipNone = 0,
  kScenarioSkipAll = 1,
  kScenarioSkipAsk = 2,  // choose each time

  kMusicSourceMMid = 0,  // "M.Mid", as any value not named here plays
  kMusicSourceXMid = 1,  // "X.Mid"
  kMusicSourceSMid = 2,  // "S.Mid"; also streams WAVE music piecewise
  kMusicSourceCd = 3,    // CD audio; any other value: "M.Mid"

  kTextDisplayTyped = 0,
  kTextDisplayNoWait = 1,
};
