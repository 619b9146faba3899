// INI documents and the two config.ini files (the game's own and the maker-wide one).
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "libbrannock/refusal.hpp"

namespace brannock {

// An INI document in our dialect: "[section]", "key = value" (":" accepted on read), keys
// lower-cased, "#" and ";" comments, indented continuation lines, "%%" for a literal percent.
// Sections and keys keep the order in which they were added.
class IniDocument {
 public:
  using Section = std::vector<std::pair<std::string, std::string>>;

  bool has_section(const std::string& section) const;
  void add_section(const std::string& section);  // no-op when present
  bool remove_section(const std::string& section);
  std::vector<std::string> sections() const;

  bool has_option(const std::string& section, const std::string& key) const;
  std::optional<std::string> get(const std::string& section, const std::string& key) const;
  // A whole number, or nothing when missing or not a whole number.
  std::optional<long long> get_int(const std::string& section, const std::string& key) const;
  // Adds the section when missing. Values are stored as given; escaping happens on write.
  void set(const std::string& section, const std::string& key, const std::string& value);
  bool remove_option(const std::string& section, const std::string& key);
  const Section* section(const std::string& name) const;

  void clear() {
    sections_.clear();
    keptLines_.clear();
  }
  bool empty() const { return sections_.empty() && keptLines_.empty(); }

  // Takes in a file's text: sections and keys are added or replace those of the same name. A
  // byte-order mark is skipped. Comments and lines that cannot be placed (a key before any
  // section, stray bytes, a line without "=") are kept as they stand and written back, so a
  // hand-edited file loses nothing; the lines that could not be placed are given back, each
  // described with its line number, for the log.
  std::vector<std::string> read_string(const std::string& text);
  // Reads a file; false (and the document untouched) when it cannot be opened.
  bool read_file(const std::string& path);
  // The same, telling a file that is not there (nothing to keep, no refusal) from one that is
  // there but could not be read whole (refused with its reason): the lines read_string could not
  // place.
  OrRefusal<std::vector<std::string>> read_file_checked(const std::string& path);
  // Lays onto this document what changed from `before` to `after` (keys set, added or removed,
  // sections added or removed), leaving everything else as it is: how a copy of the game writes
  // its own changes over a file another copy may have changed meanwhile.
  void apply_changes(const IniDocument& before, const IniDocument& after);
  std::string write_string() const;
  // Writes atomically (temporary file, flush, sync, rename). Throws a Refusal.
  void write_file(const std::string& path) const;

 private:
  // A comment or unplaceable line, kept with the section it stood in ("" before any section).
  struct KeptLine {
    std::string section;
    std::string text;
  };
  std::vector<std::pair<std::string, Section>> sections_;
  std::vector<KeptLine> keptLines_;
  Section* find_section(const std::string& name);
};

std::string lower_key(const std::string& key);

// The framework-wide documents used by read_config / write_config, separate from those of
// ConfigService and kept with the run-wide state (run_state.hpp); they use the shared fallback
// paths.
IniDocument& localConfig();
IniDocument& globalConfig();
void read_config(bool readGlobal = false);
// Lets a failure reach the caller (a Refusal).
void write_config(bool writeGlobal = false);

// A self-contained configuration for one game, independent of the shared services.
class Config {
 public:
  explicit Config(const std::string& gameTitle);

  void read_local_config();
  void read_global_config();
  void write_local_config();   // throws on failure
  void write_global_config();  // throws on failure

  std::string gameTitle;
  std::string globalPath;
  std::string gamePath;
  IniDocument localConfig;
  IniDocument globalConfig;
};

}  // namespace brannock
