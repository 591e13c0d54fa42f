// The random number source of every layer (script expressions, cel
// animations, particles): MT19937 with the reference default seed, so
// every run draws the same sequence. ResetCoreLayer restores that start.
#pragma once

#include <cstdint>

uint32_t RandomU32();
uint32_t RandomU31();
int32_t RandomBelow(int32_t n);
void SeedRandom(uint32_t seed);
// Back to the unseeded state (the next draw seeds with 5489).
void ResetRandom();
