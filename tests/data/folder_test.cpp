// The game folder: its path held whole.
#include <climits>

#include "tests/data/pack_fixture.h"

namespace {

using FolderTest = PackTest;

TEST_F(FolderTest, FolderPathIsHeldWholeOrRefusedWithABox) {
  const std::string deep = "/" + std::string(299, 'd');
  ASSERT_TRUE(SetGameFolder(deep));
  EXPECT_STREQ(g_packs.basePath, (deep + "/").c_str());
  EXPECT_TRUE(HeadlessBoxes().empty());

  // Past the limit (or not readable at all: the folder comes back empty) the
  // game must not start, and the folder set before is not cut or changed.
  for (const std::string& folder : {std::string(), "/" + std::string(PATH_MAX, 'd')}) {
    HeadlessReset();
    ASSERT_TRUE(PlatformStart(PlatformHeadlessBackend()));
    EXPECT_FALSE(SetGameFolder(folder));
    EXPECT_STREQ(g_packs.basePath, (deep + "/").c_str());
    ASSERT_EQ(HeadlessBoxes().size(), 1u);
    EXPECT_EQ(HeadlessBoxes()[0].text.rfind("Path Too Long. [Game Folder]", 0), 0u);
  }
}

}  // namespace
