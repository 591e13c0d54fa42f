// The program's entry: options, the backend, the single-instance guard, the
// window, the main loop and the end of the run.
#include "engine/program.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "data/bytes.h"
#include "data/pack.h"
#include "engine/input.h"
#include "engine/mainloop.h"
#include "engine/state.h"
#include "engine/window.h"
#include "platform/file.h"
#include "platform/headless/headless.h"
#include "platform/instance.h"
#include "platform/platform.h"
#include "platform/run_options.h"
#include "platform/snapshot.h"
#include "platform/text.h"
#include "script/vars.h"
#include "sound/channels.h"
#include "sound/wave.h"

namespace {

const char kUsage[] =
    "usage: vantor [options] [install-stem [caption]]\n"
    "\n"
    "Runs the game in the current directory (the game folder).\n"
    "The caption may be given in double quotes to hold blanks.\n"
    "\n"
    "options:\n"
    "  --headless         no window system: a virtual clock, scripted input and\n"
    "                     a kept window image; runs are deterministic\n"
    "  --run-ms N         end after N milliseconds of (virtual) time, as the\n"
    "                     window's close would, without asking. A script that\n"
    "                     runs without waiting counts 1 ms of virtual time for\n"
    "                     every 4,096 instructions\n"
    "  --input FILE       scripted input, one event a line at a virtual time:\n"
    "                       500 click 320 240      900 key space\n"
    "                       1200 menu quit         1300 answer yes\n"
    "                     also: move X Y, rclick X Y, press|release left|right,\n"
    "                     keydown|keyup NAME, wheel N, activate, deactivate,\n"
    "                     close, quit. The window starts without the input\n"
    "                     focus, as a window behind another would: begin\n"
    "                     with '0 activate' for a run that clicks or types.\n"
    "                     Dialogs: dialog press ID, dialog set ID VALUE,\n"
    "                     dialog scroll ID POS; a dialog or answer line may\n"
    "                     stand as 'pump K <line>' to act at the K-th pump\n"
    "                     of the innermost dialog's loop, or alone to act at\n"
    "                     the next (a dialog line once a dialog takes input)\n"
    "  --screenshot FILE  write the window image at the end (PNG, or BMP when\n"
    "                     FILE ends in .bmp)\n"
    "  --transcript FILE  write a line-oriented record of the run: modes pushed\n"
    "                     and popped, message boxes, presented rectangles, and\n"
    "                     at the end the non-zero flags, globals and locals\n"
    "  --audio FILE       (headless) keep the sound output and write it at the\n"
    "                     end as a WAVE file (44,100 Hz, 16-bit, stereo)\n"
    "  --no-audio         (headless) run as on a machine without a sound device\n"
    "  --help             show this text\n";

static_assert(kBusyBlockSteps == 4096 && kBusyBlockMs == 1, "the usage text gives the busy time");

struct Options {
  RunOptions run;
  const char* screenshot = nullptr;
  const char* audio = nullptr;
  bool noAudio = false;
  std::string words;  // the command line's words, re-joined
};

bool ParseOptions(int argc, char** argv, Options* o, int* exitCode) {
  for (int i = 1; i < argc; i++) {
    const char* a = argv[i];
    auto value = [&](const char** out) {
      if (!OptionValuePresent(argc, argv, i)) {
        fprintf(stderr, "vantor: %s needs a value\n%s", a, kUsage);
        return false;
      }
      *out = argv[++i];
      return true;
    };
    RunOptionResult shared = ParseRunOption("vantor", kUsage, argc, argv, &i, &o->run);
    if (shared == RunOptionResult::Bad) {
      *exitCode = 2;
      return false;
    }
    if (shared == RunOptionResult::Taken) continue;
    if (strcmp(a, "--help") == 0 || strcmp(a, "-h") == 0) {
      fputs(kUsage, stdout);
      *exitCode = 0;
      return false;
    } else if (strcmp(a, "--screenshot") == 0) {
      if (!value(&o->screenshot)) {
        *exitCode = 2;
        return false;
      }
    } else if (strcmp(a, "--audio") == 0) {
      if (!value(&o->audio)) {
        *exitCode = 2;
        return false;
      }
    } else if (strcmp(a, "--no-audio") == 0) {
      o->noAudio = true;
    } else if (a[0] == '-' && a[1] == '-') {
      fprintf(stderr, "vantor: unknown option %s\n%s", a, kUsage);
      *exitCode = 2;
      return false;
    } else {
      if (!o->words.empty()) o->words += ' ';
      // A caption with blanks arrives as one argument; quote it again so
      // the command line reads as the game expects.
      if (strchr(a, ' '))
        o->words += std::string("\"") + a + "\"";
      else
        o->words += a;
    }
  }
  return true;
}

void DumpVariables() {
  if (!TranscriptEnabled()) return;
  if (g_vars.flagBits)
    for (int i = 0; i < g_vars.flagCount; i++)
      if (g_vars.flagBits[i >> 3] & (1 << (i & 7))) TranscriptLine("flag[%d]=1", i);
  if (g_vars.globalVars)
    for (int i = 0; i < g_vars.globalCount; i++)
      if (g_vars.globalVars[i]) TranscriptLine("global[%d]=%d", i, g_vars.globalVars[i]);
  if (g_vars.localVars)
    for (int i = 0; i < kLocalCount; i++)
      if (g_vars.localVars[i]) TranscriptLine("local[%d]=%d", i, g_vars.localVars[i]);
  for (int i = 0; i < kStringVarCount; i++)
    if (const char16_t* s = ReadStringVar(i); s && s[0])
      TranscriptLine("string[%d]=%s", i, Utf16ToUtf8(s).c_str());
}

// The headless run's kept sound output as a WAVE file.
bool SaveAudio(const char* path) {
  const std::vector<int16_t>& frames = HeadlessAudio();
  uint32_t bytes = static_cast<uint32_t>(frames.size() * sizeof(int16_t));
  std::vector<uint8_t> image(kWaveHeaderBytes + static_cast<size_t>(bytes));
  WriteWaveHeader(image.data(), Pcm16Format(kAudioChannels, kAudioRate), bytes);
  for (size_t i = 0; i < frames.size(); i++)
    StoreLe16(&image[kWaveHeaderBytes + 2 * i], static_cast<uint16_t>(frames[i]));
  return WriteWholeFile(path, image.data(), image.size());
}

}  // namespace

void ParseCommandLine(const char* commandLine) {
  g_window.installStem[0] = 0;
  g_window.windowCaption[0] = 0;
  char stem[256] = "", caption[256] = "";
  if (sscanf(commandLine, "%255s %255s", stem, caption) < 1) return;
  snprintf(g_window.installStem, sizeof g_window.installStem, "%s", stem);
  if (caption[0] == '"') {
    // The caption's opening quote is the first one after the stem, which
    // may itself hold a quote.
    const char* at = commandLine;
    while (*at && isspace(static_cast<unsigned char>(*at))) at++;
    while (*at && !isspace(static_cast<unsigned char>(*at))) at++;
    const char* open = strchr(at, '"');
    const char* close = open ? strchr(open + 1, '"') : nullptr;
    size_t n = close ? static_cast<size_t>(close - open - 1) : strlen(open + 1);
    if (n > sizeof g_window.windowCaption - 1) n = sizeof g_window.windowCaption - 1;
    memcpy(g_window.windowCaption, open + 1, n);
    g_window.windowCaption[n] = 0;
  } else {
    snprintf(g_window.windowCaption, sizeof g_window.windowCaption, "%s", caption);
  }
}

int RunProgram(int argc, char** argv) {
  Options o;
  int exitCode = 0;
  if (!ParseOptions(argc, argv, &o, &exitCode)) return exitCode;

  int started = StartRun("vantor", o.run);
  if (started != 0) return started;
  // A second game run in the same process starts as the first did.
  ResetEngineState();
  if (o.run.headless) {
    HeadlessSetAudioDevice(!o.noAudio);
    HeadlessKeepAudio(o.audio != nullptr);
  }

  int result = 0;
  // Every data file name is this folder plus a fixed name; a folder whose
  // path cannot be held ends the run after its box, before anything (the
  // lock included) is made in the wrong place.
  std::string folder = CurrentDirectory();
  if (!SetGameFolder(folder)) {
    EndRun();
    return 1;
  }
  InstanceResult instance = AcquireSingleInstance(folder.c_str());
  if (instance == InstanceResult::Second) {
    TranscriptLine("another instance runs");
  } else {
    ParseCommandLine(o.words.c_str());
    CopySoundFolders();
    g_packs.fileHandle = -1;  // no pack file open
    if (!CheckDesktopDepth() || !CreateMainWindow()) {
      // The messages have been shown; a run that could not start is no
      // normal end.
      result = 1;
    } else {
      MainLoop();
      // A game ended by damaged data (or a want of memory) is no normal end.
      if (g_game.endedByFault) result = 1;
      DumpVariables();
      if (o.screenshot && !SaveWindowImage(PlayerPath(o.screenshot).c_str())) {
        fprintf(stderr, "vantor: cannot write %s\n", o.screenshot);
        result = 1;
      }
      if (o.run.headless && o.audio && !SaveAudio(PlayerPath(o.audio).c_str())) {
        fprintf(stderr, "vantor: cannot write %s\n", o.audio);
        result = 1;
      }
      // The menu's quit only ends the loop; destroy the window here so the
      // teardown (which writes the settings file) runs once all the same.
      if (g_window.mainWindow) DestroyMainWindow();
      g_platform->setFullScreen(false, 0, 0);
    }
    ReleaseSingleInstance();
  }
  EndRun();
  return result;
}
