#include "libbrannock/json_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace brannock {

namespace {

struct TooDeep {};

std::string megabytes(size_t bytes) { return std::to_string(bytes >> 20) + " MB"; }

// The file's bytes, or nothing with the reason. O_NONBLOCK keeps a named pipe of a file's name
// from hanging the game; the size is refused before anything is read into memory.
std::optional<std::string> read_bounded(const std::string& path, const JsonLimits& limits, SymbolicLinks links,
                                        std::string& error) {
  int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
  if (links == SymbolicLinks::Refuse) flags |= O_NOFOLLOW;
  int fd = ::open(path.c_str(), flags);
  if (fd < 0) {
    error = errno == ELOOP && links == SymbolicLinks::Refuse ? "it is a symbolic link" : std::strerror(errno);
    return std::nullopt;
  }
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    error = std::strerror(errno);
    return std::nullopt;
  }
  if (!S_ISREG(info.st_mode)) {
    error = "it is not a regular file";
    return std::nullopt;
  }
  const std::string limitText = std::string(limits.kind) + " is at most " + megabytes(limits.maxBytes);
  if (static_cast<size_t>(info.st_size) > limits.maxBytes) {
    error = "it is too large (" + std::to_string(info.st_size) + " bytes; " + limitText + ")";
    return std::nullopt;
  }
  std::string data;
  data.reserve(static_cast<size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = std::strerror(errno);
      return std::nullopt;
    }
    if (n == 0) break;
    if (data.size() + static_cast<size_t>(n) > limits.maxBytes) {
      error = "it grew past " + megabytes(limits.maxBytes) + " while being read";
      return std::nullopt;
    }
    data.append(buffer, static_cast<size_t>(n));
  }
  return data;
}

// Hands the parser's events on to `Target` (the library's tree builder, or a reader's own events),
// and refuses a record or list opened at the limit's depth the moment the parser meets it. The
// parser keeps its own stack on the heap, so stopping here is stopping before anything recurses.
// (The library's parse with a callback does the same check, but after every record it searches
// the list holding it for values the callback dropped, which makes a long list of records cost
// the square of its length: seconds for a large level.)
template <class Json, class Target>
class DepthBounded {
 public:
  using number_integer_t = typename Json::number_integer_t;
  using number_unsigned_t = typename Json::number_unsigned_t;
  using number_float_t = typename Json::number_float_t;
  using string_t = typename Json::string_t;
  using binary_t = typename Json::binary_t;

  DepthBounded(Target& target, int maxNesting) : target_(target), maxNesting_(maxNesting) {}

  bool null() { return target_.null(); }
  bool boolean(bool value) { return target_.boolean(value); }
  bool number_integer(number_integer_t value) { return target_.number_integer(value); }
  bool number_unsigned(number_unsigned_t value) { return target_.number_unsigned(value); }
  bool number_float(number_float_t value, const string_t& text) { return target_.number_float(value, text); }
  bool string(string_t& value) { return target_.string(value); }
  bool binary(binary_t& value) { return target_.binary(value); }
  bool key(string_t& value) { return target_.key(value); }
  bool start_object(std::size_t elements) {
    open();
    return target_.start_object(elements);
  }
  bool end_object() {
    --depth_;
    return target_.end_object();
  }
  bool start_array(std::size_t elements) {
    open();
    return target_.start_array(elements);
  }
  bool end_array() {
    --depth_;
    return target_.end_array();
  }
  // A syntax error throws, as the library's parse does.
  template <class Exception>
  bool parse_error(std::size_t, const std::string&, const Exception& error) {
    throw error;
  }

 private:
  // `depth_` counts the records and lists around the one opening.
  void open() {
    if (depth_ >= maxNesting_) throw TooDeep{};
    ++depth_;
  }

  Target& target_;
  int maxNesting_;
  int depth_ = 0;
};

std::string too_deep(int maxNesting) {
  return "its data is nested more than " + std::to_string(maxNesting) + " levels deep";
}

}  // namespace

template <class Json>
JsonFile<Json> parse_json(std::string_view text, int maxNesting) {
  JsonFile<Json> file;
  try {
    Json value;
    nlohmann::detail::json_sax_dom_parser<Json> tree(value);
    DepthBounded<Json, nlohmann::detail::json_sax_dom_parser<Json>> builder(tree, maxNesting);
    Json::sax_parse(text, &builder);
    file.value = std::move(value);
  } catch (const TooDeep&) {
    file.fault = JsonFault::TooDeep;
    file.error = too_deep(maxNesting);
  } catch (const typename Json::exception& e) {
    file.fault = JsonFault::Damaged;
    file.error = e.what();
  }
  return file;
}

template <class Json>
JsonFile<Json> read_json_file(const std::string& path, const JsonLimits& limits, SymbolicLinks links) {
  std::string error;
  std::optional<std::string> text = read_bounded(path, limits, links, error);
  if (!text) return {std::nullopt, JsonFault::Unreadable, error};
  return parse_json<Json>(*text, limits.maxNesting);
}

JsonFault read_json_events(const std::string& path, const JsonLimits& limits, JsonEvents& events,
                           std::string& error, SymbolicLinks links) {
  std::optional<std::string> text = read_bounded(path, limits, links, error);
  if (!text) return JsonFault::Unreadable;
  try {
    DepthBounded<nlohmann::json, JsonEvents> bounded(events, limits.maxNesting);
    nlohmann::json::sax_parse(*text, &bounded);
  } catch (const TooDeep&) {
    error = too_deep(limits.maxNesting);
    return JsonFault::TooDeep;
  } catch (const nlohmann::json::exception& e) {
    error = e.what();
    return JsonFault::Damaged;
  }
  return JsonFault::None;
}

template JsonFile<nlohmann::json> parse_json(std::string_view, int);
template JsonFile<nlohmann::ordered_json> parse_json(std::string_view, int);
template JsonFile<nlohmann::json> read_json_file(const std::string&, const JsonLimits&, SymbolicLinks);
template JsonFile<nlohmann::ordered_json> read_json_file(const std::string&, const JsonLimits&, SymbolicLinks);

}  // namespace brannock
