/*
 * Handlers for the opcodes of save slots, save pictures, string variables, text input, the raster
 * wave, screenshots and a few menu and chart commands. A slot's layout is derived from the game
 * header and services on each call. Header fields are taken from and returned to g_services and
 * g_vars, while variables and strings are read or written in place through LiveParts. The
 * thumbnail and greyscale pictures are made from the displayed frame into g_saveOps by their own
 * opcodes. OpWriteSave stores them only where their sizes fit the layout. The divisors set by
 * OpThumbnailDivisors size both the capture and the display of thumbnails.
 */
#include "script/save_ops.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/game.h"
#include "data/pack.h"
#include "engine/menu.h"
#include "engine/name_entry.h"
#include "engine/window.h"
#include "image/bmp.h"
#include "image/surface.h"
#include "platform/platform.h"
#include "screen/current_picture.h"
#include "screen/draw.h"
#include "screen/hexchart.h"
#include "screen/mask.h"
#include "screen/palette.h"
#include "screen/screen.h"
#include "screen/text_input.h"
#include "script/machine.h"
#include "script/services.h"
#include "script/system_words.h"
#include "script/vars.h"
#include "sound/channels.h"

SaveOpsState g_saveOps;

namespace {

// The raster wave's angle step: 3.14 / 180 as the effect was tuned, not
// pi / 180.
constexpr double kWaveRadiansPerDegree = 0.017444444444444446;
// The mode byte that turns the raster wave off; any other byte turns it on and reads an amplitude.
constexpr int kRasterWaveOff = 255;
// The permission byte that forbids the menu items; any other byte allows them.
constexpr int kMenuForbidden = 255;
// The hexagon chart's refresh: the chart reaches x 400 and y 341 (see
// screen/hexchart.h), one column and two rows past a 160 x 140 box.
constexpr int kChartLeft = 240, kChartTop = 200, kChartWidth = 161, kChartHeight = 142;

// Accepts slots 0 to kSaveSlotCount - 1. Others are traced and refused before any file is touched.
bool SlotAllowed(int32_t slot) {
  if (slot >= 0 && slot < kSaveSlotCount) return true;
  DebugTrace("save slot %d refused", slot);
  return false;
}

// Returns null for a slot outside 0 to kStringVarCount - 1, after a trace, and callers then skip
// the write.
char16_t* StringSlot(int32_t slot) {
  if (slot >= 0 && slot < kStringVarCount) return g_stringVars.slots[slot];
  DebugTrace("string variable %d refused", slot);
  return nullptr;
}

// Copy text into a string variable, cut to the slot, from position at.
void PutString(char16_t* slot, size_t at, const char16_t* text) {
  while (at < kStringVarUnits - 1 && *text) slot[at++] = *text++;
  // The terminator is always written. A start of kStringVarUnits - 1, for example, adds nothing.
  slot[at] = 0;
}

size_t StringLength(const char16_t* s) {
  size_t n = 0;
  while (n < kStringVarUnits - 1 && s[n]) n++;
  return n;
}

// String variable destination := string variable source, or the source
// appended to it (opcodes 211, 212).
int CombineStrings(bool append) {
  int32_t destination = EvalExpr();
  int32_t source = EvalExpr();
  char16_t* d = StringSlot(destination);
  const char16_t* s = ReadStringVar(source);
  if (!d || !s) return 0;
  char16_t copy[kStringVarUnits];
  // The source is copied first because it may be the destination. Appending a slot to itself would
  // otherwise read the very units it is writing.
  memcpy(copy, s, sizeof copy);
  PutString(d, append ? StringLength(d) : 0, copy);
  return 0;
}

// String variable slot := the script's text, or the text appended to it
// (opcodes 213, 214). The text is taken through a 32-unit buffer.
int PutScriptText(bool append) {
  int32_t slot = EvalExpr();
  char16_t text[kScriptTextUnits + 1];
  FetchScriptWideText(text, kScriptTextUnits + 1);
  if (char16_t* s = StringSlot(slot)) PutString(s, append ? StringLength(s) : 0, text);
  return 0;
}

SaveTime Now() {
  PlatformLocalTime t{};
  g_platform->localTime(&t);
  return SaveTime{t.year, t.month, t.day, t.hour, t.minute};
}

// The save file exists (made now when it did not) and can be opened with
// mode; false when it cannot be used.
bool SaveFileReady(const SaveLayout& layout, int mode) {
  return PrepareSaveFile(layout, Now(), mode) == kSaveFileReady;
}

SaveSlotParts LiveParts() {
  SaveSlotParts parts{};
  parts.variables = g_vars.variableBlock;
  parts.strings = g_stringVars.slots;
  return parts;
}

// The colours the screen shows for an 8-bit frame (blue, green, red).
const ColorEntry* ShownColors() {
  return g_screen.frameInfo ? g_screen.frameInfo->colors : nullptr;
}

// A presented pixel's blue, green, red.
void PixelColor(const uint8_t* pixel, int bpp, uint8_t* bgr) {
  if (bpp == 3) {
    memcpy(bgr, pixel, 3);
    return;
  }
  const ColorEntry* colors = ShownColors();
  ColorEntry c = colors ? colors[*pixel] : ColorEntry{};
  bgr[0] = c.blue;
  bgr[1] = c.green;
  bgr[2] = c.red;
}

void FreeThumbnail() {
  free(g_saveOps.thumbnail);
  g_saveOps.thumbnail = nullptr;
  g_saveOps.thumbnailWidth = g_saveOps.thumbnailHeight = g_saveOps.thumbnailBpp = 0;
}

void FreeGreyscale() {
  free(g_saveOps.greyscale);
  g_saveOps.greyscale = nullptr;
  g_saveOps.greyscaleBytes = 0;
}

size_t FramePixelCount() { return size_t(g_screen.frameWidth) * size_t(g_screen.frameHeight); }

}  // namespace

SaveLayout CurrentSaveLayout() {
  SaveLayout l{};
  l.flagBitCount = g_services.header.flagBitCount;
  l.globalCount = g_vars.globalCount;
  // The slot size less the header and string areas, floored at 0. A small slot size then gives 0
  // rather than a wrapped unsigned value.
  l.variableBytes =
      uint32_t(std::max(g_services.saveSlotSize - kSaveHeaderSize - kSaveStringBytes, 0));
  l.thumbnailBytes = uint32_t(std::max(g_services.thumbnailSize, 0));
  l.greyscaleBytes = uint32_t(std::max(g_services.greyscaleSize, 0));
  l.localWordCount = kLocalCount;
  return l;
}

size_t ThumbnailBytes() {
  // This is 0 when no thumbnail is held, since FreeThumbnail zeroes its dimensions.
  return size_t(g_saveOps.thumbnailWidth) * size_t(g_saveOps.thumbnailHeight) *
         size_t(g_saveOps.thumbnailBpp);
}

int OpWriteSave() {
  int32_t slot = EvalExpr();
  if (!SlotAllowed(slot) || !g_vars.variableBlock) return 0;
  SaveLayout layout = CurrentSaveLayout();
  int ready = PrepareSaveFile(layout, Now(), OpenReadWrite);
  if (ready != kSaveFileReady) {
    // A save that cannot be made says so (unless the failure has had its
    // box already).
    if (ready == kSaveFileUnavailable) ReportSaveNotWritten();
    return 0;
  }
  SaveSlotHeader h{};
  h.scriptScn = g_services.scriptScn;
  h.scriptGrp = g_services.scriptGrp;
  h.buttonEvent = g_services.buttonEvent;
  // 0 stands for no resume point: OpReadSave sets buttonResumeSet again only from a nonzero value.
  h.buttonResumePc = g_services.buttonResumeSet ? g_services.buttonResumePc : 0;
  h.messageResumePc = g_services.messageResumePc;
  h.localBase = g_vars.localBase;
  for (int i = 0; i < kSaveSceneCapacity; i++) {
    const SceneRecord& r = g_services.sceneStack[i];
    h.scenes[i] = SaveScene{r.scn, r.grp, r.position};
  }
  h.sceneDepth = g_services.sceneDepth;
  // Only the kSaveLocalCount locals starting at kSaveFirstLocal go into the header.
  for (int i = 0; i < kSaveLocalCount; i++) h.locals[i] = g_vars.localVars[kSaveFirstLocal + i];
  SaveSlotParts parts = LiveParts();
  parts.thumbnail = g_saveOps.thumbnail;
  parts.thumbnailBytes = ThumbnailBytes();
  // The greyscale area holds a whole frame's picture; one made at another
  // frame size does not fit it.
  if (g_saveOps.greyscale && g_saveOps.greyscaleBytes == layout.greyscaleBytes)
    parts.greyscale = g_saveOps.greyscale;
  WriteSaveSlot(slot, layout, h, parts, Now());
  return 0;
}

int OpReadSave() {
  int32_t slot = EvalExpr();
  if (!SlotAllowed(slot) || !g_vars.variableBlock) return 0;
  SaveLayout layout = CurrentSaveLayout();
  if (!SaveFileReady(layout, OpenRead)) return 0;
  SaveSlotHeader h;
  // Variables and strings are read straight into the live blocks. The header fields are copied
  // back only when the read succeeds.
  if (!ReadSaveSlot(slot, layout, &h, LiveParts())) return 0;
  g_services.buttonEvent = h.buttonEvent;
  g_vars.localBase = h.localBase;
  g_services.scriptScn = h.scriptScn;
  g_services.scriptGrp = h.scriptGrp;
  g_services.buttonResumePc = h.buttonResumePc;
  g_services.buttonResumeSet = h.buttonResumePc != 0;
  g_services.messageResumePc = h.messageResumePc;
  for (int i = 0; i < kSaveSceneCapacity; i++)
    g_services.sceneStack[i] = SceneRecord{h.scenes[i].scn, h.scenes[i].grp, h.scenes[i].position};
  g_services.sceneDepth = h.sceneDepth;
  for (int i = 0; i < kSaveLocalCount; i++) g_vars.localVars[kSaveFirstLocal + i] = h.locals[i];
  // The result word is 1 when the save held no pending button event, else 0.
  WriteLocal(kWordResult, h.buttonEvent == 0 ? 1 : 0);
  return 0;
}

int OpQuerySave() {
  int32_t slot = EvalExpr();
  if (!SlotAllowed(slot) || !g_vars.variableBlock) return 0;
  SaveLayout layout = CurrentSaveLayout();
  if (!SaveFileReady(layout, OpenRead)) return 0;
  SaveSlotHeader h;
  // The slot's preview strings go into the last kSavePreviewSlots string variables.
  if (!QuerySaveSlot(slot, layout, &h, g_stringVars.slots + kStringVarCount - kSavePreviewSlots))
    return 0;
  const int32_t words[kSaveQueryWords] = {int32_t(h.used), h.time.year,   h.time.month, h.time.day,
                                          h.time.hour,     h.time.minute, h.locals[0],  h.locals[1],
                                          h.locals[2],     h.locals[3],   h.locals[4],  h.locals[5],
                                          h.locals[6],     h.locals[7]};
  // The first word comes from the game header: WriteLocal drops what lies
  // outside the local words.
  uint32_t first = uint32_t(g_services.header.saveQueryLocal);
  for (int i = 0; i < kSaveQueryWords; i++) WriteLocal(first + uint32_t(i), words[i]);
  return 0;
}

int OpThumbnailDivisors() {
  int32_t xDiv = EvalExpr();
  int32_t yDiv = EvalExpr();
  if (xDiv < 1 || yDiv < 1) {
    DebugTrace("thumbnail divisors %d, %d refused", xDiv, yDiv);
    return 0;
  }
  g_saveOps.thumbnailXDiv = xDiv;
  g_saveOps.thumbnailYDiv = yDiv;
  int64_t w = g_game.screenWidth, h = g_game.screenHeight;
  // Computed in 64 bits, left to right. A 640 x 480 screen with divisors 4 and 4 gives 640 / 4 *
  // 480 / 4 * 3 = 57600 bytes. It uses the game's screen size, not the current frame's.
  g_services.thumbnailSize = int(w / xDiv * h / yDiv * 3);
  return 0;
}

int OpCaptureThumbnail() {
  FreeThumbnail();
  int xDiv = g_saveOps.thumbnailXDiv, yDiv = g_saveOps.thumbnailYDiv;
  int width = g_screen.frameWidth / xDiv, height = g_screen.frameHeight / yDiv;
  int bpp = ScreenBpp();
  if (width <= 0 || height <= 0 || !g_screen.displayBuffer) return 0;
  // The shrink writes 24-bit rows padded to a multiple of 4 pixels; the
  // thumbnail keeps them packed, as a slot stores them.
  size_t stride = bpp == 3 ? size_t(width + 3) / 4 * 4 * 3 : size_t(width);
  size_t line = size_t(width) * size_t(bpp);
  uint8_t* pixels = static_cast<uint8_t*>(malloc(stride * size_t(height)));
  if (!pixels) {
    ShowMemoryError();
    return 0;
  }
  ShrinkDisplayBuffer(pixels, xDiv, yDiv);
  // Row 0 is already in place. Each later row moves to its packed position, which lies at or
  // before its source, so compacting front to back never overwrites a row not yet moved.
  for (int r = 1; r < height; r++) memmove(pixels + r * line, pixels + r * stride, line);
  g_saveOps.thumbnail = pixels;
  g_saveOps.thumbnailWidth = width;
  g_saveOps.thumbnailHeight = height;
  g_saveOps.thumbnailBpp = bpp;
  return 0;
}

int OpShowThumbnail() {
  int32_t slot = EvalExpr();
  int32_t x = EvalExpr();
  int32_t y = EvalExpr();
  if (!SlotAllowed(slot) || !g_screen.backBuffer) return 0;
  // The size is recomputed from the current frame and divisors, so a slot is read only as far as
  // the current frame's thumbnail needs.
  int width = g_screen.frameWidth / g_saveOps.thumbnailXDiv;
  int height = g_screen.frameHeight / g_saveOps.thumbnailYDiv;
  size_t count = size_t(width) * size_t(height) * size_t(ScreenBpp());
  SaveLayout layout = CurrentSaveLayout();
  // What the slot's area cannot hold is not read from the next slot.
  if (count == 0 || count > layout.thumbnailBytes) return 0;
  uint8_t* pixels = static_cast<uint8_t*>(malloc(count));
  if (!pixels) {
    ShowMemoryError();
    return 0;
  }
  if (ReadSaveThumbnail(slot, layout, pixels, count)) {
    PutImageRect(g_screen.backBuffer, pixels, x, y, width, height);
    RefreshRect(0, x, y, width, height);
  }
  free(pixels);
  return 0;
}

int OpMakeGreyscale() {
  FreeGreyscale();
  if (!g_screen.displayBuffer) return 0;
  size_t pixels = FramePixelCount();
  // A greyscale palette followed by one palette index per frame pixel: the layout a slot's
  // greyscale area stores.
  uint8_t* grey = static_cast<uint8_t*>(malloc(kGreyscalePaletteBytes + pixels));
  if (!grey) {
    ShowMemoryError();
    return 0;
  }
  GreyscalePalette(grey);
  int bpp = ScreenBpp();
  // Each displayed pixel becomes blue, green and red, taken through the shown colours on an 8-bit
  // frame, and then its grey index.
  for (size_t i = 0; i < pixels; i++) {
    uint8_t bgr[3];
    PixelColor(g_screen.displayBuffer + i * size_t(bpp), bpp, bgr);
    grey[kGreyscalePaletteBytes + i] = GreyscaleIndex(bgr[0], bgr[1], bgr[2]);
  }
  g_saveOps.greyscale = grey;
  g_saveOps.greyscaleBytes = kGreyscalePaletteBytes + pixels;
  // An 8-bit thumbnail holds palette indices, not colours to grey.
  if (g_saveOps.thumbnail && g_saveOps.thumbnailBpp == 3) {
    size_t n = ThumbnailBytes();
    for (size_t i = 0; i + 2 < n; i += 3) {
      uint8_t* p = g_saveOps.thumbnail + i;
      p[0] = p[1] = p[2] = GreyscaleThumbnailValue(p[0], p[1], p[2]);
    }
  }
  return 0;
}

int OpShowGreyscale() {
  int32_t slot = EvalExpr();
  SaveLayout layout = CurrentSaveLayout();
  size_t pixels = FramePixelCount();
  // A picture of another frame size (or none at all) is not drawn.
  if (!SlotAllowed(slot) || !g_screen.backBuffer || layout.greyscaleBytes == 0 ||
      layout.greyscaleBytes != kGreyscalePaletteBytes + pixels)
    return 0;
  uint8_t* grey = static_cast<uint8_t*>(malloc(layout.greyscaleBytes));
  if (!grey) {
    ShowMemoryError();
    return 0;
  }
  if (ReadSaveGreyscale(slot, layout, grey)) {
    // The stored palette is loaded as the remap for all 256 entries before the indices are drawn.
    SetPaletteRemap(grey, 0, 256);
    const uint8_t* indices = grey + kGreyscalePaletteBytes;
    if (g_screen.trueColor) {
      // The indices are colours of the palette: a 24-bit frame takes the
      // colours themselves.
      for (size_t i = 0; i < pixels; i++)
        memcpy(g_screen.backBuffer + 3 * i, grey + 4 * size_t(indices[i]), 3);
    } else {
      memcpy(g_screen.backBuffer, indices, pixels);
    }
    ApplyPalette();
    FreePictureBuffers();
  }
  free(grey);
  return 0;
}

int OpFreeGreyscale() {
  FreeGreyscale();
  return 0;
}

int OpSettingsDialog() {
  EngineEvent e{};
  e.kind = EventKind::MenuCommand;
  e.command = kMenuSettings;
  // The settings dialog is posted as a menu command event rather than opened here.
  g_platform->postEvent(e);
  return 0;
}

int OpMenuPermission() {
  g_menu.menuItemsAllowed = FetchScriptByte() != kMenuForbidden;
  EnableMenuItems(1);
  return 0;
}

int OpNameEntry() {
  OpenNameEntry();
  g_screen.presentMode = 1;
  EngineEvent e{};
  e.kind = EventKind::Paint;
  // After the entry is opened and present mode 1 is set, a paint event is posted.
  g_platform->postEvent(e);
  return 0;
}

int OpHexagonChart() {
  int values[6];
  for (int& v : values) v = EvalExpr();
  uint32_t fill = FetchScriptDword();
  uint32_t line = FetchScriptDword();
  uint8_t fillBytes[4], lineBytes[4];
  // Each colour dword is split into its four bytes in memory order for the chart routine.
  memcpy(fillBytes, &fill, 4);
  memcpy(lineBytes, &line, 4);
  DrawHexChart(values, fillBytes, lineBytes);
  RefreshRect(0, kChartLeft, kChartTop, kChartWidth, kChartHeight);
  return 0;
}

int OpScrollBackBuffer() {
  int32_t dx = EvalExpr();
  int32_t dy = EvalExpr();
  ScrollBackBuffer(0, dx, dy);
  return 0;
}

int OpOpenTextInput() {
  TextInputRequest& r = g_textInput.request;
  r.x = EvalExpr();
  r.y = EvalExpr();
  r.columns = EvalExpr();
  r.cellWidth = EvalExpr();
  r.cellHeight = EvalExpr();
  // Colours keep only their low 24 bits.
  r.textColor = FetchScriptDword() & 0xFFFFFF;
  r.backgroundColor = FetchScriptDword() & 0xFFFFFF;
  FetchScriptWideText(g_textInput.nameBuffer, kNameBufferUnits);
  CreateTextInputEdit();
  return 0;
}

int OpCloseTextInput() {
  int32_t slot = EvalExpr();
  CloseTextInputEdit();
  // The edit is closed first, then its name buffer is copied into the string variable, cut to the
  // slot. A refused slot gets nothing.
  if (char16_t* s = StringSlot(slot)) PutString(s, 0, g_textInput.nameBuffer);
  return 0;
}

int OpCopyString() { return CombineStrings(false); }
int OpAppendString() { return CombineStrings(true); }
int OpSetString() { return PutScriptText(false); }
int OpAppendText() { return PutScriptText(true); }

int OpSoundAvailability() {
  // Bit 1 is voice and bit 0 is sound: voice alone gives 2, and both give 3.
  WriteLocal(kWordResult,
             2 * (g_channels.voiceAvailable ? 1 : 0) + (g_channels.soundAvailable ? 1 : 0));
  return 0;
}

void FillWaveTable(int32_t amplitude) {
  for (int k = 0; k < kWaveTableSize; k++) {
    // Entry k holds cos of 2k degrees (mod 360) times the amplitude, truncated. With amplitude 8,
    // the 0-degree entry is 8 and the 180-degree entry is -7, since -7.99999 truncates toward
    // zero. A value outside int32 becomes INT32_MIN before the cut to 16 bits.
    double d = std::cos(((2 * k) % 360) * kWaveRadiansPerDegree) * amplitude;
    int32_t v = d >= -2147483648.0 && d < 2147483648.0 ? int32_t(d) : INT32_MIN;
    g_rasterWave.waveTable[k] = static_cast<int16_t>(v);
  }
}

int OpRasterWave() {
  uint8_t mode = FetchScriptByte();
  if (mode == kRasterWaveOff) {
    // Off: both tables go; harmless when the wave never ran.
    g_rasterWave.rasterWaveOn = 0;
    std::fill(std::begin(g_rasterWave.waveTable), std::end(g_rasterWave.waveTable), 0);
    g_rasterWave.waveRowShift.clear();
    return 0;
  }
  int32_t amplitude = EvalExpr();
  g_rasterWave.rasterWaveOn = 1;
  FillWaveTable(amplitude);
  g_rasterWave.wavePhase = 0;
  int rows = std::max(g_screen.frameHeight, 0);
  // There is one shift per frame row: row i takes table entry (i + phase) mod the table size, with
  // the phase starting at 0.
  g_rasterWave.waveRowShift.assign(size_t(rows), 0);
  for (int i = 0; i < rows; i++)
    g_rasterWave.waveRowShift[size_t(i)] =
        g_rasterWave.waveTable[(i + g_rasterWave.wavePhase) % kWaveTableSize];
  return 0;
}

int OpRasterAmplitude() {
  // Only the table is refilled; row shifts already computed stay as they are.
  FillWaveTable(EvalExpr());
  return 0;
}

int OpScreenshot() {
  char prefix[kScreenshotPrefixBytes];
  FetchScriptText(prefix, sizeof prefix);
  int32_t number = EvalExpr();
  if (!g_screen.displayBuffer) return 0;
  char name[kScreenshotPrefixBytes + 16];
  // For example, the prefix shot and the number 7 give shot0007.bmp.
  snprintf(name, sizeof name, "%s%04d.bmp", prefix, number);
  // The presented frame, upright and 24-bit whatever the colour mode.
  int w = g_screen.frameWidth, h = g_screen.frameHeight, bpp = ScreenBpp();
  Surface* shot = CreateSurface(Bgr24, w, h);
  if (!shot) {
    ShowMemoryError();
    return 0;
  }
  for (int y = 0; y < h; y++) {
    const uint8_t* src = ScreenRow(g_screen.displayBuffer, y, bpp);
    uint8_t* dst = shot->pixels + size_t(y) * size_t(w) * 3;
    for (int x = 0; x < w; x++) PixelColor(src + size_t(x) * size_t(bpp), bpp, dst + 3 * x);
  }
  // The name comes from the script: it is written inside the game folder
  // or not at all.
  FileHandle file = CreateGameFile(name);
  if (WriteBmp(file, shot) != 0) DebugTrace("screenshot %s not written", name);
  FileClose(file);
  FreeSurface(shot);
  return 0;
}

void FreeSavePictures() {
  FreeThumbnail();
  FreeGreyscale();
}

void ResetSaveOps() {
  FreeSavePictures();
  // After the pictures are freed, every field, the divisors included, goes back to its zero value.
  g_saveOps = SaveOpsState{};
}
