// A stand-in speech server on a unix socket, run as a thread of the program that uses it (the
// tests, the benchmark), and the setting that points the game's speech client at it.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// Just enough of the speech server's protocol for libspeechd, on a thread of the test; keeps every
// message with the priority it was sent with. stop() drops every connection the way a killed
// server does; one that stops answering reads on and never replies, like a hung server.
class TestSpeechServer {
 public:
  struct Message {
    std::string priority;
    std::string text;
    bool operator==(const Message&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const Message& m) { return out << m.priority << ": " << m.text; }
  };

  enum class Answers { Always, Never };
  explicit TestSpeechServer(std::string path, Answers answers = Answers::Always)
      : path_(std::move(path)), answering_(answers == Answers::Always) {
    start();
  }
  ~TestSpeechServer() { stop(); }

  void start() {
    ::unlink(path_.c_str());
    listener_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path_.copy(address.sun_path, sizeof address.sun_path - 1);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 4) != 0) {
      throw std::runtime_error("cannot listen on " + path_);
    }
    acceptor_ = std::thread([this] { accept_clients(); });
  }

  void stop() {
    if (listener_ < 0) return;
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    listener_ = -1;
    acceptor_.join();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (int fd : clients_) ::shutdown(fd, SHUT_RDWR);
    }
    for (auto& t : sessions_) t.join();
    sessions_.clear();
    clients_.clear();
    ::unlink(path_.c_str());
  }

  void stop_answering() { answering_ = false; }

  std::vector<Message> messages() {
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_;
  }

  // Every setting a client sent ("SET self RATE 40"), in order, leaving out the priority of each
  // message and the client's name, which every connection sends.
  std::vector<std::string> settings() {
    std::lock_guard<std::mutex> lock(mutex_);
    return settings_;
  }

  // What the server offers when asked for its modules and their voices.
  struct Voice {
    std::string name, language;
  };
  void offer(std::vector<std::pair<std::string, std::vector<Voice>>> modules) {
    std::lock_guard<std::mutex> lock(mutex_);
    modules_ = std::move(modules);
  }

 private:
  void accept_clients() {
    for (;;) {
      int fd = ::accept(listener_, nullptr, nullptr);
      if (fd < 0) return;
      std::lock_guard<std::mutex> lock(mutex_);
      clients_.push_back(fd);
      sessions_.emplace_back([this, fd] { serve(fd); });
    }
  }

  void serve(int fd) {
    std::string buffer;
    std::string priority = "text";
    std::string module;
    std::optional<std::vector<std::string>> lines;
    char chunk[4096];
    for (;;) {
      const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
      if (got <= 0) break;
      buffer.append(chunk, static_cast<size_t>(got));
      for (size_t end; (end = buffer.find("\r\n")) != std::string::npos;) {
        const std::string line = buffer.substr(0, end);
        buffer.erase(0, end + 2);
        if (lines) {
          if (line == ".") {
            std::string text;
            for (size_t i = 0; i < lines->size(); ++i) text += (i ? "\n" : "") + (*lines)[i];
            {
              std::lock_guard<std::mutex> lock(mutex_);
              messages_.push_back({priority, text});
            }
            lines.reset();
            reply(fd, "225-1\r\n225 OK MESSAGE QUEUED\r\n");
          } else {
            lines->push_back(line.rfind("..", 0) == 0 ? line.substr(1) : line);
          }
          continue;
        }
        std::string upper;
        for (char c : line) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (upper.rfind("SPEAK", 0) == 0) {
          lines.emplace();
          reply(fd, "230 OK RECEIVING DATA\r\n");
        } else if (upper.rfind("SET SELF PRIORITY ", 0) == 0) {
          priority = line.substr(18);
          for (char& c : priority) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
          reply(fd, "202 OK PRIORITY SET\r\n");
        } else if (upper.rfind("SET SELF ", 0) == 0 && upper.rfind("SET SELF CLIENT_NAME", 0) != 0) {
          std::lock_guard<std::mutex> lock(mutex_);
          settings_.push_back(line);
          if (upper.rfind("SET SELF OUTPUT_MODULE ", 0) == 0) module = line.substr(23);
          reply(fd, "200 OK\r\n");
        } else if (upper == "LIST OUTPUT_MODULES") {
          std::string answer;
          std::lock_guard<std::mutex> lock(mutex_);
          for (const auto& m : modules_) answer += "250-" + m.first + "\r\n";
          reply(fd, (answer + "250 OK MODULE LIST SENT\r\n").c_str());
        } else if (upper == "LIST SYNTHESIS_VOICES") {
          std::string answer;
          std::lock_guard<std::mutex> lock(mutex_);
          for (const auto& m : modules_) {
            if (m.first != module && !(module.empty() && &m == &modules_.front())) continue;
            for (const Voice& v : m.second) answer += "249-" + v.name + "\t" + v.language + "\tnone\r\n";
          }
          reply(fd, (answer + "249 OK VOICE LIST SENT\r\n").c_str());
        } else if (upper.rfind("HISTORY", 0) == 0) {
          reply(fd, "240-1\r\n240 OK CLIENT ID SENT\r\n");
        } else if (upper.rfind("QUIT", 0) == 0) {
          reply(fd, "231 HAPPY HACKING\r\n");
          break;
        } else {
          reply(fd, "200 OK\r\n");
        }
      }
    }
    ::close(fd);
  }

  void reply(int fd, const char* text) {
    if (answering_) ::send(fd, text, std::strlen(text), MSG_NOSIGNAL);
  }

  std::string path_;
  int listener_ = -1;
  std::thread acceptor_;
  std::vector<std::thread> sessions_;
  std::mutex mutex_;
  std::vector<int> clients_;
  std::vector<Message> messages_;
  std::vector<std::string> settings_;
  std::vector<std::pair<std::string, std::vector<Voice>>> modules_;
  std::atomic<bool> answering_;
};

// Points the speech client at a stand-in server for as long as it lives.
class SpeechAddress {
 public:
  explicit SpeechAddress(const std::string& socketPath) {
    if (const char* saved = std::getenv("SPEECHD_ADDRESS")) saved_ = saved;
    setenv("SPEECHD_ADDRESS", ("unix_socket:" + socketPath).c_str(), 1);
  }
  ~SpeechAddress() {
    if (saved_) setenv("SPEECHD_ADDRESS", saved_->c_str(), 1);
    else unsetenv("SPEECHD_ADDRESS");
  }

 private:
  std::optional<std::string> saved_;
};

