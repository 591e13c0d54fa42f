// The save opcodes and their neighbours: save slots, the slot query, the
// thumbnail and the greyscale picture, the settings dialog and menu
// permission, the name entry, the hexagon chart, the text input box and
// the string variables, the sound availability, the raster wave and
// screenshots.
#pragma once

#include <cstddef>
#include <cstdint>

#include "data/save_file.h"

enum : int {
  kDefaultThumbnailDivisor = 5,
  kScreenshotPrefixBytes = 64,  // 63 bytes and the terminator
  kScriptTextUnits = 32,        // what opcodes 213 and 214 take of their text
};

struct SaveOpsState {
  int32_t thumbnailXDiv = kDefaultThumbnailDivisor;
  int32_t thumbnailYDiv = kDefaultThumbnailDivisor;
  // The captured thumbnail: width x height pixels of bpp bytes, rows packed
  // bottom-up as the frame buffers hold them. Null until opcode 196.
  uint8_t* thumbnail = nullptr;
  int32_t thumbnailWidth = 0, thumbnailHeight = 0, thumbnailBpp = 0;
  // The greyscale picture: 1024 palette bytes, then width x height indices.
  uint8_t* greyscale = nullptr;
  size_t greyscaleBytes = 0;
};
extern SaveOpsState g_saveOps;

// The slot layout of the running game.
SaveLayout CurrentSaveLayout();

// The packed bytes of the captured thumbnail.
size_t ThumbnailBytes();

int OpWriteSave();
int OpReadSave();
int OpQuerySave();
int OpThumbnailDivisors();
int OpCaptureThumbnail();
int OpShowThumbnail();
int OpMakeGreyscale();
int OpShowGreyscale();
int OpFreeGreyscale();
int OpSettingsDialog();
int OpMenuPermission();
int OpNameEntry();
int OpHexagonChart();
int OpScrollBackBuffer();
int OpOpenTextInput();
int OpCloseTextInput();
int OpCopyString();
int OpAppendString();
int OpSetString();
int OpAppendText();
int OpSoundAvailability();
int OpRasterWave();
int OpRasterAmplitude();
int OpScreenshot();

// Fill the raster wave's 360 offsets for amplitude.
void FillWaveTable(int32_t amplitude);

// Free the thumbnail and the greyscale picture (teardown).
void FreeSavePictures();
void ResetSaveOps();
