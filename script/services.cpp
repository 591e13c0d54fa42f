#include "script/services.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "data/bytes.h"
#include "data/pack.h"
#include "engine/choice.h"
#include "engine/input.h"
#include "engine/mainloop.h"
#include "engine/picture.h"
#include "engine/shortcut.h"
#include "engine/window.h"
#include "image/packed.h"
#include "platform/platform.h"
#include "screen/anim.h"
#include "screen/buttons.h"
#include "screen/digits.h"
#include "screen/draw.h"
#include "screen/icon.h"
#include "screen/kanji.h"
#include "screen/layers.h"
#include "screen/palette.h"
#include "screen/particles.h"
#include "screen/screen.h"
#include "screen/text_window.h"
#include "screen/tone.h"
#include "script/env_settings.h"
#include "script/machine.h"
#include "script/message.h"
#include "script/message_ops.h"
#include "script/save_ops.h"
#include "script/system_ops.h"
#include "script/system_words.h"
#include "script/vars.h"
#include "script/wait_ops.h"
#include "sound/avi.h"
#include "sound/channels.h"

ScriptServices g_services;

namespace {

// A screen wider or taller than this is not a game header but damage.
const int32_t kMaxScreenSide = 16384;

void FreeNameTables() {
  free(g_services.musicNames);
  free(g_services.effectNames);
  g_services.musicNames = g_services.effectNames = nullptr;
}

void FreeCodeBuffers() {
  free(g_machine.scriptBuffer);
  free(g_machine.systemBlock);
  g_machine.scriptBuffer = g_machine.systemBlock = nullptr;
  g_machine.scriptLength = g_machine.systemLength = 0;
  SetScriptCode(nullptr, 0);
}

// Unpack an LZ-packed scenario entry into dst. Returns the bytes produced,
// or -1 when the entry is missing or damaged (dst is then untouched, so a
// failed load keeps the code that was there).
int64_t LoadLzEntry(int scn, int grp, uint8_t* dst, uint32_t capacity) {
  uint32_t length = 0;
  uint8_t* packed = LoadPackEntry(scn, grp, &length);
  if (!packed || length == 0) {
    free(packed);
    return -1;
  }
  uint8_t* work = static_cast<uint8_t*>(malloc(capacity));
  if (!work) {
    free(packed);
    ShowMemoryError();
    return -1;
  }
  int64_t n = DecompressLz(packed, length, work, capacity);
  free(packed);
  if (n < 0) NotePackDamage("its LZ data is damaged");
  if (n >= 0) {
    if (n > capacity) n = capacity;
    memcpy(dst, work, static_cast<size_t>(n));
    // What lies past the script reads as zeros, as in a fresh buffer.
    memset(dst + n, 0, capacity - static_cast<size_t>(n));
  }
  free(work);
  return n;
}

// Put back the areas under the open message windows, newest first, and
// leave their save stack empty.
void UnwindWindowSaves() {
  while (g_frameBoxes.textWindowSaveCount > 0) RestoreUnderWindow(0);
  ClearTextWindowOpenFlags();
}

}  // namespace

bool LoadGameHeader() {
  uint32_t length = 0;
  uint8_t* entry = LoadPackEntry(0, 0, &length);
  // The header is 40 bytes; a shorter entry would be read past its end.
  if (!entry || length < kGameHeaderSize) {
    if (entry) NotePackDamage("the game header is %u bytes long, not 40", length);
    free(entry);
    return false;
  }
  ByteReader in(entry, length);
  GameHeader h;
  ReadRecord(in, &h);
  free(entry);
  if (h.screenWidth <= 0 || h.screenHeight <= 0 || h.screenWidth > kMaxScreenSide ||
      h.screenHeight > kMaxScreenSide) {
    NotePackDamage("the game header's screen of %d x %d is not a screen", h.screenWidth,
                   h.screenHeight);
    return false;
  }
  g_services.header = h;
  g_game.screenWidth = h.screenWidth;
  g_game.screenHeight = h.screenHeight;
  return true;
}

void SetDefaultSystemWords(int32_t* words, int voiceAvailable, int soundAvailable) {
  for (int i = 0; i < kSystemWordCount; i++) words[i] = 0;
  words[kWordVoice] = voiceAvailable ? 1 : kWordNoSoundDevice;
  words[kWordSoundEffects] = 1;
  words[kWordMusic] = soundAvailable ? 1 : kWordNoSoundDevice;
  words[kWordGraphicEffects] = kGraphicEffectsFull;
  words[kWordMusicSource] = kMusicSourceSMid;
}

int InitEngine() {
  // The game header: the screen size and the greyscale switch.
  if (!LoadGameHeader()) return 0;
  // The variable block. Absurd counts are damage, not a want of memory:
  // they stop the start-up here instead of running on with a null store.
  int32_t flagBits = g_services.header.flagBitCount, globals = g_services.header.globalCount;
  if (!VariableCountsValid(flagBits, globals)) {
    NotePackDamage("the game header's counts of %d flags and %d globals are out of range", flagBits,
                   globals);
    return 0;
  }
  // The persistent ranges of the settings file, whose integers are globals.
  if (!LoadPersistentRanges(globals)) return 0;
  if (!CreateVariableStore(flagBits, globals)) {
    ShowMemoryError();
    return 0;
  }
  g_vars.localBase = kLocalBaseStart;
  g_machine.systemDepth = 0;
  g_machine.callDepth = 0;
  // The code buffers and the name tables.
  FreeCodeBuffers();
  FreeNameTables();
  g_machine.scriptBuffer = static_cast<uint8_t*>(calloc(1, kScriptBufferSize));
  g_machine.systemBlock = static_cast<uint8_t*>(calloc(1, kSystemBlockSize));
  g_services.musicNames = static_cast<NameRow*>(calloc(kNameRows, sizeof(NameRow)));
  g_services.effectNames = static_cast<NameRow*>(calloc(kNameRows, sizeof(NameRow)));
  if (!g_machine.scriptBuffer || !g_machine.systemBlock || !g_services.musicNames ||
      !g_services.effectNames) {
    // Running on with null work areas would crash at the first opcode.
    ShowMemoryError();
    return 0;
  }
  SetScriptCode(g_machine.scriptBuffer, 0);
  // System words and their defaults, timers, flags, the text defaults.
  g_machine.timerArmed = 0;
  g_machine.interruptible = g_machine.interruptPending = 0;
  g_services.bufferStackCount = 0;
  g_services.hookScriptRunning = g_services.hoverHookRunning = 0;
  g_services.pendingCallArmed = 0;
  g_services.backlogRecording = 1;
  SetDefaultSystemWords(g_vars.localVars, g_channels.voiceAvailable, g_channels.soundAvailable);
  g_screen.maskPlaneEnabled = 1;
  SetTextDefaults();
  InitMessageWindows();
  g_screen.presentMode = 1;
  // The system script and the first scenario.
  int64_t n = LoadLzEntry(0, 2, g_machine.systemBlock, kSystemBlockSize);
  if (n < 0) return 0;
  g_machine.systemLength = static_cast<uint32_t>(n);
  g_machine.currentScn = 0;
  g_machine.currentGrp = 3;
  n = LoadLzEntry(0, 3, g_machine.scriptBuffer, kScriptBufferSize);
  if (n < 0) return 0;
  g_machine.scriptLength = static_cast<uint32_t>(n);
  g_services.scriptScn = 0;
  g_services.scriptGrp = 3;
  SetScriptCode(g_machine.scriptBuffer, g_machine.scriptLength);
  // The button list, the choice records, the cel-animation slots and a
  // see-through mask plane.
  AllocButtonList();
  InitChoiceState();
  InitAnimSlots();
  FillMaskPlane(255, 100, 0, 0, g_screen.frameWidth, g_screen.frameHeight);
  // The script starts at its first instruction.
  g_machine.pc = 0;
  ResetModeStack();
  // The settings file, created or loaded.
  LoadEnvSettings();
  // Sizes the save slots use.
  int32_t w = g_game.screenWidth, h = g_game.screenHeight;
  g_services.saveSlotSize = g_vars.flagCount / 8 + 4 * g_vars.globalCount + 2084;
  g_services.thumbnailSize = (w / 5) * h / 5 * 3;
  g_services.greyscaleSize = g_services.header.greyscaleSave ? w * h + 1024 : 0;
  // Glyph outlines, the backlog, the hot-spot records, the shortcut keys
  // and the two icon sets.
  DetectGlyphOutlineSupport();
  ClearScriptWork();
  ClearHotspotRecords();
  CreateShortcutKeys();
  CreateIcon2();
  CreateIconSet();
  return 1;
}

void TeardownScene() {
  DeleteIcon();
  DeleteIcon2();
  DestroyShortcutKeys();
  FreeLayersAndFrameMovies();
  RemoveHoverRegions(-1);
  SaveEnvSettings();
  CloseAviMovie();
  EndParticleEffect();
  FreeChannelsAndMci();
  FreeAllAnimSlots();
  FreeChoiceState();
  FreeButtonHitMap();
  FreeButtonFaces(1);
  FreeButtonList();
  ResetHotspotFace();
  FreeToneTable();
  FreeToneMap();
  free(g_services.screenCopy);
  g_services.screenCopy = nullptr;
  g_services.screenCopyBytes = 0;
  FreeSavePictures();
  StopPaletteAnimation(-1, 0);
  UnwindWindowSaves();
  ResetMessageOps();
  PopDataBuffers(0);
  FreeDigitSheets(1);
  FreeDataBuffers();
  ResetPictureState();
  ResetSystemOps();
  ResetScriptTimers();
  FreeArchiveIndex();
  FreeNameTables();
  FreeCodeBuffers();
  // The variable block stays: the end of the run still reports the
  // variables. It is freed when the engine starts again.
}

int ResetGame() {
  g_cursor.cursorFrame = g_cursor.cursorBlinking = g_cursor.clickCursorArmed = 0;
  UpdateCursorShape();
  // A movie playing holds the sound device and covers the frame: the frame
  // is shown whole again and the sound system started anew. Choices on
  // screen leave their highlight copy behind. The reset mode has already
  // taken the movie mode's place on the stack, so an open movie says that
  // one was playing.
  ModeEntry* top = TopMode();
  if ((top && top->mode == kModeAviMovie) || AviMovieOpen()) {
    StopAviMovie();
    CloseAviMovie();
    RefreshRect(0, 0, 0, g_screen.frameWidth, g_screen.frameHeight);
    StartSoundSystem();
  }
  if (top && top->mode == kModeChoiceInput) FreeHighlightBuffer();
  FreeLayersAndFrameMovies();
  free(g_services.screenCopy);
  g_services.screenCopy = nullptr;
  g_services.screenCopyBytes = 0;
  SaveEnvSettings();
  EndParticleEffect();
  FreeChannelsAndMci();
  FinishRunningAnimSlots();
  FreeButtonHitMap();
  FreeButtonFaces(1);
  ResetHotspotFace();
  ClearShortcuts();
  ClearIconItems(g_iconSets.second);
  StopPaletteAnimation(-1, 0);
  UnwindWindowSaves();
  ReleaseMessageWindows();
  PopDataBuffers(0);
  FreeDigitSheets(1);
  FreeDataBuffers();
  g_machine.currentScn = 0;
  g_machine.currentGrp = 3;
  LoadScenario();
  SetScriptCode(g_machine.scriptBuffer, g_machine.scriptLength);
  g_vars.localBase = kLocalBaseStart;
  g_machine.systemDepth = 0;
  g_machine.callDepth = 0;
  g_machine.pc = 0;
  ResetModeStack();
  ClearFlagsAndGlobals();
  g_window.skipMode = 0;
  return 1;
}

bool LoadScenario() {
  if (!g_machine.scriptBuffer) return false;
  int64_t n = LoadLzEntry(g_machine.currentScn, g_machine.currentGrp, g_machine.scriptBuffer,
                          kScriptBufferSize);
  // A missing or damaged entry keeps the script that runs and its position,
  // after its box.
  if (n < 0) {
    ReportPackFault();
    return false;
  }
  g_machine.scriptLength = static_cast<uint32_t>(n);
  g_machine.systemDepth = 0;
  g_vars.localBase = kLocalBaseStart;
  g_machine.callDepth = 0;
  SetScriptCode(g_machine.scriptBuffer, g_machine.scriptLength);
  g_services.scriptScn = g_machine.currentScn;
  g_services.scriptGrp = g_machine.currentGrp;
  return true;
}

// ---------------------------------------------------------------------------
// Conditional jump table.

void RunJumpTable() {
  ReadResourceRef();
  uint32_t length = 0;
  uint8_t* table = LoadPackEntryOrReport(g_machine.currentScn, g_machine.currentGrp, &length);
  const uint8_t* savedCode = g_machine.scriptCode;
  uint32_t savedSize = g_machine.scriptCodeSize, savedPc = g_machine.pc;
  int32_t savedScn = g_machine.currentScn, savedGrp = g_machine.currentGrp;
  bool taken = false;
  int32_t scn = 0, grp = 0;
  uint32_t position = 0;
  if (table) {
    SetScriptCode(table, length);
    g_machine.pc = 0;
    g_machine.codeOverrun = 0;
    for (;;) {
      uint32_t recordStart = g_machine.pc;
      uint32_t next = FetchScriptDword();
      if (next == 0xFFFFFFFFu || g_machine.codeOverrun) break;
      int32_t all = 1;
      for (;;) {
        uint8_t b = FetchScriptByte();
        if (b == 0xFF || g_machine.codeOverrun) break;
        all &= EvalExpr();
      }
      ReadResourceRef();
      uint32_t pos = FetchScriptDword();
      // A record cut short by the end of the entry is not a record.
      if (g_machine.codeOverrun) break;
      if (all != 0) {
        taken = true;
        scn = g_machine.currentScn;
        grp = g_machine.currentGrp;
        position = pos;
        break;
      }
      // The chain must move forward, or a damaged table would loop.
      if (next <= recordStart) break;
      g_machine.pc = next;
    }
  }
  // Whatever the table did, the overrun belongs to it, not to the script.
  g_machine.codeOverrun = 0;
  SetScriptCode(savedCode, savedSize);
  g_machine.pc = savedPc;
  free(table);
  if (taken) {
    g_machine.currentScn = scn;
    g_machine.currentGrp = grp;
    if (LoadScenario()) {
      g_machine.pc = position;
      return;
    }
  }
  g_machine.currentScn = savedScn;
  g_machine.currentGrp = savedGrp;
}

void ReadNameTable(NameRow* table) {
  for (;;) {
    uint8_t row = FetchScriptByte();
    if (row == 255 || g_machine.codeOverrun) return;
    char name[kNameLength];
    // Longer names are cut at 31 bytes so the record keeps its terminator.
    FetchScriptText(name, sizeof name);
    uint8_t flag = FetchScriptByte();
    int32_t value = flag == 0 ? FetchScriptWord() : 0;
    // Rows past the table are read (the script stays in step) and dropped.
    if (row >= kNameRows || !table) continue;
    memcpy(table[row].name, name, sizeof name);
    table[row].value = value;
  }
}

// ---------------------------------------------------------------------------
// Data buffers.

bool DataBufferStackFull() { return g_services.bufferStackCount >= kBufferStackCapacity; }

int32_t PushDataBuffer() {
  // The stack is a fixed table; a push onto a full one is refused and the
  // game goes on with the pictures it holds.
  if (DataBufferStackFull()) {
    DebugTrace("picture set %d refused: the stack holds %d", g_services.bufferStackCount + 1,
               kBufferStackCapacity);
    return -1;
  }
  uint32_t length = 0;
  uint8_t* data = LoadPackEntry(g_machine.currentScn, g_machine.currentGrp, &length);
  // The set's pictures are shown later: a disk-cache copy that is no
  // picture gives way to the main pack's now.
  if (data && !ImageTagType(data, length))
    data = RefetchPackEntry(g_machine.currentScn, g_machine.currentGrp, data, &length);
  if (!data) {
    char text[96];
    snprintf(text, sizeof text, "Graphics No Error Scn[%d] Grp[%d]", g_machine.currentScn,
             g_machine.currentGrp);
    PlatformMessageBox("Miravel", text, BoxOk | BoxIconError);
    ClosePackFile();
    return -1;
  }
  int32_t index = g_services.bufferStackCount++;
  g_services.bufferStack[index] = {data, length};
  return index;
}

void PopDataBuffers(int which) {
  if (which == 255) {
    if (g_services.bufferStackCount <= 0) return;
    DataBuffer& b = g_services.bufferStack[--g_services.bufferStackCount];
    free(b.data);
    b = {nullptr, 0};
    return;
  }
  while (g_services.bufferStackCount > 0) PopDataBuffers(255);
}

void FreeDataBuffers() {
  for (DataBuffer& b : g_services.dataBuffers) {
    free(b.data);
    b = {nullptr, 0};
  }
}

void SetDataBuffer(uint32_t slot, uint8_t* data, uint32_t length) {
  if (slot >= static_cast<uint32_t>(kDataBufferSlots)) {
    free(data);
    return;
  }
  free(g_services.dataBuffers[slot].data);
  g_services.dataBuffers[slot] = {data, data ? length : 0};
}
