#include "libbrannock/config_service.hpp"

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <thread>
#include <utility>

#include "libbrannock/folder_lock.hpp"
#include "libbrannock/paths.hpp"

namespace fs = std::filesystem;

namespace brannock {

void ConfigService::set_game_info(const std::string& title, PathService* service) {
  gameTitle = title;
  pathService = service;
  read_local_config();
  read_global_config();
}

std::optional<std::string> ConfigService::local_folder() const {
  if (pathService && !pathService->gamePath.empty()) return pathService->gamePath;
  if (fallback_paths()) return fallback_paths()->gamePath;
  return std::nullopt;
}

std::optional<std::string> ConfigService::global_folder() const {
  if (pathService && !pathService->globalPath.empty()) return pathService->globalPath;
  if (fallback_paths()) return fallback_paths()->globalPath;
  return std::nullopt;
}

void ConfigService::read_local_config() {
  auto folder = local_folder();
  if (!folder) {
    localConfig.clear();
    return;
  }
  const std::string path = (fs::path(*folder) / "config.ini").string();
  IniDocument onDisk;
  OrRefusal<std::vector<std::string>> read = onDisk.read_file_checked(path);
  if (!read) {
    // Writing now would replace a file we never saw with a table of our own: the scores in it
    // would be gone. It is left alone for the whole run.
    if (!localFileUnreadable) {
      localFileUnreadable = read.reason();
      notice_ = "Could not read " + path + ": " + read.reason() +
                ". Settings and high scores are kept only for this run.";
      std::cout << *notice_ << std::endl;
    }
    return;
  }
  report_unplaced_lines(path, *read);
  // The file's keys join those in memory, replacing keys of the same name.
  localConfig.read_string(onDisk.write_string());
  localOnDisk_ = std::move(onDisk);
}

void ConfigService::report_unplaced_lines(const std::string& path, const std::vector<std::string>& lines) {
  // The file is read again each time the menu asks about the table; say it once.
  if (lines == reportedLines_) return;
  reportedLines_ = lines;
  for (const std::string& line : lines) {
    std::cout << "Warning: " << path << " " << line << " is not a setting; it is kept as it stands" << std::endl;
  }
}

std::optional<std::string> ConfigService::take_notice() { return std::exchange(notice_, std::nullopt); }

namespace {

// config.ini in `folder` as it is on disk now, changed by `edit` and written back, under the
// folder's lock: what was written, or why it could not be.
OrRefusal<IniDocument> rewrite_config_file(const std::string& folder, const std::function<void(IniDocument&)>& edit) {
  const std::string path = (fs::path(folder) / "config.ini").string();
  FolderLock lock(folder);
  if (!lock.held()) return lock.held().refusal();
  IniDocument written;
  if (auto read = written.read_file_checked(path); !read) return read.refusal();
  edit(written);
  try {
    written.write_file(path);
  } catch (const std::exception& e) {
    return Refusal(e.what());
  }
  return written;
}

}  // namespace

OrRefusal<> ConfigService::update_local_config(const std::function<void(IniDocument&)>& change) {
  auto in_memory_only = [&](OrRefusal<> written) {
    if (change) change(localConfig);
    return written;
  };
  if (localFileUnreadable) return in_memory_only({});
  auto folder = local_folder();
  if (!folder) return in_memory_only(Refusal("no configuration folder"));
  OrRefusal<IniDocument> rewrite = rewrite_config_file(*folder, [&](IniDocument& onDisk) {
    onDisk.apply_changes(localOnDisk_, localConfig);
    if (change) change(onDisk);
  });
  if (!rewrite) return in_memory_only(rewrite.refusal());
  localConfig = *rewrite;
  localOnDisk_ = std::move(*rewrite);
  return {};
}

// ---- settings written off the game thread ------------------------------------------------

struct ConfigService::SettingsWriter {
  struct Setting {
    std::string folder;  // where config.ini was when the setting was given
    std::function<void(IniDocument&)> change;
  };
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Setting> waiting;
  bool writing = false;
  std::vector<std::function<void(IniDocument&)>> written;  // on disk, not yet taken back
  // Settings whose write failed: each setting writes only what it changed, so they go again,
  // first, with the next one.
  std::vector<std::function<void(IniDocument&)>> unwritten;
  std::vector<Refusal> failures;
  bool stopping = false;
};

namespace {

// The writer's thread holds its share for as long as it runs: a game that leaves while a write
// hangs on the disk does not wait for it.
void run_settings_writer(std::shared_ptr<ConfigService::SettingsWriter> writer) {
  std::unique_lock lock(writer->mutex);
  for (;;) {
    writer->changed.wait(lock, [&] { return !writer->waiting.empty() || writer->stopping; });
    if (writer->waiting.empty()) return;
    ConfigService::SettingsWriter::Setting setting = std::move(writer->waiting.front());
    writer->waiting.pop_front();
    writer->writing = true;
    std::vector<std::function<void(IniDocument&)>> changes = std::move(writer->unwritten);
    writer->unwritten.clear();
    changes.push_back(std::move(setting.change));
    lock.unlock();
    OrRefusal<IniDocument> written = rewrite_config_file(setting.folder, [&](IniDocument& onDisk) {
      for (const auto& change : changes) change(onDisk);
    });
    lock.lock();
    writer->writing = false;
    if (!written) {
      writer->failures.push_back(written.refusal());
      writer->unwritten = std::move(changes);
    } else {
      for (auto& change : changes) writer->written.push_back(std::move(change));
    }
    writer->changed.notify_all();
  }
}

}  // namespace

ConfigService::~ConfigService() {
  if (!writer_) return;
  std::lock_guard lock(writer_->mutex);
  writer_->stopping = true;
  writer_->changed.notify_all();
}

void ConfigService::remember_setting(std::function<void(IniDocument&)> change) {
  change(localConfig);
  // A file the game could not read is never written; the player was told once.
  if (localFileUnreadable) return;
  auto folder = local_folder();
  if (!folder) {
    std::cout << "Warning: Failed to write local config: no configuration folder" << std::endl;
    return;
  }
  if (!writer_) {
    writer_ = std::make_shared<SettingsWriter>();
    std::thread(run_settings_writer, writer_).detach();
  }
  std::lock_guard lock(writer_->mutex);
  writer_->waiting.push_back({*folder, std::move(change)});
  writer_->changed.notify_all();
}

bool ConfigService::upkeep() {
  if (!writer_) return false;
  std::vector<std::function<void(IniDocument&)>> written;
  std::vector<Refusal> failures;
  bool left;
  {
    std::lock_guard lock(writer_->mutex);
    written.swap(writer_->written);
    failures.swap(writer_->failures);
    left = writer_->writing || !writer_->waiting.empty();
  }
  // What was written is on disk now: it no longer counts among this copy's own changes.
  for (const auto& change : written) change(localOnDisk_);
  for (const Refusal& failure : failures) {
    std::cout << "Warning: Failed to write local config: " << failure.reason() << std::endl;
  }
  return left;
}

void ConfigService::finish_setting_writes(std::chrono::milliseconds bound) {
  if (!writer_) return;
  bool finished;
  {
    std::unique_lock lock(writer_->mutex);
    finished = writer_->changed.wait_for(lock, bound, [&] { return !writer_->writing && writer_->waiting.empty(); });
  }
  upkeep();
  if (!finished) std::cout << "Warning: config.ini is still being written; leaving without waiting for it" << std::endl;
}

void ConfigService::read_global_config() {
  auto folder = global_folder();
  if (!folder) {
    globalConfig.clear();
    return;
  }
  globalConfig.read_file((fs::path(*folder) / "config.ini").string());
}

void ConfigService::write_local_config() {
  if (OrRefusal<> written = update_local_config(); !written) {
    std::cout << "Warning: Failed to write local config: " << written.reason() << std::endl;
  }
}

void ConfigService::write_global_config() {
  auto folder = global_folder();
  if (!folder) {
    std::cout << "Warning: Failed to write global config: no configuration folder" << std::endl;
    return;
  }
  try {
    globalConfig.write_file((fs::path(*folder) / "config.ini").string());
  } catch (const std::exception& e) {
    std::cout << "Warning: Failed to write global config: " << e.what() << std::endl;
  }
}

}  // namespace brannock
