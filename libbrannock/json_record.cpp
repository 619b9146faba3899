/*
 * Turns JSON values and numeric bounds into the short text that a reader's complaints quote, and
 * prints a complaint line.
 */
#include "libbrannock/json_record.hpp"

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
  // A dump of 50 bytes keeps its first 37 and gains three dots, making 40.
  if (text.size() > maxChars) text = text.substr(0, maxChars - 3) + "...";
  return text;
}
}  // namespace

std::string shown_value(const nlohmann::json& value) { return shown(value); }
std::string shown_value(const nlohmann::ordered_json& value) { return shown(value); }

std::string shown_number(double value) {
  std::ostringstream out;
  // Keeps the decimal point a point under any global locale.
  out.imbue(std::locale::classic());
  out.precision(15);
  out << value;
  return out.str();
}

}  // namespace brannock
