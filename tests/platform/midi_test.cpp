// The synthesizer as the sound layer makes it: it starts no threads of its
// own beside the thread that makes it.
#include "platform/midi/midi.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <thread>

#include "platform/platform.h"

namespace {

size_t ProcessThreads() {
  std::error_code ec;
  std::filesystem::directory_iterator tasks("/proc/self/task", ec);
  return ec ? 0 : static_cast<size_t>(std::distance(tasks, std::filesystem::directory_iterator()));
}

// Made on a thread of its own, which has asked the library for nothing
// yet (the team size is a setting of each thread): the library's parallel
// sample loading and rendering must stay on that thread.
TEST(MidiSynth, MakingAndRenderingStartNoThreads) {
  if (!MidiSoundFontPath()) GTEST_SKIP() << "no General MIDI SoundFont installed";
  size_t before = 0, made = 0, rendered = 0;
  bool created = false;
  std::thread maker([&] {
    before = ProcessThreads();
    MidiSynth* synth = MidiSynthCreate(kAudioRate);
    created = synth != nullptr;
    made = ProcessThreads();
    int16_t frames[2 * 512];
    if (synth) MidiSynthRender(synth, frames, 512);
    rendered = ProcessThreads();
    MidiSynthFree(synth);
  });
  maker.join();
  ASSERT_TRUE(created);
  ASSERT_GT(before, 0u) << "/proc/self/task cannot be read";
  EXPECT_EQ(made, before);
  EXPECT_EQ(rendered, before);
}

}  // namespace
