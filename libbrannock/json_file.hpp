// The one way the game reads a JSON file: bounded in size, optionally refusing symbolic links,
// and bounded in nesting while it is parsed. Files come from strangers (packs, saves copied in);
// a tree nested hundreds of thousands deep would overflow the stack on its first copy,
// comparison or dump, so the depth is refused before any such tree exists.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "libbrannock/refusal.hpp"

namespace brannock {

struct JsonLimits {
  size_t maxBytes;
  int maxNesting;    // records and lists inside one another, the outermost counted
  const char* kind;  // what the file is, for the refusal: "a save is at most 100 MB"
};

// Our level files nest five or six deep and our saves four; the rest is headroom for authors.
inline constexpr int jsonMaxNesting = 64;
inline constexpr JsonLimits levelFileLimits{16u << 20, jsonMaxNesting, "a level file"};
inline constexpr JsonLimits saveFileLimits{100u << 20, jsonMaxNesting, "a save"};

enum class SymbolicLinks { Follow, Refuse };

// A refusal says why without the file's name (callers name the file their own way), and its kind
// says what was wrong: Unreadable (missing, a link where links are refused, not a regular file,
// too large), Damaged (not JSON, cut short, a number no double holds), TooDeep (JSON, but nested
// past the limit).

// Parses `text`, refusing nesting deeper than `maxNesting` as soon as the parser meets it.
template <class Json = nlohmann::json>
OrRefusal<Json> parse_json(std::string_view text, int maxNesting);

// Reads and parses one file within `limits`.
template <class Json = nlohmann::json>
OrRefusal<Json> read_json_file(const std::string& path, const JsonLimits& limits,
                               SymbolicLinks links = SymbolicLinks::Follow);

// The parse as it goes, value by value, for a reader that makes its own records instead of a tree
// of the whole file (a long level's object list). The calls are the parser's own event calls.
class JsonEvents {
 public:
  using Json = nlohmann::json;
  virtual ~JsonEvents() = default;
  virtual bool null() = 0;
  virtual bool boolean(bool value) = 0;
  virtual bool number_integer(Json::number_integer_t value) = 0;
  virtual bool number_unsigned(Json::number_unsigned_t value) = 0;
  virtual bool number_float(Json::number_float_t value, const Json::string_t& text) = 0;
  virtual bool string(Json::string_t& value) = 0;
  virtual bool binary(Json::binary_t& value) = 0;
  virtual bool key(Json::string_t& value) = 0;
  virtual bool start_object(std::size_t elements) = 0;
  virtual bool end_object() = 0;
  virtual bool start_array(std::size_t elements) = 0;
  virtual bool end_array() = 0;
};

// Reads one file within `limits` as read_json_file does and hands its parse to `events`. A
// refusal is read_json_file's, word for word; once refused, `events` has been told only part of
// the file and what it made of it is not to be used.
OrRefusal<> read_json_events(const std::string& path, const JsonLimits& limits, JsonEvents& events,
                             SymbolicLinks links = SymbolicLinks::Follow);

}  // namespace brannock
