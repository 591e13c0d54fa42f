/*
 * Runs whole-engine scenarios. RunScenario reads a scenario folder, builds its game into a
 * temporary folder, runs vantor headless there under a watchdog through RunVantorIn, and passes
 * the transcript to MatchTranscript. MatchTranscript filters the transcript through
 * ComparableLines and compares it line by line with the expected file, or rewrites that file when
 * VANTOR_UPDATE_EXPECTED begins with 1. On a non-zero exit or a mismatch the full transcript is
 * copied under the keep folder, because the temporary folder is removed when RunScenario returns.
 */
#include "tests/support/scenario.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/file.h"
#include "tests/support/run.h"
#include "tests/support/tempdir.h"
#include "tests/support/watchdog.h"
#include "tools/game/vasm.h"

namespace {

// Splits with getline, so a final newline adds no empty line and an empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

bool BuildScenarioGame(const std::string& gameText, const std::string& dir, std::string* error) {
  return BuildGameFromText(gameText, dir, error);
}

ScenarioResult RunVantorIn(const std::string& exe, const std::string& dir,
                           const ScenarioOptions& options) {
  ScenarioResult r;
  // t.txt and input.txt are relative names; they resolve inside dir because RunIn changes into dir
  // first.
  std::string command = ShellQuote(exe) + " --headless --run-ms " + std::to_string(options.runMs) +
                        " --transcript t.txt";
  if (!options.input.empty()) {
    WriteWholeFile((dir + "/input.txt").c_str(), options.input.data(), options.input.size());
    command += " --input input.txt";
  }
  for (const std::string& a : options.extraArgs) command += " " + ShellQuote(a);
  {
    Watchdog watchdog("the end of the headless run at " + std::to_string(options.runMs) + " ms",
                      kProgramWatchdogTime);
    r.exitStatus = RunIn(dir, command, &r.output);
  }
  r.transcript = ReadFileText(dir + "/t.txt");
  return r;
}

std::vector<std::string> ComparableLines(const std::string& transcript, bool wholeTranscript,
                                         const std::vector<std::string>& keptLines) {
  std::vector<std::string> out;
  for (const std::string& line : Lines(transcript)) {
    if (wholeTranscript) {
      out.push_back(line);
      continue;
    }
    // Drop the time stamp: a number and a blank.
    size_t sp = line.find(' ');
    // The stamp is cut only when every character before the first blank is a digit: "1500 push 2"
    // gives "push 2", while "push 2" stays whole.
    std::string rest =
        sp != std::string::npos && sp > 0 && line.find_first_not_of("0123456789") == sp
            ? line.substr(sp + 1)
            : line;
    static const char* const kKept[] = {"push ",   "pop ",   "set ", "reset", "flag[",
                                        "global[", "local[", "box ", "warp ", "end"};
    bool kept = false;
    for (const char* k : kKept) kept = kept || StartsWith(rest, k);
    for (const std::string& k : keptLines) kept = kept || StartsWith(rest, k.c_str());
    if (kept) out.push_back(rest);
  }
  return out;
}

::testing::AssertionResult MatchTranscript(const std::string& transcript,
                                           const std::string& expectedPath,
                                           const std::string& keepPath, bool wholeTranscript,
                                           const std::vector<std::string>& keptLines) {
  std::vector<std::string> actual = ComparableLines(transcript, wholeTranscript, keptLines);
  const char* update = getenv("VANTOR_UPDATE_EXPECTED");
  // Only a value starting with '1' rewrites the file. The result is then a success with a note, so
  // an update run passes every scenario it reaches.
  if (update && *update == '1') {
    std::string text;
    for (const std::string& l : actual) text += l + "\n";
    WriteWholeFile(expectedPath.c_str(), text.data(), text.size());
    return ::testing::AssertionSuccess() << "expected file rewritten";
  }
  std::string expectedText;
  if (!ReadWholeFile(expectedPath.c_str(), &expectedText))
    return ::testing::AssertionFailure() << "no expected file " << expectedPath;
  std::vector<std::string> expected = Lines(expectedText);
  if (actual == expected) return ::testing::AssertionSuccess();
  std::ostringstream why;
  why << "transcript differs from " << expectedPath << ":\n";
  // Walks to the longer length so that surplus or absent lines show as <missing>; only differing
  // positions are printed, numbered from 1.
  size_t n = std::max(actual.size(), expected.size());
  for (size_t i = 0; i < n; i++) {
    const std::string a = i < actual.size() ? actual[i] : "<missing>";
    const std::string e = i < expected.size() ? expected[i] : "<missing>";
    if (a != e) why << "  line " << i + 1 << ": expected \"" << e << "\", got \"" << a << "\"\n";
  }
  std::error_code ec;
  // The keep folder may not exist yet, and creation errors stay in ec. The raw transcript is kept,
  // not the compared lines.
  std::filesystem::create_directories(std::filesystem::path(keepPath).parent_path(), ec);
  WriteWholeFile(keepPath.c_str(), transcript.data(), transcript.size());
  why << "actual transcript kept in " << keepPath;
  return ::testing::AssertionFailure() << why.str();
}

::testing::AssertionResult RunScenario(const ScenarioPaths& paths, const std::string& name,
                                       ScenarioOptions options, std::string* transcript) {
  std::string base = paths.scenarioDir + "/" + name;
  std::string gameText, script;
  if (!ReadWholeFile((base + "/game.vg").c_str(), &gameText)) {
    if (!ReadWholeFile((base + "/script.vs").c_str(), &script))
      return ::testing::AssertionFailure() << "cannot read " << base << "/game.vg or script.vs";
    // A lone script becomes script 3 of a game whose script 2 is just end.
    gameText = ".script 2\nend\n.script 3\n" + script;
  }
  std::string input;
  // Input set by the caller takes precedence over the scenario's input.txt.
  if (options.input.empty() && ReadWholeFile((base + "/input.txt").c_str(), &input))
    options.input = input;
  TempDir dir;
  std::string error;
  if (!BuildScenarioGame(gameText, dir.path(), &error))
    return ::testing::AssertionFailure() << name << ": " << error;
  if (options.prepare && !options.prepare(dir.path(), &error))
    return ::testing::AssertionFailure() << name << ": " << error;
  ScenarioResult r = RunVantorIn(paths.exe, dir.path(), options);
  if (transcript) *transcript = r.transcript;
  std::string keep = paths.keepDir + "/" + name + ".txt";
  // A failed run is reported with vantor's printed output before any comparison. An exit status of
  // -1 means vantor could not run or died by a signal.
  if (r.exitStatus != 0) {
    std::error_code ec;
    std::filesystem::create_directories(paths.keepDir, ec);
    WriteWholeFile(keep.c_str(), r.transcript.data(), r.transcript.size());
    return ::testing::AssertionFailure() << name << ": vantor exited " << r.exitStatus << "\n"
                                         << r.output << "transcript kept in " << keep;
  }
  return MatchTranscript(r.transcript, base + "/expected.txt", keep, options.wholeTranscript,
                         options.keptLines);
}
