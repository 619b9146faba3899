// The game's own voice through espeak-ng, used while no speech server can be reached: what it
// actually says, and that it keeps speaking however often the server comes and goes.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "libbrannock/speech_thread.hpp"
#include "support/test_files.hpp"

using namespace brannock;

namespace {

// Every sample espeak-ng hands over, kept for the test to listen to.
struct HeardSamples {
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<short> samples;

  void add(const short* data, int count) {
    std::lock_guard lock(mutex);
    samples.insert(samples.end(), data, data + count);
    arrived.notify_all();
  }
  // The samples once there are at least `count`, or all there are after a generous wait.
  std::vector<short> wait_for(size_t count) {
    std::unique_lock lock(mutex);
    arrived.wait_for(lock, std::chrono::seconds(20), [&] { return samples.size() >= count; });
    return samples;
  }
};

double rms(const std::vector<short>& samples) {
  double sum = 0;
  for (short s : samples) sum += static_cast<double>(s) * s;
  return samples.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

VoiceHooks quiet_hooks(std::vector<std::string>& notes) {
  VoiceHooks hooks;
  hooks.ticks = [] { return 0u; };
  hooks.note = [&notes](const std::string& line) { notes.push_back(line); };
  hooks.ending = [] { return false; };
  return hooks;
}

}  // namespace

// With no speech server at all, a message goes to espeak-ng and comes out as speech: samples with
// sound in them, not silence and not only the line that names the fallback.
TEST(FallbackVoice, SpeaksAMessageAsAudibleSamples) {
  static HeardSamples heard;  // espeak-ng's thread may hand over samples up to the process's end
  ASSERT_TRUE(send_fallback_samples_to([](const short* data, int count) { heard.add(data, count); }))
      << "the fallback started before this test could listen to it";
  std::vector<std::string> notes;
  RecoveringSpeech voice([] { return std::unique_ptr<SpeechProvider>(); }, make_screen_reader_provider,
                         quiet_hooks(notes));
  ASSERT_TRUE(voice.speak("The gate of the graveyard is open", true, Priority::Important));

  const std::vector<short> samples = heard.wait_for(11025);  // half a second at espeak-ng's rate
  ASSERT_GE(samples.size(), 11025u) << "hardly anything was synthesised";
  EXPECT_GT(rms(samples), 300.0);
  voice.close();
}

// Each time the server goes away the fallback opens again, and each time it is back the fallback
// closes. A fallback opened for the second time must not be stuck there: its cancel, as the next
// message interrupts, used to never return, leaving the game mute for good. Played to a sound
// card that cannot be opened, as on a machine with no sound at all, so the test makes no noise.
TEST(FallbackVoice, SpeaksAfterBeingClosedAndOpenedAgainManyTimes) {
  const auto folder = testfiles::fresh_dir("fallback-voice");
  std::ofstream(folder / "asound.conf") << "pcm.!default { type hw card 99 }\n";
  ::setenv("ALSA_CONFIG_PATH", (folder / "asound.conf").c_str(), 1);
  ::setenv("PULSE_SERVER", (folder / "no-sound-server").c_str(), 1);

  auto done = std::make_shared<std::promise<int>>();
  std::future<int> spoken = done->get_future();
  std::thread([done] {
    int rounds = 0;
    for (; rounds < 4; ++rounds) {
      std::unique_ptr<SpeechProvider> fallback = make_screen_reader_provider();
      if (!fallback) break;
      const bool first = fallback->speak("Speech server lost", true, Priority::Important);
      const bool second = fallback->speak("learn sounds", true, Priority::Normal);
      fallback->close();
      if (!first || !second) break;
    }
    done->set_value(rounds);
  }).detach();  // left behind, stuck, if the fallback hangs: the test reports it and ends

  ASSERT_EQ(spoken.wait_for(std::chrono::seconds(30)), std::future_status::ready)
      << "the fallback never came back from speaking after it was opened again";
  EXPECT_EQ(spoken.get(), 4);
}
