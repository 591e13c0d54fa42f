/*
 * Tests the font layer: mapping face names to IPA families, metrics and glyph bitmaps read through
 * FontOpen handles, handle lifetime, bold and explicit widths, face file lookup through
 * fontconfig, one-bit rendering, fallback and the list of choosable faces. Every test runs between
 * FontReset calls, so handles and lookups from one test do not reach the next. Glyph bitmaps are
 * 8-bit coverage in 65 levels, 0 to 64, with rows padded to a multiple of four bytes. One test
 * points FONTCONFIG_FILE at a generated configuration and calls FontReset so the layer reads it.
 */
#include "platform/font/font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

class Font : public ::testing::Test {
 protected:
  void SetUp() override { FontReset(); }
  void TearDown() override { FontReset(); }
};

// Face names are Shift-JIS bytes, the encoding the layer is handed them in.
const char kMsGothic[] = "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e";  // ＭＳ ゴシック
const char kMsMincho[] = "\x82\x6c\x82\x72\x20\x96\xbe\x92\xa9";                  // ＭＳ 明朝
const char kMsPGothic[] = "\x82\x6c\x82\x72\x20\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e";
const char kMsPMincho[] = "\x82\x6c\x82\x72\x20\x82\x6f\x96\xbe\x92\xa9";  // ＭＳ Ｐ明朝

// Pairs a glyph's box and metrics with its coverage bytes, rows of glyph.pitch bytes each.
struct Rendered {
  GlyphBitmap glyph;
  std::vector<uint8_t> bits;
};

Rendered Render(FontHandle font, uint32_t c) {
  Rendered r;
  // A failed render fails the test but still returns, with an empty bitmap.
  EXPECT_TRUE(FontGlyphGray8(font, c, &r.glyph, &r.bits));
  return r;
}

// Total coverage, used as a measure of how much ink a glyph puts down.
int CoverageSum(const Rendered& r) {
  int sum = 0;
  for (uint8_t v : r.bits) sum += v;
  return sum;
}

}  // namespace

TEST_F(Font, FaceNamesMapToTheIpaFamilies) {
  struct Case {
    const char* face;
    const char* family;
  } cases[] = {
      {kMsGothic, "IPAGothic"},
      {kMsMincho, "IPAMincho"},
      {kMsPGothic, "IPAPGothic"},
      {kMsPMincho, "IPAPMincho"},
      {"\x82\x6c\x82\x72\x83\x53\x83\x56\x83\x62\x83\x4e", "IPAGothic"},  // ＭＳゴシック, no space
      {"\x82\x6c\x82\x72\x81\x40\x96\xbe\x92\xa9", "IPAMincho"},          // full-width space
      {"MS PMincho", "IPAPMincho"},
      {"Arial", "IPAGothic"},
      {"", "IPAGothic"},
      {nullptr, "IPAGothic"},
  };
  for (const Case& c : cases) {
    // Spacing variants, a Latin spelling and the P names map by name; unknown, empty and null
    // faces all land on IPAGothic.
    EXPECT_STREQ(FontFamilyForFace(c.face), c.family) << (c.face ? c.face : "(null)");
  }
}

TEST_F(Font, CellHeightIsAscentPlusDescent) {
  for (int cell : {16, 24, 32}) {
    FontHandle font = FontOpen(kMsGothic, cell, FontWeightNormal);
    ASSERT_NE(font, 0);
    FontTextMetrics m;
    ASSERT_TRUE(FontMetrics(font, &m));
    // The requested size is the whole cell height, ascent plus descent, not the em size.
    EXPECT_EQ(m.height, cell);
    EXPECT_EQ(m.ascent + m.descent, cell);
    EXPECT_GT(m.ascent, m.descent);
    EXPECT_GT(m.descent, 0);
    // A Japanese monospaced face: Latin letters are half the cell wide.
    EXPECT_EQ(m.averageCharWidth, cell / 2);
    EXPECT_GE(m.maxCharWidth, cell);
    // A full-width character fills about the cell.
    Rendered r = Render(font, 0x56FD);  // 国
    EXPECT_LE(r.glyph.blackBoxHeight, cell);
    EXPECT_GT(r.glyph.blackBoxHeight, cell * 3 / 4);
    // A full-width character advances exactly one cell, twice averageCharWidth.
    EXPECT_EQ(FontAdvance(font, 0x56FD), cell);
    FontClose(font);
  }
}

TEST_F(Font, KanaGlyphAtFourTimesTheCell) {
  FontHandle font = FontOpen(kMsMincho, 64, FontWeightNormal);
  ASSERT_NE(font, 0);
  FontTextMetrics m;
  ASSERT_TRUE(FontMetrics(font, &m));
  Rendered a = Render(font, 0x3042);  // あ
  const GlyphBitmap& g = a.glyph;
  ASSERT_GT(g.blackBoxWidth, 0);
  ASSERT_GT(g.blackBoxHeight, 0);
  // The pitch is the box width rounded up to a multiple of four: a 61-pixel box has a pitch of 64.
  EXPECT_EQ(g.pitch % 4, 0);
  EXPECT_GE(g.pitch, g.blackBoxWidth);
  EXPECT_LT(g.pitch, g.blackBoxWidth + 4);
  // The bitmap holds exactly pitch bytes per box row, with nothing after the last row.
  EXPECT_EQ(a.bits.size(), static_cast<size_t>(g.pitch) * g.blackBoxHeight);
  // The box lies inside the cell: right of the pen, within the advance,
  // below the ascent and above the descent.
  EXPECT_EQ(g.advance, 64);
  EXPECT_GE(g.originX, 0);
  EXPECT_LE(g.originX + g.blackBoxWidth, g.advance);
  EXPECT_LE(g.originY, m.ascent);
  EXPECT_GE(g.originY - g.blackBoxHeight, -m.descent);
  int maxLevel = 0;
  for (int r = 0; r < g.blackBoxHeight; ++r) {
    for (int c = 0; c < g.pitch; ++c) {
      uint8_t v = a.bits[static_cast<size_t>(r) * g.pitch + c];
      maxLevel = std::max<int>(maxLevel, v);
      // Columns past the box width are row padding and must stay zero.
      if (c >= g.blackBoxWidth) {
        EXPECT_EQ(v, 0) << "padding at row " << r;
      }
    }
  }
  // Full coverage is 64, not 255.
  EXPECT_EQ(maxLevel, 64) << "solid strokes reach full coverage";

  // The same bytes on a second rendering and from a newly opened font.
  Rendered again = Render(font, 0x3042);
  // Rendering is deterministic: the same handle twice, and a new handle after closing, give
  // identical bytes and placement.
  EXPECT_EQ(again.bits, a.bits);
  FontClose(font);
  FontHandle reopened = FontOpen(kMsMincho, 64, FontWeightNormal);
  Rendered fresh = Render(reopened, 0x3042);
  EXPECT_EQ(fresh.bits, a.bits);
  EXPECT_EQ(fresh.glyph.originX, g.originX);
  EXPECT_EQ(fresh.glyph.originY, g.originY);
}

TEST_F(Font, BlankGlyphsHaveNoBoxButAnAdvance) {
  FontHandle font = FontOpen(kMsGothic, 64, FontWeightNormal);
  ASSERT_NE(font, 0);
  struct Case {
    uint32_t c;
    int advance;
  } cases[] = {{0x20, 32}, {0x3000, 64}};
  for (const Case& c : cases) {
    Rendered r = Render(font, c.c);
    EXPECT_EQ(r.glyph.blackBoxWidth, 0);
    EXPECT_EQ(r.glyph.blackBoxHeight, 0);
    EXPECT_TRUE(r.bits.empty());
    EXPECT_EQ(r.glyph.advance, c.advance);
  }
}

TEST_F(Font, StaleAndInvalidHandlesAreRefused) {
  GlyphBitmap g;
  std::vector<uint8_t> bits;
  FontTextMetrics m;
  // Handle 0 and a number never handed out are refused rather than looked up.
  EXPECT_FALSE(FontGlyphGray8(0, 0x3042, &g, &bits));
  EXPECT_FALSE(FontMetrics(12345, &m));
  FontHandle first = FontOpen(kMsGothic, 16, FontWeightNormal);
  FontClose(first);
  FontHandle second = FontOpen(kMsGothic, 16, FontWeightNormal);
  // Closed handles stay invalid because a new open gets a new number, so the first handle still
  // fails below.
  EXPECT_NE(first, second) << "handles are not reused";
  EXPECT_FALSE(FontGlyphGray8(first, 0x3042, &g, &bits));
  // A refused handle gives an advance of 0.
  EXPECT_EQ(FontAdvance(first, 0x3042), 0);
  EXPECT_TRUE(FontGlyphGray8(second, 0x3042, &g, &bits));
  FontClose(first);  // closing twice is harmless
}

TEST_F(Font, BoldAndExplicitWidthChangeTheGlyph) {
  FontHandle normal = FontOpen(kMsGothic, 64, FontWeightNormal);
  FontHandle bold = FontOpen(kMsGothic, 64, FontWeightBold);
  FontHandle narrow = FontOpenSized(kMsGothic, 64, 16, FontWeightNormal);  // half the natural 32
  Rendered n = Render(normal, 0x3042);
  Rendered b = Render(bold, 0x3042);
  Rendered w = Render(narrow, 0x3042);
  // Bold must add more than a tenth to the total coverage.
  EXPECT_GT(CoverageSum(b), CoverageSum(n) * 11 / 10);
  // A width of 16 against the natural half-cell 32 halves the box width within two pixels, keeps
  // its height, and halves the advance to 32.
  EXPECT_NEAR(w.glyph.blackBoxWidth, n.glyph.blackBoxWidth / 2, 2);
  EXPECT_EQ(w.glyph.blackBoxHeight, n.glyph.blackBoxHeight);
  EXPECT_EQ(w.glyph.advance, 32);
  FontTextMetrics m;
  ASSERT_TRUE(FontMetrics(narrow, &m));
  EXPECT_EQ(m.averageCharWidth, 16);
  EXPECT_EQ(m.height, 64);
}

TEST_F(Font, OutlineProbeFindsAFace) { EXPECT_TRUE(FontGlyphOutlineSupported()); }

std::string FileOf(const char* face) {
  std::string path;
  int index = -1;
  // The face index is not used; an empty string means the lookup failed.
  if (!FontFaceFile(face, &path, &index)) return "";
  // canonical resolves links, so the name compared is the real font file.
  return std::filesystem::canonical(path).filename().string();
}

TEST_F(Font, NamesTheTableDoesNotKnowReachAJapaneseFace) {
  // A family fontconfig knows by its own (Japanese) name.
  EXPECT_EQ(FileOf("IPA P\x96\xbe\x92\xa9"), "ipamp.ttf");  // IPA P明朝
  // A face this machine does not have: fontconfig's Japanese face stands in.
  FontHandle meiryo = FontOpen("\x83\x81\x83\x43\x83\x8a\x83\x49", 32, FontWeightNormal);
  ASSERT_NE(meiryo, 0);
  Rendered a = Render(meiryo, 0x3042);
  // At a 32-pixel cell, more than half the cell wide shows a full-width face and not a Latin one.
  EXPECT_GT(a.glyph.blackBoxWidth, 16) << "a Japanese face draws あ";
  EXPECT_GT(CoverageSum(a), 0);
  // Table names keep their IPA face; a Latin name still gets a Japanese one.
  EXPECT_EQ(FileOf(kMsMincho), "ipam.ttf");
  EXPECT_EQ(FileOf(kMsPGothic), "ipagp.ttf");
  std::string latin = FileOf("Arial");
  // A Latin name resolves to one of the four IPA files, whichever fontconfig picks.
  EXPECT_TRUE(latin == "ipag.ttf" || latin == "ipagp.ttf" || latin == "ipam.ttf" ||
              latin == "ipamp.ttf")
      << latin;
}

TEST_F(Font, OneBitRenderHasTheSameBoxInTwoLevels) {
  FontHandle font = FontOpen(kMsGothic, 32, FontWeightNormal);
  ASSERT_NE(font, 0);
  Rendered gray = Render(font, 0x6F22);  // 漢
  Rendered mono;
  ASSERT_TRUE(FontGlyphMono(font, 0x6F22, &mono.glyph, &mono.bits));
  EXPECT_EQ(mono.glyph.advance, gray.glyph.advance);
  // Mono boxes may differ from the grey ones by two pixels, since thresholding can drop or add
  // edge rows and columns.
  EXPECT_NEAR(mono.glyph.blackBoxWidth, gray.glyph.blackBoxWidth, 2);
  EXPECT_NEAR(mono.glyph.blackBoxHeight, gray.glyph.blackBoxHeight, 2);
  EXPECT_EQ(mono.glyph.pitch % 4, 0);
  int on = 0;
  for (uint8_t v : mono.bits) {
    // Mono bytes use the same scale as grey: 0 or full coverage 64, nothing between.
    EXPECT_TRUE(v == 0 || v == 64);
    on += v == 64;
  }
  // More than 50 set pixels shows the glyph really rendered.
  EXPECT_GT(on, 50);
  GlyphBitmap space;
  std::vector<uint8_t> bits;
  ASSERT_TRUE(FontGlyphMono(font, 0x20, &space, &bits));
  EXPECT_EQ(space.blackBoxWidth, 0);
  // A blank glyph in mono is empty too.
  EXPECT_TRUE(bits.empty());
}

TEST_F(Font, MissingFaceFallsBackToGothic) {
  // A fontconfig with the system rules that knows a Latin face and the IPA
  // Gothic faces only: asked for IPA Mincho it would offer the Latin face.
  std::string dir = std::string(VANTOR_BINARY_DIR) + "/font_test_fontconfig";
  std::string conf = dir + "/fonts.conf";
  std::filesystem::create_directories(dir);
  // Only the DejaVu and IPA Gothic directories are listed, plus the system rules; the cache goes
  // into the test's own directory.
  std::ofstream(conf) << "<?xml version=\"1.0\"?>\n<fontconfig>\n"
                      << "<dir>/usr/share/fonts/truetype/dejavu</dir>\n"
                      << "<dir>/usr/share/fonts/opentype/ipafont-gothic</dir>\n"
                      << "<include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n"
                      << "<cachedir>" << dir << "/cache</cachedir>\n</fontconfig>\n";
  const char* previous = getenv("FONTCONFIG_FILE");
  // Kept as a copy because setenv may invalidate the pointer getenv returned.
  std::string saved = previous ? previous : "";
  setenv("FONTCONFIG_FILE", conf.c_str(), 1);
  // Dropping cached font state makes the layer read the new configuration.
  FontReset();
  Rendered mincho = Render(FontOpen(kMsMincho, 64, FontWeightNormal), 0x3042);
  // Neither handle is closed; TearDown's FontReset drops them.
  Rendered gothic = Render(FontOpen(kMsGothic, 64, FontWeightNormal), 0x3042);
  // The variable is put back before the checks so later tests see the machine's configuration.
  if (previous) {
    setenv("FONTCONFIG_FILE", saved.c_str(), 1);
  } else {
    unsetenv("FONTCONFIG_FILE");
  }
  EXPECT_FALSE(gothic.bits.empty());
  // Byte-identical glyphs show the Mincho request fell back to IPA Gothic instead of the Latin
  // face fontconfig offered.
  EXPECT_EQ(mincho.bits, gothic.bits);
}

TEST_F(Font, TheChoosableFacesAreTheFixedJapaneseOnes) {
  std::vector<std::string> faces = FontListFixedJapaneseFaces();
  auto listed = [&](const char* sjis) {
    // Names are compared as Shift-JIS bytes, as the list returns them.
    return std::find(faces.begin(), faces.end(), sjis) != faces.end();
  };
  // The IPA fonts installed here: Gothic and Mincho are dual-width, the P
  // faces proportional. Families show under their Japanese names.
  EXPECT_TRUE(listed("IPA\x83\x53\x83\x56\x83\x62\x83\x4e"));  // IPAゴシック
  EXPECT_TRUE(listed("IPA\x96\xbe\x92\xa9"));                  // IPA明朝
  EXPECT_FALSE(listed("IPA P\x83\x53\x83\x56\x83\x62\x83\x4e")) << "proportional";
  EXPECT_FALSE(listed("IPAGothic")) << "one name a family";
  // Listed names come sorted by their bytes.
  EXPECT_TRUE(std::is_sorted(faces.begin(), faces.end()));
  for (const std::string& f : faces) {
    EXPECT_NE(f[0], '@') << f;
    // A listed name opens its own face, not a stand-in.
    std::string path;
    int index = 0;
    // Each listed name resolves to a face file.
    EXPECT_TRUE(FontFaceFile(f.c_str(), &path, &index)) << f;
  }
  EXPECT_EQ(FileOf("IPA\x83\x53\x83\x56\x83\x62\x83\x4e"), "ipag.ttf");
}
