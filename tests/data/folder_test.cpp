// The game folder: its path held whole, and names from game data kept in it.
#include <climits>

#include "tests/data/pack_fixture.h"

namespace {

using FolderTest = PackTest;

TEST_F(FolderTest, FolderPathIsHeldWholeOrRefusedWithABox) {
  const std::string deep = "/" + std::string(299, 'd');
  ASSERT_TRUE(SetGameFolder(deep));
  EXPECT_STREQ(g_gameFiles.basePath, (deep + "/").c_str());
  EXPECT_TRUE(HeadlessBoxes().empty());

  // Past the limit (or not readable at all: the folder comes back empty) the
  // game must not start, and the folder set before is not cut or changed.
  for (const std::string& folder : {std::string(), "/" + std::string(PATH_MAX, 'd')}) {
    HeadlessReset();
    ASSERT_TRUE(PlatformStart(PlatformHeadlessBackend()));
    EXPECT_FALSE(SetGameFolder(folder));
    EXPECT_STREQ(g_gameFiles.basePath, (deep + "/").c_str());
    ASSERT_EQ(HeadlessBoxes().size(), 1u);
    EXPECT_EQ(HeadlessBoxes()[0].text.rfind("Path Too Long. [Game Folder]", 0), 0u);
  }
}

// Names that scripts give (music and effect names, screenshot prefixes) are
// joined to the folder only when they stay inside it.
TEST_F(FolderTest, NamesThatLeaveTheFolderAreRefused) {
  struct Case {
    const char* name;
    bool inside;
  } cases[] = {
      {"bgm01.wav", true},    {"se\\door.wav", true}, {"..\\..\\home\\x.wav", false},
      {"/etc/passwd", false}, {"se/../../x", false},
  };
  for (const Case& c : cases) {
    std::string path = "unchanged";
    EXPECT_EQ(GameFilePath(c.name, &path), c.inside) << c.name;
    EXPECT_EQ(path, c.inside ? std::string(g_gameFiles.basePath) + c.name : "") << c.name;
  }
}

}  // namespace
