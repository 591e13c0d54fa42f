/*
 * Tests reading entries from the scenario pack. Each test builds the file with a writer or raw
 * bytes, then fetches an entry by number with Load or checks with Missing that the lookup fails.
 * An entry's flag comes before its payload: zero keeps the payload as it is, and any other value
 * inflates it with zlib. Loads that fail must be refused without running past the file, whether
 * the entry number, a table offset or a length is bad.
 */
#include "tests/data/pack_fixture.h"

namespace {

using ScenarioPackTest = PackTest;

TEST_F(ScenarioPackTest, EntriesComeBackStoredOrInflated) {
  struct Case {
    const char* what;
    std::vector<uint8_t> entry;  // flag and payload as written
    std::vector<uint8_t> expected;
  };
  std::vector<uint8_t> big(700000);
  // The pattern shifts every 512 bytes, so 700000 bytes of it inflate over several windows.
  for (size_t i = 0; i < big.size(); i++) big[i] = static_cast<uint8_t>((i * 7) ^ (i >> 9));
  std::vector<uint8_t> odd = ZlibCompress("flag seven", 10);
  // The flag 7 is written by hand as four little-endian bytes in front of the zlib stream.
  odd.insert(odd.begin(), {7, 0, 0, 0});
  const std::vector<Case> cases = {
      {"stored", MakePackEntry("hello", 5, PackStore::Stored), Bytes("hello")},
      {"zlib", MakePackEntry("hello hello hello", 17, PackStore::Zlib), Bytes("hello hello hello")},
      {"zlib over several windows", MakePackEntry(big.data(), big.size(), PackStore::Zlib), big},
      {"any non-zero flag inflates", odd, Bytes("flag seven")},
      {"stored zlib-looking bytes stay as they are",
       MakePackEntry(ZlibCompress("x", 1).data(), ZlibCompress("x", 1).size(), PackStore::Stored),
       ZlibCompress("x", 1)},
  };
  ScenarioPackWriter w;
  for (const Case& c : cases) w.AddRawEntry(c.entry);
  ASSERT_TRUE(w.Write(Path("ScnPac.Dat")));
  for (size_t i = 0; i < cases.size(); i++)
    EXPECT_EQ(Load(0, static_cast<int>(i)), cases[i].expected) << cases[i].what;
  // Loading well-formed entries raises no box without a caption.
  EXPECT_TRUE(HeadlessBoxes().empty());
}

TEST_F(ScenarioPackTest, FileNameIsFoundWhateverItsCase) {
  ScenarioPackWriter w;
  w.Add(Bytes("abc"));
  // The other tests write ScnPac.Dat, so this upper-case name must still be found.
  ASSERT_TRUE(w.Write(Path("SCNPAC.DAT")));
  EXPECT_EQ(Load(0, 0), Bytes("abc"));
}

TEST_F(ScenarioPackTest, MissingPackShowsItsBoxAtEachAttempt) {
  EXPECT_TRUE(Missing(0, 0));
  EXPECT_TRUE(Missing(0, 3));
  // Each failed lookup shows its box again, so two attempts give two texts.
  std::vector<std::string> expected(2, "Vantor.exe|File Not Found. [ScnPac.Dat]");
  EXPECT_EQ(BoxTexts(), expected);
}

TEST_F(ScenarioPackTest, StandardEntriesOfAGame) {
  ScenarioBasics basics;
  basics.header = DefaultGameHeader();
  basics.ranges = {{10, 5}, {100, 20}};
  basics.systemScript = Bytes(std::string(3000, 's') + "system");
  basics.firstScript = Bytes("first scenario first scenario first scenario");
  ASSERT_TRUE(MakeScenarioPack(basics).Write(Path("ScnPac.Dat")));

  std::vector<uint8_t> header = Load(0, 0);
  ASSERT_EQ(header.size(), kGameHeaderSize);
  ByteReader in(header.data(), header.size());
  GameHeader h;
  ReadRecord(in, &h);
  EXPECT_EQ(h.screenWidth, 640);
  EXPECT_EQ(h.screenHeight, 480);
  EXPECT_EQ(h.flagBitCount, 2048);

  std::vector<uint8_t> ranges = Load(0, 1);
  ByteReader r(ranges.data(), ranges.size());
  // The ranges entry holds the count (2), the total of the counts (5 + 20 = 25), then the first
  // range's start (10).
  EXPECT_EQ(r.I32(), 2);
  EXPECT_EQ(r.I32(), 25);
  EXPECT_EQ(r.I32(), 10);

  for (int e : {2, 3}) {
    std::vector<uint8_t> packed = Load(0, e);
    std::vector<uint8_t> script(65536);
    // Entries 2 and 3 are LZ-packed scripts, and n is the unpacked length.
    int64_t n = DecompressLz(packed.data(), packed.size(), script.data(), script.size());
    const std::vector<uint8_t>& want = e == 2 ? basics.systemScript : basics.firstScript;
    ASSERT_EQ(n, static_cast<int64_t>(want.size()));
    script.resize(static_cast<size_t>(n));
    EXPECT_EQ(script, want);
  }
}

// Entry numbers come from scripts and lengths from the file: anything that
// does not describe a whole entry within the file is not found.
TEST_F(ScenarioPackTest, EntriesThatAreNotWholeAreNotFound) {
  ScenarioPackWriter w;
  w.Add(Bytes("zero"));
  w.Add(Bytes("one"));
  w.AddRawEntry({0, 0});                                    // 2: shorter than its flag
  w.AddRawEntry(MakePackEntry("x", 1, PackStore::Stored));  // 3: fine
  w.AddRawEntry({1, 0, 0, 0, 'b', 'a', 'd'});               // 4: flag says zlib, payload is not
  std::vector<uint8_t> bytes = w.Bytes();
  ASSERT_NO_FATAL_FAILURE(WriteFile("ScnPac.Dat", bytes));
  EXPECT_EQ(Load(0, 1), Bytes("one"));
  // Entries 0 to 4 exist, so 5 and above miss; 2 is shorter than its flag and 4 fails to inflate.
  for (int grp : {-1, -1000000, 5, 6, 1000, 0x3fffffff, 2, 4}) EXPECT_TRUE(Missing(0, grp)) << grp;

  // A table whose last offset points past the end of the file.
  bytes.resize(bytes.size() - 3);
  ASSERT_NO_FATAL_FAILURE(WriteFile("ScnPac.Dat", bytes));
  // Cutting three bytes leaves entry 4 ending past the file while entry 3 still loads.
  EXPECT_TRUE(Missing(0, 4));
  EXPECT_EQ(Load(0, 3), Bytes("x"));

  // An offset going backwards.
  std::vector<uint8_t> swapped = w.Bytes();
  // The second table slot takes the fourth's offset, so entry 1 ends before it begins.
  StoreLe32(&swapped[4 + 4 * 1], LoadLe32(&swapped[4 + 4 * 3]));
  ASSERT_NO_FATAL_FAILURE(WriteFile("ScnPac.Dat", swapped));
  EXPECT_TRUE(Missing(0, 1)) << "a negative length";
  EXPECT_TRUE(HeadlessBoxes().empty());

  // A file too short to hold even its table.
  ASSERT_NO_FATAL_FAILURE(WriteFile("ScnPac.Dat", {1, 0}));
  // Two bytes cannot hold the table.
  EXPECT_TRUE(Missing(0, 0));
}

}  // namespace
