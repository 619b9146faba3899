#include "libbrannock/config_service.hpp"

#include <filesystem>
#include <iostream>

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
  localConfig.read_file((fs::path(*folder) / "config.ini").string());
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
  auto folder = local_folder();
  if (!folder) {
    std::cout << "Warning: Failed to write local config: no configuration folder" << std::endl;
    return;
  }
  try {
    localConfig.write_file((fs::path(*folder) / "config.ini").string());
  } catch (const std::exception& e) {
    std::cout << "Warning: Failed to write local config: " << e.what() << std::endl;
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
