// The application on the headless framework: a small pack written to a temporary levels folder,
// a bank of short test clips, and helpers to start a story game without the menus and to read
// back what was said.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>

#include <nlohmann/json.hpp>

#include "app/mirkhallow.hpp"
#include "libbrannock/clock.hpp"
#include "libbrannock/config_service.hpp"
#include "libbrannock/messagebox.hpp"
#include "libbrannock/textview.hpp"
#include "src/game_selection.hpp"
#include "support/headless_test.hpp"
#include "support/test_files.hpp"

class AppTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    base = testfiles::fresh_dir("mirk-app");
    std::filesystem::create_directories(base / "levels");
    mirk::set_levels_base_path(base);
    for (const char* key : {"menu-move", "menu-select", "footstep", "jump", "_finish_level", "game_over", "lose_a_life",
                            "end_of_level", "grave", "edge", "_edge", "heal", "coin", "get_extra_life",
                            "get_jack_o_lantern", "coffin", "zombie", "duck", "stand", "player_shovel_attack", "save"}) {
      bank.set(key, test_clip(0.05));
    }
    clock().set(1000);
    // A game loop polls without waiting; once the script is done, a few seconds of play end it.
    script().set_idle_poll_limit(300);
    app = std::make_unique<mirk::Mirkhallow>(bank);
  }

  void TearDown() override {
    // The saves share the configuration folder with config.ini, which the framework keeps
    // using: only the save files go.
    if (app) remove_save_files(app->saveManager.saveDir);
    app.reset();
    // A high-score table filled here must not decide what a later test in this run sees.
    brannock::ConfigService& config = brannock::ConfigService::get_instance();
    config.localConfig.remove_section(brannock::scoreboardSection);
    config.write_local_config();
    mirk::set_levels_base_path({});
    std::filesystem::remove_all(base);
  }

  // A story level from 0 to `right` with no introduction; `extra` keys are laid over.
  static nlohmann::json level(int id, double right, nlohmann::json extra = nlohmann::json::object()) {
    nlohmann::json r = {{"level_id", id},
                        {"name", "Level" + std::to_string(id)},
                        {"boundaries", {{"left", 0}, {"right", right}}},
                        {"player_start", {{"x", 0}, {"y", 0}}},
                        {"objects", nlohmann::json::array()}};
    r.update(extra);
    return r;
  }

  std::filesystem::path pack_dir(const std::string& pack) {
    std::filesystem::path dir = base / "levels" / pack;
    std::filesystem::create_directories(dir);
    return dir;
  }

  void write_text(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
  }

  void write_level(const std::string& pack, int n, const nlohmann::json& record) {
    write_text(pack_dir(pack) / (std::to_string(n) + ".json"), record.dump());
  }

  // A story game on `pack` at level 1, as the mode menu's "Story" starts it.
  void start_story(const std::string& pack) {
    app->play.currentLevel.reset();
    app->play.player.reset();
    app->play.currentGame = pack;
    app->play.initialize_pack_sounds();
    app->play.gameStartTime = brannock::get_ticks();
    ASSERT_TRUE(app->play.load_level(1));
  }

  // Fills every place of the stored high-score table with `score`.
  static void fill_high_score_table(int score) {
    brannock::ConfigService& config = brannock::ConfigService::get_instance();
    for (int i = 1; i <= brannock::highScorePlaces; ++i) {
      config.localConfig.set(brannock::scoreboardSection, "score_" + std::to_string(i), std::to_string(score));
      config.localConfig.set(brannock::scoreboardSection, "name_" + std::to_string(i), "Top");
    }
    config.write_local_config();
  }

  static void remove_save_files(const std::filesystem::path& folder) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      if (it->path().filename().string().rfind("save_", 0) == 0) std::filesystem::remove_all(it->path(), ec);
    }
  }

  // Runs the application until the script runs out.
  template <typename F>
  void until_script_ends(F&& run) {
    EXPECT_THROW(run(), brannock::ScriptExhausted);
  }

  bool said(const std::string& text) {
    for (const auto& m : spoken().messages) {
      if (m.text == text) return true;
    }
    return false;
  }

  // The first spoken text that holds `part`, or empty.
  std::string said_containing(const std::string& part) {
    for (const auto& m : spoken().messages) {
      if (m.text.find(part) != std::string::npos) return m.text;
    }
    return {};
  }

  std::filesystem::path base;
  brannock::SoundBank bank;
  std::unique_ptr<mirk::Mirkhallow> app;
};
