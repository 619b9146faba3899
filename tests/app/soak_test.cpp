// An hour of survival (216,000 frames at 60 a second) on the default pack, played on the manual
// clock by random held keys, with the real sounds. Run under the sanitizers, it shows that a
// long session neither crashes nor leaks: the live heap at the start of each wave is printed,
// and once the waves have reached their full length it must stay flat.
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <cstdio>
#include <random>
#include <vector>

#include "app_fixture.hpp"

#include "libbrannock/clock.hpp"

#if defined(__SANITIZE_ADDRESS__)
#define MIRK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MIRK_ASAN 1
#endif
#endif
#ifdef MIRK_ASAN
// The sanitizer's own count of live bytes (its header is not installed with every compiler).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

namespace key = brannock::key;

constexpr uint64_t framesInAnHour = 216000;
// From this wave on every wave is as long as a wave gets.
constexpr int firstFullLengthWave = 10;

size_t live_heap_bytes() {
#ifdef MIRK_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

// A player who mostly walks on and fights, at random: every few frames the held keys change.
// Each frame ends with the loop's last poll; after an hour of frames the player presses Escape.
// Boxes are answered with Return.
class RandomPlayer : public brannock::InputBackend {
 public:
  explicit RandomPlayer(mirk::Mirkhallow& app) : app_(app) {}

  bool poll(brannock::Event& out) override {
    if (escaped_) return false;
    if (frames_ == framesInAnHour) {
      escaped_ = true;
      out = {};
      out.type = brannock::EventType::KeyDown;
      out.key = key::Escape;
      return true;
    }
    end_of_frame();
    return false;
  }

  bool wait(brannock::Event& out, int) override {
    brannock::clock().advance_to(brannock::get_ticks() + 50);
    out = {};
    out.type = (pressed_ = !pressed_) ? brannock::EventType::KeyDown : brannock::EventType::KeyUp;
    out.key = key::Return;
    return true;
  }

  void discard_pending() override {}
  bool is_key_down(brannock::Key k) override { return std::count(held_.begin(), held_.end(), k) != 0; }
  brannock::Mod mod_state() override { return brannock::mod::None; }

  uint64_t frames() const { return frames_; }
  // The live heap as each wave began, by wave.
  std::vector<std::pair<int, size_t>> heapByWave;

 private:
  void end_of_frame() {
    ++frames_;
    if (app_.play.player) app_.play.player->set_god_mode(true);  // a run that lasts the hour
    if (app_.play.wave != lastWave_) {
      lastWave_ = app_.play.wave;
      heapByWave.emplace_back(lastWave_, live_heap_bytes());
      std::printf("Wave %d at frame %llu: live heap %zu KB\n", lastWave_, static_cast<unsigned long long>(frames_),
                  heapByWave.back().second / 1024);
      std::fflush(stdout);
    }
    if (frames_ >= nextChange_) change_held_keys();
  }

  void change_held_keys() {
    nextChange_ = frames_ + std::uniform_int_distribution<uint64_t>(5, 90)(random_);
    held_.clear();
    auto chance = [this](double p) { return std::bernoulli_distribution(p)(random_); };
    // A wave ends only when its monsters are dead: now and then the player hunts the nearest.
    const std::optional<double> monster = nearest_monster();
    if (monster && chance(0.5)) held_.push_back(*monster < app_.play.player->get_x() ? key::Left : key::Right);
    else if (chance(0.75)) held_.push_back(key::Right);
    else if (chance(0.5)) held_.push_back(key::Left);
    if (chance(0.5)) held_.push_back(key::LCtrl);
    if (chance(0.2)) held_.push_back(key::Up);
    if (chance(0.1)) held_.push_back(key::Down);
    if (chance(0.3)) held_.push_back(key::Space);
    if (chance(0.1)) held_.push_back(key::F);
    if (chance(0.05)) held_.push_back(static_cast<brannock::Key>(key::Num1 + std::uniform_int_distribution<int>(0, 9)(random_)));
    if (chance(0.02)) held_.push_back(key::I);
  }

  std::optional<double> nearest_monster() const {
    if (!app_.play.currentLevel || !app_.play.player) return std::nullopt;
    std::optional<double> nearest;
    for (const auto& enemy : app_.play.currentLevel->enemies()) {
      if (!enemy->isActive) continue;
      if (!nearest || std::fabs(enemy->xPos - app_.play.player->get_x()) < std::fabs(*nearest - app_.play.player->get_x())) {
        nearest = enemy->xPos;
      }
    }
    return nearest;
  }

  mirk::Mirkhallow& app_;
  std::mt19937_64 random_{20241031};
  std::vector<brannock::Key> held_;
  uint64_t frames_ = 0;
  uint64_t nextChange_ = 0;
  int lastWave_ = 0;
  bool escaped_ = false;
  bool pressed_ = false;
};

}  // namespace

TEST_F(AppTest, AnHourOfSurvivalOnTheDefaultPackKeepsTheHeapFlat) {
  mirk::set_levels_base_path(MIRK_RUN_DIR);
  app.reset();
  app = std::make_unique<mirk::Mirkhallow>(brannock::load_sound_bank(MIRK_RUN_DIR "/sounds"));
  ASSERT_FALSE(app->sounds.empty());
  app->play.currentGame = "escape_from_mirkhallow";
  app->play.initialize_pack_sounds();
  // Nothing keeps what is said: a recorder would grow for the whole hour.
  brannock::Speech::get_instance().set_provider(nullptr);
  auto input = std::make_unique<RandomPlayer>(*app);
  RandomPlayer& player = *input;
  brannock::Input::get_instance().set_backend(std::move(input));

  ASSERT_TRUE(app->survival.begin());
  app->survival.play_waves();

  EXPECT_EQ(player.frames(), framesInAnHour);
  std::vector<size_t> fullLength;
  for (const auto& [wave, bytes] : player.heapByWave) {
    if (wave > firstFullLengthWave) fullLength.push_back(bytes);
  }
  ASSERT_GE(fullLength.size(), 6u) << "the waves never reached their full length";
  // Flat: the later waves hold no more than the first full-length ones, give or take what one
  // wave's random objects weigh (a few KB); a level or its sounds kept alive would be far more.
  const size_t third = fullLength.size() / 3;
  const size_t early = *std::max_element(fullLength.begin(), fullLength.begin() + third);
  const size_t late = *std::min_element(fullLength.end() - third, fullLength.end());
  EXPECT_LT(late, early + 128 * 1024) << "the live heap grows from wave to wave";
}
