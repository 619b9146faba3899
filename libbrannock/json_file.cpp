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

// The file's bytes, or why not. O_NONBLOCK keeps a named pipe of a file's name from hanging the
// game; the size is refused before anything is read into memory.
OrRefusal<std::string> read_bounded(const std::string& path, const JsonLimits& limits, SymbolicLinks links) {
  auto unreadable = [](const std::string& reason) { return Refusal(reason, Refusal::Kind::Unreadable); };
  int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
  if (links == SymbolicLinks::Refuse) flags |= O_NOFOLLOW;
  int fd = ::open(path.c_str(), flags);
  if (fd < 0) return unreadable(errno == ELOOP && links == SymbolicLinks::Refuse ? "it is a symbolic link" : std::strerror(errno));
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) return unreadable(std::strerror(errno));
  if (!S_ISREG(info.st_mode)) return unreadable("it is not a regular file");
  const std::string limitText = std::string(limits.kind) + " is at most " + megabytes(limits.maxBytes);
  if (static_cast<size_t>(info.st_size) > limits.maxBytes) {
    return unreadable("it is too large (" + std::to_string(info.st_size) + " bytes; " + limitText + ")");
  }
  std::string data;
  data.reserve(static_cast<size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return unreadable(std::strerror(errno));
    }
    if (n == 0) break;
    if (data.size() + static_cast<size_t>(n) > limits.maxBytes) {
      return unreadable("it grew past " + megabytes(limits.maxBytes) + " while being read");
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

Refusal too_deep(int maxNesting) {
  return Refusal("its data is nested more than " + std::to_string(maxNesting) + " levels deep", Refusal::Kind::TooDeep);
}

Refusal damaged(const nlohmann::json::exception& e) { return Refusal(e.what(), Refusal::Kind::Damaged); }

}  // namespace

template <class Json>
OrRefusal<Json> parse_json(std::string_view text, int maxNesting) {
  try {
    Json value;
    nlohmann::detail::json_sax_dom_parser<Json> tree(value);
    DepthBounded<Json, nlohmann::detail::json_sax_dom_parser<Json>> builder(tree, maxNesting);
    Json::sax_parse(text, &builder);
    return value;
  } catch (const TooDeep&) {
    return too_deep(maxNesting);
  } catch (const nlohmann::json::exception& e) {
    return damaged(e);
  }
}

template <class Json>
OrRefusal<Json> read_json_file(const std::string& path, const JsonLimits& limits, SymbolicLinks links) {
  OrRefusal<std::string> text = read_bounded(path, limits, links);
  if (!text) return text.refusal();
  return parse_json<Json>(*text, limits.maxNesting);
}

OrRefusal<> read_json_events(const std::string& path, const JsonLimits& limits, JsonEvents& events,
                             SymbolicLinks links) {
  OrRefusal<std::string> text = read_bounded(path, limits, links);
  if (!text) return text.refusal();
  try {
    DepthBounded<nlohmann::json, JsonEvents> bounded(events, limits.maxNesting);
    nlohmann::json::sax_parse(*text, &bounded);
  } catch (const TooDeep&) {
    return too_deep(limits.maxNesting);
  } catch (const nlohmann::json::exception& e) {
    return damaged(e);
  }
  return {};
}

template OrRefusal<nlohmann::json> parse_json(std::string_view, int);
template OrRefusal<nlohmann::ordered_json> parse_json(std::string_view, int);
template OrRefusal<nlohmann::json> read_json_file(const std::string&, const JsonLimits&, SymbolicLinks);
template OrRefusal<nlohmann::ordered_json> read_json_file(const std::string&, const JsonLimits&, SymbolicLinks);

}  // namespace brannock
