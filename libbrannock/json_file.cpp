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

}  // namespace

template <class Json>
JsonFile<Json> parse_json(std::string_view text, int maxNesting) {
  // The callback's depth counts the records and lists around the one opening; the parser itself
  // keeps its own stack on the heap, so stopping here is stopping before anything recurses.
  auto watchDepth = [maxNesting](int depth, typename Json::parse_event_t event, Json&) {
    if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
        depth >= maxNesting) {
      throw TooDeep{};
    }
    return true;
  };
  JsonFile<Json> file;
  try {
    file.value = Json::parse(text, watchDepth);
  } catch (const TooDeep&) {
    file.fault = JsonFault::TooDeep;
    file.error = "its data is nested more than " + std::to_string(maxNesting) + " levels deep";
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

template JsonFile<nlohmann::json> parse_json(std::string_view, int);
template JsonFile<nlohmann::ordered_json> parse_json(std::string_view, int);
template JsonFile<nlohmann::json> read_json_file(const std::string&, const JsonLimits&, SymbolicLinks);
template JsonFile<nlohmann::ordered_json> read_json_file(const std::string&, const JsonLimits&, SymbolicLinks);

}  // namespace brannock
