// A lock that other copies of the game see: flock on the folder that holds the files it guards,
// so two games writing the same config.ini or save folder take turns instead of overwriting each
// other, and no lock file is left among the player's files.
#pragma once

#include <string>

#include "libbrannock/refusal.hpp"

namespace brannock {

class FolderLock {
 public:
  // Tries for at most `patienceMs`: another copy holds the lock only while it writes, and the
  // game must not stall behind one that hangs. A folder that cannot be opened, or a file system
  // without locks, gives a lock that guards nothing: the write that follows then fails, or goes
  // ahead, on its own.
  explicit FolderLock(const std::string& folder, int patienceMs = 1000);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Refused only when another copy kept the lock past the patience, saying so.
  const OrRefusal<>& held() const { return held_; }

 private:
  int fd_ = -1;
  OrRefusal<> held_;
};

}  // namespace brannock
