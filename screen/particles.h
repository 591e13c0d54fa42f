// Sprite particles: up to 16 sheets of small 8-bit frames, sprites placed
// over a saved copy of the presented screen, and particles that move by a
// speed and a wave per axis, wrap around a clip rectangle and respawn.
//
// A sheet entry: width and height (u16 each), then frames of width x
// height palette indexes, rows top-down, index 255 see-through; the frame
// count is what the entry holds.
#pragma once

#include <cstddef>
#include <cstdint>

enum : int {
  kSpriteSheetLimit = 16,
  kSpriteSheetHeaderSize = 4,
  kSpriteLimit = 65535,  // sprites and particles a script may ask for
};

// How a sprite is drawn.
enum : int16_t { kSpriteHidden = 0, kSpriteBehindText = 1, kSpriteInFront = 2 };

// Wave kinds 1-12: sine, cosine, tangent in groups of four; in each group
// the wave is added to the drawn coordinate, subtracted from it, added to
// the stored position or subtracted from it. Other kinds have no wave.
enum : int { kWaveSine = 1, kWaveCosine = 5, kWaveTangent = 9, kWaveKinds = 12 };
enum : int { kAxisX = 0, kAxisY = 1 };

struct SpriteSheet {
  uint8_t* data;  // the entry's copy, owned
  uint32_t size;
  int32_t width, height, frameCount;
};

struct Sprite {
  int32_t left, top;
  uint32_t frameOffset;  // of the frame's first pixel in the sheet's data
  int16_t sheet;
  int16_t kind;
};

// One axis of a particle's motion.
struct MotionBlock {
  int32_t start;      // pixels; -1 random within the clip rectangle
  int32_t speed;      // tenths of a pixel a step
  int32_t wave;       // kind 1-12
  int32_t amplitude;  // pixels
  int32_t phase;      // tenths of a degree, 0-3599
  int32_t period;     // degrees; 0 means 360
  int32_t phaseStep;  // tenths of a degree a step
};

// The particle record: 22 signed words.
struct Particle {
  int32_t sheet;  // -1: a free slot
  int32_t firstFrame;
  int32_t frameCount;  // further frames in the cycle
  int32_t front;       // 1 in front of the text, 0 behind it
  int32_t frame;
  int32_t x, y;  // tenths of a pixel
  MotionBlock motion[2];
  int32_t delay;  // steps to wait; -1 random
};
static_assert(sizeof(Particle) == 22 * 4, "the particle record is 22 words");

struct ParticleState {
  SpriteSheet sheets[kSpriteSheetLimit];
  int sheetCount;
  Sprite* sprites;
  int32_t spriteCount;
  Particle* particles;
  int32_t particleCount;
  // The copy of the presented screen the sprites are drawn over, and the
  // frame it was taken of.
  uint8_t* background;
  int32_t backgroundWidth, backgroundHeight, backgroundBpp;
  int32_t clipLeft, clipTop, clipRight, clipBottom;
  int on;
  uint32_t interval, due;  // milliseconds between steps, the next step's time
};
extern ParticleState g_particles;

// The background copy while particle sprites exist (null otherwise, or
// when the frame has changed size or colour mode since it was taken).
uint8_t* ParticleBackground();

// Copy a sheet entry into the next slot; 0 when it is damaged or 16 sheets
// are loaded (silently). The clip rectangle becomes the whole screen.
int LoadSpriteSheet(const uint8_t* data, size_t size);
void SetParticleClip(int left, int top, int right, int bottom);
// n hidden sprites and the background copy; none at all (0) when the copy
// cannot be made.
int AllocSprites(int32_t n);
void FreeParticleEffect();
void PlaceSprite(int i, int sheet, int frame, int front, int x, int y);
// Every placed sprite into the display buffer, the last first, clipped to
// the clip rectangle.
void DrawSprites();
void RedrawParticleLayer();

int AllocParticles(int32_t n);
void FreeParticles();
// Particle i from the record: random start positions drawn, the position
// set from the starts, the cycle at its first frame.
void SetParticle(int i, const Particle& record);
// One axis of particle i; the phase starts at 0. setPosition also puts the
// particle at the start on that axis.
void SetParticleMotion(int i, int axis, int setPosition, int start, int speed, int wave,
                       int amplitude, int period, int phaseStep);
// Particles on, a step every n x 10 ms from now; random delays drawn.
void StartParticles(int n);
// One step when due; called by the frame tick.
void UpdateParticles();
// Particles off, the effect and the particles freed.
void EndParticleEffect();
void ResetParticleState();
