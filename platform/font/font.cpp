// The glyph source over FreeType and fontconfig. See font.h.
#include "platform/font/font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "platform/text.h"

namespace {

// Hinting off: the text code draws at four times the cell and averages down,
// where hinting buys nothing, and unhinted outlines cannot differ between
// runs or between interpreter versions.
const FT_Int32 kGlyphLoadFlags = FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP;

// The one-bit render of the fallback path: the same unhinted outline, each
// pixel on or off.
const FT_Int32 kMonoLoadFlags = FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO;

const char kFallbackFamily[] = "IPAGothic";

// Face names as the games write them, folded by FoldFaceName (no spaces,
// Latin letters half width and lower case), and the family that stands in.
struct FaceAlias {
  const char* folded;
  const char* family;
};

const FaceAlias kFaceAliases[] = {
    {"msゴシック", "IPAGothic"},  {"ms明朝", "IPAMincho"},      {"mspゴシック", "IPAPGothic"},
    {"msp明朝", "IPAPMincho"},    {"msuigothic", "IPAPGothic"}, {"msgothic", "IPAGothic"},
    {"msmincho", "IPAMincho"},    {"mspgothic", "IPAPGothic"},  {"mspmincho", "IPAPMincho"},
    {"ipagothic", "IPAGothic"},   {"ipamincho", "IPAMincho"},   {"ipapgothic", "IPAPGothic"},
    {"ipapmincho", "IPAPMincho"},
};

struct FaceFile {
  std::string path;
  int index = 0;
};

struct OpenFont {
  FT_Face face = nullptr;
  FontTextMetrics metrics;
  bool bold = false;
};

struct FontState {
  FT_Library library = nullptr;
  // family (or "?" and a face name the alias table does not know) -> file,
  // as fontconfig answered
  std::map<std::string, FaceFile> faceFiles;
  std::map<FontHandle, OpenFont> fonts;
  FontHandle nextHandle = 1;
};

FontState g_fontState;

std::string FoldFaceName(const char* faceSjis) {
  std::u16string wide = Utf8ToUtf16(Cp932ToUtf8(faceSjis));
  std::u16string folded;
  for (char16_t c : wide) {
    if (c == u' ' || c == u'\u3000') continue;
    if (c >= 0xFF01 && c <= 0xFF5E) c = static_cast<char16_t>(c - 0xFEE0);
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    folded.push_back(c);
  }
  return Utf16ToUtf8(folded);
}

bool EnsureLibrary() {
  if (g_fontState.library) return true;
  return FT_Init_FreeType(&g_fontState.library) == 0;
}

// Whether the family fontconfig matched is the one asked for (it answers
// every question with some font).
bool MatchHasFamily(FcPattern* match, const char* family) {
  FcChar8* name = nullptr;
  for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
    if (FcStrCmpIgnoreCase(name, reinterpret_cast<const FcChar8*>(family)) == 0) return true;
  }
  return false;
}

// Whether the face fontconfig matched covers Japanese.
bool MatchCoversJapanese(FcPattern* match) {
  FcLangSet* langs = nullptr;
  return FcPatternGetLangSet(match, FC_LANG, 0, &langs) == FcResultMatch && langs &&
         FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("ja")) == FcLangEqual;
}

enum class MatchRule { AnyFace, ExactFamily, Japanese };

// A configuration of fontconfig's of our own, loaded for one question and
// destroyed after it (only a few are ever asked); null when none loads.
// Fontconfig's shared configuration is never finished (FcFini): other code
// in the process may be using it (the decorations a Wayland desktop has
// its windows draw themselves draw their titles through it), and finishing
// it under them aborts the program.
FcConfig* OwnConfig() { return FcInitLoadConfigAndFonts(); }

// Asks fontconfig for the file of a family (see FindFaceFile). ExactFamily
// refuses a substitute of another family, so that a missing IPA face falls
// back to IPA Gothic rather than to some Latin font. Japanese asks with
// lang=ja and takes any face that covers Japanese: a face name the alias
// table does not know may still name an installed font, and otherwise the
// system's preferred Japanese face stands in for it.
bool QueryFontconfig(FcConfig* config, const char* family, MatchRule rule, FaceFile* out) {
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return false;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  if (rule == MatchRule::Japanese)
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return false;
  FcChar8* file = nullptr;
  int index = 0;
  bool found = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file &&
               (rule != MatchRule::ExactFamily || MatchHasFamily(match, family)) &&
               (rule != MatchRule::Japanese || MatchCoversJapanese(match));
  if (found) {
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    out->path = reinterpret_cast<const char*>(file);
    out->index = index;
  }
  FcPatternDestroy(match);
  return found;
}

// The file fontconfig chooses for a family, remembered.
bool FindFaceFileAs(const char* family, MatchRule rule, const std::string& key, FaceFile* out) {
  auto known = g_fontState.faceFiles.find(key);
  if (known != g_fontState.faceFiles.end()) {
    *out = known->second;
    return true;
  }
  FcConfig* config = OwnConfig();
  if (!config) return false;
  bool found = QueryFontconfig(config, family, rule, out);
  FcConfigDestroy(config);
  if (found) g_fontState.faceFiles[key] = *out;
  return found;
}

bool FindFaceFile(const char* family, FaceFile* out) {
  MatchRule rule =
      std::strcmp(family, kFallbackFamily) != 0 ? MatchRule::ExactFamily : MatchRule::AnyFace;
  return FindFaceFileAs(family, rule, family, out);
}

bool IsAliasedFace(const std::string& folded) {
  for (const FaceAlias& alias : kFaceAliases)
    if (folded == alias.folded) return true;
  return false;
}

// The file for a face name as the game writes it: the alias table's IPA
// family; else, for a name it does not know, a Japanese face fontconfig
// offers for that name; else IPA Gothic.
bool ResolveFaceFile(const char* faceSjis, FaceFile* out) {
  const char* family = FontFamilyForFace(faceSjis);
  std::string folded = faceSjis ? FoldFaceName(faceSjis) : std::string();
  if (!folded.empty() && !IsAliasedFace(folded)) {
    std::string name = Cp932ToUtf8(faceSjis);
    if (FindFaceFileAs(name.c_str(), MatchRule::Japanese, "?" + name, out)) return true;
  }
  if (FindFaceFile(family, out)) return true;
  return std::strcmp(family, kFallbackFamily) != 0 && FindFaceFile(kFallbackFamily, out);
}

FT_Face LoadFaceFile(const FaceFile& file) {
  FT_Face face = nullptr;
  if (FT_New_Face(g_fontState.library, file.path.c_str(), file.index, &face) != 0) return nullptr;
  if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
    FT_Done_Face(face);
    return nullptr;
  }
  return face;
}

long RoundDiv(long num, long den) { return (num + den / 2) / den; }

// Sizes the face so that ascent + descent is cellHeight pixels and fills the
// metrics. False when FreeType refuses the size.
bool SizeFace(FT_Face face, int cellHeight, int averageCharWidth, bool bold,
              FontTextMetrics* metrics) {
  long units = face->units_per_EM;
  long ascender = face->ascender;
  long descender = -static_cast<long>(face->descender);
  if (ascender <= 0 || descender < 0 || ascender + descender <= 0) {
    // A face without usable vertical metrics: treat the em as the cell.
    ascender = units * 7 / 8;
    descender = units - ascender;
  }
  long extent = ascender + descender;
  // Pixels per em in 26.6, chosen so that extent scales to cellHeight.
  long heightPpem = std::max(1L, RoundDiv(cellHeight * units * 64L, extent));

  const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  long averageUnits = os2 && os2->xAvgCharWidth > 0 ? os2->xAvgCharWidth : units / 2;
  long widthPpem = heightPpem;
  if (averageCharWidth > 0) {
    widthPpem = std::max(1L, RoundDiv(averageCharWidth * units * 64L, averageUnits));
  }
  if (FT_Set_Char_Size(face, widthPpem, heightPpem, 72, 72) != 0) return false;

  metrics->ascent = static_cast<int>(RoundDiv(cellHeight * ascender, extent));
  metrics->descent = cellHeight - metrics->ascent;
  metrics->height = cellHeight;
  metrics->averageCharWidth =
      averageCharWidth > 0 ? averageCharWidth
                           : static_cast<int>(RoundDiv(averageUnits * widthPpem, units * 64));
  long maxUnits = std::max<long>(face->max_advance_width, averageUnits);
  metrics->maxCharWidth = static_cast<int>(RoundDiv(maxUnits * widthPpem, units * 64));
  // Synthetic bold widens every glyph by about one twenty-fourth of the em.
  if (bold) metrics->maxCharWidth += static_cast<int>(RoundDiv(heightPpem, 24 * 64));
  return true;
}

OpenFont* FindFont(FontHandle font) {
  auto it = g_fontState.fonts.find(font);
  return it == g_fontState.fonts.end() ? nullptr : &it->second;
}

bool LoadGlyph(OpenFont* font, uint32_t codepoint, FT_Int32 flags = kGlyphLoadFlags) {
  FT_UInt index = FT_Get_Char_Index(font->face, codepoint);
  if (FT_Load_Glyph(font->face, index, flags) != 0) return false;
  if (font->bold) FT_GlyphSlot_Embolden(font->face->glyph);
  return true;
}

int SlotAdvance(FT_GlyphSlot slot) { return static_cast<int>((slot->advance.x + 32) >> 6); }

// Copies a rendered FreeType bitmap into rows padded to 4 bytes with levels
// 0..64.
void CopyCoverage(const FT_Bitmap& bitmap, int pitch, std::vector<uint8_t>* bits) {
  int width = static_cast<int>(bitmap.width);
  int rows = static_cast<int>(bitmap.rows);
  int sourcePitch = bitmap.pitch;
  bits->assign(static_cast<size_t>(pitch) * rows, 0);
  for (int r = 0; r < rows; ++r) {
    // A negative pitch means the rows are stored bottom first.
    const uint8_t* src = sourcePitch >= 0
                             ? bitmap.buffer + static_cast<long>(r) * sourcePitch
                             : bitmap.buffer + static_cast<long>(rows - 1 - r) * -sourcePitch;
    uint8_t* dst = bits->data() + static_cast<size_t>(r) * pitch;
    if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
      for (int c = 0; c < width; ++c) dst[c] = (src[c >> 3] & (0x80 >> (c & 7))) ? 64 : 0;
    } else {
      for (int c = 0; c < width; ++c) dst[c] = static_cast<uint8_t>((src[c] * 64 + 127) / 255);
    }
  }
}

}  // namespace

const char* FontFamilyForFace(const char* faceSjis) {
  if (!faceSjis) return kFallbackFamily;
  std::string folded = FoldFaceName(faceSjis);
  for (const FaceAlias& alias : kFaceAliases) {
    if (folded == alias.folded) return alias.family;
  }
  return kFallbackFamily;
}

bool FontFaceFile(const char* faceSjis, std::string* path, int* index) {
  FaceFile file;
  if (!ResolveFaceFile(faceSjis, &file)) return false;
  *path = file.path;
  *index = file.index;
  return true;
}

namespace {

// A listed font's family: its name in Japanese when fontconfig has one,
// else its first name.
std::string ListedFamily(FcPattern* font) {
  FcChar8* name = nullptr;
  FcChar8* lang = nullptr;
  std::string first;
  for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
    std::string family = reinterpret_cast<const char*>(name);
    if (i == 0) first = family;
    if (FcPatternGetString(font, FC_FAMILYLANG, i, &lang) == FcResultMatch &&
        std::strcmp(reinterpret_cast<const char*>(lang), "ja") == 0)
      return family;
  }
  return first;
}

bool SpacingIsFixed(FcPattern* font) {
  int spacing = FC_PROPORTIONAL;
  if (FcPatternGetInteger(font, FC_SPACING, 0, &spacing) != FcResultMatch) return false;
  return spacing == FC_MONO || spacing == FC_DUAL;
}

}  // namespace

std::vector<std::string> FontListFixedJapaneseFaces() {
  std::vector<std::string> faces;
  FcConfig* config = OwnConfig();
  if (!config) return faces;
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_SPACING, nullptr);
  FcFontSet* set = nullptr;
  if (pattern && objects) {
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    set = FcFontList(config, pattern, objects);
  }
  for (int i = 0; set && i < set->nfont; ++i) {
    if (!SpacingIsFixed(set->fonts[i])) continue;
    std::string family = ListedFamily(set->fonts[i]);
    if (family.empty() || family[0] == '@') continue;
    std::string sjis = Utf8ToCp932(family);
    if (Cp932ToUtf8(sjis) != family) continue;
    faces.push_back(sjis);
  }
  if (set) FcFontSetDestroy(set);
  if (objects) FcObjectSetDestroy(objects);
  if (pattern) FcPatternDestroy(pattern);
  FcConfigDestroy(config);
  std::sort(faces.begin(), faces.end());
  faces.erase(std::unique(faces.begin(), faces.end()), faces.end());
  return faces;
}

FontHandle FontOpen(const char* faceSjis, int cellHeight, int weight) {
  return FontOpenSized(faceSjis, cellHeight, 0, weight);
}

FontHandle FontOpenSized(const char* faceSjis, int cellHeight, int averageCharWidth, int weight) {
  if (!EnsureLibrary()) return 0;
  // Sizes come from scripts: keep them within what a screen can show.
  cellHeight = std::clamp(cellHeight, 1, 1024);
  averageCharWidth = std::clamp(averageCharWidth, 0, 1024);
  FaceFile file;
  FT_Face face = ResolveFaceFile(faceSjis, &file) ? LoadFaceFile(file) : nullptr;
  FaceFile fallback;
  if (!face && FindFaceFile(kFallbackFamily, &fallback) && fallback.path != file.path)
    face = LoadFaceFile(fallback);
  if (!face) return 0;
  OpenFont font;
  font.face = face;
  font.bold = weight >= 600;
  if (!SizeFace(face, cellHeight, averageCharWidth, font.bold, &font.metrics)) {
    FT_Done_Face(face);
    return 0;
  }
  FontHandle handle = g_fontState.nextHandle++;
  g_fontState.fonts[handle] = font;
  return handle;
}

void FontClose(FontHandle font) {
  auto it = g_fontState.fonts.find(font);
  if (it == g_fontState.fonts.end()) return;
  FT_Done_Face(it->second.face);
  g_fontState.fonts.erase(it);
}

bool FontMetrics(FontHandle font, FontTextMetrics* out) {
  OpenFont* open = FindFont(font);
  if (!open) return false;
  *out = open->metrics;
  return true;
}

namespace {

bool RenderGlyph(FontHandle font, uint32_t codepoint, bool mono, GlyphBitmap* out,
                 std::vector<uint8_t>* bits) {
  OpenFont* open = FindFont(font);
  if (!open || !LoadGlyph(open, codepoint, mono ? kMonoLoadFlags : kGlyphLoadFlags)) return false;
  FT_GlyphSlot slot = open->face->glyph;
  *out = GlyphBitmap{};
  out->advance = SlotAdvance(slot);
  bits->clear();
  bool inked = slot->format != FT_GLYPH_FORMAT_OUTLINE || slot->outline.n_contours > 0;
  if (!inked) return true;
  if (FT_Render_Glyph(slot, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) return false;
  const FT_Bitmap& bitmap = slot->bitmap;
  if (bitmap.width == 0 || bitmap.rows == 0) return true;
  out->blackBoxWidth = static_cast<int>(bitmap.width);
  out->blackBoxHeight = static_cast<int>(bitmap.rows);
  out->originX = slot->bitmap_left;
  out->originY = slot->bitmap_top;
  out->pitch = (out->blackBoxWidth + 3) & ~3;
  CopyCoverage(bitmap, out->pitch, bits);
  return true;
}

}  // namespace

bool FontGlyphGray8(FontHandle font, uint32_t codepoint, GlyphBitmap* out,
                    std::vector<uint8_t>* bits) {
  return RenderGlyph(font, codepoint, false, out, bits);
}

bool FontGlyphMono(FontHandle font, uint32_t codepoint, GlyphBitmap* out,
                   std::vector<uint8_t>* bits) {
  return RenderGlyph(font, codepoint, true, out, bits);
}

int FontAdvance(FontHandle font, uint32_t codepoint) {
  OpenFont* open = FindFont(font);
  if (!open || !LoadGlyph(open, codepoint)) return 0;
  return SlotAdvance(open->face->glyph);
}

bool FontGlyphOutlineSupported() {
  FontHandle font = FontOpen("", 50, FontWeightNormal);
  if (!font) return false;
  GlyphBitmap glyph;
  std::vector<uint8_t> bits;
  bool ok = FontGlyphGray8(font, 0x3042, &glyph, &bits) && glyph.blackBoxWidth > 0;
  FontClose(font);
  return ok;
}

void FontReset() {
  for (auto& [handle, font] : g_fontState.fonts) FT_Done_Face(font.face);
  g_fontState.fonts.clear();
  g_fontState.faceFiles.clear();
  if (g_fontState.library) FT_Done_FreeType(g_fontState.library);
  g_fontState.library = nullptr;
}

namespace {

FontHandle SourceOpen(const char* faceSjis, int cellHeight, int averageCharWidth, int weight) {
  return FontOpenSized(faceSjis, cellHeight, averageCharWidth, weight);
}

const GlyphSource kFreeTypeSource = {
    SourceOpen, FontClose, FontMetrics, FontGlyphGray8, FontGlyphMono, FontGlyphOutlineSupported,
};

}  // namespace

const GlyphSource* FreeTypeGlyphSource() { return &kFreeTypeSource; }

const GlyphSource* g_glyphSource = &kFreeTypeSource;
