#include "libbrannock/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>

namespace fs = std::filesystem;

namespace brannock {

void write_file_atomically(const std::string& path, const std::string& data) {
  fs::path target(path);
  fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  // The temporary file's name means nothing to a player: a failure names the folder written in.
  auto refuse = [&](int err) { throw Refusal("cannot write in " + folder.string() + ": " + std::strerror(err)); };
  std::random_device device;
  fs::path temp;
  int fd = -1;
  // A writer killed half-way leaves its temporary file behind; a name already taken is only
  // that, and another name is drawn.
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = folder / ("." + target.filename().string() + ".tmp" + std::to_string(device() % 1000000));
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) refuse(errno);
  auto fail = [&](int err) {
    ::close(fd);
    ::unlink(temp.c_str());
    refuse(err);
  };
  size_t written = 0;
  while (written < data.size()) {
    ssize_t n = ::write(fd, data.data() + written, data.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    written += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) fail(errno);
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    refuse(err);
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    throw Refusal("cannot replace " + path + ": " + std::strerror(err));
  }
  // Make the rename itself durable.
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

std::string json_text(const nlohmann::json& value, size_t maxChars) {
  std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  if (text.size() > maxChars) text = text.substr(0, maxChars >= 3 ? maxChars - 3 : 0) + "...";
  return text;
}

std::optional<std::vector<std::string>> read_lines(const std::string& path) {
  auto text = read_file(path);
  if (!text) return std::nullopt;
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text->size()) {
    size_t end = text->find('\n', start);
    end = end == std::string::npos ? text->size() : end + 1;
    lines.push_back(text->substr(start, end - start));
    start = end;
  }
  return lines;
}

OrRefusal<std::string> read_file(const std::string& path, size_t maxBytes) {
  // Non-blocking, so that a pipe or device put where a file should be cannot stall the game.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return Refusal(std::strerror(errno), Refusal::Kind::Unreadable);
  auto fail = [&](const char* reason) {
    ::close(fd);
    return Refusal(reason, Refusal::Kind::Unreadable);
  };
  struct stat info {};
  if (::fstat(fd, &info) != 0) return fail(std::strerror(errno));
  if (S_ISDIR(info.st_mode)) return fail(std::strerror(EISDIR));
  if (!S_ISREG(info.st_mode)) return fail("Not a regular file");
  // A file that says it is too large is not read at all: reading a gigabyte to find out would
  // stall the game for many seconds.
  if (static_cast<uintmax_t>(info.st_size) > maxBytes) return fail(std::strerror(EFBIG));
  std::string data;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(std::strerror(errno));
    }
    if (n == 0) break;
    if (data.size() + static_cast<size_t>(n) > maxBytes) return fail(std::strerror(EFBIG));
    data.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return data;
}

}  // namespace brannock
