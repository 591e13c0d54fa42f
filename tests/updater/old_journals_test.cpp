// Journals that the build before names were marked wrote, found by this one
// at a start. Such a journal names the install's files as the program
// spelled them then (a Japanese name in Shift-JIS where the folder's UTF-8
// converts), and that build found them again without taking another
// spelling of a character for one. Each fixture below is the journal and
// the install as that build left them, killed after each of its changes,
// written here byte by byte in its layout: "VUJ1", then every record framed
// by its body's length and the body's FNV-1a check, the body a kind byte,
// the path and the other path each after its 32-bit length, and an index.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/text.h"
#include "tests/support/killed_after.h"
#include "tests/updater/apply_support.h"
#include "updater/install_settings.h"
#include "updater/journal.h"

namespace {

std::string Le32(uint32_t v) {
  std::string out(4, '\0');
  for (int i = 0; i < 4; i++) out[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return out;
}

uint32_t Fnv1a(const std::string& bytes) {
  uint32_t h = 2166136261u;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

struct OldRecord {
  uint8_t kind;
  std::string path, other;
};

std::string OldJournalBytes(const std::vector<OldRecord>& records) {
  std::string out = "VUJ1";
  for (const OldRecord& r : records) {
    std::string body = std::string(1, static_cast<char>(r.kind)) + Le32(r.path.size()) + r.path +
                       Le32(r.other.size()) + r.other + Le32(0);
    out += Le32(body.size()) + body + Le32(Fnv1a(body));
  }
  return out;
}

// One step of the old build's run: a record appended to its journal, or a
// change to the disk (names as the folder holds them).
struct Step {
  OldRecord record;  // kind 0: none
  std::function<void()> change;
};

// Names on disk (UTF-8) and as that build spelled them (Shift-JIS).
const std::string kGaComposed = "ガ.txt", kGaDecomposed = "カ\u3099.txt";
const std::string kIWave = "い～.txt", kIJisWave = "い〜.txt";  // U+FF5E, U+301C
const std::string kAWave = "あ～.txt", kAJisWave = "あ〜.txt";

class OldJournals : public ApplyTest {
 protected:
  std::string In(const std::string& name) { return install_.path() + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) {
    ASSERT_TRUE(WriteFileNamedAsIs(In(name), bytes)) << name;
  }
  std::function<void()> Renames(const std::string& from, const std::string& to) {
    return [=, this] { ASSERT_EQ(0, rename(In(from).c_str(), In(to).c_str())) << from; };
  }
  std::function<void()> Writes(const std::string& name, const std::string& bytes) {
    return [=, this] { Write(name, bytes); };
  }

  // The old build's run: the install record, head (the update's own files),
  // then the installed-file list rewritten and the commit, after which the
  // backups (as on disk, head's first) are deleted. The list's backup and
  // the settings' draft have ASCII names, spelled alike in every build.
  std::vector<Step> OldRun(const std::vector<Step>& head, std::vector<std::string> backups) {
    const std::string inst = install_.path() + "/", settings = windows_.file("VantorInstall.ini");
    const std::string draft = settings + ".new";
    std::vector<Step> steps = {{{kJournalInstall, inst, ""}, nullptr}};
    steps.insert(steps.end(), head.begin(), head.end());
    std::vector<Step> tail = {
        {{kJournalBackup, inst + "GAME.idf", inst + "GAME.idf.org"}, nullptr},
        {{}, Renames("GAME.idf", "GAME.idf.org")},
        {{}, Writes("GAME.idf", "")},
        {{}, Writes("GAME.idf", "new list")},
        {{kJournalDraft, draft, ""}, nullptr},
        {{}, [=, this] { Put(draft, NewSettings()); }},
        {{kJournalCommit, settings, draft}, nullptr},
        {{}, [=] { ASSERT_EQ(0, rename(draft.c_str(), settings.c_str())); }},
    };
    steps.insert(steps.end(), tail.begin(), tail.end());
    backups.push_back("GAME.idf.org");
    for (const std::string& b : backups)
      steps.push_back({{}, [=, this] { ASSERT_EQ(0, unlink(In(b).c_str())) << b; }});
    return steps;
  }
  std::string NewSettings() {
    return "[GAME]\r\nInstDIR=" + install_.path() + "\r\nVerson=101\r\n";
  }

  // The install holding files (names as on disk), and the old run's steps
  // taken up to each point in turn, its journal written as it stood there:
  // a start finishes the update or undoes it, exactly, the commit deciding.
  // After it, the install holds the files of made too.
  void ExpectEachPointRecovered(const std::map<std::string, std::string>& files,
                                const std::vector<Step>& steps,
                                const std::map<std::string, std::string>& made) {
    auto prepare = [&] {
      for (const auto& [name, bytes] : OnDisk(install_.path())) unlink(In(name).c_str());
      Installed("100");
      Write("GAME.idf", "old list");
      for (const auto& [name, bytes] : files) Write(name, bytes);
      ResetUpdaterState();
      HeadlessReset();
    };
    prepare();
    const auto before = OnDisk(install_.path());
    const std::string beforeSettings = Settings();
    auto after = before;
    after["GAME.idf"] = "new list";
    for (const auto& [name, bytes] : made) after[name] = bytes;
    size_t commitAt = steps.size() + 1;  // the steps taken once the draft is renamed
    for (size_t i = 0; i < steps.size(); i++)
      if (steps[i].record.kind == kJournalCommit) commitAt = i + 2;
    for (size_t k = 1; k <= steps.size(); k++) {
      SCOPED_TRACE(testing::Message() << "killed after step " << k);
      ASSERT_NO_FATAL_FAILURE(prepare());
      std::vector<OldRecord> records;
      for (size_t i = 0; i < k; i++) {
        if (steps[i].record.kind) records.push_back(steps[i].record);
        if (steps[i].change) {
          ASSERT_NO_FATAL_FAILURE(steps[i].change());
        }
      }
      Put(JournalPath(), OldJournalBytes(records));
      EXPECT_EQ(kRecoveryDone, RecoverUpdate());
      EXPECT_FALSE(PathTaken(JournalPath().c_str()));
      EXPECT_TRUE(SettingsLeftovers().empty()) << testing::PrintToString(SettingsLeftovers());
      EXPECT_TRUE(BoxLines().empty()) << testing::PrintToString(BoxLines());
      EXPECT_EQ(k >= commitAt ? after : before, OnDisk(install_.path()));
      EXPECT_EQ(k >= commitAt ? NewSettings() : beforeSettings, Settings());
      if (HasFailure()) break;
    }
  }
};

// The update makes "ガ.txt" and "い～.txt" (the Shift-JIS of its record),
// which the install did not hold: the player's decomposed "ガ.txt" (as a
// Mac writes it) and "い〜.txt" (a JIS table's wave) are other files, never
// taken for the one the run made, even before that one is made. Each alone
// is the neighbour.
TEST_F(OldJournals, AFileTheRunMadeIsNotTakenForAnotherSpellingOfItsName) {
  const struct {
    const char* what;
    std::string made, sjis, theirs;
  } cases[] = {
      {"decomposed ガ beside", kGaComposed, "\x83\x4B.txt", kGaDecomposed},
      {"ガ alone", kGaComposed, "\x83\x4B.txt", ""},
      {"い〜 beside", kIWave, "\x82\xA2\x81\x60.txt", kIJisWave},
      {"い～ alone", kIWave, "\x82\xA2\x81\x60.txt", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::map<std::string, std::string> files;
    if (!c.theirs.empty()) files[c.theirs] = "theirs";
    std::vector<Step> head = {{{kJournalCreated, install_.path() + "/" + c.sjis, ""}, nullptr},
                              {{}, Writes(c.made, "")},
                              {{}, Writes(c.made, "ours")}};
    ExpectEachPointRecovered(files, OldRun(head, {}), {{c.made, "ours"}});
  }
}

// The update replaces "あ～.txt" (U+FF5E) beside the player's "あ〜.txt"
// (U+301C): its backup goes back to the very name it came from, and the
// other file keeps its bytes at every point. The file alone is the
// neighbour.
TEST_F(OldJournals, AFileTheRunReplacedGoesBackToItsOwnName) {
  const std::string sjis = "\x82\xA0\x81\x60.txt", backup = kAWave + ".org";
  for (bool beside : {true, false}) {
    SCOPED_TRACE(beside ? "あ〜 beside" : "あ～ alone");
    std::map<std::string, std::string> files = {{kAWave, "old"}};
    if (beside) files[kAJisWave] = "theirs";
    const std::string inst = install_.path() + "/";
    std::vector<Step> head = {{{kJournalBackup, inst + sjis, inst + sjis + ".org"}, nullptr},
                              {{}, Renames(kAWave, backup)},
                              {{}, Writes(kAWave, "")},
                              {{}, Writes(kAWave, "new")}};
    ExpectEachPointRecovered(files, OldRun(head, {backup}), {{kAWave, "new"}});
  }
}

// This build's own journals still take another spelling for the name: its
// update of "ガ.txt" writes over the decomposed file the install holds,
// and a run killed after any change is finished or undone exactly.
TEST_F(OldJournals, ThisBuildsJournalsKeepTheirOwnReading) {
  auto prepare = [&] {
    for (const auto& [name, bytes] : OnDisk(install_.path())) unlink(In(name).c_str());
    Installed("100");
    Write("GAME.idf", "old list");
    Write(kGaDecomposed, "theirs");
    ResetUpdaterState();
    g_updater.installDir = InstallDir();
    HeadlessReset();
    ResetFaults();
  };
  UpdateBody body;
  body.newFiles = {{"", "\x83\x4B.txt", Bytes("ours")}};
  ASSERT_NO_FATAL_FAILURE(prepare());
  const auto before = OnDisk(install_.path());
  ASSERT_EQ(1, Run(body));
  const auto after = OnDisk(install_.path());
  EXPECT_EQ("ours", after.at(kGaDecomposed));
  EXPECT_EQ(0u, after.count(kGaComposed));
  KilledAtEachChangeEndsBeforeOrAfter(prepare, before, after);
}

}  // namespace
