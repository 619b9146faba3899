// INI documents and the two config.ini files (the game's own and the maker-wide one).
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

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

  void clear() { sections_.clear(); }
  bool empty() const { return sections_.empty(); }

  // Takes in a file's text: sections and keys are added or replace those of the same name.
  // Malformed lines are passed over; what was read before or beside them stays.
  void read_string(const std::string& text);
  // Reads a file; false (and the document untouched) when it cannot be opened.
  bool read_file(const std::string& path);
  std::string write_string() const;
  // Writes atomically (temporary file, flush, sync, rename). Throws std::runtime_error.
  void write_file(const std::string& path) const;

 private:
  std::vector<std::pair<std::string, Section>> sections_;
  Section* find_section(const std::string& name);
};

std::string lower_key(const std::string& key);

// The framework-wide documents used by read_config / write_config, separate from those of
// ConfigService; they use the shared fallback paths.
IniDocument& localConfig();
IniDocument& globalConfig();
void read_config(bool readGlobal = false);
// Lets a failure reach the caller (std::runtime_error).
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
