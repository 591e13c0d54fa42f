/*
 * Defines the shared game facts and cursor words, each reset to defaults.
 */
#include "core/game.h"

GameFacts g_game;
CursorWords g_cursor;

void ResetGameFacts() { g_game = GameFacts{}; }
void ResetCursorWords() { g_cursor = CursorWords{}; }
