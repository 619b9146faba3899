#include "libbrannock/config_service.hpp"

#include <filesystem>
#include <utility>
#include <iostream>

#include "libbrannock/folder_lock.hpp"
#include "libbrannock/paths.hpp"

namespace fs = std::filesystem;

namespace brannock {

ConfigService& ConfigService::get_instance() {
  static ConfigService instance;
  return instance;
}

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
  IniDocument::FileRead read = onDisk.read_file_checked(path);
  if (read.unreadable) {
    // Writing now would replace a file we never saw with a table of our own: the scores in it
    // would be gone. It is left alone for the whole run.
    if (!localFileUnreadable) {
      localFileUnreadable = *read.unreadable;
      notice_ = "Could not read " + path + ": " + *read.unreadable +
                ". Settings and high scores are kept only for this run.";
      std::cout << *notice_ << std::endl;
    }
    return;
  }
  report_unplaced_lines(path, read.unplacedLines);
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

ConfigService::LocalWrite ConfigService::update_local_config(const std::function<void(IniDocument&)>& change) {
  using Outcome = LocalWrite::Outcome;
  auto in_memory_only = [&](Outcome outcome, std::string reason) {
    if (change) change(localConfig);
    return LocalWrite{outcome, std::move(reason)};
  };
  if (localFileUnreadable) return in_memory_only(Outcome::KeptForThisRun, *localFileUnreadable);
  auto folder = local_folder();
  if (!folder) return in_memory_only(Outcome::Failed, "no configuration folder");
  const std::string path = (fs::path(*folder) / "config.ini").string();
  FolderLock lock(*folder);
  if (!lock.held()) return in_memory_only(Outcome::Failed, lock.error());
  IniDocument onDisk;
  IniDocument::FileRead read = onDisk.read_file_checked(path);
  if (read.unreadable) return in_memory_only(Outcome::Failed, *read.unreadable);
  onDisk.apply_changes(localOnDisk_, localConfig);
  if (change) change(onDisk);
  try {
    onDisk.write_file(path);
  } catch (const std::exception& e) {
    return in_memory_only(Outcome::Failed, e.what());
  }
  localConfig = onDisk;
  localOnDisk_ = std::move(onDisk);
  return {};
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
  LocalWrite result = update_local_config();
  if (result.outcome == LocalWrite::Outcome::Failed) {
    std::cout << "Warning: Failed to write local config: " << result.reason << std::endl;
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
