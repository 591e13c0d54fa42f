/*
 * Reads vantor screenshots into top-down red, green, blue pixels, builds and runs picture games
 * headless, pulls times and locals out of transcripts, and checks screenshots against golden
 * images. RunPictureGame writes the game into a fresh folder, runs the binary there with a
 * screenshot argument and then reads the shot back through ReadWindowImage. MatchGoldenImage
 * compares through the same reader, so both judge decoded pixels rather than PNG bytes.
 */
#include "tests/shell/shell_support.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "image/loaders.h"
#include "image/surface.h"
#include "platform/file.h"
#include "tests/support/tempdir.h"

DemoColor WindowImage::At(int x, int y) const {
  // Points outside the image read as black, so callers may sample past its edges.
  if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0};
  const uint8_t* p = rgb.data() + (static_cast<size_t>(y) * width + x) * 3;
  return {p[0], p[1], p[2]};
}

bool ReadWindowImage(const std::string& path, WindowImage* image) {
  std::string bytes;
  if (!ReadWholeFile(path.c_str(), &bytes)) return false;
  Surface* s = LoadPng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  if (!s) return false;
  // Only three- and four-byte pixels are taken. The type doubles as the stride, and each pixel's
  // bytes are read as blue, green, red, so any fourth byte is dropped.
  bool ok = s->type == 3 || s->type == 4;
  if (ok) {
    image->width = s->width;
    image->height = s->height;
    image->rgb.resize(static_cast<size_t>(s->width) * s->height * 3);
    for (size_t i = 0; i < static_cast<size_t>(s->width) * s->height; i++) {
      const uint8_t* p = s->pixels + i * s->type;
      image->rgb[i * 3] = p[2];
      image->rgb[i * 3 + 1] = p[1];
      image->rgb[i * 3 + 2] = p[0];
    }
  }
  // Freed whether or not it was taken; on a rejected type the image is left as it was.
  FreeSurface(s);
  return ok;
}

GameRun RunPictureGame(const std::string& script, const std::vector<std::vector<uint8_t>>& entries,
                       const std::string& input, uint32_t runMs, int width, int height,
                       int exitStatus) {
  GameRun run;
  TempDir dir;
  std::string error;
  if (!WritePictureGame(dir.path(), width, height, script, entries, &error)) {
    ADD_FAILURE() << error;
    return run;
  }
  ScenarioOptions options;
  options.runMs = runMs;
  options.input = input;
  options.extraArgs = {"--screenshot", "shot.png"};
  run.result = RunVantorIn(VANTOR_EXE, dir.path(), options);
  EXPECT_EQ(run.result.exitStatus, exitStatus) << run.result.output;
  EXPECT_TRUE(ReadWindowImage(dir.file("shot.png"), &run.image));
  return run;
}

std::vector<int64_t> LineTimes(const std::string& transcript, const std::string& what) {
  std::vector<int64_t> times;
  std::istringstream in(transcript);
  std::string line;
  while (std::getline(in, line)) {
    size_t sp = line.find(' ');
    // A line counts only when everything after its first space equals what exactly, and its time
    // is the number before that space. With what "pop 8", "1300 pop 8" gives 1300, but "1300 pop
    // 80" does not count.
    if (sp != std::string::npos && line.substr(sp + 1) == what)
      times.push_back(strtoll(line.c_str(), nullptr, 10));
  }
  return times;
}

int64_t LineTime(const std::string& transcript, const std::string& what) {
  std::vector<int64_t> times = LineTimes(transcript, what);
  return times.empty() ? -1 : times[0];
}

int32_t DumpedLocal(const std::string& transcript, int n) {
  std::string key = " local[" + std::to_string(n) + "]=";
  size_t at = transcript.find(key);
  // A missing local reads as 0, the same as a dumped 0, and only the first listing is used.
  if (at == std::string::npos) return 0;
  return static_cast<int32_t>(strtol(transcript.c_str() + at + key.size(), nullptr, 10));
}

::testing::AssertionResult MatchGoldenImage(const std::string& shotPath,
                                            const std::string& goldenPath,
                                            const std::string& keepPath) {
  std::string bytes;
  if (!ReadWholeFile(shotPath.c_str(), &bytes))
    return ::testing::AssertionFailure() << "no " << shotPath;
  const char* update = getenv("VANTOR_UPDATE_GOLDEN");
  // Only the first character is checked, so any value starting with 1 rewrites the golden file
  // with the shot's bytes and skips the comparison.
  if (update && *update == '1') {
    WriteWholeFile(goldenPath.c_str(), bytes.data(), bytes.size());
    return ::testing::AssertionSuccess() << "golden image rewritten";
  }
  WindowImage want, got;
  if (!ReadWindowImage(goldenPath, &want))
    return ::testing::AssertionFailure() << "no golden image " << goldenPath;
  ReadWindowImage(shotPath, &got);
  if (want.width == got.width && want.height == got.height && want.rgb == got.rgb)
    return ::testing::AssertionSuccess();
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(keepPath).parent_path(), ec);
  WriteWholeFile(keepPath.c_str(), bytes.data(), bytes.size());
  return ::testing::AssertionFailure()
         << "the window differs from " << goldenPath << "; actual image kept in " << keepPath;
}
