/*
 * Makes the text of complaints about hand-written JSON records. Values and bounds become short
 * strings, and a key outside the list of read ones goes to the caller's `tell` with a suggestion.
 * That suggestion comes from measuring the edits between the written key and each known name and
 * keeping the closest. No state is kept between calls.
 */
#include "libbrannock/json_record.hpp"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <locale>
#include <sstream>

namespace brannock {

void print_line(const std::string& line) { std::cout << line << std::endl; }

namespace {
template <class Json>
std::string shown(const Json& value) {
  constexpr size_t maxChars = 40;
  // Text with broken UTF-8 is shown with replacement characters rather than throwing.
  std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // The limit counts bytes: 41 or more become the first 37 and three dots.
  if (text.size() > maxChars) text = text.substr(0, maxChars - 3) + "...";
  return text;
}
}  // namespace

std::string shown_value(const nlohmann::json& value) { return shown(value); }
std::string shown_value(const nlohmann::ordered_json& value) { return shown(value); }

std::string shown_number(double value) {
  std::ostringstream out;
  // A global locale with a decimal comma would otherwise turn 0.5 into 0,5.
  out.imbue(std::locale::classic());
  // At 17 digits 0.1 would show as 0.10000000000000001.
  out.precision(15);
  out << value;
  return out.str();
}

namespace {
// Edits between two names, a swap of neighbours counting as one; case is no difference.
size_t edits_between(std::string_view a, std::string_view b) {
  // std::tolower is undefined for negative values, which a plain char of a UTF-8 byte can be.
  auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
  // d[i][j] holds the edits between the first i characters of `a` and the first j of `b`.
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t change = lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
      // "tpye" against "type" costs 1 here, where two changes would cost 2.
      if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) && lower(a[i - 2]) == lower(b[j - 1])) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

// A space or a hyphen where the name has an underscore is the commonest slip of all.
std::string as_written_in_names(std::string_view name) {
  std::string plain(name);
  for (char& c : plain) {
    if (c == ' ' || c == '-') c = '_';
  }
  return plain;
}
}  // namespace

std::optional<std::string> nearest_name(std::string_view written, const std::vector<std::string_view>& known) {
  const std::string plain = as_written_in_names(written);
  std::optional<std::string> best;
  // One more than the edits allowed: a 6-letter name may differ by 2, a 12-letter one by 4.
  size_t bestEdits = std::max<size_t>(2, plain.size() / 3) + 1;
  for (std::string_view name : known) {
    const size_t edits = edits_between(plain, name);
    // On a tie the earlier name in `known` stays.
    if (edits < bestEdits) bestEdits = edits, best = std::string(name);
  }
  return best;
}

std::string did_you_mean(std::string_view written, const std::vector<std::string_view>& known) {
  std::optional<std::string> meant = nearest_name(written, known);
  return meant ? "; did you mean \"" + *meant + "\"?" : "";
}

void name_keys_not_read(const nlohmann::json& record, const std::vector<std::string_view>& read,
                        const std::string& where,
                        const std::function<void(const std::string& key, const std::string& line)>& tell) {
  // items() on a list would give its indexes as keys.
  if (!record.is_object()) return;
  for (const auto& [key, value] : record.items()) {
    // This match is exact, so "Speed" is told of when only "speed" is read, and the suggestion,
    // blind to case, finds it at 0 edits.
    if (std::find(read.begin(), read.end(), key) != read.end()) continue;
    tell(key, where + "\"" + key + "\" is not a key the game reads" + did_you_mean(key, read));
  }
}

}  // namespace brannock
