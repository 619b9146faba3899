// The pack checker. The level checks are the game's own: the file is read by read_level_file
// (the game's size and nesting limits), the record by take_level_record, the start by
// read_player_start, and the level is then built with the Level constructor. The reading and the
// building tell their problems to the checker's own sink, which wants every one: a refused
// object does not hide the next, and what the game reads past quietly (keys it never reads,
// names it does not know, objects beyond the boundaries) is named too. Everything the game would
// meet later is checked here in addition.
#include "app/pack_check.hpp"

#include <chrono>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <iostream>
#include <optional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/check_progress.hpp"
#include "app/hearing_check.hpp"
#include "libbrannock/clip.hpp"
#include "libbrannock/files.hpp"
#include "libbrannock/sound.hpp"
#include "src/level.hpp"
#include "src/level_record.hpp"
#include "src/object_kinds.hpp"
#include "src/game_selection.hpp"
#include "src/pack_sound_system.hpp"
#include "src/player.hpp"

namespace fs = std::filesystem;
using nlohmann::json;

namespace mirk {

namespace {

// The stage the checker builds its levels on: nothing is shown, played or said, so the level's
// introduction does not wait for a player and no sound reaches the device; what the level would
// write in the log is gathered with its problems.
class CheckingStage final : public brannock::Stage {
 public:
  explicit CheckingStage(LevelProblems& problems) : problems_(problems) {}

  void messagebox(const std::string&, const brannock::SoundBank*) override {}
  void show_dialog(const json&, const brannock::SoundBank*) override {}
  void cut_scene(const brannock::SoundBank&, const std::string&) override {}
  void start_ambience(const std::vector<std::string>&) override {}
  void stop_ambience() override {}
  void stop_all_sounds() override {}
  void speak(const std::string&) override {}
  void note(const std::string& line) override { problems_.report({line, std::nullopt, "", false}); }
  brannock::Channel play_sound(const brannock::SoundBank&, const std::string&, const brannock::PlayOptions&) override {
    return {};
  }
  brannock::Channel play_sound(const brannock::ClipPtr&, const brannock::PlayOptions&) override { return {}; }
  brannock::Channel play_clip(const brannock::ClipPtr&, const brannock::PlayOptions&) override { return {}; }
  brannock::Channel obj_play(const brannock::SoundBank&, const std::string&, brannock::Pos, brannock::Pos, bool) override {
    return {};
  }
  brannock::Channel obj_play(const brannock::ClipPtr&, brannock::Pos, brannock::Pos, bool,
                             brannock::SoundPriority) override {
    return {};
  }
  brannock::Channel obj_update(brannock::Channel, brannock::Pos, brannock::Pos) override { return {}; }
  void obj_stop(brannock::Channel) override {}
  bool is_busy(brannock::Channel) const override { return false; }
  brannock::Channel play_directional_sound(const brannock::SoundBank&, const std::string&, brannock::Pos, brannock::Pos,
                                           double, double, brannock::SoundPriority) override {
    return {};
  }
  brannock::Channel play_random_falling(const std::vector<brannock::ClipPtr>&, double, double, double, double, double,
                                        brannock::Channel) override {
    return {};
  }
  void set_listener_facing(int) override {}

 private:
  LevelProblems& problems_;
};

// Every problem the reading and the building of one level tell, in the order told.
class GatheredProblems final : public LevelProblems {
 public:
  void report(const LevelProblem& problem) override { problems_.push_back(problem); }
  bool wants_every_problem() const override { return true; }
  const std::vector<LevelProblem>& problems() const { return problems_; }

 private:
  std::vector<LevelProblem> problems_;
};

bool valid_utf8(const std::string& text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values past the last code point are not UTF-8.
    static constexpr uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return false;
    i += length;
  }
  return true;
}

// The clips a level names outside its objects' sound overrides (which the level checks itself),
// each with where it is named.
std::vector<std::pair<std::string, std::string>> named_clips(const LevelRecord& record, const json& levelData) {
  std::vector<std::pair<std::string, std::string>> clips;
  auto add_text = [&](const json& holder, const char* key, const std::string& where) {
    auto it = holder.is_object() ? holder.find(key) : holder.end();
    if (it != holder.end() && it->is_string() && !it->get<std::string>().empty()) {
      clips.emplace_back(where + "\"" + key + "\"", it->get<std::string>());
    }
  };
  clips.emplace_back("\"footstep_sound\"", record.footstepSound);
  for (size_t i = 0; i < record.objects.size(); ++i) {
    const ObjectRecord& object = record.objects[i];
    const std::string where = "objects[" + std::to_string(i) + "]: ";
    // Only a plain object's record reads a "sound", and it names the object's clip.
    if (!object.sound.empty()) clips.emplace_back(where + "\"sound\"", object.sound);
    // An override naming a clip nobody has is passed over in silence by the level.
    if (object.soundOverrides) {
      for (const char* key : {"launch", "hit_sound"}) add_text(*object.soundOverrides, key, where + "sound override ");
      // Not every kind's "base" is a clip: the grasping hands' is the stem of three.
      if (object_kind(object.kind).baseIsClip) add_text(*object.soundOverrides, "base", where + "sound override ");
    }
  }
  for (const auto& [weapon, entry] : record.weaponSoundOverrides.items()) {
    for (const char* key : {"attack_sound", "hit_sound"}) add_text(entry, key, "weapon override \"" + weapon + "\": ");
  }
  for (size_t i = 0; i < record.customWeapons.size(); ++i) {
    for (const char* key : {"attack_sound", "hit_sound", "craft_sound"}) {
      add_text(record.customWeapons[i], key, "custom_weapons[" + std::to_string(i) + "]: ");
    }
  }
  if (auto dialog = levelData.find("dialog"); dialog != levelData.end() && dialog->is_object()) {
    add_text(*dialog, "sound", "dialog: ");
    if (auto entries = dialog->find("entries"); entries != dialog->end() && entries->is_array()) {
      for (size_t i = 0; i < entries->size(); ++i) add_text((*entries)[i], "sound", "dialog: entries[" + std::to_string(i) + "]: ");
    }
  }
  return clips;
}

class PackChecker {
 public:
  PackChecker(const fs::path& packDir, const fs::path& generalSounds, CheckProgress* progress)
      : packDir_(packDir), packName_(packDir.filename().string()), generalSounds_(generalSounds), progress_(progress) {}

  PackCheck run() {
    std::error_code ec;
    if (!fs::is_directory(packDir_, ec)) {
      fatal(packDir_.string(), ec && ec != std::errc::no_such_file_or_directory ? ec.message() : "not a folder");
      return result_;
    }
    // A folder that cannot be listed or looked into would pass for one without levels.
    fs::directory_iterator listing(packDir_, ec);
    if (ec) {
      fatal(packName_, "the folder cannot be read: " + ec.message());
      return result_;
    }
    load_clips();
    for (const auto& [key, clip] : bank_.entries()) {
      if (bank_.contains(key + "_attack")) monsterKinds_.push_back(key);
    }
    const size_t total = count_level_files(packDir_);
    for (int n = 1;; ++n) {
      if (progress_) progress_->at(n - 1, total);
      const fs::path file = packDir_ / (std::to_string(n) + ".json");
      const bool there = fs::exists(file, ec);
      if (ec) {
        fatal(shown(file), ec.message());
        return result_;
      }
      if (!there) break;  // the game plays the unbroken run from 1.json
      check_level(file, n);
      ++result_.levelsChecked;
    }
    if (result_.levelsChecked == 0) fatal(packName_, "no 1.json: the pack has no first level");
    check_end_scenes();
    for (const char* text : {"instructions.txt", "credits.txt"}) check_text(packDir_ / text);
    return result_;
  }

 private:
  void problem(const std::string& file, const std::string& what) { result_.problems.push_back(file + ": " + what); }
  void fatal(const std::string& file, const std::string& what) {
    problem(file, what);
    result_.playable = false;
  }
  std::string shown(const fs::path& file) const { return packName_ + "/" + file.filename().string(); }

  fs::path pack_sounds() const { return pack_sounds_beside(packDir_); }

  void load_clips() {
    bank_ = brannock::load_sound_bank(generalSounds_.string());
    brannock::BankLoadReport report;
    const brannock::SoundBank packClips = brannock::load_sound_bank(pack_sounds().string(), &report);
    for (const std::string& error : report.errors) problem("sounds/" + packName_, error);
    for (const auto& [key, clip] : packClips.entries()) bank_.set(key, clip);
  }

  void check_level(const fs::path& file, int number) {
    // Read as the game reads it: within the size and nesting limits, so no file can overflow
    // the checker's stack either.
    brannock::OrRefusal<LevelFile> read = read_level_file(file, true);
    if (!read) {
      const bool damaged = read.refusal().kind() == brannock::Refusal::Kind::Damaged;
      return fatal(shown(file), damaged ? "not JSON: " + read.reason() : read.reason());
    }
    const json levelData = read->outline;
    GatheredProblems problems;
    LevelRecord record;
    try {
      record = take_level_record(*read, problems);
    } catch (const brannock::Refusal& e) {  // the level file is no record at all
      return fatal(shown(file), e.what());
    }
    brannock::OrRefusal<StartPosition> start = read_player_start(levelData);
    if (!start) problems.report({"Level " + std::to_string(number) + ": " + start.reason(), std::nullopt, "player_start", true});
    const std::vector<std::pair<std::string, std::string>> clips = named_clips(record, levelData);
    find_silent_monsters(record, problems);
    const std::optional<std::string> ambience = record.ambience;
    build_level(std::move(record), start ? *start : StartPosition{}, problems);
    // Read in the file's order, then built: an object's problems are told together, the level's
    // own before the first object's.
    std::vector<LevelProblem> found_in_order = problems.problems();
    std::stable_sort(found_in_order.begin(), found_in_order.end(), [](const LevelProblem& a, const LevelProblem& b) {
      return a.object.value_or(0) + a.object.has_value() < b.object.value_or(0) + b.object.has_value();
    });
    for (const LevelProblem& found : found_in_order) {
      if (found.refuses) result_.playable = false;
      // What a thing says as it is built names its place in the level, not in the file.
      const bool placed = !found.object || found.line.rfind("Level ", 0) == 0;
      problem(shown(file), (placed ? "" : "objects[" + std::to_string(*found.object) + "]: ") + found.line);
    }
    for (const auto& [where, clip] : clips) {
      if (!bank_.contains(clip)) problem(shown(file), where + " names the clip \"" + clip + "\", which neither the game nor the pack has");
    }
    if (ambience) check_ambience(file, *ambience);
  }

  void find_silent_monsters(const LevelRecord& record, LevelProblems& problems) const {
    const std::string label = "Level " + std::to_string(record.levelId) + ": ";
    for (const ObjectRecord& object : record.objects) {
      if (!object.enemy) continue;
      const std::string where = label + "objects[" + std::to_string(object.place) + "]: ";
      auto silent = [&](const std::string& key, const std::string& kind) {
        if (kind.empty() || monster_kind_has_loop(bank_, kind)) return;
        std::optional<std::string> meant = brannock::nearest_name(kind, monsterKinds_);
        problems.report({where + "\"" + key + "\": \"" + kind +
                             "\" is no monster the game or the pack has a loop clip for: it would be heard as a \"" +
                             monsterStandInLoop + "\"" +
                             (meant ? "; did you mean \"" + *meant + "\"?" : ""),
                         object.place, key, false});
      };
      silent("enemy_type", object.enemyType);
      if (object.enemy->canSpawn) silent("spawn_type", object.enemy->spawnType);
    }
  }

  // The level as the game builds it, on a stage where its introduction waits for nobody.
  void build_level(LevelRecord record, const StartPosition& start, GatheredProblems& problems) {
    const std::optional<std::string> ambience = record.ambience;
    CheckingStage stage(problems);
    try {
      Player player(start.x, start.y, bank_, stage);
      Level level(std::move(record), bank_, player, packName_, problems, stage);
      for (std::string& line : check_hearing(level, ambience, ambience_folders(pack_sounds(), generalSounds_), measures_)) {
        problems.report({std::move(line), std::nullopt, "", false});
      }
    } catch (const std::exception& e) {  // a failure the game would meet too
      problems.report({e.what(), std::nullopt, "", true});
    }
  }

  void check_ambience(const fs::path& file, const std::string& name) {
    if (fs::path(name).has_parent_path()) return;  // the level's own check has named it
    for (const fs::path& folder : ambience_folders(pack_sounds(), generalSounds_)) {
      std::error_code ec;
      if (!fs::exists(folder / name, ec)) continue;
      // Ambience is streamed as music, so no clip's limit holds it.
      check_decodes(folder / name, (folder / name).string(), "ambience", std::numeric_limits<size_t>::max());
      return;
    }
    problem(shown(file), "\"ambience\": \"" + name + "\" is in neither sounds/" + packName_ + "/ambience/ nor sounds/ambience/");
  }

  void check_end_scenes() {
    for (const char* name : endSceneFiles) {
      std::error_code ec;
      if (fs::exists(packDir_ / name, ec)) check_decodes(packDir_ / name, shown(packDir_ / name), "end scene", brannock::clipPcmLimitBytes);
    }
  }

  void check_decodes(const fs::path& file, const std::string& shownAs, const std::string& what, size_t maxPcmBytes) {
    try {
      brannock::Clip::load_file(file.string(), maxPcmBytes);
    } catch (const std::runtime_error& e) {
      problem(shownAs, what + " does not decode: " + e.what());
    }
  }

  void check_text(const fs::path& file) {
    std::error_code ec;
    if (!fs::exists(file, ec)) return;
    brannock::OrRefusal<std::string> text = brannock::read_file(file.string());
    if (!text) return problem(shown(file), text.reason());
    if (!valid_utf8(*text)) problem(shown(file), "not UTF-8 text");
  }

  fs::path packDir_;
  std::string packName_;
  fs::path generalSounds_;
  CheckProgress* progress_;
  brannock::SoundBank bank_;
  std::vector<std::string_view> monsterKinds_;  // the bank's keys that have an attack clip beside them
  ClipMeasures measures_;  // the pack's levels share their clips
  PackCheck result_;
};

}  // namespace

PackCheck check_pack(const fs::path& packDir, const fs::path& generalSounds, CheckProgress* progress) {
  fs::path folder = fs::absolute(packDir).lexically_normal();
  if (folder.filename().empty()) folder = folder.parent_path();  // given as "pack/"
  return PackChecker(folder, generalSounds, progress).run();
}

int report_pack_check(const fs::path& packDir, const fs::path& generalSounds, std::ostream& out) {
  // The problems come at the end, so a big pack tells how far it has got meanwhile.
  const auto start = std::chrono::steady_clock::now();
  CheckProgress progress(
      [start] {
        return static_cast<uint32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
      },
      [&out](int percent) { out << checking_levels_line(percent) << std::endl; });
  const PackCheck check = check_pack(packDir, generalSounds, &progress);
  for (const std::string& line : check.problems) out << line << "\n";
  out << packDir.string() << ": " << check.levelsChecked << (check.levelsChecked == 1 ? " level" : " levels")
      << " checked, " << check.problems.size() << (check.problems.size() == 1 ? " problem" : " problems") << "; "
      << (check.playable ? "the pack can be played" : "the pack cannot be played") << std::endl;
  return check.playable ? 0 : 1;
}

}  // namespace mirk
