// The game's config.ini as a player or another program may have left it: read, the high-score
// table built from it, written back and read again. Whatever was read must come back the same,
// and a score entered into the table must still be there after the next read.
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <numeric>

#include "support.hpp"

#include "libbrannock/config_service.hpp"

namespace {

using brannock::IniDocument;

bool same(const IniDocument& a, const IniDocument& b) {
  if (a.sections() != b.sections()) return false;
  for (const std::string& name : a.sections()) {
    if (*a.section(name) != *b.section(name)) return false;
  }
  return true;
}

void check(bool holds, const char* what, const IniDocument& doc) {
  if (holds) return;
  std::cerr << what << "\n---\n" << doc.write_string() << "---" << std::endl;
  __builtin_trap();
}

// The table as a fresh start of the game reads it from disk.
std::vector<brannock::HighScore> table_after_restart(brannock::ConfigService& config) {
  config.localConfig.clear();
  config.read_local_config();
  brannock::localConfig().clear();
  return brannock::Scoreboard(0, &config).get_high_scores();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = fuzz::as_text(data, size);
  fuzz::start_input(text);
  brannock::ConfigService& config = brannock::ConfigService::get_instance();
  const std::filesystem::path file = std::filesystem::path(config.pathService->gamePath) / "config.ini";
  fuzz::write_text(file, text);

  config.localConfig.clear();
  config.read_local_config();
  IniDocument again;
  again.read_string(config.localConfig.write_string());
  check(same(config.localConfig, again), "the written document reads back differently", config.localConfig);

  brannock::localConfig().clear();
  brannock::Scoreboard board(0, &config);
  const IniDocument beforeWrite = config.localConfig;
  config.write_local_config();
  const std::vector<brannock::HighScore> table = board.get_high_scores();
  check(table_after_restart(config) == table, "the high-score table changed on its way through the file",
        beforeWrite);
  check(same(config.localConfig, beforeWrite), "config.ini changed on its way through the file", beforeWrite);

  // A new score, under a name taken from the input, enters the table and stays there.
  brannock::Scoreboard entering(0, &config);
  entering.set_score(static_cast<int>(std::accumulate(data, data + size, 0u) % 100000) + 1);
  entering.add_high_score(std::string(text.substr(0, 40)));
  check(table_after_restart(config) == entering.get_high_scores(), "an entered score did not survive a restart",
        config.localConfig);
  return 0;
}
