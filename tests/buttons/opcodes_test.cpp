// The hot-spot, hover-region, button and icon-set opcodes through vasm, with
// their faces, hit maps and image sets in a scenario pack on disk.
#include <string>

#include "data/pack.h"
#include "screen/current_picture.h"
#include "script/button_ops.h"
#include "script/services.h"
#include "tests/buttons/fixture.h"
#include "tests/support/tempdir.h"
#include "tools/packwriter.h"
#include "tools/picenc.h"
#include "tools/picwriters.h"

namespace {

// These are entry indices in the scenario pack. A script operand such as 0:4 names the entry after
// the colon, and 0:99 names an entry that was never written.
enum : int { kFaceEntry = 4, kMapEntry = 5, kImagesEntry = 6, kJunkEntry = 7, kAlphaMapEntry = 8 };

// SetUp writes ScnPac.Dat into a temporary directory and points the base path at it. The pack
// holds an 8 x 4 face sheet of three solid rows and the 3 x 2 hit map as an 8-bit CB picture. It
// also holds the same map as a CC picture with alpha, one icon image set, and a three-byte entry.
class OpcodeTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    ScenarioPackWriter scn;
    std::vector<uint8_t> px = SolidRows(8, 4, {0xFF102030u, 0xFF405060u, 0xFF708090u});
    Put(&scn, kFaceEntry, WriteFaceSheet(FaceLayout::Sheet32, 8, 4, 3, px.data(), nullptr));
    // A 3 x 2 map at (20, 30): top row 0 1 2, bottom row 3 255 4; the same
    // indices with an alpha plane (an 8-bit picture too).
    const uint8_t map[] = {0, 1, 2, 3, 255, 4};
    const uint8_t alpha[] = {255, 128, 0, 255, 255, 255};
    // The palette is all zero; the tests below read the map's values as button indices.
    const uint8_t palette[768] = {};
    PackedPictureSource source;
    source.kind = PackedKind::CB;
    source.x = 20;
    source.y = 30;
    source.width = 3;
    source.height = 2;
    source.pixels = map;
    source.paletteRgb = palette;
    source.paletteCount = 256;
    Put(&scn, kMapEntry, EncodePackedPicture(source, PackedSide::Show, false));
    source.kind = PackedKind::CC;
    source.alpha = alpha;
    Put(&scn, kAlphaMapEntry, EncodePackedPicture(source, PackedSide::Show, false));
    std::vector<uint8_t> bgra(4 * 4 * 4, 200);
    IconImageSource image;
    image.name = std::string(32, 'x');  // a name of the whole 32 bytes
    // Each part sits at (5, 6) and is 4 x 4, which is where items placed at their image appear.
    for (PartSource& part : image.parts) part = {5, 6, 4, 4, bgra.data()};
    Put(&scn, kImagesEntry, WriteIconImageSet({image}));
    std::string junk = "no face at all";
    // Only three bytes are stored, too few for add_button_face to take as a face.
    Put(&scn, kJunkEntry, std::vector<uint8_t>(junk.begin(), junk.begin() + 3));
    ASSERT_TRUE(scn.Write(dir_.file("ScnPac.Dat")));
    SetBasePath((dir_.path() + "/").c_str());
  }
  // Clears the base path set in SetUp before the script fixture is torn down.
  void TearDown() override {
    SetBasePath(nullptr);
    WidgetTest::TearDown();
  }
  // Each entry is stored as its raw bytes, uncompressed, at the given index.
  static void Put(ScenarioPackWriter* scn, int index, const std::vector<uint8_t>& bytes) {
    scn->SetRawEntry(index, MakePackEntry(bytes.data(), bytes.size(), PackStore::Stored));
  }
  // Run a script to its end; it marks its end in L[30].
  void RunScript(const std::string& text) {
    // A fresh mode stack lets each script start from {0} even after an earlier script left modes
    // pushed.
    ResetModeStack();
    WriteLocal(30, 0);
    Load(text + "\nL[30] = 1\nend\n");
    Run();
    EXPECT_EQ(ReadLocal(30), 1) << "the script did not reach its end";
  }
  TempDir dir_;
};

// The first line adds a colour face (255) of colour 9, and the second a face from entry 4 with
// three rows. The short and missing entries add no face, so the count is 2. Button 12 on face 1 at
// x 40 is 8 wide, so its right edge is 48, and (44, 52) finds it as button index 1. A button on
// the missing face 2 is refused.
TEST_F(OpcodeTest, FacesFromAColourOrAnEntryAndButtonsOverThem) {
  RunScript(
      "add_button_face 255, 9, 12, 6\n"
      "add_button_face 0, 0:4\n"
      "add_button_face 0, 0:7\n"  // too short: no face
      "add_button_face 0, 0:99\n"
      "add_button 11, 0, 0, 5, 5\n"
      "add_button 12, 1, 1, 40, 50\n"
      "add_button 13, 0, 2, 0, 0\n");  // face 2 does not exist
  ASSERT_EQ(g_buttons.faceCount, 2);
  EXPECT_EQ(g_buttons.faces[0].pixels, nullptr);
  EXPECT_EQ(g_buttons.faces[0].color, 9);
  EXPECT_EQ(g_buttons.faces[1].image, 1);
  EXPECT_EQ(g_buttons.faces[1].rows, 3);
  ASSERT_EQ(g_buttons.buttonCount, 2);
  EXPECT_EQ(g_buttons.buttons[1].rect.right, 48);
  EXPECT_EQ(g_buttons.buttons[1].row, 3);
  Point(44, 52);
  RunScript("button_at_cursor");
  EXPECT_EQ(ReadLocal(kWordResult), 1);
  // Freeing the faces also drops every button.
  RunScript("free_button_faces");
  EXPECT_EQ(g_buttons.faceCount, 0);
  EXPECT_EQ(g_buttons.buttonCount, 0);
}

// Map cells are button indices, and cell 255 reads -1, as does any point outside the 3 x 2 map at
// (20, 30). With 255 as the second operand the map keeps its picture's place. With 0 it moves to
// the next two operands, so at (5, 6) the point (6, 6) reads cell 1.
TEST_F(OpcodeTest, TheHitMapLiesAtItsPicturesPlaceOrWhereAsked) {
  struct Case {
    int x, y, want;
  } own[] = {{20, 30, 0}, {22, 30, 2}, {20, 31, 3}, {21, 31, -1}, {22, 31, 4}, {23, 30, -1}};
  // Both 8-bit kinds make a map; the alpha plane plays no part in it.
  for (const char* line : {"load_button_hit_map 0:8, 255", "load_button_hit_map 0:5, 255"}) {
    SCOPED_TRACE(line);
    RunScript(std::string("free_button_hit_map\n") + line);
    for (const Case& c : own) EXPECT_EQ(ButtonAtPoint(c.x, c.y), c.want) << c.x << "," << c.y;
  }
  EXPECT_EQ(g_picture.pictureX, 20) << "the map's picture is the last picture";
  RunScript("free_button_hit_map\nload_button_hit_map 0:5, 0, 5, 6");
  EXPECT_EQ(ButtonAtPoint(6, 6), 1);
  EXPECT_EQ(ButtonAtPoint(20, 30), -1);
  // A picture that is not 8-bit makes no map.
  RunScript("free_button_hit_map\nload_button_hit_map 0:4, 255");
  EXPECT_EQ(g_buttons.hitMap, nullptr);
  // Freeing the faces frees the hit map as well.
  RunScript("load_button_hit_map 0:5, 255\nfree_button_faces");
  EXPECT_EQ(g_buttons.hitMap, nullptr);
}

// select_button pushes modes 10 and 9 and sets style 1. With 255 no initial button is chosen. With
// 0, the id 12 selects button index 1, but only while kWordMouseFollow is set.
TEST_F(OpcodeTest, SelectTakesItsInitialIdOnlyWithMouseFollow) {
  RunScript("add_button_face 255, 9, 12, 6\nadd_button 11, 0, 0, 5, 5\nadd_button 12, 0, 0, 40, 5");
  struct Case {
    const char* line;
    int follow;
    int current;
  } cases[] = {
      {"select_button 1, 0, 255", 1, -1},
      {"select_button 1, 0, 0, 12", 1, 1},
      {"select_button 1, 0, 0, 12", 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ResetModeStack();
    WriteLocal(kWordMouseFollow, c.follow);
    Load(std::string(c.line) + "\nend");
    Run();
    EXPECT_EQ(g_buttons.current, c.current);
    EXPECT_EQ(g_buttons.style, 1);
    EXPECT_EQ(Modes(), (std::vector<int>{0, 10, 9}));
  }
}

// Words 8, 9 and 11 set the transition speed, the voice cursor and cursor blinking. Words 12, -1,
// 3 and 100000 change nothing, while word 8 with -4 leaves the speed at 0 rather than at the
// earlier 7.
TEST_F(OpcodeTest, ScreenStateWordsEightNineAndElevenOthersRefused) {
  RunScript(
      "set_screen_state 8, 7\n"
      "set_screen_state 9, 1\n"
      "set_screen_state 11, 1\n");
  EXPECT_EQ(g_screen.transitionSpeed, 7);
  EXPECT_EQ(g_cursor.voiceCursor, 1);
  EXPECT_EQ(g_cursor.cursorBlinking, 1);
  RunScript(
      "set_screen_state 12, 5\n"
      "set_screen_state -1, 5\n"
      "set_screen_state 3, 5\n"
      "set_screen_state 100000, 5\n"
      "set_screen_state 8, -4\n");
  EXPECT_EQ(g_screen.transitionSpeed, 0);
  EXPECT_EQ(g_cursor.voiceCursor, 1);
  RunScript("set_screen_state 11, 0");
  EXPECT_EQ(g_cursor.cursorBlinking, 0);
}

// button_hover_hook 1 turns the hook on with its target. clear_buttons then turns it off, removes
// the button, and leaves the mask cell at (6, 6) at the cleared (100 << 8) | 255.
TEST_F(OpcodeTest, ClearButtonsEndsTheHoverHook) {
  RunScript("button_hover_hook 1, 0x123");
  EXPECT_EQ(g_buttons.hoverHookOn, 1);
  EXPECT_EQ(g_buttons.hoverHookTarget, 0x123u);
  RunScript("add_button_face 255, 9, 12, 6\nadd_button 1, 0, 0, 5, 5\nclear_buttons 1");
  EXPECT_EQ(g_buttons.hoverHookOn, 0);
  EXPECT_EQ(g_buttons.buttonCount, 0);
  EXPECT_EQ(Mask(6, 6), (100 << 8) | 255);
  RunScript("highlight_button 0, 0");  // no button: nothing
}

// The second set gets an item first so that hotspots_switch 1 has a set with an item to start.
// add_hotspot with 255 draws its image from the rectangle's corner (imageX 10), and with 0 from
// the next two operands (44, 12). hotspot_wheel 1 sets wheelDown, while 2 is refused and leaves
// wheelUp at kNoHotspotKey.
TEST_F(OpcodeTest, HotSpotOpcodes) {
  ASSERT_EQ(AddIconColorImage(g_iconSets.second, "b", 0, 0, 4, 4, 0), 1);
  ASSERT_EQ(AddIconItem(g_iconSets.second, "i", "b", 3, 150, 110), 1);
  RunScript(
      "hotspot_face 0, 0:4\n"
      "add_hotspot 5, 0, 10, 10, 30, 20, 255\n"
      "add_hotspot 6, 1, 40, 10, 60, 20, 0, 44, 12\n"
      "add_shortcut 28, 6\n"
      "hotspot_wheel 1, 5\n"
      "hotspot_wheel 2, 6\n"
      "hotspots_switch 1\n");
  EXPECT_EQ(g_buttons.faces[kHotspotFaceSlot].rows, 3);
  ASSERT_EQ(g_buttons.hotspotCount, 2);
  EXPECT_EQ(g_buttons.hotspots[0].imageX, 10);
  EXPECT_EQ(g_buttons.hotspots[1].imageX, 44);
  EXPECT_EQ(g_buttons.wheelDown, 5);
  EXPECT_EQ(g_buttons.wheelUp, kNoHotspotKey);
  EXPECT_EQ(g_buttons.hotspotsShown, 1);
  EXPECT_EQ(IsIconActive2(), 1);
  ASSERT_EQ(g_shortcutKeys->pairs.size(), 1u);
  // A colour face replaces the sheet in the hot-spot slot, and hotspots_switch 0 hides the spots
  // and turns the second set off.
  RunScript("hotspot_face 255, 3, 1, 1\nredraw_hotspots\nhotspots_switch 0");
  EXPECT_EQ(g_buttons.faces[kHotspotFaceSlot].pixels, nullptr);
  EXPECT_EQ(g_buttons.hotspotsShown, 0);
  EXPECT_EQ(IsIconActive2(), 0);
  // clear_hotspots empties both the table and the shortcut pairs added by add_shortcut.
  RunScript("clear_hotspots");
  EXPECT_EQ(g_buttons.hotspotCount, 0);
  EXPECT_TRUE(g_shortcutKeys->pairs.empty());
}

// The key and the hook target come first. Removing key 4 leaves key 3, and -1 removes every
// region.
TEST_F(OpcodeTest, HoverRegionOpcodes) {
  RunScript(
      "add_hover_region 3, 0x40, 10, 20, 5, 5\n"
      "add_hover_region 4, 0x50, 0, 0, 5, 5\n"
      "remove_hover_regions 4\n");
  EXPECT_EQ(HoverRegionTarget(3), 0x40u);
  EXPECT_EQ(HoverRegionTarget(4), 0u);
  RunScript("remove_hover_regions -1");
  EXPECT_EQ(g_buttons.hoverRegions, nullptr);
}

// With 255 an item sits at its image's place (30, 40). With 0 it is centred on the next two
// operands, so (100, 50) gives 100 - 5 = 95 and 50 - 3 = 47. An item naming an unknown image is
// not added. icons_done writes 1 while the set is not done and 0 once its done flag is set.
TEST_F(OpcodeTest, IconItemsAtTheirImageOrCentredAndTheDoneWord) {
  RunScript(
      "add_icon_color_image \"img\", 30, 40, 10, 6, 0xFF\n"
      "add_icon_item \"p\", \"img\", 7, 255\n"
      "add_icon_item \"q\", \"img\", 8, 0, 100, 50\n"
      "add_icon_item \"r\", \"none\", 9, 255\n"
      "start_icons 0\n"
      "icons_done\n"
      "L[21] = L[0]\n"
      "icon_result\n");
  Icon* icon = g_iconSets.first;
  ASSERT_EQ(icon->items.size(), 2u);
  EXPECT_EQ(icon->items[0].hit.left, 30);
  EXPECT_EQ(icon->items[0].hit.top, 40);
  EXPECT_EQ(icon->items[1].hit.left, 95);
  EXPECT_EQ(icon->items[1].hit.top, 47);
  EXPECT_EQ(ReadLocal(21), 1) << "not done right after start";
  EXPECT_EQ(icon->state, kIconPolling);
  icon->done = 1;
  icon->result = 8;
  RunScript("icons_done\nL[21] = L[0]\nicon_result");
  EXPECT_EQ(ReadLocal(21), 0);
  EXPECT_EQ(ReadLocal(kWordResult), 8);
  RunScript("show_icons 1");
  EXPECT_EQ(icon->state, kIconShown);
  RunScript("show_icons 0");
  EXPECT_EQ(icon->state, kIconOff);
  RunScript("start_icons 1\nhide_icons");
  EXPECT_EQ(icon->state, kIconOff);
  RunScript("set_icon_origin 3, 4\nclear_icon_items");
  EXPECT_EQ(icon->originX, 3);
  EXPECT_TRUE(icon->items.empty());
  // wait_icons leaves the script waiting, so it is run directly rather than through RunScript,
  // which expects the end marker. It pushes modes 10 and 9, with param 1 on mode 10.
  ResetModeStack();
  Load("wait_icons\nend");
  Run();
  EXPECT_EQ(Modes(), (std::vector<int>{0, 10, 9}));
  EXPECT_EQ(g_modes.stack[1].param, 1);
  RunScript("reset_icons");
  EXPECT_EQ(icon->imageSet, nullptr);
  EXPECT_NE(icon->changeCallback, nullptr) << "the first set keeps its callback";
}

// An image set from the pack can carry a name of the whole 32 bytes, which add_icon_item finds,
// and the item takes that image's width 4. Names of 63 bytes work in each opcode here and 64-byte
// names are refused. The slider on the unknown image "none" is refused too, so one item exists, it
// ends disabled, and only wheelDown is bound.
TEST_F(OpcodeTest, NamesOf63BytesAreFoundAndOf64Refused) {
  const std::string n63(63, 'a'), n64(64, 'b');
  auto q = [](const std::string& s) { return "\"" + s + "\""; };
  RunScript(
      "load_icon_images 0:6\n"
      "add_icon_item " +
      q(n63) + ", " + q(std::string(32, 'x')) +
      ", 5, 0, 50, 50\n"
      "add_icon_slider " +
      q(n63 + "") +
      ", \"none\", 0x99, 0, 0, 1, 1\n"
      "add_icon_item " +
      q(n64) + ", " + q(std::string(32, 'x')) +
      ", 6, 0, 50, 50\n"
      "icon_wheel " +
      q(n63) +
      ", 1\n"
      "icon_wheel " +
      q(n64) +
      ", 0\n"
      "enable_icon_item " +
      q(n63) +
      ", 0\n"
      "enable_icon_item " +
      q(n64) + ", 1\n");
  Icon* icon = g_iconSets.first;
  ASSERT_EQ(icon->items.size(), 1u);
  EXPECT_EQ(icon->items[0].enabled, 0);
  EXPECT_EQ(icon->wheelDown.bound, 1);
  EXPECT_EQ(icon->wheelUp.bound, 0);
  EXPECT_EQ(icon->items[0].width, 4);
  // A slider under a 63-byte name, set and read back.
  RunScript(
      "add_icon_color_image \"k\", 0, 0, 2, 2, 0\n"
      "add_icon_slider " +
      q("s" + std::string(62, 's')) +
      ", \"k\", 0x99, 0, 0, 200, 0\n"
      "set_slider " +
      q("s" + std::string(62, 's')) +
      ", 40\n"
      "set_slider " +
      q(n64) +
      ", 90\n"
      "read_slider " +
      q("s" + std::string(62, 's')) +
      "\n"
      "L[22] = L[0]\n"
      "read_slider " +
      q(n64) + "\n");
  // The refused set of 90 leaves the slider at 40.
  EXPECT_EQ(ReadLocal(22), 40);
  EXPECT_EQ(ReadLocal(kWordResult), 40) << "the refused read leaves the word";
}

// start_icons_2 takes no operand and leaves rightClickCancels at 0, and icons_done_2 then writes 1
// while the set is polling. Item "j" with 255 sits at its pack image's place, x 5.
TEST_F(OpcodeTest, TheSecondSetsOpcodes) {
  RunScript(
      "load_icon_images_2 0:6\n"
      "add_icon_color_image_2 \"c\", 0, 0, 4, 4, 0\n"
      "add_icon_item_2 \"i\", \"c\", 4, 0, 20, 20\n"
      "add_icon_item_2 \"j\", " +
      std::string("\"") + std::string(32, 'x') +
      "\", 5, 255\n"
      "icon_wheel_2 \"i\", 0\n"
      "set_icon_origin_2 1, 2\n"
      "enable_icon_item_2 \"j\", 0\n"
      "start_icons_2\n"
      "icons_done_2\n");
  Icon* icon = g_iconSets.second;
  ASSERT_EQ(icon->items.size(), 2u);
  EXPECT_EQ(icon->state, kIconPolling);
  EXPECT_EQ(icon->rightClickCancels, 0);
  EXPECT_EQ(ReadLocal(kWordResult), 1);
  EXPECT_EQ(icon->items[1].hit.left, 5);
  RunScript("show_icons_2 1\nicon_result_2");
  EXPECT_EQ(icon->state, kIconShown);
  RunScript("hide_icons_2\nclear_icon_items_2");
  EXPECT_EQ(icon->state, kIconOff);
  EXPECT_TRUE(icon->items.empty());
  RunScript("reset_icons_2");
  EXPECT_EQ(icon->imageSet, nullptr);
}

}  // namespace
