#include "engine/name_entry.h"

#include <cstdlib>

#include "core/modes.h"
#include "engine/choice.h"
#include "engine/input.h"
#include "screen/draw.h"
#include "screen/kanji.h"
#include "screen/screen.h"
#include "screen/text_input.h"
#include "screen/text_window.h"

NameEntryState g_nameEntry;

// U+3000 marks the blank cells.
const char16_t kNameGrid[kNameGridRows][kNameGridColumns + 1] = {
    u"あかさたなはまやらわぁゃ゛",
    u"いきしちにひみ\u3000り\u3000ぃゅ゜",
    u"うくすつぬふむゆるをぅょー",
    u"えけせてねへめ\u3000れ\u3000ぇ\u3000☆",
    u"おこそとのほもよろんぉっ－",
    u"\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000",
    u"アカサタナハマヤラワァャ＞",
    u"イキシチニヒミ\u3000リ\u3000ィュ＜",
    u"ウクスツヌフムユルヲゥョ．",
    u"エケセテネヘメ\u3000レ\u3000ェ\u3000\u3000",
    u"オコソトノホモヨロンォッ\u3000",
};

// In each kana row the あ, か, さ, た, な, は and ま columns (and their
// katakana) take 1, 2, 2, 2, 1, 3, 1; blanks are 0; the signs, delete and
// end keys sit in the last column.
const uint8_t kNameKinds[kNameGridRows][kNameGridColumns] = {
    {1, 2, 2, 2, 1, 3, 1, 1, 1, 1, 1, 1, kNameVoicedSign},
    {1, 2, 2, 2, 1, 3, 1, 0, 1, 0, 1, 1, kNameSemiVoicedSign},
    {1, 2, 2, 2, 1, 3, 1, 1, 1, 1, 1, 1, 1},
    {1, 2, 2, 2, 1, 3, 1, 0, 1, 0, 1, 0, 1},
    {1, 2, 2, 2, 1, 3, 1, 1, 1, 1, 1, 1, 1},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {1, 2, 2, 2, 1, 3, 1, 1, 1, 1, 1, 1, 1},
    {1, 2, 2, 2, 1, 3, 1, 0, 1, 0, 1, 1, 1},
    {1, 2, 2, 2, 1, 3, 1, 1, 1, 1, 1, 1, 1},
    {1, 2, 2, 2, 1, 3, 1, 0, 1, 0, 1, 0, kNameDelete},
    {1, 2, 2, 2, 1, 3, 1, 1, 1, 1, 1, 1, kNameEnd},
};

namespace {

const int kWindowCell = 16;
const int kEntryCell = 20;
const int kNameTextColor = 0;
// The name sits centred a little above the bottom of the screen.
const int kNamePenInsetX = 120, kNamePenInsetY = 80;
const int kVoicedStep = 1, kSemiVoicedStep = 2;
const int kClearIndex = 255, kFullOpacity = 100;

char16_t* Name() { return g_textInput.nameBuffer; }

int NameLength() {
  int n = 0;
  while (n < kNameBufferUnits - 1 && Name()[n]) n++;
  return n;
}

void DrawChars(int x, int y, const char16_t* text, int count) {
  g_message.penX = x;
  g_message.penY = y;
  int i = 0;
  for (; i < count && i < kDrawTextUnits - 1; i++) g_message.drawText[i] = text[i];
  g_message.drawText[i] = 0;
  KanjiPut();
}

// The name's area: the saved screen taken back and the mask plane cleared.
void ClearNameArea() {
  const NameEntryState& e = g_nameEntry;
  int w = kNameLimit * g_message.cellWidth, h = g_message.cellHeight;
  if (g_screen.savedBuffer && g_screen.backBuffer)
    CopyScreenRect(0, e.penX, e.penY, w, h, e.penX, e.penY);
  FillMaskPlane(kClearIndex, kFullOpacity, e.penX, e.penY, w, h);
  RefreshRect(0, e.penX, e.penY, w, h);
}

void RedrawName() { DrawChars(g_nameEntry.penX, g_nameEntry.penY, Name(), NameLength()); }

void RemoveHighlight() {
  NameEntryState& e = g_nameEntry;
  if (e.savedWidth > 0 && e.highlightSave && g_screen.backBuffer && e.savedBpp == ScreenBpp())
    PutImageRect(g_screen.backBuffer, e.highlightSave, e.savedX, e.savedY, e.savedWidth,
                 e.savedHeight);
  if (e.savedWidth > 0) RefreshRect(0, e.savedX, e.savedY, e.savedWidth, e.savedHeight);
  e.savedWidth = e.savedHeight = 0;
}

// The highlight of a cell, clipped to the frame: a panel near the edge of a
// small screen must not have its cell saved or tinted past the buffer.
void DrawHighlight(int column, int row) {
  NameEntryState& e = g_nameEntry;
  int x = e.panelX + column * kNameCellPitch, y = e.panelY + row * kNameCellPitch;
  int w = kNameCellActive, h = kNameCellActive, skipX, skipY;
  if (!g_screen.backBuffer || !ClipToFrame(&x, &y, &w, &h, &skipX, &skipY)) return;
  int bpp = ScreenBpp();
  if (!e.highlightSave || e.highlightCapacity < size_t(w) * size_t(h) * size_t(bpp)) return;
  GetImageRect(e.highlightSave, g_screen.backBuffer, x, y, w, h);
  e.savedX = x;
  e.savedY = y;
  e.savedWidth = w;
  e.savedHeight = h;
  e.savedBpp = bpp;
  TintHighlight(x, y, w, h);
  RefreshRect(0, x, y, w, h);
}

void Append(char16_t c) {
  int n = NameLength();
  if (n >= kNameLimit) return;
  Name()[n] = c;
  Name()[n + 1] = 0;
  RedrawName();
}

void ClickCell(int column, int row) {
  NameEntryState& e = g_nameEntry;
  const int kind = kNameKinds[row][column];
  const int length = NameLength();
  switch (kind) {
    case kNameVoicedSign:
    case kNameSemiVoicedSign: {
      // A sign raises only a character of the name that takes it; on an
      // empty name it is appended as itself.
      bool raises = length > 0 && (kind == kNameVoicedSign ? e.lastKind >= kNameTakesVoiced
                                                           : e.lastKind == kNameTakesBothSigns);
      if (raises) {
        ClearNameArea();
        Name()[length - 1] += kind == kNameVoicedSign ? kVoicedStep : kSemiVoicedStep;
        RedrawName();
      } else {
        Append(kNameGrid[row][column]);
      }
      e.lastKind = kNamePlain;
      return;
    }
    case kNamePlain:
    case kNameTakesVoiced:
    case kNameTakesBothSigns:
      Append(kNameGrid[row][column]);
      e.lastKind = kind;
      return;
    case kNameDelete:
      if (length == 0) return;
      ClearNameArea();
      Name()[length - 1] = 0;
      RedrawName();
      // The sign keys then see the character now last, not the one gone.
      e.lastKind = length > 1 ? NameCharKind(Name()[length - 2]) : kNamePlain;
      return;
    case kNameEnd:
      if (length == 0) return;
      PopMode();
      e.ended = 1;
      return;
    default:
      return;
  }
}

}  // namespace

int NameCharKind(char16_t c) {
  for (int r = 0; r < kNameGridRows; r++)
    for (int col = 0; col < kNameGridColumns; col++)
      if (kNameGrid[r][col] == c && kNameKinds[r][col] != kNameNoCell) {
        int kind = kNameKinds[r][col];
        return kind >= kNameVoicedSign ? kNamePlain : kind;
      }
  return kNamePlain;
}

void OpenNameEntry() {
  NameEntryState& e = g_nameEntry;
  const int w = g_screen.frameWidth, h = g_screen.frameHeight;
  DefineTextWindow(0, 0, 0, w / kWindowCell, h / kWindowCell, kWindowCell, kWindowCell);
  g_message.cellWidth = g_message.cellHeight = kEntryCell;
  g_message.textColorIndex = kNameTextColor;
  g_message.textSpeed = 0;
  g_screen.presentMode = 0;
  e.panelX = (w - kNamePanelWidth) / 2;
  e.panelY = (h - kNamePanelHeight) / 2;
  for (int r = 0; r < kNameGridRows; r++)
    for (int c = 0; c < kNameGridColumns; c++)
      DrawChars(e.panelX + c * kNameCellPitch, e.panelY + r * kNameCellPitch, &kNameGrid[r][c], 1);
  e.hoverColumn = e.hoverRow = -1;
  e.savedWidth = e.savedHeight = 0;
  size_t bytes = size_t(kNameCellActive) * kNameCellActive * 3;
  if (!e.highlightSave) {
    e.highlightSave = static_cast<uint8_t*>(malloc(bytes));
    e.highlightCapacity = e.highlightSave ? bytes : 0;
  }
  e.penX = (w - kNamePenInsetX) / 2;
  e.penY = h - kNamePenInsetY;
  Name()[0] = 0;
  e.lastKind = kNamePlain;
  e.ended = 0;
  PushMode(kModeNameEntry, 0);
}

void RunNameEntry() {
  NameEntryState& e = g_nameEntry;
  const int px = GetCursorX() - e.panelX, py = GetCursorY() - e.panelY;
  // The tables hold 13 x 11 cells: the panel's right and bottom edges
  // (390 and 330) lie outside them.
  const bool inPanel = px >= 0 && py >= 0 && px < kNamePanelWidth && py < kNamePanelHeight;
  const int column = inPanel ? px / kNameCellPitch : -1;
  const int row = inPanel ? py / kNameCellPitch : -1;
  if (inPanel && GetClickState() == 1) {
    ClickCell(column, row);
    if (NameLength() >= kNameLimit && !e.ended) {
      PopMode();
      e.ended = 1;
    }
    // Mode 14 runs no more once it ends: the lit cell is put back now, or
    // it would stay lit over whatever the script shows next.
    if (e.ended) {
      RemoveHighlight();
      e.hoverColumn = e.hoverRow = -1;
    }
    PushMode(kModeWaitRelease, 0);
    return;
  }
  const bool active =
      inPanel && px % kNameCellPitch < kNameCellActive && py % kNameCellPitch < kNameCellActive;
  if (!active) {
    RemoveHighlight();
    e.hoverColumn = e.hoverRow = -1;
    return;
  }
  if (column == e.hoverColumn && row == e.hoverRow) return;
  RemoveHighlight();
  if (kNameKinds[row][column] != kNameNoCell) DrawHighlight(column, row);
  e.hoverColumn = column;
  e.hoverRow = row;
}

void ResetNameEntry() {
  free(g_nameEntry.highlightSave);
  g_nameEntry = NameEntryState{};
  g_nameEntry.hoverColumn = g_nameEntry.hoverRow = -1;
}
