/*
 * Resets the save, settings, pack and game-folder records, then the core layer beneath.
 */
#include "data/data_layer.h"

#include "core/modes.h"
#include "data/env_file.h"
#include "data/game_files.h"
#include "data/pack.h"
#include "data/save_file.h"

void ResetDataLayer() {
  ResetSaveFile();
  ResetEnvFile();
  ResetPackState();
  ResetGameFiles();
  ResetCoreLayer();
}
