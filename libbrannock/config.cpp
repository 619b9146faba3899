/*
 * INI text is parsed into ordered sections of key/value pairs, edited by name and written out
 * again, both for single documents and for the config.ini files. Values stay in their escaped file
 * form in memory: set doubles percent signs, get undoes that and fills in references, while
 * parsing, merging and writing pass the stored text on without escaping it again. Section and key
 * names are looked up before anything is added, so a repeated header or key in a file merges with
 * the earlier one. Reading adds to what a document already holds, so starting afresh needs a clear
 * first.
 */
#include "libbrannock/config.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "libbrannock/files.hpp"
#include "libbrannock/paths.hpp"
#include "libbrannock/refusal.hpp"
#include "libbrannock/run_state.hpp"

namespace fs = std::filesystem;

namespace brannock {

namespace {

std::string strip(const std::string& s) {
  // The casts below matter: isspace is undefined for a negative char, which a byte above 0x7F is
  // where char is signed. Text that is all whitespace ends with b equal to e and gives an empty
  // string.
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

// A tab counts as one character, just like a space.
size_t indent_of(const std::string& line) {
  size_t n = 0;
  while (n < line.size() && (line[n] == ' ' || line[n] == '\t')) ++n;
  return n;
}

// "%%" becomes "%", "%(key)s" the value of another key of the section; a lone "%" stays.
std::string unescape(const std::string& raw, const IniDocument::Section& section, int depth = 0) {
  std::string out;
  out.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '%') {
      out += raw[i];
      continue;
    }
    // Taken before the reference below, so "%%(x)s" comes out as the literal text "%(x)s".
    if (i + 1 < raw.size() && raw[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    // The depth limit ends references that lead back to themselves: with a = %(a)s the value is
    // followed ten levels down, then the reference is left standing as text. A reference to an
    // unknown key, or one without its ")s", also falls through and stays as written.
    if (i + 1 < raw.size() && raw[i + 1] == '(' && depth < 10) {
      size_t close = raw.find(")s", i + 2);
      if (close != std::string::npos) {
        std::string name = lower_key(raw.substr(i + 2, close - i - 2));
        auto it = std::find_if(section.begin(), section.end(),
                               [&](const auto& kv) { return kv.first == name; });
        if (it != section.end()) {
          out += unescape(it->second, section, depth + 1);
          // Leaves i on the closing "s", which the loop's own step then passes.
          i = close + 1;
          continue;
        }
      }
    }
    out += '%';
  }
  return out;
}

}  // namespace

// Storing and looking up both go through here, so " Volume " and "volume" are the same key.
std::string lower_key(const std::string& key) {
  std::string k = strip(key);
  std::transform(k.begin(), k.end(), k.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return k;
}

// The pointer reaches into sections_, so adding or removing a section can leave it dangling: fetch
// it after such a change, not before. Section names must match exactly, case included, unlike
// keys.
IniDocument::Section* IniDocument::find_section(const std::string& name) {
  for (auto& s : sections_) {
    if (s.first == name) return &s.second;
  }
  return nullptr;
}

const IniDocument::Section* IniDocument::section(const std::string& name) const {
  for (const auto& s : sections_) {
    if (s.first == name) return &s.second;
  }
  return nullptr;
}

bool IniDocument::has_section(const std::string& name) const { return section(name) != nullptr; }

void IniDocument::add_section(const std::string& name) {
  if (!find_section(name)) sections_.push_back({name, {}});
}

bool IniDocument::remove_section(const std::string& name) {
  auto it = std::find_if(sections_.begin(), sections_.end(),
                         [&](const auto& s) { return s.first == name; });
  if (it == sections_.end()) return false;
  sections_.erase(it);
  return true;
}

std::vector<std::string> IniDocument::sections() const {
  std::vector<std::string> names;
  for (const auto& s : sections_) names.push_back(s.first);
  return names;
}

bool IniDocument::has_option(const std::string& sec, const std::string& key) const {
  return get(sec, key).has_value();
}

// A key with an empty value gives an empty string; nothing is returned only when the section or
// key is absent.
std::optional<std::string> IniDocument::get(const std::string& sec, const std::string& key) const {
  const Section* s = section(sec);
  if (!s) return std::nullopt;
  std::string k = lower_key(key);
  for (const auto& kv : *s) {
    if (kv.first == k) return unescape(kv.second, *s);
  }
  return std::nullopt;
}

std::optional<long long> IniDocument::get_int(const std::string& sec, const std::string& key) const {
  auto v = get(sec, key);
  if (!v) return std::nullopt;
  std::string t = strip(*v);
  if (t.empty()) return std::nullopt;
  size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
  if (i == t.size()) return std::nullopt;
  // stoll stops at the first character it cannot use and would read "12px" as 12, so everything
  // after the sign must be a digit first. A lone sign has already been turned away.
  for (size_t j = i; j < t.size(); ++j) {
    if (!std::isdigit(static_cast<unsigned char>(t[j]))) return std::nullopt;
  }
  try {
    return std::stoll(t);
  } catch (const std::exception&) {
    return std::nullopt;  // out of range
  }
}

void IniDocument::set(const std::string& sec, const std::string& key, const std::string& value) {
  add_section(sec);
  Section* s = find_section(sec);
  std::string k = lower_key(key);
  // Values are kept escaped in memory, exactly as they stand in a file.
  std::string stored;
  // Doubling the percent signs makes get return exactly what was set: "50%" is stored as "50%%"
  // and read as "50%". A reference passed in here therefore comes back as plain text and is not
  // filled in.
  for (char c : value) {
    if (c == '%') stored += "%%";
    else stored += c;
  }
  for (auto& kv : *s) {
    if (kv.first == k) {
      kv.second = stored;
      return;
    }
  }
  s->push_back({k, stored});
}

bool IniDocument::remove_option(const std::string& sec, const std::string& key) {
  Section* s = find_section(sec);
  if (!s) return false;
  std::string k = lower_key(key);
  auto it = std::find_if(s->begin(), s->end(), [&](const auto& kv) { return kv.first == k; });
  if (it == s->end()) return false;
  s->erase(it);
  return true;
}

namespace {

// A line as the log shows it: control bytes as "?", cut short when long.
std::string describe_line(size_t number, const std::string& line) {
  std::string shown;
  for (char c : line.substr(0, 60)) {
    unsigned char u = static_cast<unsigned char>(c);
    shown += (u < 0x20 || u == 0x7f) ? '?' : c;
  }
  if (line.size() > 60) shown += "...";
  return "line " + std::to_string(number) + ": \"" + shown + "\"";
}

constexpr const char* byteOrderMark = "\xEF\xBB\xBF";

}  // namespace

std::vector<std::string> IniDocument::read_string(const std::string& text) {
  // rfind with position 0 can only match at the very start, so this tests for a leading mark,
  // whose three bytes are then dropped.
  std::istringstream in(text.rfind(byteOrderMark, 0) == 0 ? text.substr(3) : text);
  std::string line;
  std::string currentName;
  Section* current = nullptr;
  std::string* lastValue = nullptr;
  size_t lastIndent = 0;
  size_t number = 0;
  std::vector<KeptLine> kept;
  std::vector<std::string> unplaced;
  auto keep = [&](const std::string& raw, bool placed) {
    kept.push_back({current ? currentName : std::string(), strip(raw)});
    if (!placed) unplaced.push_back(describe_line(number, raw));
  };
  while (std::getline(in, line)) {
    ++number;
    // getline splits at "\n" only, so a file with Windows line ends leaves a "\r" on each line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string value = strip(line);
    if (value.empty()) {
      // A blank line ends the value above; an indented line after it is read as a line of its own.
      lastValue = nullptr;
      continue;
    }
    // Tested before continuation lines, so an indented comment does not become part of a value.
    // lastValue is left alone, and the value may go on after the comment.
    if (value[0] == '#' || value[0] == ';') {
      keep(line, true);
      continue;
    }
    size_t indent = indent_of(line);
    if (lastValue && indent > lastIndent) {
      // A continuation line of the value above.
      *lastValue += "\n" + value;
      continue;
    }
    lastValue = nullptr;
    // The size test keeps "[]" from opening a section without a name; it ends up among the
    // unplaced lines.
    if (value.front() == '[' && value.back() == ']' && value.size() > 2) {
      currentName = value.substr(1, value.size() - 2);
      add_section(currentName);
      // Looked up again after add_section, which may have moved the sections. For a repeated
      // header this is the existing section, and its keys are added to or replaced.
      current = find_section(currentName);
      continue;
    }
    // The first of either sign splits the line: "a:b=c" is key "a" with value "b=c".
    size_t delim = value.find_first_of("=:");
    std::string k = delim == std::string::npos ? std::string() : lower_key(value.substr(0, delim));
    if (!current || k.empty()) {
      keep(line, false);
      continue;
    }
    std::string v = strip(value.substr(delim + 1));
    auto it = std::find_if(current->begin(), current->end(),
                           [&](const auto& kv) { return kv.first == k; });
    if (it == current->end()) {
      current->push_back({k, v});
      // Taken after push_back, which may move the strings stored before. A repeated key keeps its
      // first position but takes the last value.
      lastValue = &current->back().second;
    } else {
      it->second = v;
      lastValue = &it->second;
    }
    lastIndent = indent;
  }
  // The kept lines are those of the text last read: it is the file they will be written back to.
  keptLines_ = std::move(kept);
  return unplaced;
}

namespace {
bool is_missing(const std::string& path) {
  // symlink_status does not follow links, so a link to nothing counts as present and goes on to be
  // read. So does a path whose status cannot be found out for another reason.
  std::error_code ec;
  return fs::symlink_status(path, ec).type() == fs::file_type::not_found;
}
}  // namespace

bool IniDocument::read_file(const std::string& path) { return !is_missing(path) && read_file_checked(path); }

OrRefusal<std::vector<std::string>> IniDocument::read_file_checked(const std::string& path) {
  if (is_missing(path)) return std::vector<std::string>{};
  // The namespace is needed because the member read_file hides the free function here. Nothing in
  // the document changes until the whole text is in hand.
  auto text = brannock::read_file(path, 16u << 20);
  if (!text) return text.refusal();
  return read_string(*text);
}

// Removals come first, then keys whose stored value differs from `before`. With a=1, b=2 before
// and a=1, b=3 after, a document holding a=9, b=2 ends with a=9, b=3. Its own kept comments stay.
void IniDocument::apply_changes(const IniDocument& before, const IniDocument& after) {
  for (const auto& [name, keys] : before.sections_) {
    const Section* now = after.section(name);
    if (!now) {
      remove_section(name);
      continue;
    }
    for (const auto& kv : keys) {
      bool kept = std::any_of(now->begin(), now->end(), [&](const auto& n) { return n.first == kv.first; });
      if (!kept) remove_option(name, kv.first);
    }
  }
  for (const auto& [name, keys] : after.sections_) {
    add_section(name);
    Section* mine = find_section(name);
    const Section* was = before.section(name);
    for (const auto& kv : keys) {
      std::optional<std::string> old;
      if (was) {
        for (const auto& w : *was) {
          if (w.first == kv.first) old = w.second;
        }
      }
      // A key that was not there before leaves `old` empty, which equals no string, so even an
      // empty new value is laid down.
      if (old == kv.second) continue;
      // Values are compared and copied as stored (escaped), so nothing is escaped twice.
      auto it = std::find_if(mine->begin(), mine->end(), [&](const auto& m) { return m.first == kv.first; });
      if (it == mine->end()) mine->push_back(kv);
      else it->second = kv.second;
    }
  }
}

// Kept lines from before the first section lead the text; the others follow the keys of their
// section, so a comment between two keys moves below them. Lines kept for a section since removed
// are not written.
std::string IniDocument::write_string() const {
  std::string out;
  auto write_kept = [&](const std::string& section) {
    for (const KeptLine& line : keptLines_) {
      if (line.section == section) out += line.text + "\n";
    }
  };
  write_kept("");
  for (const auto& [name, keys] : sections_) {
    out += "[" + name + "]\n";
    for (const auto& [k, v] : keys) {
      std::string value;
      for (char c : v) {
        // The tab makes the rest of a multi-line value read back as continuation lines, being
        // indented further than its key at the margin.
        if (c == '\n') value += "\n\t";
        else value += c;
      }
      out += k + " = " + value + "\n";
    }
    write_kept(name);
    out += "\n";
  }
  return out;
}

void IniDocument::write_file(const std::string& path) const { write_file_atomically(path, write_string()); }

// ---- framework-wide documents -----------------------------------------------------------

IniDocument& localConfig() { return run_state().localConfig; }

IniDocument& globalConfig() { return run_state().globalConfig; }

void read_config(bool readGlobal) {
  auto& fb = fallback_paths();
  // Without fallback paths reading does nothing and the documents stay as they are, whereas
  // write_config throws.
  if (!fb) return;
  std::string folder = readGlobal ? fb->globalPath : fb->gamePath;
  (readGlobal ? globalConfig() : localConfig()).read_file((fs::path(folder) / "config.ini").string());
}

void write_config(bool writeGlobal) {
  auto& fb = fallback_paths();
  if (!fb) throw Refusal("no configuration folder");
  std::string folder = writeGlobal ? fb->globalPath : fb->gamePath;
  (writeGlobal ? globalConfig() : localConfig()).write_file((fs::path(folder) / "config.ini").string());
}

// ---- Config -----------------------------------------------------------------------------

Config::Config(const std::string& title) : gameTitle(title) {
  globalPath = (fs::path(user_config_dir()) / "brannock").string();
  gamePath = (fs::path(globalPath) / game_folder_name(title)).string();
  std::error_code ec;
  // The game's folder lies inside the shared one, so this makes both. An error is ignored here:
  // the documents can still be used in memory, and writing them reports its own failure.
  fs::create_directories(gamePath, ec);
  read_local_config();
  read_global_config();
}

void Config::read_local_config() { localConfig.read_file((fs::path(gamePath) / "config.ini").string()); }
void Config::read_global_config() { globalConfig.read_file((fs::path(globalPath) / "config.ini").string()); }
void Config::write_local_config() { localConfig.write_file((fs::path(gamePath) / "config.ini").string()); }
void Config::write_global_config() { globalConfig.write_file((fs::path(globalPath) / "config.ini").string()); }

}  // namespace brannock
