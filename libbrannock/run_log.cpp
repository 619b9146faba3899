#include "libbrannock/run_log.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>
#include <streambuf>

#include "libbrannock/paths.hpp"

namespace fs = std::filesystem;

namespace brannock {

namespace {

// Standard output's own buffer gets everything as before; the log file gets the same text a
// whole line at a time. When the file fails, the log ends there and the game does not notice.
class TeeBuffer : public std::streambuf {
 public:
  TeeBuffer(std::streambuf* screen, int fd) : screen_(screen), fd_(fd) {}
  ~TeeBuffer() override {
    write_pending();
    close_log();
  }

  std::streambuf* screen() const { return screen_; }

 protected:
  int overflow(int c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    xsputn(&ch, 1);
    return c;
  }

  std::streamsize xsputn(const char* text, std::streamsize count) override {
    screen_->sputn(text, count);
    if (fd_ < 0) return count;
    pending_.append(text, static_cast<size_t>(count));
    if (pending_.find('\n') != std::string::npos || pending_.size() > maxPending) write_pending();
    return count;
  }

  int sync() override {
    write_pending();
    return screen_->pubsync();
  }

 private:
  static constexpr size_t maxPending = 64 * 1024;

  void write_pending() {
    const char* data = pending_.data();
    size_t left = pending_.size();
    while (fd_ >= 0 && left > 0) {
      ssize_t written = ::write(fd_, data, left);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) {
        // Said on the screen alone: the log is what just failed.
        const char* reason = written < 0 ? std::strerror(errno) : "nothing could be written";
        const std::string why = std::string("The log of this run stops here: ") + reason + "\n";
        screen_->sputn(why.data(), static_cast<std::streamsize>(why.size()));
        close_log();
        break;
      }
      data += written;
      left -= static_cast<size_t>(written);
    }
    pending_.clear();
  }

  void close_log() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  std::streambuf* screen_;
  int fd_;
  std::string pending_;
};

// Puts standard output back as it was before the process ends, while it still exists.
struct RunLog {
  std::unique_ptr<TeeBuffer> tee;
  ~RunLog() { stop(); }
  void stop() {
    if (!tee) return;
    std::cout.flush();
    std::cout.rdbuf(tee->screen());
    tee.reset();
  }
};

RunLog& run_log() {
  static RunLog log;
  return log;
}

// Opens the log file for writing without ever waiting: a named pipe put in its place would
// otherwise hold the game up until something read it.
int open_log_file(const fs::path& file, std::string& error) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = std::strerror(errno);
    return -1;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    error = "it is not a plain file";
    return -1;
  }
  return fd;
}

}  // namespace

fs::path run_log_folder(const std::string& gameTitle) { return fs::path(user_state_dir()) / game_folder_name(gameTitle); }

void start_run_log(const std::string& gameTitle) {
  stop_run_log();
  const fs::path folder = run_log_folder(gameTitle);
  std::error_code ec;
  fs::create_directories(folder, ec);
  std::string error = ec.message();
  int fd = -1;
  if (!ec) {
    // The first run has no log before it to keep.
    fs::rename(folder / runLogName, folder / previousRunLogName, ec);
    fd = open_log_file(folder / runLogName, error);
  }
  if (fd < 0) {
    std::cout << "Cannot keep a log of this run in " << folder.string() << ": " << error << std::endl;
    return;
  }
  std::cout.flush();
  run_log().tee = std::make_unique<TeeBuffer>(std::cout.rdbuf(), fd);
  std::cout.rdbuf(run_log().tee.get());
}

void stop_run_log() { run_log().stop(); }

}  // namespace brannock
